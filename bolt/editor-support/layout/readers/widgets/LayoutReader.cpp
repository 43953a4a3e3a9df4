/*
 * Reads the look of a bolt::ui::Layout panel from JSON, binary JSON or an options table, and
 * converts editor XML into such a table. The table work is split into steps, readPanelXml for
 * writing and applyPanelLook followed by applyPanelCommonAndSize for applying, so that derived
 * readers can place their own fields between them. JSON and binary input skip the table and set
 * the widget directly. The binary path also uses _pending members of the shared reader object, so
 * its begin and end calls must enclose one widget at a time.
 */
#include "bolt/editor-support/layout/readers/widgets/LayoutReader.h"

#include <tinyxml2.h>

#include <cstring>
#include <new>

#include "bolt/director/Director.h"
#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "bolt/editor-support/layout/json/JsonAccessor.h"
#include "bolt/editor-support/layout/readers/XmlText.h"
#include "bolt/editor-support/layout/readers/widgets/ButtonReader.h"
#include "bolt/editor-support/layout/readers/widgets/SliderReader.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/ui/layouts/Layout.h"
#include "bolt/ui/scroll/ListView.h"
#include "bolt/ui/scroll/PageView.h"
#include "bolt/ui/scroll/ScrollView.h"

namespace studio {

// Named, not anonymous: the library may be built as one unity source.
namespace layout_reader_detail {

// The constructor argument is a function address, so registration creates no reader; that happens
// when getInstance is first called.
const bolt::ObjectFactory::TypeInfo kLayoutReaderTypeInfo("LayoutReader", &LayoutReader::createInstance);

// Keeps the low eight bits and does not clamp: 255 stays 255, but 256 becomes 0, 300 becomes 44
// and -1 becomes 255. Colour channels and opacities from the text forms all pass through here.
uint8_t lowByte(int64_t value) {
    return static_cast<uint8_t>(value & 0xFF);
}

// The editor's colours of a new panel in a JSON layout: each kind of panel has its own.
struct JsonColorDefaults {
    bolt::Color3B solid, start, end;
};

// Chooses by the widget's run-time type, and the first cast that succeeds wins. A class derived
// from another one tested here must therefore be tested before it, or it would get its base's
// colours.
JsonColorDefaults jsonColorDefaultsFor(const bolt::ui::Widget* widget) {
    if (dynamic_cast<const bolt::ui::PageView*>(widget))
        return {bolt::Color3B(150, 150, 100), bolt::Color3B(255, 255, 255), bolt::Color3B(255, 150, 100)};
    if (dynamic_cast<const bolt::ui::ListView*>(widget))
        return {bolt::Color3B(150, 150, 255), bolt::Color3B(255, 255, 255), bolt::Color3B(150, 150, 255)};
    if (dynamic_cast<const bolt::ui::ScrollView*>(widget))
        return {bolt::Color3B(255, 150, 100), bolt::Color3B(255, 255, 255), bolt::Color3B(255, 150, 100)};
    return {bolt::Color3B(150, 200, 255), bolt::Color3B(255, 255, 255), bolt::Color3B(150, 200, 255)};
}

// Each channel falls back on its own. A page view whose options hold only "bgColorR" 10 gets the
// solid colour (10, 150, 100), the last two taken from its defaults.
bolt::Color3B jsonColor(const rapidjson::Value& options, const char* r, const char* g, const char* b,
                        const bolt::Color3B& defaults) {
    JsonAccessor* json = JsonAccessor::getInstance();
    return bolt::Color3B(lowByte(json->getIntValue(options, r, defaults.r)),
                         lowByte(json->getIntValue(options, g, defaults.g)),
                         lowByte(json->getIntValue(options, b, defaults.b)));
}

// The colour attributes "R", "G", "B" of an editor colour element, written with alpha 255.
SlbColor xmlColor(const tinyxml2::XMLElement* element) {
    // SlbColor takes alpha first, then red, green and blue; bolt::Color3B has no alpha, so the 255
    // is dropped when the table is applied.
    return SlbColor(255, lowByte(xmlInt(element->Attribute("R"))), lowByte(xmlInt(element->Attribute("G"))),
                    lowByte(xmlInt(element->Attribute("B"))));
}

// An empty common options table: what a panel table without field 0 is applied with, so that it
// gets the values the converter writes for an element without attributes.
const SlbWidgetOptions* emptyCommonOptions() {
    // The builder owns the bytes that the returned pointer refers to. Being static, it is filled
    // once and keeps the table valid for the rest of the program; a plain local would leave the
    // pointer dangling.
    static const flatbuffers::FlatBufferBuilder builder = [] {
        flatbuffers::FlatBufferBuilder made(64);
        SlbWidgetOptionsBuilder table(made);
        made.Finish(table.Finish());
        return made;
    }();
    return flatbuffers::GetRoot<SlbWidgetOptions>(builder.GetBufferPointer());
}

// The values of the common options; a table without them reads as an element without attributes.
CommonOptionValues commonValues(const SlbWidgetOptions* common) {
    return common ? CommonOptionValues::read(*common) : CommonOptionValues();
}

}  // namespace layout_reader_detail

namespace lrd = layout_reader_detail;

LayoutReader::LayoutReader() = default;
LayoutReader::~LayoutReader() = default;

// Creates the reader on first use and returns null if the allocation fails. All callers share the
// object, including its _pending members.
LayoutReader* LayoutReader::getInstance() {
    static LayoutReader* instance = nullptr;
    if (!instance) instance = new (std::nothrow) LayoutReader();
    return instance;
}

bolt::Ref* LayoutReader::createInstance() {
    return getInstance();
}

int LayoutReader::getResourceType(const char* typeText) {
    return xmlResourceType(typeText);
}

bool LayoutReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return verifyOptionsAs<SlbLayoutOptions>(verifier, options);
}

