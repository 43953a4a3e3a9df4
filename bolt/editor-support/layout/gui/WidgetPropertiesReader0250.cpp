/*
 * Builds a widget tree from a parsed JSON layout. readJsonWidget looks up an entry's class name in
 * a fixed table, makes the widget, runs the table's operation on the entry's options, then
 * recurses into the children and adds them. A widget's own properties are thus complete before it
 * gets children or a parent. The per-kind operations cast to their widget type and do nothing on a
 * mismatch, then apply the common keys, their own keys and the colour keys. File names are built
 * on _pathPrefix, which must be set before reading starts.
 */
#include "bolt/editor-support/layout/gui/WidgetPropertiesReader0250.h"

#include <rapidjson/document.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "bolt/director/ContentScale.h"
#include "bolt/editor-support/layout/json/JsonAccessor.h"
#include "bolt/editor-support/layout/readers/WidgetReader.h"
#include "bolt/foundation/math/NumberCast.h"
#include "bolt/ui/layouts/Layout.h"
#include "bolt/ui/scroll/ListView.h"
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

// Named, not anonymous: the library may be built in unity batches.
namespace properties_reader_0250_detail {

using bolt::ui::Widget;
using Options = rapidjson::Value;

JsonAccessor* json() {
    return JsonAccessor::getInstance();
}

// An absent, null or non-text value reads as the empty text.
std::string text(const Options& options, const char* key) {
    // The accessor's result may be null, and building a std::string from a null pointer is
    // undefined behaviour, so the pointer is tested before the conversion.
    const char* value = json()->getStringValue(options, key);
    return value != nullptr ? value : std::string();
}

// Colour components keep the low 8 bits of their integer.
uint8_t byteOf(int value) {
    return static_cast<uint8_t>(value);
}

// The image names of one widget entry. With "useMergedTexture" the names are sprite frames, used as
// written; otherwise they are files beside the layout, and an empty name stays empty so that the
// widget loads nothing for it.
class ImageNames {
public:
    // Keeps references to both arguments, so they must outlive the object. The operations below
    // make it as a local from their own options and the reader's _pathPrefix, which satisfies
    // this. The merged flag is read once here, so that all names of the entry and source() agree.
    ImageNames(const Options& options, const std::string& pathPrefix)
        : _options(options),
          _pathPrefix(pathPrefix),
          _merged(json()->getBoolValue(options, "useMergedTexture", false)) {}

