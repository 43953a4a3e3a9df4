/*
 * Reads the options common to UI widgets from three layout forms and applies them to a widget.
 * Project XML is gathered into a plain struct and written as a FlatBuffers table, which is later
 * verified, copied out and applied setter by setter. JSON is applied directly from the object,
 * member by member. Binary JSON delivers one key at a time, so values that belong together are
 * held in pending members of the reader between beginBasicProperties and endBasicProperties. Those
 * members are shared state: one widget's pass has to end before the same reader begins another.
 */
#include "bolt/editor-support/layout/readers/WidgetReader.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <new>

#include "bolt/director/Director.h"
#include "bolt/editor-support/layout/gui/GUIReader.h"
#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "bolt/editor-support/layout/json/JsonAccessor.h"
#include "bolt/editor-support/layout/readers/ObjectExtensionData.h"
#include "bolt/editor-support/layout/readers/XmlText.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/foundation/Utils.h"
#include "bolt/ui/layouts/LayoutComponent.h"
#include "bolt/ui/layouts/LayoutParameter.h"
#include "bolt/ui/widgets/Widget.h"

namespace studio {

// Named rather than anonymous: the library is built as unity files.
namespace widget_reader_detail {

const bolt::ObjectFactory::TypeInfo kWidgetReaderTypeInfo("WidgetReader", &WidgetReader::createInstance);

WidgetReader* s_widgetReader = nullptr;

// Exact, case-sensitive comparison; both texts must be non-null.
bool named(const char* name, const char* expected) {
    return std::strcmp(name, expected) == 0;
}

// The narrowing keeps the value modulo 256, so "255" stays 255 while "256" becomes 0 and "300"
// becomes 44.
uint8_t xmlByte(const char* text) {
    return static_cast<uint8_t>(xmlInt(text));
}

// FlatBuffers returns null for a string field that was not stored; here that reads the same as an
// empty string.
std::string textOf(const flatbuffers::String* text) {
    return text != nullptr ? text->str() : std::string();
}

// Everything a project element says about the common options, with the values a missing
// attribute stands for.
struct XmlCommonOptions {
    // Empty text stands for a missing attribute. buildCommonOptions stores these strings even when
    // empty, except for the two callback strings, which depend on its flag.
    std::string name, frameEvent, customProperty, callBackType, callBackName;
    int32_t actionTag = 0, zOrder = 0, tag = 0;
    bool visible = true, flipX = false, flipY = false, touchEnabled = false;
    // Kept apart from colorA: one comes from the "Alpha" attribute, the other from the colour
    // element, and both are written to the table.
    uint8_t alpha = 255;
    float rotationSkewX = 0.0f, rotationSkewY = 0.0f;
    float positionX = 0.0f, positionY = 0.0f;
    // Scale starts at 1 so that an element without a scale keeps its natural size, whereas the
    // anchor below starts at the lower corner, (0, 0).
    float scaleX = 1.0f, scaleY = 1.0f;
    float anchorX = 0.0f, anchorY = 0.0f;
    uint8_t colorA = 255, colorR = 255, colorG = 255, colorB = 255;
    float width = 0.0f, height = 0.0f;

    // Layout rules start switched off, so the percentages and margins below are stored but enabled
    // only by their own attributes.
    bool positionPercentXEnabled = false, positionPercentYEnabled = false;
    bool percentWidthEnabled = false, percentHeightEnabled = false;
    bool stretchWidthEnabled = false, stretchHeightEnabled = false;
    float positionPercentX = 0.0f, positionPercentY = 0.0f, percentWidth = 0.0f, percentHeight = 0.0f;
    // Kept as the editor's text and stored that way; it is turned into a dock value only when the
    // options are applied.
    std::string horizontalEdge, verticalEdge;
    float leftMargin = 0.0f, rightMargin = 0.0f, topMargin = 0.0f, bottomMargin = 0.0f;

