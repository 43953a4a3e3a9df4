/*
 * Builds the standard nodes for builder files and applies their properties. For a node, createNode
 * makes an object of one concrete type; each property then goes to the apply method for its kind
 * of value, which compares the name, casts the node and calls a setter. The casts are unchecked,
 * so a node must come from the createNode of the same loader or of one derived from it. Names a
 * loader doesn't know go either to its base loader or to unexpectedProperty. The methods keep
 * nothing between calls, so setters run in the order in which the properties arrive.
 */
#include "bolt/editor-support/builder/StandardLoaders.h"

#include "bolt/controls/ControlButton.h"
#include "bolt/controls/ControlSlider.h"
#include "bolt/controls/views/ScrollView.h"
#include "bolt/editor-support/builder/BTBReader.h"
#include "bolt/effects/particles/ParticleSystemQuad.h"
#include "bolt/scene/layers/Layer.h"
#include "bolt/scene/layers/LayerColor.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/scene/sprites/SpriteFrame.h"
#include "bolt/text-and-drawing/Label.h"
#include "bolt/text-and-drawing/menus/Menu.h"
#include "bolt/text-and-drawing/menus/MenuItem.h"
#include "bolt/ui/sprites/Scale9Sprite.h"

namespace builder {

namespace standard_loaders_detail {

// "name|1", "name|2", "name|3": the control state the digit after the bar selects (normal,
// highlighted, disabled); 0 when the name is not the stem with such a digit.
int controlStateOf(const std::string& name, const char* stem) {
    const std::string prefix = std::string(stem) + "|";
    // Testing the whole length, not just the prefix, leaves room for exactly one character after
    // the bar. With the stem "title" the prefix has 6 characters, so "title|2" (7) goes on to the
    // switch, while "title|12" (8) and "titleTTF|1" (10) give 0. It also makes back() valid, since
    // the name can't be empty here.
    if (name.size() != prefix.size() + 1 || name.compare(0, prefix.size(), prefix) != 0) return 0;
    switch (name.back()) {
        case '1':
            return bolt::extension::ControlState::Normal;
        case '2':
            return bolt::extension::ControlState::Highlighted;
        case '3':
            return bolt::extension::ControlState::Disabled;
        // A last character outside 1 to 3, as in "title|4", counts as no match. Callers test the
        // result directly in an if, so 0 must stay distinct from the three state values, or a real
        // state would be taken for an unknown name.
        default:
            return 0;
    }
}

// "color" sets the node's colour; false for any other name.
bool applyNodeColour(bolt::Node* node, const std::string& name, const bolt::Color3B& value) {
    if (name != "color") return false;
    node->setColor(value);
    return true;
}

}  // namespace standard_loaders_detail

using namespace standard_loaders_detail;

// Layers.

bolt::Node* LayerLoader::createNode(bolt::Node*, BTBReader*) {
    return bolt::Layer::create();
}

// Touch and accelerometer flags go to the layer. The mouse and keyboard names need their own empty
// branch: without it they would fall into the last one and be handed to NodeLoader as if they were
// ordinary node flags.
void LayerLoader::applyFlag(bolt::Node* node, bolt::Node* parent, const std::string& name, bool value,
                            BTBReader* reader) {
    auto* layer = static_cast<bolt::Layer*>(node);
    if (name == "isTouchEnabled") {
        layer->setTouchEnabled(value);
    } else if (name == "isAccelerometerEnabled") {
        layer->setAccelerometerEnabled(value);
    } else if (name == "isMouseEnabled" || name == "isKeyboardEnabled") {
        // Read and ignored: the platform has neither.
    } else {
        NodeLoader::applyFlag(node, parent, name, value, reader);
    }
}

bolt::Node* LayerColorLoader::createNode(bolt::Node*, BTBReader*) {
    return bolt::LayerColor::create();
}

// An unknown colour name ends here in unexpectedProperty and isn't offered to a base loader. The
// flag handler above differs, passing on what it doesn't know.
void LayerColorLoader::applyColour(bolt::Node* node, bolt::Node*, const std::string& name,
                                   const bolt::Color3B& value, BTBReader*) {
    if (name == "color") {
        node->setColor(value);
    } else {
        unexpectedProperty(name);
    }
}

void LayerColorLoader::applyByte(bolt::Node* node, bolt::Node*, const std::string& name, unsigned char value,
                                 BTBReader*) {
    if (name == "opacity") {
        node->setOpacity(value);
    } else {
        unexpectedProperty(name);
    }
}

void LayerColorLoader::applyBlendFunction(bolt::Node* node, bolt::Node*, const std::string& name,
                                          const bolt::BlendFunc& value, BTBReader*) {
    if (name == "blendFunc") {
        // The cast is needed because the node arrives as a plain Node, while the blend setter is
        // called on the layer type that createNode made.
        static_cast<bolt::LayerColor*>(node)->setBlendFunc(value);
    } else {
        unexpectedProperty(name);
    }
}

bolt::Node* LayerGradientLoader::createNode(bolt::Node*, BTBReader*) {
    return bolt::LayerGradient::create();
}

// A gradient takes its two end colours and nothing else. A plain "color" is reported as
// unexpected, because this method doesn't hand names on to LayerColorLoader.
void LayerGradientLoader::applyColour(bolt::Node* node, bolt::Node*, const std::string& name,
                                      const bolt::Color3B& value, BTBReader*) {
    auto* gradient = static_cast<bolt::LayerGradient*>(node);
    if (name == "startColor") {
        gradient->setStartColor(value);
    } else if (name == "endColor") {
        gradient->setEndColor(value);
    } else {
        unexpectedProperty(name);
    }
}

// Opacity follows the same split as the colours: each end has its own value, and a plain "opacity"
// ends in unexpectedProperty.
void LayerGradientLoader::applyByte(bolt::Node* node, bolt::Node*, const std::string& name,
                                    unsigned char value, BTBReader*) {
    auto* gradient = static_cast<bolt::LayerGradient*>(node);
    if (name == "startOpacity") {
        gradient->setStartOpacity(value);
    } else if (name == "endOpacity") {
        gradient->setEndOpacity(value);
    } else {
        unexpectedProperty(name);
    }
}

void LayerGradientLoader::applyBlendFunction(bolt::Node* node, bolt::Node*, const std::string& name,
                                             const bolt::BlendFunc& value, BTBReader*) {
    if (name == "blendFunc") {
        static_cast<bolt::LayerColor*>(node)->setBlendFunc(value);
    } else {
        unexpectedProperty(name);
    }
}

void LayerGradientLoader::applyPoint(bolt::Node* node, bolt::Node* parent, const std::string& name,
                                     const bolt::Vec2& value, BTBReader* reader) {
    if (name == "vector") {
        // The gradient's direction arrives as a point. Other point names go up through
        // LayerLoader, so the properties common to nodes still work on a gradient.
        static_cast<bolt::LayerGradient*>(node)->setVector(value);
    } else {
        LayerLoader::applyPoint(node, parent, name, value, reader);
    }
}

bolt::Node* MenuLoader::createNode(bolt::Node*, BTBReader*) {
    bolt::Menu* menu = bolt::Menu::create();
    // The size is set to zero explicitly, whatever size create() gave the menu. The null test is
    // there because setContentSize is called on the result before it is returned; a failed
    // creation is passed back as null.
    if (menu) menu->setContentSize(bolt::Size(0, 0));
    return menu;
}

// Menu items.

void MenuItemLoader::applyMenuCallback(bolt::Node* node, bolt::Node*, const std::string& name,
                                       MenuCallbackData* value, BTBReader*) {
    // The name is tested before the value, so a wrong name is reported even when no callback data
    // came with it.
    if (name != "block") {
        unexpectedProperty(name);
        return;
    }
    // Without data, a target or an action there is nothing to call, so the item keeps the callback
    // it had. This case is quiet: unexpectedProperty is for unknown names only.
    if (!value || !value->target || !value->action) return;
    // Target and action are copied out of the data so that the lambda captures these two and not
    // the data pointer. The data object itself need not exist when the item is activated. The
    // target is captured as a plain pointer, which holds no reference to it.
    bolt::Ref* target = value->target;
    MenuAction action = value->action;
    static_cast<bolt::MenuItem*>(node)->setCallback(
        [target, action](bolt::Ref* sender) { (target->*action)(sender); });
}

void MenuItemLoader::applyFlag(bolt::Node* node, bolt::Node* parent, const std::string& name, bool value,
                               BTBReader* reader) {
    if (name == "isEnabled") {
        // Only the enabled flag belongs to menu items; the remaining flags are left to NodeLoader.
        static_cast<bolt::MenuItem*>(node)->setEnabled(value);
    } else {
        NodeLoader::applyFlag(node, parent, name, value, reader);
    }
}

bolt::Node* MenuItemImageLoader::createNode(bolt::Node*, BTBReader*) {
    return bolt::MenuItemImage::create();
}

void MenuItemImageLoader::applySpriteFrame(bolt::Node* node, bolt::Node*, const std::string& name,
                                           bolt::SpriteFrame* value, BTBReader*) {
    auto* item = static_cast<bolt::MenuItemImage*>(node);
    if (name == "normalSpriteFrame") {
        // In all three branches a null frame leaves the item's present image alone. The test sits
        // inside the branch so that a known name with no frame isn't reported as unexpected.
        if (value) item->setNormalSpriteFrame(value);
    } else if (name == "selectedSpriteFrame") {
        if (value) item->setSelectedSpriteFrame(value);
    } else if (name == "disabledSpriteFrame") {
        if (value) item->setDisabledSpriteFrame(value);
    } else {
        unexpectedProperty(name);
    }
}

// Sprites.

bolt::Node* SpriteLoader::createNode(bolt::Node*, BTBReader*) {
    return bolt::Sprite::create();
}

void SpriteLoader::applySpriteFrame(bolt::Node* node, bolt::Node*, const std::string& name,
                                    bolt::SpriteFrame* value, BTBReader*) {
    if (name == "displayFrame") {
        // A missing frame leaves the sprite as createNode made it, so the node still exists and
        // can take its other properties.
        if (value) static_cast<bolt::Sprite*>(node)->setSpriteFrame(value);
    } else {
        unexpectedProperty(name);
    }
}

void SpriteLoader::applyFlip(bolt::Node* node, bolt::Node*, const std::string& name, bool flipX, bool flipY,
                             BTBReader*) {
    // One property carries both axes, and both are written each time. A value of true and false
    // thus flips horizontally and also clears an earlier vertical flip.
    if (name == "flip") {
        auto* sprite = static_cast<bolt::Sprite*>(node);
        sprite->setFlippedX(flipX);
        sprite->setFlippedY(flipY);
    } else {
        unexpectedProperty(name);
    }
}

void SpriteLoader::applyColour(bolt::Node* node, bolt::Node*, const std::string& name,
                               const bolt::Color3B& value, BTBReader*) {
    // The shared helper returns false without touching the node when the name isn't "color", which
    // leaves the reporting to each loader.
    if (!applyNodeColour(node, name, value)) unexpectedProperty(name);
}

void SpriteLoader::applyByte(bolt::Node* node, bolt::Node*, const std::string& name, unsigned char value,
                             BTBReader*) {
    if (name == "opacity") {
        node->setOpacity(value);
    } else {
        unexpectedProperty(name);
    }
}

void SpriteLoader::applyBlendFunction(bolt::Node* node, bolt::Node*, const std::string& name,
                                      const bolt::BlendFunc& value, BTBReader*) {
    if (name == "blendFunc") {
        // The blend setter is called through the sprite type, so a loader that makes another kind
        // of node can't reuse this method unless that node is a Sprite.
        static_cast<bolt::Sprite*>(node)->setBlendFunc(value);
    } else {
        unexpectedProperty(name);
    }
}

bolt::Node* Scale9SpriteLoader::createNode(bolt::Node*, BTBReader*) {
    bolt::ui::Scale9Sprite* sprite = bolt::ui::Scale9Sprite::create();
    // The anchor starts at the lower left corner rather than at whatever create() chose. It is set
    // before any property is applied, so an anchor applied later replaces it.
    if (sprite) sprite->setAnchorPoint(bolt::Vec2(0, 0));
    return sprite;
}

void Scale9SpriteLoader::applySpriteFrame(bolt::Node* node, bolt::Node*, const std::string& name,
                                          bolt::SpriteFrame* value, BTBReader*) {
    if (name == "spriteFrame") {
        // The second argument is a fixed empty rectangle. The insets come separately, one edge at
        // a time, through applyFloat.
        if (value) static_cast<bolt::ui::Scale9Sprite*>(node)->setSpriteFrame(value, bolt::Rect::ZERO);
    } else {
        unexpectedProperty(name);
    }
}

void Scale9SpriteLoader::applyColour(bolt::Node* node, bolt::Node*, const std::string& name,
                                     const bolt::Color3B& value, BTBReader*) {
    // Colour works as for plain sprites, through the same helper, although the node is of a
    // different type: setColor is called on the base Node, so no cast is needed.
    if (!applyNodeColour(node, name, value)) unexpectedProperty(name);
}

void Scale9SpriteLoader::applyByte(bolt::Node* node, bolt::Node*, const std::string& name,
                                   unsigned char value, BTBReader*) {
    if (name == "opacity") {
        node->setOpacity(value);
    } else {
        unexpectedProperty(name);
    }
}

void Scale9SpriteLoader::applyBlendFunction(bolt::Node*, bolt::Node*, const std::string& name,
                                            const bolt::BlendFunc&, BTBReader*) {
    // A nine-slice sprite keeps its own blending: the property is accepted and ignored.
    if (name != "blendFunc") unexpectedProperty(name);
}

void Scale9SpriteLoader::applySize(bolt::Node* node, bolt::Node* parent, const std::string& name,
                                   const bolt::Size& value, BTBReader* reader) {
    // The empty branch is what drops the value. Without it "contentSize" would reach
    // NodeLoader::applySize along with the other sizes.
    if (name == "contentSize") {
        // The preferred size decides the size.
    } else if (name == "preferedSize") {
        // The name is matched in the spelling used here, with a single r before the e. A name
        // spelled "preferredSize" wouldn't match and would go on to NodeLoader.
        static_cast<bolt::ui::Scale9Sprite*>(node)->setPreferredSize(value);
    } else {
        NodeLoader::applySize(node, parent, name, value, reader);
    }
}

void Scale9SpriteLoader::applyFloat(bolt::Node* node, bolt::Node* parent, const std::string& name,
                                    float value, BTBReader* reader) {
    // Each edge is a property of its own, so a file may set some of them and leave the others as
    // they were. Other numbers fall through to NodeLoader.
    auto* sprite = static_cast<bolt::ui::Scale9Sprite*>(node);
    if (name == "insetLeft") {
        sprite->setInsetLeft(value);
    } else if (name == "insetTop") {
        sprite->setInsetTop(value);
    } else if (name == "insetRight") {
        sprite->setInsetRight(value);
    } else if (name == "insetBottom") {
        sprite->setInsetBottom(value);
    } else {
        NodeLoader::applyFloat(node, parent, name, value, reader);
    }
}

// Labels.

namespace standard_loaders_detail {

// Serves both label loaders. Each caller passes the one value it has and null for the other three,
// and a branch is taken only if its pointer is set and the name fits. So applyByte called with
// "opacity" sets the opacity, but with "color" it finds a null colour pointer, matches nothing and
// gets false, which the caller reports. The pointers are read during the call and not kept.
bool applyLabelCommon(bolt::Node* node, const std::string& name, const bolt::Color3B* colour,
                      const unsigned char* opacity, const bolt::BlendFunc* blend, const std::string* text) {
    auto* label = static_cast<bolt::Label*>(node);
    if (colour && name == "color") {
        label->setColor(*colour);
    } else if (opacity && name == "opacity") {
        label->setOpacity(*opacity);
    } else if (blend && name == "blendFunc") {
        label->setBlendFunc(*blend);
    } else if (text && name == "string") {
        label->setString(*text);
    } else {
        return false;
    }
    // Reached only after one of the setters has run, so true means the property was applied.
    return true;
}

}  // namespace standard_loaders_detail

// The label is created without font or text; these arrive later as the "fntFile" and "string"
// properties. Both label loaders make the same Label type, which lets them share applyLabelCommon.
bolt::Node* LabelBMFontLoader::createNode(bolt::Node*, BTBReader*) {
    return bolt::Label::create();
}

void LabelBMFontLoader::applyColour(bolt::Node* node, bolt::Node*, const std::string& name,
                                    const bolt::Color3B& value, BTBReader*) {
    if (!applyLabelCommon(node, name, &value, nullptr, nullptr, nullptr)) unexpectedProperty(name);
}

void LabelBMFontLoader::applyByte(bolt::Node* node, bolt::Node*, const std::string& name, unsigned char value,
                                  BTBReader*) {
    if (!applyLabelCommon(node, name, nullptr, &value, nullptr, nullptr)) unexpectedProperty(name);
}

void LabelBMFontLoader::applyBlendFunction(bolt::Node* node, bolt::Node*, const std::string& name,
                                           const bolt::BlendFunc& value, BTBReader*) {
    if (!applyLabelCommon(node, name, nullptr, nullptr, &value, nullptr)) unexpectedProperty(name);
}

void LabelBMFontLoader::applyBitmapFontFile(bolt::Node* node, bolt::Node*, const std::string& name,
                                            const std::string& value, BTBReader*) {
    if (name == "fntFile") {
        // The second argument is a fixed zero vector; no property handled here changes it.
        static_cast<bolt::Label*>(node)->setBMFontFilePath(value, bolt::Vec2(0, 0));
    } else {
        unexpectedProperty(name);
    }
}

void LabelBMFontLoader::applyText(bolt::Node* node, bolt::Node*, const std::string& name,
                                  const std::string& value, BTBReader*) {
    // The text is passed by address in the last slot, and the null pointers before it switch off
    // the other three branches.
    if (!applyLabelCommon(node, name, nullptr, nullptr, nullptr, &value)) unexpectedProperty(name);
}

bolt::Node* LabelTTFLoader::createNode(bolt::Node*, BTBReader*) {
    return bolt::Label::create();
}

// The colour, opacity, blending and text handlers match those of the bitmap font loader call for
// call. A change to a common label property belongs in applyLabelCommon, where both pick it up.
void LabelTTFLoader::applyColour(bolt::Node* node, bolt::Node*, const std::string& name,
                                 const bolt::Color3B& value, BTBReader*) {
    if (!applyLabelCommon(node, name, &value, nullptr, nullptr, nullptr)) unexpectedProperty(name);
}

void LabelTTFLoader::applyByte(bolt::Node* node, bolt::Node*, const std::string& name, unsigned char value,
                               BTBReader*) {
    if (!applyLabelCommon(node, name, nullptr, &value, nullptr, nullptr)) unexpectedProperty(name);
}

void LabelTTFLoader::applyBlendFunction(bolt::Node* node, bolt::Node*, const std::string& name,
                                        const bolt::BlendFunc& value, BTBReader*) {
    if (!applyLabelCommon(node, name, nullptr, nullptr, &value, nullptr)) unexpectedProperty(name);
}

void LabelTTFLoader::applyText(bolt::Node* node, bolt::Node*, const std::string& name,
                               const std::string& value, BTBReader*) {
    if (!applyLabelCommon(node, name, nullptr, nullptr, nullptr, &value)) unexpectedProperty(name);
}

void LabelTTFLoader::applyFontName(bolt::Node* node, bolt::Node*, const std::string& name,
                                   const std::string& value, BTBReader*) {
    if (name == "fontName") {
        // The name goes to the system font setter, and the size is set separately in
        // applyScaledFloat, so the two can arrive in either order.
        static_cast<bolt::Label*>(node)->setSystemFontName(value);
    } else {
        unexpectedProperty(name);
    }
}

void LabelTTFLoader::applyScaledFloat(bolt::Node* node, bolt::Node*, const std::string& name, float value,
                                      BTBReader*) {
    // The size is used as received. The method does no scaling of its own, so the value must
    // already be in its final units.
    if (name == "fontSize") {
        static_cast<bolt::Label*>(node)->setSystemFontSize(value);
    } else {
        unexpectedProperty(name);
    }
}

void LabelTTFLoader::applyLabelledInteger(bolt::Node* node, bolt::Node*, const std::string& name, int value,
                                          BTBReader*) {
    auto* label = static_cast<bolt::Label*>(node);
    if (name == "horizontalAlignment") {
        // setAlignment takes both directions at once, so the one not being set is read back from
        // the label and written again unchanged. If horizontal 1 arrives first and vertical 2
        // next, the second call passes 1 and 2; in the reverse order the result is the same. A
        // fixed value here would undo the other property.
        label->setAlignment(static_cast<bolt::TextHAlignment>(value), label->getVerticalAlignment());
    } else if (name == "verticalAlignment") {
        label->setAlignment(label->getHorizontalAlignment(), static_cast<bolt::TextVAlignment>(value));
    } else {
        unexpectedProperty(name);
    }
}

void LabelTTFLoader::applySize(bolt::Node* node, bolt::Node* parent, const std::string& name,
                               const bolt::Size& value, BTBReader* reader) {
    if (name == "dimensions") {
        // The label's dimensions are separate from the node size: "contentSize" isn't caught here
        // and goes on to NodeLoader.
        static_cast<bolt::Label*>(node)->setDimensions(value.width, value.height);
    } else {
        NodeLoader::applySize(node, parent, name, value, reader);
    }
}

// Scroll view and nested files.

bolt::Node* ScrollViewLoader::createNode(bolt::Node*, BTBReader*) {
    return bolt::extension::ScrollView::create();
}

void ScrollViewLoader::applySize(bolt::Node* node, bolt::Node* parent, const std::string& name,
                                 const bolt::Size& value, BTBReader* reader) {
    if (name == "contentSize") {
        // For a scroll view the file's content size means the visible window, not the size of the
        // scrolled content. Passing it on to NodeLoader instead would lose that distinction.
        static_cast<bolt::extension::ScrollView*>(node)->setViewSize(value);
    } else {
        NodeLoader::applySize(node, parent, name, value, reader);
    }
}

void ScrollViewLoader::applyFlag(bolt::Node* node, bolt::Node* parent, const std::string& name, bool value,
                                 BTBReader* reader) {
    auto* view = static_cast<bolt::extension::ScrollView*>(node);
    if (name == "clipsToBounds") {
        // Clipping and bouncing are the two flags particular to a scroll view; others go to
        // NodeLoader.
        view->setClippingToBounds(value);
    } else if (name == "bounces") {
        view->setBounceable(value);
    } else {
        NodeLoader::applyFlag(node, parent, name, value, reader);
    }
}

void ScrollViewLoader::applyNestedFile(bolt::Node* node, bolt::Node*, const std::string& name,
                                       bolt::Node* value, BTBReader*) {
    if (name == "container") {
        auto* view = static_cast<bolt::extension::ScrollView*>(node);
        // A null container leaves the present one in place, but updateInset still runs. When there
        // is a new container, it must be set first so that the inset is worked out with it in
        // place.
        if (value) view->setContainer(value);
        view->updateInset();
    } else {
        unexpectedProperty(name);
    }
}

void ScrollViewLoader::applyFloat(bolt::Node* node, bolt::Node* parent, const std::string& name, float value,
                                  BTBReader* reader) {
    if (name == "scale") {
        // The scale is set on the view directly and doesn't pass through NodeLoader::applyFloat,
        // which gets the other numbers.
        node->setScale(value);
    } else {
        NodeLoader::applyFloat(node, parent, name, value, reader);
    }
}

void ScrollViewLoader::applyLabelledInteger(bolt::Node* node, bolt::Node*, const std::string& name, int value,
                                            BTBReader*) {
    // The integer is taken as the enumerator's own number, so the numbers in builder files and the
    // values of ScrollView::Direction must agree. Reordering that enum would change how existing
    // files load.
    if (name == "direction") {
        static_cast<bolt::extension::ScrollView*>(node)->setDirection(
            static_cast<bolt::extension::ScrollView::Direction>(value));
    } else {
        unexpectedProperty(name);
    }
}

bolt::Node* BTBFileLoader::createNode(bolt::Node*, BTBReader*) {
    return BTBFile::create();
}

void BTBFileLoader::applyNestedFile(bolt::Node* node, bolt::Node*, const std::string& name, bolt::Node* value,
                                    BTBReader*) {
    if (name == "btbFile") {
        // Hands the root of the nested file to the BTBFile node, which stands in its place in the
        // outer tree. A null root is passed on as it is.
        static_cast<BTBFile*>(node)->setFileRoot(value);
    } else {
        unexpectedProperty(name);
    }
}

// Controls.

void ControlLoader::applyFlag(bolt::Node* node, bolt::Node* parent, const std::string& name, bool value,
                              BTBReader* reader) {
    // Base for the control loaders below. A derived loader tries its own names first, then calls
    // this method, which in turn falls back to NodeLoader. For a button, "zoomOnTouchDown" stops
    // at the button loader and "enabled" stops here.
    auto* control = static_cast<bolt::extension::Control*>(node);
    if (name == "enabled") {
        control->setEnabled(value);
    } else if (name == "selected") {
        control->setSelected(value);
    } else {
        NodeLoader::applyFlag(node, parent, name, value, reader);
    }
}

void ControlLoader::applyControlCallback(bolt::Node* node, bolt::Node*, const std::string& name,
                                         ControlCallbackData* value, BTBReader*) {
    if (name == "btControl") {
        // Target, action and event mask are taken from the data and registered together. The call
        // adds a target, so it goes on top of what the control already has.
        static_cast<bolt::extension::Control*>(node)->addTargetAction(value->target, value->action,
                                                                      value->controlEvents);
    } else {
        unexpectedProperty(name);
    }
}

bolt::Node* ControlButtonLoader::createNode(bolt::Node*, BTBReader*) {
    return bolt::extension::ControlButton::create();
}

void ControlButtonLoader::applyFlag(bolt::Node* node, bolt::Node* parent, const std::string& name, bool value,
                                    BTBReader* reader) {
    if (name == "zoomOnTouchDown") {
        static_cast<bolt::extension::ControlButton*>(node)->setZoomOnTouchDown(value);
    } else {
        ControlLoader::applyFlag(node, parent, name, value, reader);
    }
}

void ControlButtonLoader::applyString(bolt::Node* node, bolt::Node* parent, const std::string& name,
                                      const std::string& value, BTBReader* reader) {
    // The state found in the condition is both the test and the argument. "title|3" gives Disabled
    // and sets the title for that state only; "title" without a digit gives 0 and goes to the base
    // loader.
    if (const int state = controlStateOf(name, "title")) {
        static_cast<bolt::extension::ControlButton*>(node)->setTitleForState(value, state);
    } else {
        ControlLoader::applyString(node, parent, name, value, reader);
    }
}

void ControlButtonLoader::applyFontName(bolt::Node* node, bolt::Node*, const std::string& name,
                                        const std::string& value, BTBReader*) {
    // Font name, font size and colour each have their own stem, and the title text is a fourth.
    // The exact length test in controlStateOf keeps them apart although all begin with "title".
    if (const int state = controlStateOf(name, "titleTTF")) {
        static_cast<bolt::extension::ControlButton*>(node)->setTitleTTFForState(value, state);
    } else {
        unexpectedProperty(name);
    }
}

void ControlButtonLoader::applyScaledFloat(bolt::Node* node, bolt::Node*, const std::string& name,
                                           float value, BTBReader*) {
    // "titleTTFSize|1" sets the size for the normal state. A file that wants one size everywhere
    // has to name each state.
    if (const int state = controlStateOf(name, "titleTTFSize")) {
        static_cast<bolt::extension::ControlButton*>(node)->setTitleTTFSizeForState(value, state);
    } else {
        unexpectedProperty(name);
    }
}

void ControlButtonLoader::applyPoint(bolt::Node* node, bolt::Node* parent, const std::string& name,
                                     const bolt::Vec2& value, BTBReader* reader) {
    if (name == "labelAnchorPoint") {
        static_cast<bolt::extension::ControlButton*>(node)->setLabelAnchorPoint(value);
    } else {
        ControlLoader::applyPoint(node, parent, name, value, reader);
    }
}

void ControlButtonLoader::applySize(bolt::Node* node, bolt::Node* parent, const std::string& name,
                                    const bolt::Size& value, BTBReader* reader) {
    // Uses the same spelling of the name as the nine-slice sprite loader. Unlike there,
    // "contentSize" isn't dropped: it goes up through ControlLoader.
    if (name == "preferedSize") {
        static_cast<bolt::extension::ControlButton*>(node)->setPreferredSize(value);
    } else {
        ControlLoader::applySize(node, parent, name, value, reader);
    }
}

void ControlButtonLoader::applySpriteFrame(bolt::Node* node, bolt::Node*, const std::string& name,
                                           bolt::SpriteFrame* value, BTBReader*) {
    if (const int state = controlStateOf(name, "backgroundSpriteFrame")) {
        // A null frame for a valid state leaves that state's background unchanged. The name has
        // been recognised by then, so nothing is reported.
        if (value)
            static_cast<bolt::extension::ControlButton*>(node)->setBackgroundSpriteFrameForState(value,
                                                                                                 state);
    } else {
        unexpectedProperty(name);
    }
}

void ControlButtonLoader::applyColour(bolt::Node* node, bolt::Node*, const std::string& name,
                                      const bolt::Color3B& value, BTBReader*) {
    if (const int state = controlStateOf(name, "titleColor")) {
        static_cast<bolt::extension::ControlButton*>(node)->setTitleColorForState(value, state);
    } else {
        unexpectedProperty(name);
    }
}

bolt::Node* ControlSliderLoader::createNode(bolt::Node*, BTBReader*) {
    // The slider needs its sprites at creation, before any frame has been read. Four empty ones
    // fill the places, and applySpriteFrame replaces them as the frames arrive, in any order.
    return bolt::extension::ControlSlider::create(bolt::Sprite::create(), bolt::Sprite::create(),
                                                  bolt::Sprite::create(), bolt::Sprite::create());
}

void ControlSliderLoader::applySpriteFrame(bolt::Node* node, bolt::Node*, const std::string& name,
                                           bolt::SpriteFrame* value, BTBReader*) {
    auto* slider = static_cast<bolt::extension::ControlSlider*>(node);
    // The name is checked first, so an unknown name is reported even with a null frame. It also
    // means the last branch below can only be the thumb; a new sprite name must be added both here
    // and there.
    if (name != "backgroundSpriteFrame" && name != "progressSpriteFrame" && name != "thumbSpriteFrame") {
        unexpectedProperty(name);
        return;
    }
    if (!value) return;
    bolt::Sprite* sprite = bolt::Sprite::createWithSpriteFrame(value);
    if (!sprite) return;
    if (name == "backgroundSpriteFrame") {
        slider->setBackgroundSprite(sprite);
        // The background sets the size of the whole slider. A background applied after a content
        // size therefore replaces it.
        slider->setContentSize(sprite->getContentSize());
    } else if (name == "progressSpriteFrame") {
        slider->setProgressSprite(sprite);
    } else {
        slider->setThumbSprite(sprite);
        // The selected thumb is a second sprite made from the same frame, since the tint must not
        // touch the normal thumb and the slider holds both. 166 of 255 is about 65 percent on each
        // channel, an even grey. If this sprite can't be made, the normal thumb is still in place.
        bolt::Sprite* selected = bolt::Sprite::createWithSpriteFrame(value);
        if (selected) {
            selected->setColor(bolt::Color3B(166, 166, 166));
            slider->setSelectedThumbSprite(selected);
        }
    }
    // Writes the current value back so that the slider's setter runs once more with the new sprite
    // in place. The value itself is not meant to change. The early returns above skip this, as no
    // sprite has changed there.
    slider->setValue(slider->getValue());
}

void ControlSliderLoader::applyFloat(bolt::Node* node, bolt::Node* parent, const std::string& name,
                                     float value, BTBReader* reader) {
    // Each number is passed to the slider as soon as it arrives. Limits and value are not
    // collected first, so their order in the file is the order in which the slider sees them.
    auto* slider = static_cast<bolt::extension::ControlSlider*>(node);
    if (name == "minimumValue") {
        slider->setMinimumValue(value);
    } else if (name == "maximumValue") {
        slider->setMaximumValue(value);
    } else if (name == "minimumAllowedValue") {
        slider->setMinimumAllowedValue(value);
    } else if (name == "maximumAllowedValue") {
        slider->setMaximumAllowedValue(value);
    } else if (name == "value") {
        slider->setValue(value);
    } else {
        ControlLoader::applyFloat(node, parent, name, value, reader);
    }
}

// Particles.

bolt::Node* ParticleSystemQuadLoader::createNode(bolt::Node*, BTBReader*) {
    return bolt::ParticleSystemQuad::create();
}

void ParticleSystemQuadLoader::applyLabelledInteger(bolt::Node* node, bolt::Node*, const std::string& name,
                                                    int value, BTBReader*) {
    // As with the scroll direction, the integer must equal the enumerator's own value in
    // ParticleSystem::Mode.
    if (name == "emitterMode") {
        static_cast<bolt::ParticleSystem*>(node)->setEmitterMode(
            static_cast<bolt::ParticleSystem::Mode>(value));
    } else {
        unexpectedProperty(name);
    }
}

void ParticleSystemQuadLoader::applyPoint(bolt::Node* node, bolt::Node* parent, const std::string& name,
                                          const bolt::Vec2& value, BTBReader* reader) {
    // The cast goes to the base ParticleSystem, where the setters used here are available; the
    // quad type matters only in createNode.
    auto* particles = static_cast<bolt::ParticleSystem*>(node);
    if (name == "posVar") {
        particles->setPosVar(value);
    } else if (name == "gravity") {
        particles->setGravity(value);
    } else {
        NodeLoader::applyPoint(node, parent, name, value, reader);
    }
}

void ParticleSystemQuadLoader::applyFloat(bolt::Node* node, bolt::Node* parent, const std::string& name,
                                          float value, BTBReader* reader) {
    auto* particles = static_cast<bolt::ParticleSystem*>(node);
    if (name == "emissionRate") {
        particles->setEmissionRate(value);
    } else if (name == "duration") {
        particles->setDuration(value);
    } else {
        NodeLoader::applyFloat(node, parent, name, value, reader);
    }
}

void ParticleSystemQuadLoader::applyInteger(bolt::Node* node, bolt::Node* parent, const std::string& name,
                                            int value, BTBReader* reader) {
    if (name == "totalParticles") {
        // The particle count is the one whole number handled here, apart from the emitter mode,
        // which arrives through applyLabelledInteger.
        static_cast<bolt::ParticleSystem*>(node)->setTotalParticles(value);
    } else {
        NodeLoader::applyInteger(node, parent, name, value, reader);
    }
}

void ParticleSystemQuadLoader::applyFloatWithVariance(bolt::Node* node, bolt::Node*, const std::string& name,
                                                      const bolt::Vec2& value, BTBReader*) {
    using P = bolt::ParticleSystem;
    // One row ties a property name to the function that sets the value and its variance. The
    // lambdas capture nothing, which is what lets them convert to the plain function pointer; one
    // that captured would not compile.
    struct Pair {
        const char* name;
        void (*set)(P*, float, float);
    };
    // Being static, the table is set up once and shared by all calls. To support another pair, add
    // a row; the loop needs no change.
    static const Pair pairs[] = {
        {"life", [](P* p, float v, float w) { p->setLife(v), p->setLifeVar(w); }},
        {"startSize", [](P* p, float v, float w) { p->setStartSize(v), p->setStartSizeVar(w); }},
        {"endSize", [](P* p, float v, float w) { p->setEndSize(v), p->setEndSizeVar(w); }},
        {"startSpin", [](P* p, float v, float w) { p->setStartSpin(v), p->setStartSpinVar(w); }},
        {"endSpin", [](P* p, float v, float w) { p->setEndSpin(v), p->setEndSpinVar(w); }},
        {"angle", [](P* p, float v, float w) { p->setAngle(v), p->setAngleVar(w); }},
        {"speed", [](P* p, float v, float w) { p->setSpeed(v), p->setSpeedVar(w); }},
        {"tangentialAccel",
         [](P* p, float v, float w) { p->setTangentialAccel(v), p->setTangentialAccelVar(w); }},
        {"radialAccel", [](P* p, float v, float w) { p->setRadialAccel(v), p->setRadialAccelVar(w); }},
        {"startRadius", [](P* p, float v, float w) { p->setStartRadius(v), p->setStartRadiusVar(w); }},
        {"endRadius", [](P* p, float v, float w) { p->setEndRadius(v), p->setEndRadiusVar(w); }},
        {"rotatePerSecond",
         [](P* p, float v, float w) { p->setRotatePerSecond(v), p->setRotatePerSecondVar(w); }},
    };
    for (const Pair& pair : pairs) {
        if (name == pair.name) {
            // The vector is only a carrier for two numbers: x is the base value and y the
            // variance. For "life" with (2, 0.5) this calls setLife(2) and then setLifeVar(0.5).
            // The return matters, because falling out of the loop means that no row matched.
            pair.set(static_cast<P*>(node), value.x, value.y);
            return;
        }
    }
    unexpectedProperty(name);
}

void ParticleSystemQuadLoader::applyColourWithVariance(bolt::Node* node, bolt::Node*, const std::string& name,
                                                       const bolt::Color4F& colour,
                                                       const bolt::Color4F& variance, BTBReader*) {
    // Colour and variance arrive together and are always set as a pair, so a new start colour
    // never keeps the variance of an earlier one.
    auto* particles = static_cast<bolt::ParticleSystem*>(node);
    if (name == "startColor") {
        particles->setStartColor(colour);
        particles->setStartColorVar(variance);
    } else if (name == "endColor") {
        particles->setEndColor(colour);
        particles->setEndColorVar(variance);
    } else {
        unexpectedProperty(name);
    }
}

void ParticleSystemQuadLoader::applyBlendFunction(bolt::Node* node, bolt::Node*, const std::string& name,
                                                  const bolt::BlendFunc& value, BTBReader*) {
    if (name == "blendFunc") {
        static_cast<bolt::ParticleSystem*>(node)->setBlendFunc(value);
    } else {
        unexpectedProperty(name);
    }
}

void ParticleSystemQuadLoader::applyTexture(bolt::Node* node, bolt::Node*, const std::string& name,
                                            bolt::Texture2D* value, BTBReader*) {
    if (name == "texture") {
        auto* particles = static_cast<bolt::ParticleSystem*>(node);
        // A null texture is passed on too, unlike the null sprite frames above, which are skipped.
        // Additive blending is switched on only for a real texture, and after it has been set. A
        // "blendFunc" applied later still has its say, since it is set afterwards.
        particles->setTexture(value);
        if (value) particles->setBlendAdditive(true);
    } else {
        unexpectedProperty(name);
    }
}

}  // namespace builder