    // Looks up the image name stored under the key. With prefix "ui/" and the value "ok.png" the
    // result is "ui/ok.png", or plain "ok.png" when the entry uses merged textures. An absent key
    // gives the empty text in both cases.
    std::string operator()(const char* key) const {
        const std::string name = text(_options, key);
        // Testing for the empty name before the prefix is added keeps an absent image from turning
        // into the path of the bare directory.
        if (_merged || name.empty()) return name;
        // Nothing is put between the two parts, so the prefix has to carry its own trailing
        // separator.
        return _pathPrefix + name;
    }
    // Tells the widget how to interpret the names from operator(). Pass it along with names from
    // the same object: a sprite frame name loaded as a file, or the reverse, would not be found
    // under that name.
    Widget::TextureSource source() const {
        return _merged ? Widget::TextureSource::SPRITE_FRAME : Widget::TextureSource::LOCAL;
    }

private:
    const Options& _options;
    const std::string& _pathPrefix;
    bool _merged;
};

// The four key names are the same for buttons, image views and panel backgrounds. Callers use this
// only once they know that the entry's scale-9 flag is set.
bolt::Rect capInsetsOf(const Options& options) {
    return bolt::Rect(
        json()->getFloatValue(options, "capInsetsX"), json()->getFloatValue(options, "capInsetsY"),
        json()->getFloatValue(options, "capInsetsWidth"), json()->getFloatValue(options, "capInsetsHeight"));
}

// Guards sizes that replace one set earlier: with only one of the two keys present the earlier
// size stays whole, instead of being mixed with a default. It checks presence, not the type of the
// value.
bool hasBoth(const Options& options, const char* first, const char* second) {
    return json()->hasMember(options, first) && json()->hasMember(options, second);
}

// Does not check that the keys exist; an absent one takes the accessor's default. Where that must
// not overwrite a size, call hasBoth first.
bolt::Size sizeOf(const Options& options, const char* widthKey, const char* heightKey) {
    return bolt::Size(json()->getFloatValue(options, widthKey), json()->getFloatValue(options, heightKey));
}

// The default applies to each component separately. With absent = 255 and only the red key present
// as 10, the colour is (10, 255, 255).
bolt::Color3B colorOf(const Options& options, const char* red, const char* green, const char* blue,
                      int absent) {
    return bolt::Color3B(byteOf(json()->getIntValue(options, red, absent)),
                         byteOf(json()->getIntValue(options, green, absent)),
                         byteOf(json()->getIntValue(options, blue, absent)));
}

// A cell size of a character map: the file's pixels in points, truncated toward zero. The factor is
// the usable one, so that a factor a script set to zero cannot turn the size into an infinity.
int atlasCellSize(int pixels) {
    // With a factor of 2, a cell 25 pixels wide is 12.5 points and becomes 12. The division is
    // done in float, so the truncation happens once, at the end.
    return bolt::clampToInteger<int>(static_cast<float>(pixels) / bolt::usableContentScaleFactor());
}

using ApplyOperation = void (WidgetPropertiesReader0250::*)(Widget*, const Options&);

// The editor class names of this generation, each with the widget it makes and the operation that
// reads its options. The first exact match wins; any other name makes no widget.
struct ClassEntry {
    // Compared exactly, including case, so "button" does not match "Button".
    const char* className;
    Widget* (*create)();
    // A pointer to a virtual member function still dispatches virtually, so a subclass that
    // overrides an operation gets its override called through this table.
    ApplyOperation apply;
};

// Gives the create functions of the different widget classes one common signature. Their own
// return types differ, and function pointers do not convert between such types, so they could not
// stand in the table directly.
template <class W>
Widget* make() {
    return W::create();
}

// Several names share a row's target: "TextArea" is read as a "Label", "TextButton" as a "Button"
// and "DragPanel" as a "ScrollView". The widget made and the operation must fit together, because
// the operation casts the widget and silently leaves it unconfigured if the cast fails. To support
// another class name, add a row here.
const ClassEntry kClasses[] = {
    {"Button", &make<bolt::ui::Button>, &WidgetPropertiesReader0250::applyButtonJson},
    {"CheckBox", &make<bolt::ui::CheckBox>, &WidgetPropertiesReader0250::applyCheckBoxJson},
    {"Label", &make<bolt::ui::Text>, &WidgetPropertiesReader0250::applyLabelJson},
    {"LabelAtlas", &make<bolt::ui::TextAtlas>, &WidgetPropertiesReader0250::applyLabelAtlasJson},
    {"LoadingBar", &make<bolt::ui::LoadingBar>, &WidgetPropertiesReader0250::applyLoadingBarJson},
    {"ScrollView", &make<bolt::ui::ScrollView>, &WidgetPropertiesReader0250::applyScrollViewJson},
    {"TextArea", &make<bolt::ui::Text>, &WidgetPropertiesReader0250::applyLabelJson},
    {"TextButton", &make<bolt::ui::Button>, &WidgetPropertiesReader0250::applyButtonJson},
    {"TextField", &make<bolt::ui::TextField>, &WidgetPropertiesReader0250::applyTextFieldJson},
    {"ImageView", &make<bolt::ui::ImageView>, &WidgetPropertiesReader0250::applyImageViewJson},
    {"Panel", &make<bolt::ui::Layout>, &WidgetPropertiesReader0250::applyPanelJson},
    {"Slider", &make<bolt::ui::Slider>, &WidgetPropertiesReader0250::applySliderJson},
    {"LabelBMFont", &make<bolt::ui::TextBMFont>, &WidgetPropertiesReader0250::applyLabelBMFontJson},
    {"DragPanel", &make<bolt::ui::ScrollView>, &WidgetPropertiesReader0250::applyScrollViewJson},
};

const ClassEntry* classEntryOf(const char* className) {
    // An entry without a class name arrives here as null, which strcmp must not be given.
    if (className == nullptr) return nullptr;
    for (const ClassEntry& entry : kClasses) {
        if (std::strcmp(entry.className, className) == 0) return &entry;
    }
    return nullptr;
}

}  // namespace properties_reader_0250_detail