    // Handles one attribute of the node's own element; unknown names are ignored.
    void readAttribute(const char* name, const char* value, bool withCallbacks);
    // Handles one property element below the node, such as its position or size.
    void readChild(const tinyxml2::XMLElement* child);
};

// Each call changes at most one field, so attributes may come in any order and those not present
// keep their defaults. With withCallbacks false the two callback names match no branch and are
// dropped like any unknown attribute.
void XmlCommonOptions::readAttribute(const char* key, const char* value, bool withCallbacks) {
    // "Rotation" and "Visible" are the editor's own: rotation comes from the two skews and
    // visibility from "VisibleForFrame" only.
    if (named(key, "Name"))
        name = value;
    else if (named(key, "ActionTag"))
        actionTag = xmlInt32(value);
    else if (named(key, "RotationSkewX"))
        rotationSkewX = xmlFloat(value);
    else if (named(key, "RotationSkewY"))
        rotationSkewY = xmlFloat(value);
    else if (named(key, "FlipX"))
        flipX = xmlBool(value);
    else if (named(key, "FlipY"))
        flipY = xmlBool(value);
    else if (named(key, "ZOrder"))
        zOrder = xmlInt32(value);
    else if (named(key, "VisibleForFrame"))
        visible = xmlBool(value);
    else if (named(key, "Alpha"))
        alpha = xmlByte(value);
    else if (named(key, "Tag"))
        tag = xmlInt32(value);
    else if (named(key, "TouchEnable"))
        touchEnabled = xmlBool(value);
    else if (named(key, "UserData"))
        customProperty = value;
    else if (named(key, "FrameEvent"))
        frameEvent = value;
    else if (withCallbacks && named(key, "CallBackType"))
        callBackType = value;
    else if (withCallbacks && named(key, "CallBackName"))
        callBackName = value;
    else if (named(key, "PositionPercentXEnabled"))
        positionPercentXEnabled = xmlBool(value);
    else if (named(key, "PositionPercentYEnabled"))
        positionPercentYEnabled = xmlBool(value);
    else if (named(key, "PercentWidthEnabled"))
        percentWidthEnabled = xmlBool(value);
    else if (named(key, "PercentHeightEnabled"))
        percentHeightEnabled = xmlBool(value);
    else if (named(key, "StretchWidthEnable"))
        stretchWidthEnabled = xmlBool(value);
    else if (named(key, "StretchHeightEnable"))
        stretchHeightEnabled = xmlBool(value);
    else if (named(key, "HorizontalEdge"))
        horizontalEdge = value;
    else if (named(key, "VerticalEdge"))
        verticalEdge = value;
    else if (named(key, "LeftMargin"))
        leftMargin = xmlFloat(value);
    else if (named(key, "RightMargin"))
        rightMargin = xmlFloat(value);
    else if (named(key, "TopMargin"))
        topMargin = xmlFloat(value);
    else if (named(key, "BottomMargin"))
        bottomMargin = xmlFloat(value);
}

// The element's name selects the group and the attribute's name the half of it. An element giving
// only X therefore changes X and leaves Y at its default.
void XmlCommonOptions::readChild(const tinyxml2::XMLElement* child) {
    const char* element = child->Name();
    for (const tinyxml2::XMLAttribute* a = child->FirstAttribute(); a != nullptr; a = a->Next()) {
        const char* key = a->Name();
        const char* value = a->Value();
        if (named(element, "Position")) {
            if (named(key, "X"))
                positionX = xmlFloat(value);
            else if (named(key, "Y"))
                positionY = xmlFloat(value);
        } else if (named(element, "Scale")) {
            if (named(key, "ScaleX"))
                scaleX = xmlFloat(value);
            else if (named(key, "ScaleY"))
                scaleY = xmlFloat(value);
        } else if (named(element, "AnchorPoint")) {
            // The editor writes the anchor under the scale attribute names.
            if (named(key, "ScaleX"))
                anchorX = xmlFloat(value);
            else if (named(key, "ScaleY"))
                anchorY = xmlFloat(value);
        } else if (named(element, "CColor")) {
            // Each channel defaults to 255, so a colour element with only R="0" yields opaque (0,
            // 255, 255).
            if (named(key, "A"))
                colorA = xmlByte(value);
            else if (named(key, "R"))
                colorR = xmlByte(value);
            else if (named(key, "G"))
                colorG = xmlByte(value);
            else if (named(key, "B"))
                colorB = xmlByte(value);
        } else if (named(element, "Size")) {
            if (named(key, "X"))
                width = xmlFloat(value);
            else if (named(key, "Y"))
                height = xmlFloat(value);
        } else if (named(element, "PrePosition")) {
            // The relative position and size are held beside the absolute ones, not in place of
            // them. Which of them counts is decided by the enable switches read in readAttribute.
            if (named(key, "X"))
                positionPercentX = xmlFloat(value);
            else if (named(key, "Y"))
                positionPercentY = xmlFloat(value);
        } else if (named(element, "PreSize")) {
            if (named(key, "X"))
                percentWidth = xmlFloat(value);
            else if (named(key, "Y"))
                percentHeight = xmlFloat(value);
        } else {
            // The element's name is the same for all its attributes, so an unknown element can be
            // left at its first one.
            return;
        }
    }
}

// Maps the stored edge name to a horizontal dock. "BothEdge" becomes the centre value, and a null,
// empty or unknown name means no docking.
bolt::ui::LayoutComponent::HorizontalDock horizontalEdgeOf(const flatbuffers::String* edge) {
    using Dock = bolt::ui::LayoutComponent::HorizontalDock;
    const std::string name = textOf(edge);
    if (name == "LeftEdge") return Dock::DOCK_LEFT;
    if (name == "RightEdge") return Dock::DOCK_RIGHT;
    if (name == "BothEdge") return Dock::DOCK_CENTER;
    return Dock::DOCK_NONE;
}

// The vertical counterpart of horizontalEdgeOf, with "BottomEdge" and "TopEdge" as the one-sided
// names and the same fallback to no docking.
bolt::ui::LayoutComponent::VerticalDock verticalEdgeOf(const flatbuffers::String* edge) {
    using Dock = bolt::ui::LayoutComponent::VerticalDock;
    const std::string name = textOf(edge);
    if (name == "BottomEdge") return Dock::DOCK_BOTTOM;
    if (name == "TopEdge") return Dock::DOCK_TOP;
    if (name == "BothEdge") return Dock::DOCK_CENTER;
    return Dock::DOCK_NONE;
}

}  // namespace widget_reader_detail

using namespace widget_reader_detail;

// Copies the table into plain values, so that applying them needs no further null checks. Struct
// fields that were not stored are null and leave the default of CommonOptionValues standing. The
// frame event and the layout component are not copied; the latter is read by applyLayoutComponent.
CommonOptionValues CommonOptionValues::read(const SlbWidgetOptions& options) {
    CommonOptionValues v;
    v.name = textOf(options.name());
    v.actionTag = options.actionTag();
    if (const SlbRotationSkew* skew = options.rotationSkew())
        v.rotationSkew = bolt::Vec2(skew->rotationSkewX(), skew->rotationSkewY());
    v.zOrder = options.zOrder();
    v.visible = options.visible();
    v.alpha = options.alpha();
    v.tag = options.tag();
    if (const SlbPosition* position = options.position())
        v.position = bolt::Vec2(position->x(), position->y());
    if (const SlbScale* scale = options.scale()) v.scale = bolt::Vec2(scale->scaleX(), scale->scaleY());
    if (const SlbAnchorPoint* anchor = options.anchorPoint())
        v.anchorPoint = bolt::Vec2(anchor->x(), anchor->y());
    // Takes the three colour channels only. The colour's own alpha is left out, and v.alpha comes
    // solely from the separate alpha field.
    if (const SlbColor* color = options.color()) v.color = bolt::Color3B(color->r(), color->g(), color->b());
    if (const SlbSize* size = options.size()) v.size = bolt::Size(size->width(), size->height());
    v.flipX = options.flipX();
    v.flipY = options.flipY();
    v.ignoreSize = options.ignoreSize();
    v.touchEnabled = options.touchEnabled();
    v.customProperty = textOf(options.customProperty());
    v.callBackType = textOf(options.callBackType());
    v.callBackName = textOf(options.callBackName());
    return v;
}

// The text converters are members holding callables, and all the binary-JSON methods go through
// them. Replacing one changes how the numbers of that form are read; the XML path calls its own
// functions directly.
WidgetReader::WidgetReader() {
    textToInt = [](const char* text) { return xmlInt32(text); };
    // Calls through the member textToInt, so a replaced integer converter affects booleans too.
    // Only the number 1 is true: "1" gives true, "0" and "2" give false.
    textToBool = [this](const char* text) { return textToInt(text) == 1; };
    textToFloat = [](const char* text) { return textToSingle(text); };
}

WidgetReader::~WidgetReader() = default;

WidgetReader* WidgetReader::getInstance() {
    if (s_widgetReader == nullptr) s_widgetReader = new (std::nothrow) WidgetReader();
    return s_widgetReader;
}

bolt::Ref* WidgetReader::createInstance() {
    return getInstance();
}

// Collects everything into the struct first and writes afterwards, because the XML order is free
// while FlatBuffers demands a fixed building order. The builder must not be null;
// createOptionsFromXml tests it before calling. A null element yields a table of defaults.
flatbuffers::Offset<SlbWidgetOptions> WidgetReader::buildCommonOptions(
    const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder, bool withCallbacks) {
    XmlCommonOptions o;
    if (element != nullptr) {
        for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next())
            o.readAttribute(a->Name(), a->Value(), withCallbacks);
        // Property elements after the node's own children are not the node's.
        for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement()) {
            // Stops at the child list, so a "Size" element that follows it is not taken for this
            // node's size.
            if (named(child->Name(), "Children")) break;
            o.readChild(child);
        }
    }

    // A sub-table and its strings are finished before the table that refers to them is started.
    auto horizontalEdge = builder->CreateString(o.horizontalEdge);
    auto verticalEdge = builder->CreateString(o.verticalEdge);
    // The layout component is written for every element, even when all its switches are off, so
    // tables made here always carry one.
    auto layout = CreateSlbLayoutComponent(
        *builder, o.positionPercentXEnabled, o.positionPercentYEnabled, o.positionPercentX,
        o.positionPercentY, o.percentWidthEnabled, o.percentHeightEnabled, o.percentWidth, o.percentHeight,
        o.stretchWidthEnabled, o.stretchHeightEnabled, horizontalEdge, verticalEdge, o.leftMargin,
        o.rightMargin, o.topMargin, o.bottomMargin);
    auto name = builder->CreateString(o.name);
    auto frameEvent = builder->CreateString(o.frameEvent);
    auto customProperty = builder->CreateString(o.customProperty);
    // Default offsets are null, and a null offset leaves the field out of the table. Without
    // callbacks the fields are thus absent, and reading them back through textOf gives empty
    // strings.
    flatbuffers::Offset<flatbuffers::String> callBackType, callBackName;
    if (withCallbacks) {
        callBackType = builder->CreateString(o.callBackType);
        callBackName = builder->CreateString(o.callBackName);
    }
    // These are FlatBuffers structs, not tables: the create call copies them into the table, so
    // pointers to locals are enough and they need no earlier step in the builder.
    const SlbRotationSkew rotationSkew(o.rotationSkewX, o.rotationSkewY);
    const SlbPosition position(o.positionX, o.positionY);
    const SlbScale scale(o.scaleX, o.scaleY);
    const SlbAnchorPoint anchorPoint(o.anchorX, o.anchorY);
    const SlbColor color(o.colorA, o.colorR, o.colorG, o.colorB);
    const SlbSize size(o.width, o.height);
    // The ignore-size field is written as false whatever the element says, since no attribute is
    // read for it.
    return CreateSlbWidgetOptions(*builder, name, o.actionTag, &rotationSkew, o.zOrder, o.visible, o.alpha,
                                  o.tag, &position, &scale, &anchorPoint, &color, &size, o.flipX, o.flipY,
                                  /*ignoreSize=*/false, o.touchEnabled, frameEvent, customProperty,
                                  callBackType, callBackName, layout);
}

