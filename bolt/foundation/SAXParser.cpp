#include "bolt/foundation/SAXParser.h"

#include <tinyxml2.h>

#include <cstring>
#include <vector>

#include "bolt/foundation/Data.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/XmlErrors.h"

namespace bolt {

// Turns a tinyxml2 visit into delegate calls. Every visit returns true so that the walk always
// covers the whole tree.
class XmlSaxHander : public tinyxml2::XMLVisitor {
public:
    explicit XmlSaxHander(SAXDelegator* delegator) : _delegator(delegator) {}
    ~XmlSaxHander() override = default;

    bool VisitEnter(const tinyxml2::XMLDocument&) override { return true; }
    bool VisitExit(const tinyxml2::XMLDocument&) override { return true; }

    bool VisitEnter(const tinyxml2::XMLElement& element,
                    const tinyxml2::XMLAttribute* firstAttribute) override {
        std::vector<const char*> atts;
        for (const tinyxml2::XMLAttribute* a = firstAttribute; a; a = a->Next()) {
            atts.push_back(a->Name());
            atts.push_back(a->Value());
        }
        atts.push_back(nullptr);
        _delegator->onStartElement(_delegator, element.Value(), atts.data());
        return true;
    }

    bool VisitExit(const tinyxml2::XMLElement& element) override {
        _delegator->onEndElement(_delegator, element.Value());
        return true;
    }

    bool Visit(const tinyxml2::XMLDeclaration&) override { return true; }

    bool Visit(const tinyxml2::XMLText& text) override {
        const char* s = text.Value();
        _delegator->onText(_delegator, s, std::strlen(s));
        return true;
    }

    bool Visit(const tinyxml2::XMLComment&) override { return true; }
    bool Visit(const tinyxml2::XMLUnknown&) override { return true; }

private:
    SAXDelegator* _delegator;
};

bool SAXParser::init(const char* /*encoding*/) {
    return true;
}

bool SAXParser::parse(const char* xml, size_t len) {
    if (!_delegator) {
        printLog("SAXParser: no delegator set");
        return false;
    }
    // tinyxml2 reads a length of (size_t)-1 as "NUL-terminated", which would run past the buffer.
    if (!xml || len == 0 || len == static_cast<size_t>(-1)) {
        BOLT_LOG_WARN("SAXParser: \"%s\" is empty", _sourceName.empty() ? "(XML text)" : _sourceName.c_str());
        return false;
    }

    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(xml, len) != tinyxml2::XML_SUCCESS) {
        // A half-built tree would hand the delegate a truncated document as if it were whole.
        BOLT_LOG_WARN("SAXParser: \"%s\" %s", _sourceName.empty() ? "(XML text)" : _sourceName.c_str(),
                      xmlErrorText(document).c_str());
        return false;
    }

    XmlSaxHander handler(_delegator);
    document.Accept(&handler);
    return true;
}

bool SAXParser::parseFile(const std::string& filename) {
    FileUtils* files = FileUtils::getInstance();
    if (_sourceName.empty()) _sourceName = filename;
    Data data = files ? files->getDataFromFile(filename) : Data();
    if (data.isNull()) {
        // A file that is missing or cannot be read was named as it was refused; an empty one is
        // said here.
        if (files && files->isFileExist(filename) && files->getFileSize(filename) == 0)
            BOLT_LOG_WARN("SAXParser: \"%s\" is empty", _sourceName.c_str());
        return false;
    }
    return parse(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()));
}

}  // namespace bolt
