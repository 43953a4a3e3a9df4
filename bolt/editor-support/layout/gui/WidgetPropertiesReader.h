#pragma once

// The property readers of the older UI layout files, one per editor generation. A reader is made for
// one read of one file and deleted when the read ends. What both generations share lives here: the
// document level (sprite sheets, design size, widget tree, action list), the editor's class-name
// aliases, creating widgets and widget readers by name, and the bounds on the widget tree.

#include <rapidjson/fwd.h>

#include <string>

#include "bolt/foundation/Ref.h"

namespace bolt {
namespace ui {
class Widget;
}
}  // namespace bolt

namespace studio {

class BJsonLoader;
class WidgetReaderProtocol;
struct stExpBJsonNode;

class WidgetPropertiesReader : public bolt::Ref {
public:
    // Layout files arrive by hot update: how deep a widget tree may nest (each level costs stack) and
    // how many widgets one read may make. Entries past either bound are left out, with one log line.
    static constexpr int kMaxWidgetDepth = 256;
    static constexpr int kMaxWidgetsPerRead = 20000;
    // How many sprite sheets one read may load; the sheets past it are not loaded.
    static constexpr int kMaxSpriteSheetsPerRead = 1024;

    ~WidgetPropertiesReader() override;

    // The document level, the same in both generations: sprite sheets (prefixed with the path
    // prefix), design size, the root widget of "widgetTree", and the action list of "animation".
    virtual bolt::ui::Widget* readJsonDocument(const rapidjson::Value& document,
                                               const std::string& pathPrefix, const std::string& fileName);
    // One widget entry with its children attached; null for an entry no widget can be made of.
    virtual bolt::ui::Widget* readJsonWidget(const rapidjson::Value& entry) = 0;
    virtual void applyReaderJson(WidgetReaderProtocol* reader, bolt::ui::Widget* widget,
                                 const rapidjson::Value& options) = 0;
    virtual void applyCustomJson(const std::string& className, bolt::ui::Widget* widget,
                                 const rapidjson::Value& customProperties) = 0;
    virtual bolt::ui::Widget* readBinaryDocument(BJsonLoader* loader, stExpBJsonNode* root,
                                                 const std::string& fileName) = 0;
    virtual bolt::ui::Widget* readBinaryWidget(BJsonLoader* loader, stExpBJsonNode* node) = 0;
    virtual void applyReaderBinary(WidgetReaderProtocol* reader, bolt::ui::Widget* widget,
                                   BJsonLoader* loader, stExpBJsonNode* options) = 0;

    // "Panel" -> "Layout", "TextArea" -> "Text", "TextButton" -> "Button", "Label" -> "Text",
    // "LabelAtlas" -> "TextAtlas", "LabelBMFont" -> "TextBMFont"; other names unchanged.
    static std::string mapEditorClassName(const std::string& className);
    // The mapped class name followed by "Reader".
    static std::string getReaderNameForClass(const std::string& className);
    // A new autoreleased widget of the mapped class, or null when the factory makes no widget of it.
    static bolt::ui::Widget* createWidgetByClassName(const std::string& className);
    // The widget reader registered under the name, or null.
    static WidgetReaderProtocol* createReaderByName(const std::string& readerName);
    // The reader name of the nearest standard class of a widget ("WidgetReader" for any other
    // widget, empty for null).
    static std::string getReaderNameForWidget(const bolt::ui::Widget* widget);

    // The first child of a binary-JSON node whose key is `key`, or null (also for a null node).
    static stExpBJsonNode* findBinaryChild(BJsonLoader* loader, stExpBJsonNode* node, const char* key);

    const std::string& getPathPrefix() const { return _pathPrefix; }

protected:
    WidgetPropertiesReader();

    // Brackets the reading of one widget entry: false (and the entry is left out) past the depth or
    // widget bound of this read. Every enterWidget that answered true is matched by leaveWidget.
    bool enterWidget();
    void leaveWidget() { --_depth; }

    // enterWidget and leaveWidget for the scope of one entry: false when the entry is left out.
    class EntryScope {
    public:
        explicit EntryScope(WidgetPropertiesReader& reader)
            : _reader(reader), _entered(reader.enterWidget()) {}
        ~EntryScope() {
            if (_entered) _reader.leaveWidget();
        }
        EntryScope(const EntryScope&) = delete;
        EntryScope& operator=(const EntryScope&) = delete;
        explicit operator bool() const { return _entered; }

    private:
        WidgetPropertiesReader& _reader;
        const bool _entered;
    };

    // Loads the sprite frames of one sheet the file lists, within this read's sheet bound; an empty
    // name names no sheet.
    void loadSpriteSheet(const std::string& plist);
    // The design size is meant for a layout root that the file left unsized (both dimensions zero).
    static void applyDesignSize(bolt::ui::Widget* root, float designWidth, float designHeight);

    std::string _pathPrefix;

private:
    int _depth = 0;
    int _widgetsRead = 0;
    int _spriteSheets = 0;
    bool _limitLogged = false;
    bool _sheetLimitLogged = false;
};

}  // namespace studio
