/*
 * Joins a hue ring and a saturation and brightness field into one colour control. The HSV value
 * held here is the shared state: a change in either child is written into it, shown as this node's
 * colour and passed on as ValueChanged. Setting a colour from outside goes the other way, from RGB
 * to HSV and then to both children. The two directions stay apart so that a user's choice is not
 * rounded through 8-bit RGB and read back.
 */
#include "bolt/controls/ControlColourPicker.h"

#include <cmath>
#include <new>

#include "bolt/controls/ControlHuePicker.h"
#include "bolt/controls/ControlSaturationBrightnessPicker.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/scene/sprites/SpriteBatchNode.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"

namespace bolt {
namespace extension {

namespace {
const char* const kSheetPlist = "extensions/BTControlColourPickerSpriteSheet.plist";
const char* const kSheetImage = "extensions/BTControlColourPickerSpriteSheet.png";
constexpr int kSheetCapacity = 29;
}  // namespace

ControlColourPicker* ControlColourPicker::create() {
    auto* picker = new (std::nothrow) ControlColourPicker();
    return detail::autoreleaseIfInitialised(picker, picker && picker->init());
}

ControlColourPicker::~ControlColourPicker() {
    // Passing null to a setter gives back the reference it held.
    setHuePicker(nullptr);
    setcolourPicker(nullptr);
    setBackground(nullptr);
}

void ControlColourPicker::setcolourPicker(ControlSaturationBrightnessPicker* picker) {
    detail::assignRetained(_colourPicker, picker);
}
void ControlColourPicker::setHuePicker(ControlHuePicker* picker) { detail::assignRetained(_huePicker, picker); }
void ControlColourPicker::setBackground(Sprite* sprite) { detail::assignRetained(_background, sprite); }

bool ControlColourPicker::init() {
    if (!Control::init()) return false;
    // The frames are loaded first, since the panel and both pickers below are built from this
    // sheet.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kSheetPlist);
    SpriteBatchNode* sheet = SpriteBatchNode::create(kSheetImage, kSheetCapacity);
    if (!sheet) return false;
    addChild(sheet);

    _hsv = HsvColour();
    setBackground(ControlCommon::addSpriteToTarget("menuColourPanelBackground.png", sheet, Vec2::ZERO,
                                                   Vec2(0.5f, 0.5f)));
    if (!_background) return false;

    const Size panel = _background->getContentSize();
    // The lower left corner of the panel, from its middle: a panel of 200 by 100 at (0, 0) has it
    // at (-100, -50), which puts the hue picker at (-92, -42).
    const Vec2 corner = _background->getPosition() - Vec2(panel.width / 2, panel.height / 2);
    // Held by the colour picker's own reference as well as by its children.
    setHuePicker(ControlHuePicker::create(sheet, corner + Vec2(8, 8)));
    setcolourPicker(ControlSaturationBrightnessPicker::create(sheet, corner + Vec2(28, 28)));
    if (!_huePicker || !_colourPicker) return false;

    _huePicker->addTargetAction(this, static_cast<ControlAction>(&ControlColourPicker::hueSliderValueChanged),
                                ControlEvent::ValueChanged);
    _colourPicker->addTargetAction(
        this, static_cast<ControlAction>(&ControlColourPicker::colourSliderValueChanged), ControlEvent::ValueChanged);

    // Brings both children in line with the starting colour before they join the scene.
    updateHueAndControlPicker();
    addChild(_huePicker);
    addChild(_colourPicker);
    setContentSize(_background->getContentSize());
    return true;
}

// A script may take either picker away (each setter takes nil): the one left still follows.
void ControlColourPicker::updateHueAndControlPicker() {
    // A grey has no hue; its ring slider rests at hue 0.
    if (_huePicker) _huePicker->setHue(std::isnan(_hsv.h) ? 0.0f : static_cast<float>(_hsv.h));
    if (_colourPicker) {
        _colourPicker->tintForHue(_hsv);
        _colourPicker->placeSliderForHsv(_hsv);
    }
}

// Used after a move on the ring: it tints the field for the new hue but leaves the field's slider
// where it is. The hue comes from the ring here, so it needs no test for grey.
void ControlColourPicker::updateControlPicker() {
    if (_huePicker) _huePicker->setHue(static_cast<float>(_hsv.h));
    if (_colourPicker) _colourPicker->tintForHue(_hsv);
}

// Calls the Node version on purpose: this class's setColor would compute the HSV value again from
// the rounded colour and move both pickers.
void ControlColourPicker::showHsv() {
    Node::setColor(ControlCommon::toColor3B(ControlCommon::rgbFromHsv(_hsv)));
}

void ControlColourPicker::setColor(const Color3B& colour) {
    Node::setColor(colour);
    RgbaColour rgba;
    // Dividing by a floating-point 255 keeps the fraction: 128 becomes about 0.502, where integer
    // division would give 0.
    rgba.r = colour.r / 255.0;
    rgba.g = colour.g / 255.0;
    rgba.b = colour.b / 255.0;
    rgba.a = 1.0;
    _hsv = ControlCommon::hsvFromRgb(rgba);
    updateHueAndControlPicker();
}

// Control::init calls this before the pickers exist, hence the null tests.
void ControlColourPicker::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_huePicker) _huePicker->setEnabled(enabled);
    if (_colourPicker) _colourPicker->setEnabled(enabled);
}

void ControlColourPicker::hueSliderValueChanged(Ref* sender, int controlEvent) {
    // The cast relies on init registering this action with the hue picker alone.
    _hsv.h = static_cast<ControlHuePicker*>(sender)->getHue();
    showHsv();
    // The value handler may take the picker away.
    if (!callOut([this] { sendActionsForControlEvents(ControlEvent::ValueChanged); })) return;
    updateControlPicker();
}

// The hue has not changed and the slider is already where the user put it, so neither picker is
// updated. Nothing follows the send, so no check is needed that this control is still there.
void ControlColourPicker::colourSliderValueChanged(Ref* sender, int controlEvent) {
    auto* picker = static_cast<ControlSaturationBrightnessPicker*>(sender);
    _hsv.s = picker->getSaturation();
    _hsv.v = picker->getBrightness();
    showHsv();
    sendActionsForControlEvents(ControlEvent::ValueChanged);
}

}  // namespace extension
}  // namespace bolt