// ---- JSON ----

void LayoutReader::setPropsFromJson(bolt::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJson(widget, options);
    // A widget that is not a Layout keeps what the base reader set and gets nothing more.
    auto* layout = dynamic_cast<bolt::ui::Layout*>(widget);
    if (!layout) return;
    JsonAccessor* json = JsonAccessor::getInstance();

    // With "adaptScreen" the panel takes the window size and its "width" and "height" are ignored;
    // without it, a missing dimension becomes 0.
    if (json->getBoolValue(options, "adaptScreen", false)) {
        layout->setContentSize(bolt::Director::getInstance()->getWinSize());
    } else {
        layout->setContentSize(bolt::Size(json->getFloatValue(options, "width", 0.0f),
                                          json->getFloatValue(options, "height", 0.0f)));
    }
    layout->setClippingEnabled(json->getBoolValue(options, "clipAble", false));
    const bool scale9 = json->getBoolValue(options, "backGroundScale9Enable", false);
    layout->setBackGroundImageScale9Enabled(scale9);

    // The defaults follow the widget, not the reader, so a scroll, list or page view passed
    // through this method gets its own colours.
    const lrd::JsonColorDefaults defaults = lrd::jsonColorDefaultsFor(widget);
    const bolt::Color3B solid = lrd::jsonColor(options, "bgColorR", "bgColorG", "bgColorB", defaults.solid);
    const bolt::Color3B start =
        lrd::jsonColor(options, "bgStartColorR", "bgStartColorG", "bgStartColorB", defaults.start);
    const bolt::Color3B end =
        lrd::jsonColor(options, "bgEndColorR", "bgEndColorG", "bgEndColorB", defaults.end);

    layout->setBackGroundColorVector(bolt::Vec2(json->getFloatValue(options, "vectorX", 0.0f),
                                                json->getFloatValue(options, "vectorY", -0.5f)));
    // The default background opacity is 100 on the byte scale, not a percentage, and differs from
    // the 255 used for the image opacity further down.
    const int opacity = json->getIntValue(options, "bgColorOpacity", 100);
    layout->setBackGroundColorType(
        static_cast<bolt::ui::Layout::BackgroundFill>(json->getIntValue(options, "colorType", 1)));
    // The two overloads set different things: the pair is the gradient and the single colour is
    // the solid fill. Both are set whatever "colorType" says.
    layout->setBackGroundColor(start, end);
    layout->setBackGroundColor(solid);
    layout->setBackGroundColorOpacity(lrd::lowByte(opacity));

    const rapidjson::Value& image = json->getSubValue(options, "backGroundImageData");
    // The type decides both how the path is resolved and which texture source is used, so the two
    // calls must get the same value. It is 0 when "resourceType" is absent.
    const int type = json->getIntValue(image, "resourceType", 0);
    const std::string name = resolveJsonResourcePath(image, "path", type);
    layout->setBackGroundImage(name, textureSourceOf(type));

    if (scale9) {
        // Insets are read only when nine-slice drawing is on. Missing keys give the rectangle (0,
        // 0, 1, 1).
        layout->setBackGroundImageCapInsets(
            bolt::Rect(json->getFloatValue(options, "capInsetsX", 0.0f),
                       json->getFloatValue(options, "capInsetsY", 0.0f),
                       json->getFloatValue(options, "capInsetsWidth", 1.0f),
                       json->getFloatValue(options, "capInsetsHeight", 1.0f)));
    }
    layout->setLayoutType(
        static_cast<bolt::ui::Layout::ArrangeKind>(json->getIntValue(options, "layoutType", 0)));
    // The background image is tinted with the widget's general "colorR", "colorG" and "colorB"
    // keys, not the "bgColor" ones; absent channels are 255, which makes the tint white.
    layout->setBackGroundImageColor(
        lrd::jsonColor(options, "colorR", "colorG", "colorB", bolt::Color3B(255, 255, 255)));
    layout->setBackGroundImageOpacity(lrd::lowByte(json->getIntValue(options, "opacity", 255)));
    setColorPropsFromJson(widget, options);
}