flatbuffers::Offset<flatbuffers::Table> WidgetReader::createOptionsFromXml(
    const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) {
    if (builder == nullptr) return flatbuffers::Offset<flatbuffers::Table>();
    // The public entry point includes the callback strings; the common options are themselves the
    // whole table, so only the offset's type is changed.
    return flatbuffers::Offset<flatbuffers::Table>(buildCommonOptions(element, builder, true).o);
}

bool WidgetReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    // Must name the same table type that setPropsWithOptions reads, or the check would cover a
    // different layout.
    return verifyOptionsAs<SlbWidgetOptions>(verifier, options);
}

void WidgetReader::setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) {
    // Nodes that are not widgets are left alone, because most of the setters below exist only on
    // widgets.
    auto* widget = dynamic_cast<bolt::ui::Widget*>(node);
    if (widget == nullptr || options == nullptr) return;
    const SlbWidgetOptions* table = optionsAs<SlbWidgetOptions>(options);
    const CommonOptionValues v = CommonOptionValues::read(*table);

    // Every setter runs whatever the value: what the widget's class set before is overwritten.
    widget->setCascadeColorEnabled(true);
    widget->setCascadeOpacityEnabled(true);
    // Size and position are set with the anchor at zero; the stored anchor follows near the end of
    // the method.
    widget->setAnchorPoint(bolt::Vec2::ZERO);

    // The ignore-size flag reaches the widget while unify size is on, then content adaptation is
    // turned off so that the stored size is the widget's size.
    widget->setUnifySizeEnabled(true);
    widget->ignoreContentAdaptWithSize(v.ignoreSize);
    widget->setUnifySizeEnabled(false);
    widget->setLayoutComponentEnabled(true);
    // Ends as false even when the stored flag was true, so the content size set next is not given
    // up for the renderer's own size.
    widget->ignoreContentAdaptWithSize(false);
    widget->setContentSize(v.size);

    widget->setTag(v.tag);
    widget->setActionTag(v.actionTag);
    // The extension data receives the same action tag as the widget, so the two must be changed
    // together.
    ObjectExtensionData::attachTo(widget, v.customProperty, v.actionTag);

    widget->setTouchEnabled(v.touchEnabled);
    widget->setName(v.name);

    widget->setPosition(v.position);
    widget->setScaleX(v.scale.x);
    widget->setScaleY(v.scale.y);
    widget->setRotationSkewX(v.rotationSkew.x);
    widget->setRotationSkewY(v.rotationSkew.y);

    widget->setVisible(v.visible);
    widget->setLocalZOrder(v.zOrder);

    // Switching the cascades on above brought the widget's subtree in step with its colour and
    // opacity (a cascading widget keeps it so): a value the widget already has would only walk the
    // subtree again.
    if (widget->getColor() != v.color) widget->setColor(v.color);
    // The opacity comes from the common alpha alone. A colour stored with a=128 and a common alpha
    // of 255 leaves the widget opaque here.
    if (widget->getOpacity() != v.alpha) widget->setOpacity(v.alpha);
    widget->setAnchorPoint(v.anchorPoint);
    widget->setFlippedX(v.flipX);
    widget->setFlippedY(v.flipY);

    widget->setCallbackType(v.callBackType);
    widget->setCallbackName(v.callBackName);

    // Comes last, when the stored size, position and anchor are already in place for the layout
    // component to work on.
    applyLayoutComponent(widget, table);
}

