/*
 * Turns a touch on a ring-shaped band into a hue and keeps a slider sprite at the matching point
 * of the ring. A touch passes through trackTouch, which tests the band, to hueFromLocation, which
 * derives the angle, stores it through setHue and then sends ValueChanged. setHue and
 * setHuePercentage end in the same placement code, so hue, percentage and slider stay in step.
 */
#include "bolt/controls/ControlHuePicker.h"

#include <cmath>
#include <new>

#include "bolt/controls/ControlCommon.h"
#include "bolt/director/events/Touch.h"
#include "bolt/scene/sprites/Sprite.h"

namespace bolt {
namespace extension {

ControlHuePicker* ControlHuePicker::create(Node* target, const Vec2& pos) {
    auto* picker = new (std::nothrow) ControlHuePicker();
    return detail::autoreleaseIfInitialised(picker, picker && picker->initWithTargetAndPos(target, pos));
}

ControlHuePicker::~ControlHuePicker() {
    setBackground(nullptr);
    setSlider(nullptr);
}

bool ControlHuePicker::initWithTargetAndPos(Node* target, const Vec2& pos) {
    if (!target || !Control::init()) return false;
    setBackground(ControlCommon::addSpriteToTarget("huePickerBackground.png", target, pos, Vec2::ZERO));
    setSlider(ControlCommon::addSpriteToTarget("colourPicker.png", target, pos, Vec2(0.5f, 0.5f)));
    if (!_background || !_slider) return false;
    // The slider starts at the left, at half the ring's height, the side where hue 0 lies.
    _slider->setPosition(pos.x, pos.y + _background->getBoundingBox().size.height * 0.5f);
    _startPos = pos;
    _hue = 0;
    _huePercentage = 0;
    return true;
}

// Both setters hold a reference besides the target's, so a sprite removed from the target stays
// valid here; the destructor passes null to give the references back.
void ControlHuePicker::setBackground(Sprite* sprite) { detail::assignRetained(_background, sprite); }
void ControlHuePicker::setSlider(Sprite* sprite) { detail::assignRetained(_slider, sprite); }

void ControlHuePicker::setHue(float hue) {
    _hue = hue;
    setHuePercentage(_hue / 360.0f);
}

// A script may take the ring or the slider away (each setter takes nil): without a ring the centre
// is where the ring began, and without a slider there is nothing to place.
Vec2 ControlHuePicker::ringCentre() const {
    const Rect box = _background ? _background->getBoundingBox() : Rect::ZERO;
    return Vec2(_startPos.x + box.size.width * 0.5f, _startPos.y + box.size.height * 0.5f);
}

void ControlHuePicker::setHuePercentage(float percentage) {
    _huePercentage = percentage;
    _hue = _huePercentage * 360.0f;
    const Rect box = _background ? _background->getBoundingBox() : Rect::ZERO;
    const Vec2 centre = ringCentre();
    // With a ring 150 wide the slider runs at radius 60; hue 90 gives an angle of -90 degrees, the
    // bottom of the ring.
    const float radius = box.size.width * 0.5f - 15;
    // Hue 0 sits at the left of the ring and grows counter-clockwise.
    const float angle = (_huePercentage * 360.0f - 180.0f) * 0.017453292f;
    if (_slider) _slider->setPosition(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle));
}

void ControlHuePicker::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_slider) _slider->setOpacity(enabled ? 255 : 128);
}

void ControlHuePicker::hueFromLocation(const Vec2& location) {
    const Vec2 centre = ringCentre();
    const float angle = std::atan2(location.y - centre.y, location.x - centre.x);
    // atan2 gives -180 to 180 degrees, shifted here to 0 to 360: a touch straight below the centre
    // gives -90 and so hue 90, the reverse of setHuePercentage.
    setHue(angle * 57.29578f + 180.0f);
    sendActionsForControlEvents(ControlEvent::ValueChanged);
}

bool ControlHuePicker::trackTouch(const Vec2& location) {
    // The ring's band, measured from the ring image's reference point.
    const double distance = std::sqrt(std::pow(location.x + 10, 2) + std::pow(location.y, 2));
    if (distance > 59 && distance < 80) {
        hueFromLocation(location);
        return true;
    }
    return false;
}

bool ControlHuePicker::handleTouchBegan(Touch* touch, Event* event) {
    if (!isEnabled() || !isVisible()) return false;
    return trackTouch(getTouchLocation(touch));
}

void ControlHuePicker::handleTouchMoved(Touch* touch, Event* event) {
    // A drag off the band keeps the last hue and sends nothing until it comes back.
    trackTouch(getTouchLocation(touch));
}

}  // namespace extension
}  // namespace bolt