// ---- binary JSON ----

void LayoutReader::setPropsFromBinary(bolt::ui::Widget* widget, BJsonLoader* loader, stExpBJsonNode* node) {
    WidgetReader::setPropsFromBinary(widget, loader, node);
    auto* layout = dynamic_cast<bolt::ui::Layout*>(widget);
    // Leaving here, before beginBasicProperties, means the begin call is never left without its
    // matching end.
    if (!layout || !loader || !node) return;

    beginBasicProperties(widget);
    // Opacity starts from the panel's current value, so a missing record leaves it unchanged. The
    // colours start at black instead, so a missing channel becomes 0 rather than keeping what the
    // panel had.
    int opacity = layout->getBackGroundColorOpacity();
    bolt::Color3B solid(0, 0, 0), start(0, 0, 0), end(0, 0, 0);
    bolt::Vec2 vector;
    bolt::Rect capInsets;
    int layoutType = 0;

    // Records come one key at a time. Values made of several records, such as a colour's three
    // channels, are collected in the locals above and applied after the walk, while single values
    // are mostly set at once.
    forEachBinaryChild(loader, node, [&](stExpBJsonNode* child, const char* key, const char* value) {
        if (setBasicPropFromBinary(widget, loader, child, key, value)) return;
        if (setColorPropFromBinary(widget, key, value)) return;

        if (std::strcmp(key, "adaptScreen") == 0) {
            // Only noted in the reader here; the JSON form resizes the panel on the spot.
            _pendingAdaptScreen = textToBool(value);
        } else if (std::strcmp(key, "clipAble") == 0) {
            layout->setClippingEnabled(textToBool(value));
        } else if (std::strcmp(key, "backGroundScale9Enable") == 0) {
            layout->setBackGroundImageScale9Enabled(textToBool(value));
        } else if (std::strcmp(key, "bgColorR") == 0) {
            solid.r = lrd::lowByte(textToInt(value));
        } else if (std::strcmp(key, "bgColorG") == 0) {
            solid.g = lrd::lowByte(textToInt(value));
        } else if (std::strcmp(key, "bgColorB") == 0) {
            solid.b = lrd::lowByte(textToInt(value));
        } else if (std::strcmp(key, "bgStartColorR") == 0) {
            start.r = lrd::lowByte(textToInt(value));
        } else if (std::strcmp(key, "bgStartColorG") == 0) {
            start.g = lrd::lowByte(textToInt(value));
        } else if (std::strcmp(key, "bgStartColorB") == 0) {
            start.b = lrd::lowByte(textToInt(value));
        } else if (std::strcmp(key, "bgEndColorR") == 0) {
            end.r = lrd::lowByte(textToInt(value));
        } else if (std::strcmp(key, "bgEndColorG") == 0) {
            end.g = lrd::lowByte(textToInt(value));
        } else if (std::strcmp(key, "bgEndColorB") == 0) {
            end.b = lrd::lowByte(textToInt(value));
        } else if (std::strcmp(key, "vectorX") == 0) {
            vector.x = textToFloat(value);
        } else if (std::strcmp(key, "vectorY") == 0) {
            vector.y = textToFloat(value);
        } else if (std::strcmp(key, "bgColorOpacity") == 0) {
            opacity = textToInt(value);
        } else if (std::strcmp(key, "colorType") == 0) {
            layout->setBackGroundColorType(static_cast<bolt::ui::Layout::BackgroundFill>(textToInt(value)));
        } else if (std::strcmp(key, "backGroundImageData") == 0) {
            // Children by position: 0 path, 1 plist, 2 resource type. A record cut short has no
            // type: it reads as a file, as a JSON image without "resourceType" does.
            int type = 0;
            // Counts the children as they are visited, so the test succeeds on the third one, when
            // position is 2 before the increment. The names of the children are not looked at.
            int position = 0;
            forEachBinaryChild(loader, child, [&](stExpBJsonNode*, const char*, const char* part) {
                if (position++ == 2) type = textToInt(part);
            });
            layout->setBackGroundImage(resolveBinaryResourcePath(loader, child, type), textureSourceOf(type));
        } else if (readBinaryCapInset(key, value, &capInsets)) {
        } else if (std::strcmp(key, "layoutType") == 0) {
            // Held back until the end, where it is set even if no record was found; the layout
            // type is then 0.
            layoutType = textToInt(value);
        }
    });

    // By now each channel has arrived, whatever order the records came in.
    layout->setBackGroundColor(start, end);
    layout->setBackGroundColor(solid);
    layout->setBackGroundColorVector(vector);
    layout->setBackGroundColorOpacity(lrd::lowByte(opacity));
    // These members are not filled by the comparisons above. They are read before
    // endBasicProperties closes this widget's round.
    layout->setBackGroundImageColor(_pendingColor);
    layout->setBackGroundImageOpacity(lrd::lowByte(_pendingOpacity));
    // The flag is asked of the panel itself, so it does not matter whether the insets were stored
    // before or after "backGroundScale9Enable".
    if (layout->isBackGroundImageScale9Enabled()) layout->setBackGroundImageCapInsets(capInsets);
    layout->setLayoutType(static_cast<bolt::ui::Layout::ArrangeKind>(layoutType));
    endBasicProperties(widget);
}