bolt::Node* WidgetReader::createNodeWithOptions(const flatbuffers::Table* options) {
    bolt::ui::Widget* widget = bolt::ui::Widget::create();
    if (widget == nullptr) return nullptr;
    // Returns early for null options, in which case the caller gets a widget with its class
    // defaults.
    setPropsWithOptions(widget, options);
    return widget;
}

// Binds a layout component to the node and fills it from the nested table. It accepts any node,
// not only widgets. A missing table at either level leaves the node without a change.
void WidgetReader::applyLayoutComponent(bolt::Node* node, const SlbWidgetOptions* options) {
    if (node == nullptr || options == nullptr) return;
    const SlbLayoutComponent* layout = options->layoutComponent();
    if (layout == nullptr) return;
    bolt::ui::LayoutComponent* component = bolt::ui::LayoutComponent::bindLayoutComponent(node);
    if (component == nullptr) return;

    // All values are fetched before the first setter runs, so the order of the setters below can
    // follow the component's needs alone.
    const bool positionPercentXEnabled = layout->positionPercentXEnabled();
    const bool positionPercentYEnabled = layout->positionPercentYEnabled();
    const float positionPercentX = layout->positionPercentX();
    const float positionPercentY = layout->positionPercentY();
    const bool percentWidthEnabled = layout->percentWidthEnabled();
    const bool percentHeightEnabled = layout->percentHeightEnabled();
    const float percentWidth = layout->percentWidth();
    const float percentHeight = layout->percentHeight();
    const bool stretchWidthEnabled = layout->stretchWidthEnabled();
    const bool stretchHeightEnabled = layout->stretchHeightEnabled();
    const auto horizontalEdge = horizontalEdgeOf(layout->horizontalEdge());
    const auto verticalEdge = verticalEdgeOf(layout->verticalEdge());
    const float leftMargin = layout->leftMargin();
    const float rightMargin = layout->rightMargin();
    const float topMargin = layout->topMargin();
    const float bottomMargin = layout->bottomMargin();

    // The order matters: the percent and stretch switches exclude each other, and the edges
    // exclude percent positions.
    component->setPositionPercentXEnabled(positionPercentXEnabled);
    component->setPositionPercentYEnabled(positionPercentYEnabled);
    // The percentage is passed on even when its switch is off, so a later change of the switch
    // finds the stored number.
    component->setPositionPercentX(positionPercentX);
    component->setPositionPercentY(positionPercentY);
    component->setPercentWidthEnabled(percentWidthEnabled);
    component->setPercentHeightEnabled(percentHeightEnabled);
    component->setPercentWidth(percentWidth);
    component->setPercentHeight(percentHeight);
    // Comes after the percent switches: if a table turns on both percent and stretch for the
    // width, the stretch call is the later one and decides.
    component->setStretchWidthEnabled(stretchWidthEnabled);
    component->setStretchHeightEnabled(stretchHeightEnabled);
    // Likewise placed after the percent positions, so a docked edge prevails over a percent
    // position on the same axis.
    component->setHorizontalEdge(horizontalEdge);
    component->setVerticalEdge(verticalEdge);
    component->setTopMargin(topMargin);
    component->setBottomMargin(bottomMargin);
    component->setLeftMargin(leftMargin);
    component->setRightMargin(rightMargin);
}

