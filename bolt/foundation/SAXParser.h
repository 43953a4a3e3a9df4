#pragma once

#include <cstddef>
#include <string>

namespace bolt {

// Receives the events of a SAX walk. Pointers handed to these calls stay valid only during the
// call. The context is the delegate itself.
class SAXDelegator {
public:
    virtual ~SAXDelegator() = default;
    // atts holds name 1, value 1, name 2, value 2, ... in document order, then a null pointer;
    // an element without attributes gets an array holding only the null.
    virtual void onStartElement(void* ctx, const char* name, const char** atts) = 0;
    virtual void onEndElement(void* ctx, const char* name) = 0;
    virtual void onText(void* ctx, const char* s, size_t len) = 0;
};

// Event-style facade over a DOM parse: the document is parsed whole, then walked depth-first in
// document order, element starts, ends and text nodes becoming calls on the delegate. Meant as a
// short-lived stack object; one parser per thread.
class SAXParser {
public:
    SAXParser() = default;

    // Any encoding name is accepted; text is always handled as UTF-8.
    bool init(const char* encoding);
    void setDelegator(SAXDelegator* delegator) { _delegator = delegator; }
    // The name a warning about the text gives it (the file as its user wrote it); parseFile uses
    // its file name when none was set, a text without a name is "(XML text)".
    void setSourceName(const std::string& name) { _sourceName = name; }

    // Parses len bytes (no terminator needed). Malformed XML (a warning naming the text and the
    // line), empty input or a missing delegate answer false, and the delegate hears nothing.
    bool parse(const char* xml, size_t len);
    bool parse(const std::string& xml) { return parse(xml.data(), xml.size()); }
    // Reads the whole file through FileUtils (search paths apply), then parses it; false when the
    // file cannot be read.
    bool parseFile(const std::string& filename);

private:
    SAXDelegator* _delegator = nullptr;
    std::string _sourceName;
};

}  // namespace bolt
