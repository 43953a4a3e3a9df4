/*
 * Turns a layout, given as a file or as content in memory, into a widget tree. The file entry
 * points check the size, load the bytes and pass them to the content entry point of the same
 * format, which records the directory, parses, chooses a property reader by version and lets it
 * build the tree. All reads share one instance, which holds the directory of the latest read and
 * two maps of custom readers and callbacks keyed by class name. Making that instance also
 * registers the standard class names, so getInstance has to run before code relies on them in the
 * factory.
 */
#include "bolt/editor-support/layout/gui/GUIReader.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>

#include "bolt/editor-support/layout/gui/WidgetPropertiesReader0250.h"
#include "bolt/editor-support/layout/gui/WidgetPropertiesReader0300.h"
#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "bolt/editor-support/layout/json/JsonAccessor.h"
#include "bolt/editor-support/layout/readers/widgets/ButtonReader.h"
#include "bolt/editor-support/layout/readers/widgets/CheckBoxReader.h"
#include "bolt/editor-support/layout/readers/widgets/ImageViewReader.h"
#include "bolt/editor-support/layout/readers/widgets/LayoutReader.h"
#include "bolt/editor-support/layout/readers/widgets/ListViewReader.h"
#include "bolt/editor-support/layout/readers/widgets/LoadingBarReader.h"
#include "bolt/editor-support/layout/readers/widgets/PageViewReader.h"
#include "bolt/editor-support/layout/readers/widgets/ScrollViewReader.h"
#include "bolt/editor-support/layout/readers/widgets/SliderReader.h"
#include "bolt/editor-support/layout/readers/widgets/TextAtlasReader.h"
#include "bolt/editor-support/layout/readers/widgets/TextBMFontReader.h"
#include "bolt/editor-support/layout/readers/widgets/TextFieldReader.h"
#include "bolt/editor-support/layout/readers/widgets/TextReader.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/JsonText.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/ui/layouts/Layout.h"
#include "bolt/ui/scroll/ListView.h"
#include "bolt/ui/scroll/PageView.h"
#include "bolt/ui/scroll/ScrollView.h"
#include "bolt/ui/text/Text.h"
#include "bolt/ui/text/TextAtlas.h"
#include "bolt/ui/text/TextBMFont.h"
#include "bolt/ui/text/TextField.h"
#include "bolt/ui/widgets/Button.h"
#include "bolt/ui/widgets/CheckBox.h"
#include "bolt/ui/widgets/ImageView.h"
#include "bolt/ui/widgets/LoadingBar.h"
#include "bolt/ui/widgets/Slider.h"