namespace pr0250 = properties_reader_0250_detail;

// Files of this generation have no binary form, and their properties are read by this reader's own
// operations, never by the widget readers.
void WidgetPropertiesReader0250::applyReaderJson(WidgetReaderProtocol*, bolt::ui::Widget*,
                                                 const rapidjson::Value&) {}
void WidgetPropertiesReader0250::applyCustomJson(const std::string&, bolt::ui::Widget*,
                                                 const rapidjson::Value&) {}
bolt::ui::Widget* WidgetPropertiesReader0250::readBinaryDocument(BJsonLoader*, stExpBJsonNode*,
                                                                 const std::string&) {
    // Null tells the caller that no widget was made; the loader and the node are left untouched.
    return nullptr;
}
bolt::ui::Widget* WidgetPropertiesReader0250::readBinaryWidget(BJsonLoader*, stExpBJsonNode*) {
    return nullptr;
}
void WidgetPropertiesReader0250::applyReaderBinary(WidgetReaderProtocol*, bolt::ui::Widget*, BJsonLoader*,
                                                   stExpBJsonNode*) {}

// Returns the finished subtree, or null if the entry is refused or its class is unknown. A null
// child is skipped by the parent's loop, so one unknown entry costs its own subtree but not its
// siblings.
bolt::ui::Widget* WidgetPropertiesReader0250::readJsonWidget(const rapidjson::Value& entry) {
    // A refused entry returns before leaveWidget, which is called only for entries that were let
    // in.
    if (!enterWidget()) return nullptr;
    JsonAccessor* json = pr0250::json();
    bolt::ui::Widget* widget = nullptr;
    // The class name is passed on unchecked, since classEntryOf turns null into no entry.
    const pr0250::ClassEntry* kind = pr0250::classEntryOf(json->getStringValue(entry, "classname"));
    if (kind != nullptr) widget = kind->create();
    // An entry that makes no widget takes its children with it: they have nothing to hang on.
    if (widget != nullptr) {
        (this->*(kind->apply))(widget, json->getSubValue(entry, "options"));
        // An entry without "children" counts as having none, and the loop does not run.
        const int children = json->getArrayCount(entry, "children", 0);
        for (int i = 0; i < children; ++i) {
            // The recursive call returns the child with its own options and descendants already in
            // place, so subtrees are attached from the bottom up and in file order.
            bolt::ui::Widget* child =
                readJsonWidget(json->getSubValueFromArray(entry, "children", static_cast<unsigned>(i)));
            // No container rules in this generation: every child is a plain child where the file put it.
            if (child != nullptr) widget->addChild(child);
        }
    }
    // Pairs with the enterWidget call above. There is no return in between, so an entry that
    // yields no widget is balanced as well; keep that when adding an exit.
    leaveWidget();
    return widget;
}

// Sets what all widget kinds share. The operations call it before their own keys because some of
// those replace a value from here, such as "scale9Width" and "scale9Height" replacing the content
// size.
void WidgetPropertiesReader0250::applyCommonJson(bolt::ui::Widget* widget, const rapidjson::Value& options) {
    JsonAccessor* json = pr0250::json();
    // Handled before the size, and left alone when absent, so the widget's own setting then
    // stands.
    if (json->hasMember(options, "ignoreSize"))
        widget->ignoreContentAdaptWithSize(json->getBoolValue(options, "ignoreSize"));
    // Size, tags, touch flag, name, position and Z order are written without a presence check: an
    // absent key overwrites the widget's value with a default.
    widget->setContentSize(pr0250::sizeOf(options, "width", "height"));
    widget->setTag(json->getIntValue(options, "tag"));
    widget->setActionTag(json->getIntValue(options, "actiontag"));
    widget->setTouchEnabled(json->getBoolValue(options, "touchAble"));
    // Unnamed widgets are all called "default", so a name need not be unique within a tree.
    widget->setName(json->getStringValue(options, "name", "default"));
    widget->setPosition(bolt::Vec2(json->getFloatValue(options, "x"), json->getFloatValue(options, "y")));
    // Absent, these leave the widget's own values.
    if (json->hasMember(options, "scaleX")) widget->setScaleX(json->getFloatValue(options, "scaleX"));
    if (json->hasMember(options, "scaleY")) widget->setScaleY(json->getFloatValue(options, "scaleY"));
    if (json->hasMember(options, "rotation")) widget->setRotation(json->getFloatValue(options, "rotation"));
    if (json->hasMember(options, "visible")) widget->setVisible(json->getBoolValue(options, "visible"));
    // readJsonWidget calls addChild only after the options are applied, so the widget already
    // carries its Z order when it joins its parent.
    widget->setLocalZOrder(json->getIntValue(options, "ZOrder"));
}