// ---- JSON form ----

void WidgetReader::setPropsFromJson(bolt::ui::Widget* widget, const rapidjson::Value& options) {
    // Applies the members of a JSON options object directly. Some members are applied only if
    // present, so the widget keeps its own value; the others are set on every call, with a default
    // standing in for a missing one. Colour, opacity, anchor and flips are left to
    // setColorPropsFromJson.
    JsonAccessor* json = JsonAccessor::getInstance();
    if (widget == nullptr || json == nullptr) return;

    if (json->hasMember(options, "ignoreSize"))
        widget->ignoreContentAdaptWithSize(json->getBoolValue(options, "ignoreSize"));
    widget->setSizeType(static_cast<bolt::ui::Widget::SizeMode>(json->getIntValue(options, "sizeType")));
    widget->setPositionType(
        static_cast<bolt::ui::Widget::PositionMode>(json->getIntValue(options, "positionType")));
    widget->setSizePercent(bolt::Vec2(json->getFloatValue(options, "sizePercentX"),
                                      json->getFloatValue(options, "sizePercentY")));
    widget->setPositionPercent(bolt::Vec2(json->getFloatValue(options, "positionPercentX"),
                                          json->getFloatValue(options, "positionPercentY")));

    // With "adaptScreen" on, the window's size replaces the stored width and height altogether. A
    // stored 100 by 50 in a 960 by 640 window gives 960 by 640.
    const bolt::Size size =
        json->getBoolValue(options, "adaptScreen")
            ? bolt::Director::getInstance()->getWinSize()
            : bolt::Size(json->getFloatValue(options, "width"), json->getFloatValue(options, "height"));
    widget->setContentSize(size);

    widget->setTag(json->getIntValue(options, "tag"));
    widget->setActionTag(json->getIntValue(options, "actiontag"));
    widget->setTouchEnabled(json->getBoolValue(options, "touchAble"));
    const char* name = json->getStringValue(options, "name");
    // Only a missing name becomes "default"; a name that is present but empty is passed on as it
    // is.
    widget->setName(name != nullptr ? name : "default");

    widget->setPosition(bolt::Vec2(json->getFloatValue(options, "x"), json->getFloatValue(options, "y")));
    // The explicit 1 matters: a layout without a scale member must leave the widget at full size.
    widget->setScaleX(json->getFloatValue(options, "scaleX", 1.0f));
    widget->setScaleY(json->getFloatValue(options, "scaleY", 1.0f));
    widget->setRotation(json->getFloatValue(options, "rotation"));
    // Guarded so that a missing member does not hide the widget by being read as false.
    if (json->hasMember(options, "visible")) widget->setVisible(json->getBoolValue(options, "visible"));
    widget->setLocalZOrder(json->getIntValue(options, "ZOrder"));

    // Returns when there is no parameter object, so this block has to stay last; a property added
    // below it would be skipped for widgets without one.
    if (!json->hasMember(options, "layoutParameter")) return;
    const rapidjson::Value& p = json->getSubValue(options, "layoutParameter");
    bolt::ui::LayoutParameter* parameter = nullptr;
    // Type 1 is a linear parameter and type 2 a relative one. Any other number leaves the widget's
    // present parameter in place, and the margins are not read.
    switch (json->getIntValue(p, "type")) {
        case 1: {
            auto* linear = bolt::ui::LinearLayoutParameter::create();
            if (linear == nullptr) return;
            linear->setGravity(
                static_cast<bolt::ui::LinearLayoutParameter::GravityKind>(json->getIntValue(p, "gravity")));
            parameter = linear;
            break;
        }
        case 2: {
            auto* relative = bolt::ui::RelativeLayoutParameter::create();
            if (relative == nullptr) return;
            const char* relativeName = json->getStringValue(p, "relativeName");
            const char* relativeToName = json->getStringValue(p, "relativeToName");
            // A missing name is no name.
            relative->setRelativeName(relativeName != nullptr ? relativeName : "");
            relative->setRelativeToWidgetName(relativeToName != nullptr ? relativeToName : "");
            relative->setAlign(
                static_cast<bolt::ui::RelativeLayoutParameter::AlignKind>(json->getIntValue(p, "align")));
            parameter = relative;
            break;
        }
        default:
            return;
    }
    // Both kinds share the margin, so it is set once, after the switch. "marginDown" is the bottom
    // margin, passed last after left, top and right.
    parameter->setMargin(
        bolt::ui::Margin(json->getFloatValue(p, "marginLeft"), json->getFloatValue(p, "marginTop"),
                         json->getFloatValue(p, "marginRight"), json->getFloatValue(p, "marginDown")));
    // The parameter cannot be null here: each case either assigns it or returns.
    widget->setLayoutParameter(parameter);
}