namespace studio {

namespace gui_reader_detail {

// Holds the reference that comes from new. Null means that the next getInstance makes a reader and
// registers the standard classes again.
GUIReader* s_instance = nullptr;

// The standard widget readers, then the standard widget classes. The widgets' and readers' own
// static registrations may be dropped by the linker; registering here makes the names reliable, and a
// name already registered keeps its first creator.
void registerStandardClasses() {
    struct Entry {
        const char* name;
        bolt::ObjectFactory::Instance create;
    };
    // Widgets and their readers are looked up by these strings, so a new standard widget needs two
    // rows: the class name, and the same name followed by "Reader".
    static const Entry kClasses[] = {
        {"ButtonReader", &ButtonReader::createInstance},
        {"CheckBoxReader", &CheckBoxReader::createInstance},
        {"SliderReader", &SliderReader::createInstance},
        {"ImageViewReader", &ImageViewReader::createInstance},
        {"LoadingBarReader", &LoadingBarReader::createInstance},
        {"TextAtlasReader", &TextAtlasReader::createInstance},
        {"TextReader", &TextReader::createInstance},
        {"TextBMFontReader", &TextBMFontReader::createInstance},
        {"TextFieldReader", &TextFieldReader::createInstance},
        {"LayoutReader", &LayoutReader::createInstance},
        {"PageViewReader", &PageViewReader::createInstance},
        {"ScrollViewReader", &ScrollViewReader::createInstance},
        {"ListViewReader", &ListViewReader::createInstance},
        {"Button", &bolt::ui::Button::createInstance},
        {"CheckBox", &bolt::ui::CheckBox::createInstance},
        {"ImageView", &bolt::ui::ImageView::createInstance},
        {"Text", &bolt::ui::Text::createInstance},
        {"TextAtlas", &bolt::ui::TextAtlas::createInstance},
        {"TextBMFont", &bolt::ui::TextBMFont::createInstance},
        {"LoadingBar", &bolt::ui::LoadingBar::createInstance},
        {"Slider", &bolt::ui::Slider::createInstance},
        {"TextField", &bolt::ui::TextField::createInstance},
        {"Layout", &bolt::ui::Layout::createInstance},
        {"ListView", &bolt::ui::ListView::createInstance},
        {"PageView", &bolt::ui::PageView::createInstance},
        {"ScrollView", &bolt::ui::ScrollView::createInstance},
    };
    bolt::ObjectFactory* factory = bolt::ObjectFactory::getInstance();
    // This runs again for an instance made after destroyInstance, so registering the same name
    // twice has to stay harmless.
    for (const Entry& entry : kClasses) {
        bolt::ObjectFactory::TypeInfo info;
        info.className = entry.name;
        info.creationFunction = entry.create;
        factory->registerType(info);
    }
}

// A file or content larger than a layout may be is not read at all.
bool withinSizeBound(std::size_t size, const std::string& fileName) {
    // The bound is inclusive: exactly 67108864 bytes pass, one byte more is logged and refused.
    if (size <= GUIReader::kMaxLayoutSize) return true;
    bolt::printLog("GUIReader: %s is larger than a layout file may be; it is not read", fileName.c_str());
    return false;
}

bool fileWithinSizeBound(const std::string& fileName) {
    bolt::FileUtils* files = bolt::FileUtils::getInstance();
    // A size the file system cannot tell (negative) leaves the read to fail on its own.
    const long size = files->getFileSize(files->fullPathForFilename(fileName));
    // An unknown size counts as 0 and passes here; the content entry points check the real size
    // once the bytes are loaded.
    return withinSizeBound(size < 0 ? 0 : static_cast<std::size_t>(size), fileName);
}

// atoi within the int range: a part beyond it is held at its end.
long long versionPart(const std::string& text) {
    // strtol stops at the first character that is not a digit and gives 0 when it finds no number,
    // so "3beta" reads as 3 and an empty part as 0.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // Where long is wider than int, the clamp keeps each part small enough that the weighted sum
    // in getVersionInteger cannot overflow a long long.
    return std::max<long>(INT_MIN, std::min<long>(INT_MAX, value));
}

// Keeps the slash so that a resource name can be appended directly: "ui/main/a.json" gives
// "ui/main/". Only '/' counts as a separator.
std::string directoryOf(const std::string& fileName) {
    const std::size_t slash = fileName.rfind('/');
    return slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
}

}  // namespace gui_reader_detail

using namespace gui_reader_detail;

GUIReader::GUIReader() = default;
GUIReader::~GUIReader() = default;

GUIReader* GUIReader::getInstance() {
    if (!s_instance) {
        // The pointer is set before the registration starts, so a getInstance call made during it
        // finds this instance instead of making a second one.
        s_instance = new GUIReader();
        registerStandardClasses();
    }
    return s_instance;
}

void GUIReader::destroyInstance() {
    // Gives up only the reference taken in getInstance: code that retained the reader keeps the
    // old object, but getInstance no longer returns it.
    if (s_instance) s_instance->release();
    s_instance = nullptr;
}

int GUIReader::getVersionInteger(const std::string& version) const {
    if (version.size() < 7) return 0;
    // Four parts, each the text before the next '.'; a missing '.' leaves the rest as the last part.
    long long parts[4] = {0, 0, 0, 0};
    std::size_t start = 0;
    for (long long& part : parts) {
        const std::size_t dot = version.find('.', start);
        part = versionPart(version.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    const long long value = parts[0] * 1000 + parts[1] * 100 + parts[2] * 10 + parts[3];
    // A first part of 3000000 alone makes 3000000000, which is beyond a 32-bit int and is held at
    // INT_MAX.
    return static_cast<int>(std::max<long long>(INT_MIN, std::min<long long>(INT_MAX, value)));
}

void GUIReader::registerCustomReader(const std::string& className, bolt::Ref* reader,
                                     CustomParseCallback callback) {
    // Both maps are written under the same key, because callCustomReader needs an entry in each. A
    // null reader or callback is stored as well; it replaces the earlier registration, and
    // callCustomReader then answers false for the class.
    _customReaders[className] = reader;
    _customParseCallbacks[className] = callback;
}

bool GUIReader::callCustomReader(const std::string& className, bolt::ui::Widget* widget,
                                 const rapidjson::Value& customProperties) const {
    const auto reader = _customReaders.find(className);
    const auto callback = _customParseCallbacks.find(className);
    if (reader == _customReaders.end() || callback == _customParseCallbacks.end()) return false;
    if (!reader->second || callback->second == nullptr) return false;
    // The callback may run a script that registers another reader for the class, or ends this
    // reader: the one called stays alive until it returns.
    const bolt::RefPtr<bolt::Ref> called = reader->second;
    (called.get()->*(callback->second))(className, widget, customProperties);
    // True means that the callback was called, not that it made use of the properties.
    return true;
}

bolt::ui::Widget* GUIReader::widgetFromJsonFile(const std::string& fileName) {
    // A file over the bound becomes empty content and still goes through widgetFromJsonContent, so
    // the stored directory changes as it does for any other read.
    const std::string content = fileWithinSizeBound(fileName)
                                    ? bolt::FileUtils::getInstance()->getStringFromFile(fileName)
                                    : std::string();
    return widgetFromJsonContent(content, fileName);
}

bolt::ui::Widget* GUIReader::widgetFromJsonContent(const std::string& content, const std::string& fileName) {
    // Set before the tree is built, because widget readers ask for this directory while they load
    // resources. It stays in place after the read, even after one that fails.
    _filePath = directoryOf(fileName);
    rapidjson::Document document;
    // A text that is not JSON (or is too large) reads as an empty document: no version, no tree.
    if (withinSizeBound(content.size(), fileName))
        bolt::JsonText::parse(&document, content, nullptr, WidgetPropertiesReader::kMaxJsonNesting);

    const char* version = JsonAccessor::getInstance()->getStringValue(document, "version");
    std::unique_ptr<WidgetPropertiesReader, void (*)(WidgetPropertiesReader*)> reader(
        version && getVersionInteger(version) > 249
            ? static_cast<WidgetPropertiesReader*>(new WidgetPropertiesReader0300())
            : static_cast<WidgetPropertiesReader*>(new WidgetPropertiesReader0250()),
        [](WidgetPropertiesReader* r) { r->release(); });
    // Copies: a custom widget's callback may start another read, or end this reader, meanwhile.
    const std::string pathPrefix = _filePath;
    const std::string name = fileName;
    return reader->readJsonDocument(document, pathPrefix, name);
}

bolt::ui::Widget* GUIReader::widgetFromBinaryFile(const std::string& fileName) {
    bolt::FileUtils* files = bolt::FileUtils::getInstance();
    bolt::Data data;
    if (fileWithinSizeBound(fileName)) data = files->getDataFromFile(files->fullPathForFilename(fileName));
    // The call with null bytes returns no widget, but it still records the directory of this file.
    if (data.isNull()) return widgetFromBinaryData(nullptr, 0, fileName);
    // The bytes belong to the local data object, which outlives the call; the loader works on them
    // in place.
    return widgetFromBinaryData(reinterpret_cast<char*>(data.getBytes()),
                                static_cast<std::size_t>(data.getSize()), fileName);
}

bolt::ui::Widget* GUIReader::widgetFromBinaryData(char* bytes, std::size_t size,
                                                  const std::string& fileName) {
    _filePath = directoryOf(fileName);
    if (bytes == nullptr || size < 1 || !withinSizeBound(size, fileName)) return nullptr;

    // Nodes are read through the loader, so it has to stay in scope until the tree is finished.
    BJsonLoader loader;
    if (!loader.loadBinaryData(bytes, size)) return nullptr;
    stExpBJsonNode* root = loader.getRootNode();
    const int rootType = root->getValueType(&loader);
    if (rootType != 3 && rootType != 4) return nullptr;

    stExpBJsonNode* versionNode = WidgetPropertiesReader::findBinaryChild(&loader, root, "version");
    // Without a version node the text is empty, counts as 0 and is refused by the check below.
    const std::string version = versionNode != nullptr ? versionNode->getValueText(&loader) : "";
    // Older versions have no binary form.
    if (getVersionInteger(version) <= 249) return nullptr;

    std::unique_ptr<WidgetPropertiesReader0300, void (*)(WidgetPropertiesReader0300*)> reader(
        new WidgetPropertiesReader0300(), [](WidgetPropertiesReader0300* r) { r->release(); });
    // A copy for the same reason as in widgetFromJsonContent: the caller's string may change or go
    // away while a custom callback runs.
    const std::string name = fileName;
    return reader->readBinaryDocument(&loader, root, name);
}

}  // namespace studio