// The colour keys are the widget readers' own, in the same order with the same defaults.
void WidgetPropertiesReader0250::applyColorJson(bolt::ui::Widget* widget, const rapidjson::Value& options) {
    // Because the call goes to the shared WidgetReader, a change to the colour keys there changes
    // files of this generation too.
    WidgetReader::getInstance()->setColorPropsFromJson(widget, options);
}

void WidgetPropertiesReader0250::applyJsonAnchorPoint(bolt::ui::Widget* widget,
                                                      const rapidjson::Value& options) {
    // Static, so it can be used without a reader object; the work is done by the shared
    // WidgetReader instance.
    WidgetReader::getInstance()->applyJsonAnchorPoint(widget, options);
}

void WidgetPropertiesReader0250::applyButtonJson(bolt::ui::Widget* widget, const rapidjson::Value& options) {
    auto* button = dynamic_cast<bolt::ui::Button*>(widget);
    if (button == nullptr) return;
    JsonAccessor* json = pr0250::json();
    applyCommonJson(widget, options);
    // Read once, because the same flag decides the scaling mode here and whether insets and the
    // scale-9 size are used further down.
    const bool scale9 = json->getBoolValue(options, "scale9Enable");
    button->setScale9Enabled(scale9);

    const pr0250::ImageNames image(options, _pathPrefix);
    // An absent state image is passed as an empty name, with no prefix, so that state loads
    // nothing.
    button->loadTextures(image("normal"), image("pressed"), image("disabled"), image.source());
    if (scale9) {
        // Insets and size come after the textures. The second size replaces "width" and "height"
        // from the common keys only when both of its keys are present.
        button->setCapInsets(pr0250::capInsetsOf(options));
        if (pr0250::hasBoth(options, "scale9Width", "scale9Height"))
            button->setContentSize(pr0250::sizeOf(options, "scale9Width", "scale9Height"));
    }
    // Without a "text" value the button's title is not touched, whereas the title colour below is
    // set in any case and is white by default.
    if (const char* title = json->getStringValue(options, "text")) button->setTitleText(title);
    button->setTitleColor(pr0250::colorOf(options, "textColorR", "textColorG", "textColorB", 255));
    if (json->hasMember(options, "fontSize"))
        button->setTitleFontSize(static_cast<float>(json->getIntValue(options, "fontSize")));
    if (json->hasMember(options, "fontName")) button->setTitleFontName(pr0250::text(options, "fontName"));
    applyColorJson(widget, options);
}

void WidgetPropertiesReader0250::applyCheckBoxJson(bolt::ui::Widget* widget,
                                                   const rapidjson::Value& options) {
    auto* checkBox = dynamic_cast<bolt::ui::CheckBox*>(widget);
    if (checkBox == nullptr) return;
    applyCommonJson(widget, options);
    const pr0250::ImageNames image(options, _pathPrefix);
    // The order of the arguments is box, selected box, cross, disabled box, disabled cross, which
    // differs from grouping the normal and disabled images.
    checkBox->loadTextures(image("backGroundBox"), image("backGroundBoxSelected"), image("frontCross"),
                           image("backGroundBoxDisabled"), image("frontCrossDisabled"), image.source());
    // The accessor's default decides the state when the key is absent, so the widget's own initial
    // state does not survive.
    checkBox->setSelected(pr0250::json()->getBoolValue(options, "selectedState"));
    applyColorJson(widget, options);
}