// The second half of the JSON properties, kept apart from setPropsFromJson so that a caller can
// choose whether to apply them.
void WidgetReader::setColorPropsFromJson(bolt::ui::Widget* widget, const rapidjson::Value& options) {
    JsonAccessor* json = JsonAccessor::getInstance();
    if (widget == nullptr || json == nullptr) return;

    if (json->hasMember(options, "opacity"))
        widget->setOpacity(static_cast<uint8_t>(json->getIntValue(options, "opacity")));
    // A missing channel counts as 255. With only "colorR": 0 the widget becomes (0, 255, 255), and
    // with no channel at all it becomes white, replacing any earlier colour.
    auto channel = [&](const char* key) {
        return json->hasMember(options, key) ? static_cast<uint8_t>(json->getIntValue(options, key))
                                             : uint8_t{255};
    };
    widget->setColor(bolt::Color3B(channel("colorR"), channel("colorG"), channel("colorB")));
    applyJsonAnchorPoint(widget, options);
    widget->setFlippedX(json->getBoolValue(options, "flipX"));
    widget->setFlippedY(json->getBoolValue(options, "flipY"));
}

// Changes only the coordinates the object names. A widget anchored at (0.5, 0.5) with just
// "anchorPointX": 0 ends at (0, 0.5).
void WidgetReader::applyJsonAnchorPoint(bolt::ui::Widget* widget, const rapidjson::Value& options) {
    JsonAccessor* json = JsonAccessor::getInstance();
    if (widget == nullptr || json == nullptr) return;
    const bool hasX = json->hasMember(options, "anchorPointX");
    const bool hasY = json->hasMember(options, "anchorPointY");
    // With neither coordinate the setter is not called at all.
    if (!hasX && !hasY) return;
    bolt::Vec2 anchor = widget->getAnchorPoint();
    if (hasX) anchor.x = json->getFloatValue(options, "anchorPointX");
    if (hasY) anchor.y = json->getFloatValue(options, "anchorPointY");
    widget->setAnchorPoint(anchor);
}

// Looks up the text under the key and leaves the meaning of the type to resourcePathOf. A missing
// text returns empty before the folder could be put in front of it, so the result is never a
// folder posing as a file.
std::string WidgetReader::resolveJsonResourcePath(const rapidjson::Value& object, const char* key,
                                                  int resourceType) {
    JsonAccessor* json = JsonAccessor::getInstance();
    if (json == nullptr) return std::string();
    const char* text = json->getStringValue(object, key);
    if (text == nullptr) return std::string();
    return resourcePathOf(text, resourceType);
}

// ---- binary-JSON form ----

void WidgetReader::forEachBinaryChild(
    BJsonLoader* loader, stExpBJsonNode* node,
    const std::function<void(stExpBJsonNode*, const char*, const char*)>& visit) {
    // Walks a node's children, which lie side by side in one array, and calls the visitor once for
    // each in stored order. A null loader or node, or a node without children, means no calls.
    if (loader == nullptr || node == nullptr) return;
    // The loader checked every child range of the file when it took the image.
    stExpBJsonNode* children = node->getChildren(loader);
    if (children == nullptr) return;
    const int count = node->getChildCount();
    for (int i = 0; i < count; ++i) {
        stExpBJsonNode* child = &children[i];
        const char* key = child->getKeyName(loader);
        const char* value = child->getValueText(loader);
        // Null texts become empty ones, so visitors can compare the key and read value[0] without
        // a test of their own.
        visit(child, key != nullptr ? key : "", value != nullptr ? value : "");
    }
}

// Runs a whole basic pass over one widget. Keys that setBasicPropFromBinary does not know are
// ignored, and the colour keys are not offered to setColorPropFromBinary here, so the widget ends
// up white with its opacity unchanged.
void WidgetReader::setPropsFromBinary(bolt::ui::Widget* widget, BJsonLoader* loader, stExpBJsonNode* node) {
    if (widget == nullptr) return;
    beginBasicProperties(widget);
    forEachBinaryChild(loader, node, [&](stExpBJsonNode* child, const char* key, const char* value) {
        setBasicPropFromBinary(widget, loader, child, key, value);
    });
    endBasicProperties(widget);
}

