#include "bolt/editor-support/layout/gui/WidgetPropertiesReader0300.h"

#include <rapidjson/document.h>

#include <cstring>

#include "bolt/editor-support/actions/ActionManagerEx.h"
#include "bolt/editor-support/layout/gui/GUIReader.h"
#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "bolt/editor-support/layout/json/JsonAccessor.h"
#include "bolt/editor-support/layout/readers/ReaderProtocols.h"
#include "bolt/editor-support/layout/readers/WidgetReader.h"
#include "bolt/foundation/JsonText.h"
#include "bolt/ui/layouts/Layout.h"
#include "bolt/ui/scroll/ListView.h"
#include "bolt/ui/scroll/PageView.h"

namespace studio {

void WidgetPropertiesReader0300::applyReaderJson(WidgetReaderProtocol* reader, bolt::ui::Widget* widget,
                                                 const rapidjson::Value& options) {
    reader->setPropsFromJson(widget, options);
}

void WidgetPropertiesReader0300::applyCustomJson(const std::string& className, bolt::ui::Widget* widget,
                                                 const rapidjson::Value& customProperties) {
    GUIReader::getInstance()->callCustomReader(className, widget, customProperties);
}

void WidgetPropertiesReader0300::applyReaderBinary(WidgetReaderProtocol* reader, bolt::ui::Widget* widget,
                                                   BJsonLoader* loader, stExpBJsonNode* options) {
    reader->setPropsFromBinary(widget, loader, options);
}

void WidgetPropertiesReader0300::applyCustomBinary(const std::string&, bolt::ui::Widget*, BJsonLoader*,
                                                   stExpBJsonNode*) {}

void WidgetPropertiesReader0300::attachChild(bolt::ui::Widget* parent, bolt::ui::Widget* child) {
    using namespace bolt::ui;
    if (auto* pageView = dynamic_cast<PageView*>(parent)) {
        // The pages of a page view are layouts; another widget has no place in it.
        if (auto* page = dynamic_cast<Layout*>(child)) pageView->addPage(page);
        return;
    }
    if (auto* listView = dynamic_cast<ListView*>(parent)) {
        listView->pushBackCustomItem(child);
        return;
    }
    if (auto* layout = dynamic_cast<Layout*>(parent)) {
        const bolt::Vec2& anchor = layout->getAnchorPoint();
        if (child->getPositionType() == Widget::PositionMode::PERCENT) {
            const bolt::Vec2 percent = child->getPositionPercent();
            child->setPositionPercent(bolt::Vec2(percent.x + anchor.x, percent.y + anchor.y));
        }
        const bolt::Vec2& inPoints = layout->getAnchorPointInPoints();
        const bolt::Vec2 position = child->getPosition();
        child->setPosition(bolt::Vec2(position.x + inPoints.x, position.y + inPoints.y));
    }
    parent->addChild(child);
}

// ---- widget entries ----

namespace widget_properties_0300_detail {

// Applies an entry's options to its widget. A class with a reader of its own gets that reader; a
// custom class gets the reader of its nearest standard class and then, through the parse callback
// registered for it, the JSON document of its custom-property text (no text: an empty document).
template <class ApplyReader, class CustomText>
void applyEntry(WidgetPropertiesReader& self, const std::string& className, bolt::ui::Widget* widget,
                const ApplyReader& applyReader, const CustomText& customText) {
    if (WidgetReaderProtocol* reader = WidgetPropertiesReader::createReaderByName(
            WidgetPropertiesReader::getReaderNameForClass(className))) {
        applyReader(reader);
        return;
    }
    WidgetReaderProtocol* reader =
        WidgetPropertiesReader::createReaderByName(WidgetPropertiesReader::getReaderNameForWidget(widget));
    if (reader == nullptr) return;
    applyReader(reader);
    const char* text = customText();
    rapidjson::Document customProperties;
    // A text that is not JSON reaches the callback as the empty document.
    if (text != nullptr && text[0] != '\0') bolt::JsonText::parse(&customProperties, text, std::strlen(text));
    self.applyCustomJson(className, widget, customProperties);
}

}  // namespace widget_properties_0300_detail

using widget_properties_0300_detail::applyEntry;

bolt::ui::Widget* WidgetPropertiesReader0300::readJsonWidget(const rapidjson::Value& entry) {
    const EntryScope scope(*this);
    if (!scope) return nullptr;
    JsonAccessor* json = JsonAccessor::getInstance();
    const char* className = json->getStringValue(entry, "classname");
    // No widget is made for an entry without a known class, and its children have nothing to hang on.
    bolt::ui::Widget* widget = className != nullptr ? createWidgetByClassName(className) : nullptr;
    if (widget == nullptr) return nullptr;

    const rapidjson::Value& options = json->getSubValue(entry, "options");
    applyEntry(
        *this, className, widget,
        [&](WidgetReaderProtocol* reader) { applyReaderJson(reader, widget, options); },
        [&] { return json->getStringValue(options, "customProperty"); });

    const rapidjson::Value& children = json->getSubValue(entry, "children");
    const int count = json->getArrayCount(entry, "children", 0);
    for (int i = 0; i < count; ++i) {
        bolt::ui::Widget* child = readJsonWidget(json->getArrayElement(children, static_cast<unsigned>(i)));
        if (child != nullptr) attachChild(widget, child);
    }
    return widget;
}

bolt::ui::Widget* WidgetPropertiesReader0300::readBinaryDocument(BJsonLoader* loader, stExpBJsonNode* root,
                                                                 const std::string& fileName) {
    if (loader == nullptr || root == nullptr) return nullptr;
    WidgetReader* numbers = WidgetReader::getInstance();
    float designWidth = 0.0f;
    float designHeight = 0.0f;
    bolt::ui::Widget* widget = nullptr;

    // The loader checked every child range of the file when it took the image.
    stExpBJsonNode* children = root->getChildren(loader);
    const int count = root->getChildCount();
    for (int i = 0; children != nullptr && i < count; ++i) {
        stExpBJsonNode* child = &children[i];
        const char* key = child->getKeyName(loader);
        if (std::strcmp(key, "textures") == 0) {
            // The binary form names the sheets as they are to be loaded: no directory in front.
            stExpBJsonNode* sheets = child->getChildren(loader);
            for (int s = 0; sheets != nullptr && s < child->getChildCount(); ++s)
                loadSpriteSheet(sheets[s].getValueText(loader));
        } else if (std::strcmp(key, "designWidth") == 0) {
            designWidth = numbers->textToFloat(child->getValueText(loader));
        } else if (std::strcmp(key, "designHeight") == 0) {
            designHeight = numbers->textToFloat(child->getValueText(loader));
        } else if (std::strcmp(key, "widgetTree") == 0 && child->getValueType(loader) == 3) {
            widget = readBinaryWidget(loader, child);
            // Only the design size read so far takes part: keys after the tree come too late.
            if (widget != nullptr) applyDesignSize(widget, designWidth, designHeight);
        }
    }
    // The file's action list: the first "animation" child of the root.
    if (widget != nullptr) {
        if (stExpBJsonNode* animation = findBinaryChild(loader, root, "animation"))
            ActionManagerEx::getInstance()->readActionListFromBinary(fileName, widget, loader, animation);
    }
    return widget;
}

bolt::ui::Widget* WidgetPropertiesReader0300::readBinaryWidget(BJsonLoader* loader, stExpBJsonNode* node) {
    const EntryScope scope(*this);
    if (!scope || loader == nullptr || node == nullptr) return nullptr;
    std::string className;
    stExpBJsonNode* childrenNode = nullptr;
    stExpBJsonNode* options = nullptr;
    stExpBJsonNode* members = node->getChildren(loader);
    const int count = node->getChildCount();
    for (int i = 0; members != nullptr && i < count; ++i) {
        stExpBJsonNode* member = &members[i];
        const char* key = member->getKeyName(loader);
        if (std::strcmp(key, "classname") == 0) {
            // The last class name given wins; an empty one leaves the one before it.
            const char* text = member->getValueText(loader);
            if (text[0] != '\0') className = text;
        } else if (std::strcmp(key, "children") == 0) {
            childrenNode = member;
        } else if (std::strcmp(key, "options") == 0) {
            options = member;
        }
    }
    // An entry without a class name, or of a class no widget is made of, gives no widget; its
    // children have nothing to hang on.
    bolt::ui::Widget* widget = className.empty() ? nullptr : createWidgetByClassName(className);
    if (widget == nullptr) return nullptr;

    // Options that are not an object hold no properties: the reader is left out, as without options.
    if (options != nullptr && options->getValueType(loader) != 3) options = nullptr;
    applyEntry(
        *this, className, widget,
        [&](WidgetReaderProtocol* reader) {
            if (options != nullptr) applyReaderBinary(reader, widget, loader, options);
        },
        [&]() -> const char* {
            stExpBJsonNode* custom = findBinaryChild(loader, options, "customProperty");
            return custom != nullptr ? custom->getValueText(loader) : nullptr;
        });

    if (childrenNode == nullptr || childrenNode->getValueType(loader) != 4) return widget;
    stExpBJsonNode* entries = childrenNode->getChildren(loader);
    for (int i = 0; entries != nullptr && i < childrenNode->getChildCount(); ++i) {
        if (entries[i].getValueType(loader) != 3) continue;
        bolt::ui::Widget* child = readBinaryWidget(loader, &entries[i]);
        if (child != nullptr) attachChild(widget, child);
    }
    return widget;
}

}  // namespace studio