void WidgetPropertiesReader0250::applyImageViewJson(bolt::ui::Widget* widget,
                                                    const rapidjson::Value& options) {
    auto* imageView = dynamic_cast<bolt::ui::ImageView*>(widget);
    if (imageView == nullptr) return;
    applyCommonJson(widget, options);
    const bool scale9 = pr0250::json()->getBoolValue(options, "scale9Enable");
    imageView->setScale9Enabled(scale9);
    const pr0250::ImageNames image(options, _pathPrefix);
    // The image is loaded after the scaling mode is chosen and before the scale-9 size below, so
    // that size is the last one applied.
    imageView->loadTexture(image("fileName"), image.source());
    // Unlike the button, the image view takes its size before its insets.
    if (scale9) {
        if (pr0250::hasBoth(options, "scale9Width", "scale9Height"))
            imageView->setContentSize(pr0250::sizeOf(options, "scale9Width", "scale9Height"));
        imageView->setCapInsets(pr0250::capInsetsOf(options));
    }
    applyColorJson(widget, options);
}

// Serves both "Label" and "TextArea"; what sets them apart is which keys the file contains, such
// as the area size.
void WidgetPropertiesReader0250::applyLabelJson(bolt::ui::Widget* widget, const rapidjson::Value& options) {
    auto* label = dynamic_cast<bolt::ui::Text*>(widget);
    if (label == nullptr) return;
    JsonAccessor* json = pr0250::json();
    applyCommonJson(widget, options);
    label->setTouchScaleChangeEnabled(json->getBoolValue(options, "touchScaleEnable"));
    // An absent text clears the label, while an absent font size or font name leaves the widget's
    // own.
    label->setString(pr0250::text(options, "text"));
    if (json->hasMember(options, "fontSize")) label->setFontSize(json->getIntValue(options, "fontSize"));
    if (json->hasMember(options, "fontName")) label->setFontName(pr0250::text(options, "fontName"));
    // The text area is set only when both sides are given; a single one is ignored.
    if (pr0250::hasBoth(options, "areaWidth", "areaHeight"))
        label->setTextAreaSize(pr0250::sizeOf(options, "areaWidth", "areaHeight"));
    // The integer in the file is used directly as the enumerator's value, here and for the
    // vertical alignment, so the numbering of these enums is part of the file format and must not
    // be rearranged.
    if (json->hasMember(options, "hAlignment"))
        label->setTextHorizontalAlignment(
            static_cast<bolt::TextHAlignment>(json->getIntValue(options, "hAlignment")));
    if (json->hasMember(options, "vAlignment"))
        label->setTextVerticalAlignment(
            static_cast<bolt::TextVAlignment>(json->getIntValue(options, "vAlignment")));
    applyColorJson(widget, options);
}

void WidgetPropertiesReader0250::applyLabelAtlasJson(bolt::ui::Widget* widget,
                                                     const rapidjson::Value& options) {
    auto* atlas = dynamic_cast<bolt::ui::TextAtlas*>(widget);
    if (atlas == nullptr) return;
    JsonAccessor* json = pr0250::json();
    applyCommonJson(widget, options);
    // All five keys are needed to cut the map into cells. If one is missing, setProperty is
    // skipped as a whole, and the widget still gets its common and colour keys.
    const bool complete = json->hasMember(options, "stringValue") &&
                          json->hasMember(options, "charMapFile") && json->hasMember(options, "itemWidth") &&
                          json->hasMember(options, "itemHeight") && json->hasMember(options, "startCharMap");
    // Fetched before the prefix is added, so that an empty file name can be recognised; with the
    // prefix in front it would look like a path.
    const std::string charMap = pr0250::text(options, "charMapFile");
    // The character map is a file beside the layout whatever "useMergedTexture" says.
    if (complete && !charMap.empty()) {
        atlas->setProperty(pr0250::text(options, "stringValue"), _pathPrefix + charMap,
                           pr0250::atlasCellSize(json->getIntValue(options, "itemWidth")),
                           pr0250::atlasCellSize(json->getIntValue(options, "itemHeight")),
                           pr0250::text(options, "startCharMap"));
    }
    applyColorJson(widget, options);
}