// ---- options tables ----

LayoutReader::PanelXml LayoutReader::readPanelXml(const tinyxml2::XMLElement* element,
                                                  flatbuffers::FlatBufferBuilder* builder) {
    // Starts with the defaults declared in PanelXml, so an attribute or child element that is
    // absent keeps them: opacity 255, black colours and the vector (0, -0.5).
    PanelXml panel;
    // Built through the base singleton before anything else, because the caller's table may only
    // be started once its nested tables are finished.
    panel.widgetOptions = flatbuffers::Offset<SlbWidgetOptions>(
        WidgetReader::getInstance()->createOptionsFromXml(element, builder).o);

    // The nine-slice attributes are read by the rule every image-bearing element shares.
    ButtonReader::XmlScale9 scale9;
    // The panel's own names are tested first and anything else is offered to the nine-slice
    // helper, which therefore also sees attributes that have nothing to do with slicing.
    for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        const char* name = a->Name();
        const char* value = a->Value();
        if (std::strcmp(name, "ClipAble") == 0) {
            panel.clip = xmlBool(value);
        } else if (std::strcmp(name, "ComboBoxIndex") == 0) {
            // The background fill kind is stored under "ComboBoxIndex" and kept as a plain number
            // until applyPanelLook casts it.
            panel.colorType = static_cast<int32_t>(xmlInt(value));
        } else if (std::strcmp(name, "BackColorAlpha") == 0) {
            panel.opacity = lrd::lowByte(xmlInt(value));
        } else {
            scale9.readAttribute(name, value);
        }
    }
    // Must be settled before the children are read, because the "Size" child is used only when
    // this flag is set.
    panel.scale9 = scale9.enabled;
    panel.capInsets = scale9.capInsets();

    ResourceReference image;
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        const char* name = child->Name();
        if (std::strcmp(name, "Size") == 0) {
            // For a nine-slice panel, a "Size" child with X 300 and Y 50 gives a scale-9 size of
            // 300 by 50. Otherwise this field stays 0 by 0 and the panel is sized from the common
            // options.
            if (panel.scale9)
                panel.scale9Size = SlbSize(xmlFloat(child->Attribute("X")), xmlFloat(child->Attribute("Y")));
        } else if (std::strcmp(name, "SingleColor") == 0) {
            panel.bgColor = lrd::xmlColor(child);
        } else if (std::strcmp(name, "FirstColor") == 0) {
            panel.startColor = lrd::xmlColor(child);
        } else if (std::strcmp(name, "EndColor") == 0) {
            panel.endColor = lrd::xmlColor(child);
        } else if (std::strcmp(name, "ColorVector") == 0) {
            panel.vector =
                SlbColorVector(xmlFloat(child->Attribute("ScaleX")), xmlFloat(child->Attribute("ScaleY")));
        } else if (std::strcmp(name, "FileData") == 0) {
            image.readXml(child, ResourceReference::XmlType::kRead, builder);
        }
    }

    // Finishes the image's table while no other table is open; the caller can then start its own
    // builder.
    panel.image = image.build(builder);
    return panel;
}