// Opens a pass; endBasicProperties must follow for the collected values to take effect. Two kinds
// of start value are used: percents, size and colour are reset, while position, opacity and anchor
// begin with what the widget has, so a missing key keeps them.
void WidgetReader::beginBasicProperties(bolt::ui::Widget* widget) {
    // Every pending value starts afresh with each widget: a value the previous widget's pass left
    // behind (its percent size, say) must not reach this one.
    _pendingSizePercent = bolt::Vec2::ZERO;
    _pendingPositionPercent = bolt::Vec2::ZERO;
    // Without a width or height key the size ends as 0, unless the widget ignores its content size
    // or the adapt flag is set.
    _pendingWidth = 0.0f;
    _pendingHeight = 0.0f;
    _pendingAdaptScreen = false;
    _pendingPosition = widget->getPosition();
    _pendingColor = bolt::Color3B(255, 255, 255);
    // Unlike the opacity, an earlier tint is not kept: the widget turns white now, and the
    // channels read later are laid over white.
    widget->setColor(_pendingColor);
    _pendingOpacity = widget->getOpacity();
    _pendingAnchorPoint = widget->getAnchorPoint();
}

// Closes the pass by applying what was collected. Values made of several keys, such as a size or a
// position, are set once here, when both halves are known and their order in the file no longer
// matters.
void WidgetReader::endBasicProperties(bolt::ui::Widget* widget) {
    // A percent the widget already holds changes nothing; setting it again would only make the
    // widget measure its renderer now (a text its label) instead of when its size is asked for.
    if (widget->getPositionPercent() != _pendingPositionPercent) widget->setPositionPercent(_pendingPositionPercent);
    if (widget->getSizePercent() != _pendingSizePercent) widget->setSizePercent(_pendingSizePercent);
    // Overrides the collected width and height and therefore comes before the content size is set.
    if (_pendingAdaptScreen) {
        const bolt::Size& winSize = bolt::Director::getInstance()->getWinSize();
        _pendingWidth = winSize.width;
        _pendingHeight = winSize.height;
    }
    widget->setColor(_pendingColor);
    // The opacity is collected as an int and narrowed only here, modulo 256: 255 stays 255, while
    // 300 becomes 44.
    widget->setOpacity(static_cast<uint8_t>(_pendingOpacity));
    // Asked only now because the "ignoreSize" key may come before or after the size keys. A widget
    // that ignores the stored size keeps the one it takes from its content.
    if (!widget->isIgnoreContentAdaptWithSize())
        widget->setContentSize(bolt::Size(_pendingWidth, _pendingHeight));
    widget->setPosition(_pendingPosition);
    widget->setAnchorPoint(_pendingAnchorPoint);
}

// Handles one key and reports whether it was known, so a caller can try its own keys after a false
// result. Single values go straight to the widget, while halves of a pair wait in the pending
// members. It must therefore run between beginBasicProperties and endBasicProperties.
bool WidgetReader::setBasicPropFromBinary(bolt::ui::Widget* widget, BJsonLoader* loader,
                                          stExpBJsonNode* child, const char* key, const char* value) {
    using bolt::ui::Widget;
    // The child node itself matters only for "layoutParameter", which has children of its own; the
    // other branches use the value text alone.
    if (named(key, "ignoreSize"))
        widget->ignoreContentAdaptWithSize(textToBool(value));
    else if (named(key, "sizeType"))
        widget->setSizeType(static_cast<Widget::SizeMode>(textToInt(value)));
    else if (named(key, "positionType"))
        widget->setPositionType(static_cast<Widget::PositionMode>(textToInt(value)));
    else if (named(key, "sizePercentX"))
        _pendingSizePercent.x = textToFloat(value);
    else if (named(key, "sizePercentY"))
        _pendingSizePercent.y = textToFloat(value);
    else if (named(key, "positionPercentX"))
        _pendingPositionPercent.x = textToFloat(value);
    else if (named(key, "positionPercentY"))
        _pendingPositionPercent.y = textToFloat(value);
    else if (named(key, "width"))
        _pendingWidth = textToFloat(value);
    else if (named(key, "height"))
        _pendingHeight = textToFloat(value);
    else if (named(key, "tag"))
        widget->setTag(textToInt(value));
    else if (named(key, "actiontag"))
        widget->setActionTag(textToInt(value));
    else if (named(key, "touchAble"))
        widget->setTouchEnabled(textToBool(value));
    else if (named(key, "name"))
        widget->setName(value[0] != '\0' ? value : "default");
    else if (named(key, "x"))
        _pendingPosition.x = textToFloat(value);
    else if (named(key, "y"))
        _pendingPosition.y = textToFloat(value);
    else if (named(key, "scaleX"))
        widget->setScaleX(textToFloat(value));
    else if (named(key, "scaleY"))
        widget->setScaleY(textToFloat(value));
    else if (named(key, "rotation"))
        widget->setRotation(textToFloat(value));
    else if (named(key, "visible"))
        widget->setVisible(textToBool(value));
    else if (named(key, "ZOrder"))
        widget->setLocalZOrder(textToInt(value));
    else if (named(key, "layoutParameter"))
        setLayoutParameterFromBinary(widget, loader, child);
    else
        return false;
    return true;
}