void WidgetPropertiesReader0250::applyLabelBMFontJson(bolt::ui::Widget* widget,
                                                      const rapidjson::Value& options) {
    auto* label = dynamic_cast<bolt::ui::TextBMFont*>(widget);
    if (label == nullptr) return;
    applyCommonJson(widget, options);
    // The font file is taken from beside the layout without consulting "useMergedTexture", and it
    // is set before the text that is to be shown with it.
    label->setFntFile(_pathPrefix + pr0250::text(options, "fileName"));
    label->setString(pr0250::text(options, "text"));
    applyColorJson(widget, options);
}

void WidgetPropertiesReader0250::applyLoadingBarJson(bolt::ui::Widget* widget,
                                                     const rapidjson::Value& options) {
    auto* bar = dynamic_cast<bolt::ui::LoadingBar*>(widget);
    if (bar == nullptr) return;
    JsonAccessor* json = pr0250::json();
    applyCommonJson(widget, options);
    const pr0250::ImageNames image(options, _pathPrefix);
    bar->loadTexture(image("texture"), image.source());
    // As with the text alignments, the file's number is the enumerator's value, so FillDirection
    // must keep its numbering.
    bar->setDirection(
        static_cast<bolt::ui::LoadingBar::FillDirection>(json->getIntValue(options, "direction")));
    // Read as an integer and then widened, since the setter takes a float.
    bar->setPercent(static_cast<float>(json->getIntValue(options, "percent")));
    applyColorJson(widget, options);
}

void WidgetPropertiesReader0250::applySliderJson(bolt::ui::Widget* widget, const rapidjson::Value& options) {
    auto* slider = dynamic_cast<bolt::ui::Slider*>(widget);
    if (slider == nullptr) return;
    JsonAccessor* json = pr0250::json();
    applyCommonJson(widget, options);
    const bool scale9 = json->getBoolValue(options, "barTextureScale9Enable");
    // The mode is set even if no bar image follows, but the length below is used only when
    // "barFileName" is present too.
    slider->setScale9Enabled(scale9);

    const pr0250::ImageNames image(options, _pathPrefix);
    if (json->hasMember(options, "barFileName")) {
        // The load has to come first, because the height is then read back from the slider. With a
        // content height of 14 after the load and a "length" of 200, the bar becomes 200 by 14.
        slider->loadBarTexture(image("barFileName"), image.source());
        // A sliced bar is as long as the file says and as high as its image made it.
        if (scale9)
            slider->setContentSize(
                bolt::Size(json->getFloatValue(options, "length"), slider->getContentSize().height));
    }
    // Unlike the bar image, the ball and progress images are loaded without a presence check;
    // absent ones are passed as empty names.
    slider->loadSlidBallTextures(image("ballNormal"), image("ballPressed"), image("ballDisabled"),
                                 image.source());
    slider->setPercent(json->getIntValue(options, "percent"));
    slider->loadProgressBarTexture(image("progressBarFileName"), image.source());
    applyColorJson(widget, options);
}

void WidgetPropertiesReader0250::applyTextFieldJson(bolt::ui::Widget* widget,
                                                    const rapidjson::Value& options) {
    auto* field = dynamic_cast<bolt::ui::TextField*>(widget);
    if (field == nullptr) return;
    JsonAccessor* json = pr0250::json();
    applyCommonJson(widget, options);
    // An absent placeholder keeps the field's own, but an absent "text" on the next line empties
    // the field.
    if (json->hasMember(options, "placeHolder")) field->setPlaceHolder(pr0250::text(options, "placeHolder"));
    field->setString(pr0250::text(options, "text"));
    if (json->hasMember(options, "fontSize")) field->setFontSize(json->getIntValue(options, "fontSize"));
    if (json->hasMember(options, "fontName")) field->setFontName(pr0250::text(options, "fontName"));
    // Both sides must be present, otherwise the field keeps its own touch size.
    if (pr0250::hasBoth(options, "touchSizeWidth", "touchSizeHeight"))
        field->setTouchSize(pr0250::sizeOf(options, "touchSizeWidth", "touchSizeHeight"));
    // The switch is written either way, but the limit itself is read only when it is on, so a
    // "maxLength" left in the file with the switch off has no effect.
    const bool maxLength = json->getBoolValue(options, "maxLengthEnable");
    field->setMaxLengthEnabled(maxLength);
    if (maxLength) field->setMaxLength(json->getIntValue(options, "maxLength"));
    // Same pattern as the length limit: the mask text matters only while the password switch is
    // on.
    const bool password = json->getBoolValue(options, "passwordEnable");
    field->setPasswordEnabled(password);
    if (password) field->setPasswordStyleText(pr0250::text(options, "passwordStyleText"));
    applyColorJson(widget, options);
}