flatbuffers::Offset<flatbuffers::Table> LayoutReader::createOptionsFromXml(
    const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) {
    // Must come before the table builder below is constructed, since readPanelXml itself writes
    // tables into the same buffer.
    const PanelXml panel = readPanelXml(element, builder);
    SlbLayoutOptionsBuilder table(*builder);
    addPanelFields(table, panel);
    // Kept apart from addPanelFields so that a derived reader can add its own fields between the
    // two calls; a plain panel has none.
    addPanelFlags(table, panel);
    return flatbuffers::Offset<flatbuffers::Table>(table.Finish().o);
}

// The fill kind is set before the colours and the opacity, the same order as in the JSON form.
void LayoutReader::applyPanelLook(bolt::ui::Layout* layout, const PanelOptions& panel) {
    layout->setClippingEnabled(panel.clip);
    layout->setBackGroundImageScale9Enabled(panel.scale9);
    layout->setBackGroundColorVector(panel.vector);
    layout->setBackGroundColorType(static_cast<bolt::ui::Layout::BackgroundFill>(panel.colorType));
    layout->setBackGroundColor(panel.startColor, panel.endColor);
    layout->setBackGroundColor(panel.bgColor);
    layout->setBackGroundColorOpacity(panel.opacity);

    const ResourceReference image = ResourceReference::fromOptions(panel.image);
    // An empty path means the panel has no background image, so nothing is loaded and no label
    // appears. The label is only for a named image whose check fails.
    if (!image.path.empty()) {
        std::string missing;
        if (image.check(&missing)) {
            layout->setBackGroundImage(image.path, textureSourceOf(image.type));
        } else {
            addMissingResourceLabel(layout, missing);
        }
    }

    // Read through commonValues because the panel's table may lack common options; default values
    // are used in that case.
    const CommonOptionValues common = lrd::commonValues(panel.common);
    layout->setColor(common.color);
    layout->setOpacity(common.alpha);
}

// Runs last because the common options are applied to the whole widget, and the size set
// afterwards has to be the final one.
void LayoutReader::applyPanelCommonAndSize(bolt::ui::Layout* layout, const PanelOptions& panel) {
    // The singleton can be null after a failed allocation; the insets and size below are still
    // applied then.
    if (WidgetReader* base = WidgetReader::getInstance()) {
        const SlbWidgetOptions* common = panel.common ? panel.common : lrd::emptyCommonOptions();
        // Generated tables inherit privately from flatbuffers::Table, so an ordinary upcast does
        // not compile here.
        base->setPropsWithOptions(layout, reinterpret_cast<const flatbuffers::Table*>(common));
    }
    // With a common size of 200 by 100 and a scale-9 size of 300 by 50, a nine-slice panel becomes
    // 300 by 50 and a plain one 200 by 100. A plain panel that ignores its content size keeps the
    // size it has; the nine-slice branch makes no such test.
    if (panel.scale9) {
        layout->setBackGroundImageCapInsets(panel.capInsets);
        layout->setContentSize(panel.scale9Size);
    } else if (!layout->isIgnoreContentAdaptWithSize()) {
        layout->setContentSize(lrd::commonValues(panel.common).size);
    }
}

void LayoutReader::setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) {
    auto* layout = dynamic_cast<bolt::ui::Layout*>(node);
    // A node of another type or a null table leaves everything untouched.
    if (!layout || !options) return;
    const PanelOptions panel = panelOptionsOf(optionsAs<SlbLayoutOptions>(options));
    // Derived readers set their own properties between these two steps; the order of the steps
    // themselves must stay, as the second one fixes the size.
    applyPanelLook(layout, panel);
    applyPanelCommonAndSize(layout, panel);
}

bolt::Node* LayoutReader::createNodeWithOptions(const flatbuffers::Table* options) {
    bolt::ui::Layout* layout = bolt::ui::Layout::create();
    // With null options the new panel is returned as created, because setPropsWithOptions leaves
    // early. A failed creation is returned as null.
    if (layout) setPropsWithOptions(layout, options);
    return layout;
}

}  // namespace studio