// Works like setBasicPropFromBinary for the colour group: true means the key was used up. Opacity,
// channels and anchor wait for endBasicProperties, while the flips are independent values and are
// applied at once.
bool WidgetReader::setColorPropFromBinary(bolt::ui::Widget* widget, const char* key, const char* value) {
    if (named(key, "opacity"))
        _pendingOpacity = textToInt(value);
    else if (named(key, "colorR"))
        _pendingColor.r = static_cast<uint8_t>(textToInt(value));
    else if (named(key, "colorG"))
        _pendingColor.g = static_cast<uint8_t>(textToInt(value));
    else if (named(key, "colorB"))
        _pendingColor.b = static_cast<uint8_t>(textToInt(value));
    else if (named(key, "flipX"))
        widget->setFlippedX(textToBool(value));
    else if (named(key, "flipY"))
        widget->setFlippedY(textToBool(value));
    else if (named(key, "anchorPointX"))
        _pendingAnchorPoint.x = textToFloat(value);
    else if (named(key, "anchorPointY"))
        _pendingAnchorPoint.y = textToFloat(value);
    else
        return false;
    return true;
}

// The keys arrive in file order, so "type" may come after the values it governs. Both kinds of
// parameter are therefore created and filled side by side, and one is chosen at the end.
void WidgetReader::setLayoutParameterFromBinary(bolt::ui::Widget* widget, BJsonLoader* loader,
                                                stExpBJsonNode* node) {
    using bolt::ui::LinearLayoutParameter;
    using bolt::ui::RelativeLayoutParameter;
    LinearLayoutParameter* linear = LinearLayoutParameter::create();
    RelativeLayoutParameter* relative = RelativeLayoutParameter::create();
    if (linear == nullptr || relative == nullptr) return;
    bolt::ui::Margin margin;
    // Matches neither kind, so a node without a "type" key leaves the widget's parameter as it
    // was.
    int32_t type = -1;
    // Keys of the kind that is not chosen do no harm, since they only change a parameter that the
    // widget never receives.
    forEachBinaryChild(loader, node, [&](stExpBJsonNode*, const char* key, const char* value) {
        if (named(key, "type"))
            type = textToInt(value);
        else if (named(key, "gravity"))
            linear->setGravity(static_cast<LinearLayoutParameter::GravityKind>(textToInt(value)));
        else if (named(key, "relativeName"))
            relative->setRelativeName(value);
        else if (named(key, "relativeToName"))
            relative->setRelativeToWidgetName(value);
        else if (named(key, "align"))
            relative->setAlign(static_cast<RelativeLayoutParameter::AlignKind>(textToInt(value)));
        else if (named(key, "marginLeft"))
            margin.left = textToFloat(value);
        else if (named(key, "marginTop"))
            margin.top = textToFloat(value);
        else if (named(key, "marginRight"))
            margin.right = textToFloat(value);
        else if (named(key, "marginDown"))
            margin.bottom = textToFloat(value);
    });
    // The margin is complete only after the last child, so it is handed to both parameters here
    // and not inside the loop.
    linear->setMargin(margin);
    relative->setMargin(margin);
    if (type == 1)
        widget->setLayoutParameter(linear);
    else if (type == 2)
        widget->setLayoutParameter(relative);
}

// Takes the path from the value of the node's first child; the caller supplies the resource type.
// A node without children gives an empty path.
std::string WidgetReader::resolveBinaryResourcePath(BJsonLoader* loader, stExpBJsonNode* node,
                                                    int resourceType) {
    if (loader == nullptr || node == nullptr || node->getChildCount() < 1) return std::string();
    stExpBJsonNode* first = node->getChildren(loader);
    const char* value = first != nullptr ? first->getValueText(loader) : nullptr;
    // Shorter texts are the editor's placeholders for "no file".
    if (value == nullptr || std::strlen(value) < 3) return std::string();
    // With type 0, a text such as "a.png" gets the folder put in front of it, while "ab" has
    // already been turned away above for being under three bytes.
    return resourcePathOf(value, resourceType);
}

// Shared by the JSON and binary forms, so both resolve a resource the same way. An empty result
// stands for "no resource".
std::string WidgetReader::resourcePathOf(const std::string& text, int resourceType) {
    switch (resourceType) {
        // A file: the GUI reader's folder and the text are joined without a separator, so the
        // folder must end with its own slash, as in "ui/" + "a.png" = "ui/a.png".
        case 0: {
            GUIReader* gui = GUIReader::getInstance();
            return gui != nullptr ? gui->getFilePath() + text : text;
        }
        case 1:
            // The text is used as it is, with no folder in front of it.
            return text;
        default:
            return std::string();
    }
}

// Stores one of the four inset numbers in the caller's rectangle, which fills up over several
// calls as the keys arrive. Returns false for any other key and leaves the rectangle unchanged, so
// the caller can go on to test further keys.
bool WidgetReader::readBinaryCapInset(const char* key, const char* value, bolt::Rect* insets) {
    if (std::strcmp(key, "capInsetsX") == 0) {
        insets->origin.x = textToFloat(value);
    } else if (std::strcmp(key, "capInsetsY") == 0) {
        insets->origin.y = textToFloat(value);
    } else if (std::strcmp(key, "capInsetsWidth") == 0) {
        insets->size.width = textToFloat(value);
    } else if (std::strcmp(key, "capInsetsHeight") == 0) {
        insets->size.height = textToFloat(value);
    } else {
        return false;
    }
    return true;
}

}  // namespace studio