// Runs for plain panels and, called from applyScrollViewJson, for scroll views. A change here
// therefore affects both.
void WidgetPropertiesReader0250::applyPanelJson(bolt::ui::Widget* widget, const rapidjson::Value& options) {
    auto* panel = dynamic_cast<bolt::ui::Layout*>(widget);
    if (panel == nullptr) return;
    JsonAccessor* json = pr0250::json();
    applyCommonJson(widget, options);
    // Scrolling containers clip by their own rules.
    if (dynamic_cast<bolt::ui::ScrollView*>(widget) == nullptr &&
        dynamic_cast<bolt::ui::ListView*>(widget) == nullptr)
        panel->setClippingEnabled(json->getBoolValue(options, "clipAble"));
    // Governs the background image, not the panel's size: it is set before the image is loaded and
    // decides at the end whether the insets are read.
    const bool backGroundScale9 = json->getBoolValue(options, "backGroundScale9Enable");
    panel->setBackGroundImageScale9Enabled(backGroundScale9);

    // Missing components of these three colours default to 0, so a panel without colour keys has
    // black colours, in contrast to the white default of button titles.
    const bolt::Color3B color = pr0250::colorOf(options, "bgColorR", "bgColorG", "bgColorB", 0);
    const bolt::Color3B start =
        pr0250::colorOf(options, "bgStartColorR", "bgStartColorG", "bgStartColorB", 0);
    const bolt::Color3B end = pr0250::colorOf(options, "bgEndColorR", "bgEndColorG", "bgEndColorB", 0);
    panel->setBackGroundColorVector(
        bolt::Vec2(json->getFloatValue(options, "vectorX"), json->getFloatValue(options, "vectorY")));
    // The file's number is the enumerator's value, so BackgroundFill must keep its numbering.
    panel->setBackGroundColorType(
        static_cast<bolt::ui::Layout::BackgroundFill>(json->getIntValue(options, "colorType")));
    // Both the gradient pair and the single colour are handed over whatever "colorType" says; the
    // two calls are different overloads.
    panel->setBackGroundColor(start, end);
    panel->setBackGroundColor(color);
    // Files of this generation leave the background colour transparent unless they say otherwise.
    panel->setBackGroundColorOpacity(pr0250::byteOf(json->getIntValue(options, "bgColorOpacity", 0)));

    const pr0250::ImageNames image(options, _pathPrefix);
    // Called even without a "backGroundImage" key, in which case the name is empty.
    panel->setBackGroundImage(image("backGroundImage"), image.source());
    // The insets follow the image they divide, and are left alone when the background is not
    // scaled in nine parts.
    if (backGroundScale9) panel->setBackGroundImageCapInsets(pr0250::capInsetsOf(options));
    applyColorJson(widget, options);
}

void WidgetPropertiesReader0250::applyScrollViewJson(bolt::ui::Widget* widget,
                                                     const rapidjson::Value& options) {
    auto* scroll = dynamic_cast<bolt::ui::ScrollView*>(widget);
    if (scroll == nullptr) return;
    JsonAccessor* json = pr0250::json();
    // Brings in the common, background and colour keys in one call, which is why applyColorJson is
    // not called again at the end. The scrolling keys below thus come after the colour keys.
    applyPanelJson(widget, options);
    // The inner size is separate from "width" and "height", which applyPanelJson has already set
    // as the size of the view itself.
    scroll->setInnerContainerSize(pr0250::sizeOf(options, "innerWidth", "innerHeight"));
    // Written as a float by the editor; the fraction is dropped.
    const int direction = bolt::clampToInteger<int32_t>(json->getFloatValue(options, "direction"));
    scroll->setDirection(static_cast<bolt::ui::ScrollView::ScrollAxis>(direction));
    scroll->setBounceEnabled(json->getBoolValue(options, "bounceEnable"));
}

}  // namespace studio
