/*
 * Turns a point on a square picture into saturation and brightness, and back. Touches reach
 * placeSlider through trackTouch, which admits points within the circle and sends ValueChanged
 * afterwards; placeSliderForHsv reaches it with a computed point and sends nothing. placeSlider
 * moves the slider and derives both values from the same point, so they change together.
 * initWithTargetAndPos must have succeeded first, as the geometry methods use the background
 * without a null test.
 */
#include "bolt/controls/ControlSaturationBrightnessPicker.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "bolt/director/events/Touch.h"
#include "bolt/scene/sprites/Sprite.h"

namespace bolt {
namespace extension {

namespace {
// The usable square's inset from the picker's start position.
constexpr int kBoxInset = 35;
}  // namespace

ControlSaturationBrightnessPicker* ControlSaturationBrightnessPicker::create(Node* target, const Vec2& pos) {
    auto* picker = new (std::nothrow) ControlSaturationBrightnessPicker();
    return detail::autoreleaseIfInitialised(picker, picker && picker->initWithTargetAndPos(target, pos));
}

ControlSaturationBrightnessPicker::~ControlSaturationBrightnessPicker() {
    _background = _overlay = _shadow = _slider = nullptr;
}

bool ControlSaturationBrightnessPicker::initWithTargetAndPos(Node* target, const Vec2& pos) {
    if (!target || !Control::init()) return false;
    _background = ControlCommon::addSpriteToTarget("colourPickerBackground.png", target, pos, Vec2::ZERO);
    _overlay = ControlCommon::addSpriteToTarget("colourPickerOverlay.png", target, pos, Vec2::ZERO);
    _shadow = ControlCommon::addSpriteToTarget("colourPickerShadow.png", target, pos, Vec2::ZERO);
    _slider = ControlCommon::addSpriteToTarget("colourPicker.png", target, pos, Vec2(0.5f, 0.5f));
    if (!_background || !_overlay || !_shadow || !_slider) return false;
    _startPos = pos;
    _boxPos = kBoxInset;
    // Half the picture's width, truncated: 151 gives 75.
    _boxSize = static_cast<int>(_background->getContentSize().width * 0.5f);
    return true;
}

void ControlSaturationBrightnessPicker::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_slider) _slider->setOpacity(enabled ? 255 : 128);
}

void ControlSaturationBrightnessPicker::tintForHue(const HsvColour& hsv) {
    // Only a copy is changed. Hue 120 tints the picture pure green; a grey's hue, not being a
    // number, reads as 0 and tints it red.
    HsvColour pure = hsv;
    pure.s = 1;
    pure.v = 1;
    _background->setColor(ControlCommon::toColor3B(ControlCommon::rgbFromHsv(pure)));
}

void ControlSaturationBrightnessPicker::placeSliderForHsv(const HsvColour& hsv) {
    // Saturation grows from right to left and brightness upwards. From a start of (0, 0) with
    // _boxSize 100, saturation 0.25 and value 0.5 give (110, 85).
    placeSlider(Vec2(static_cast<float>(_startPos.x + _boxPos + _boxSize * (1 - hsv.s)),
                     static_cast<float>(_startPos.y + _boxPos + _boxSize * hsv.v)));
}

Vec2 ControlSaturationBrightnessPicker::squareCentre() const {
    const Rect box = _background->getBoundingBox();
    return Vec2(_startPos.x + box.size.width * 0.5f, _startPos.y + box.size.height * 0.5f);
}

void ControlSaturationBrightnessPicker::placeSlider(const Vec2& location) {
    Vec2 point = location;
    const Vec2 centre = squareCentre();
    const float radius = _background->getBoundingBox().size.width * 0.5f;
    const float dx = point.x - centre.x;
    const float dy = point.y - centre.y;
    // A point outside the circle is pulled to its rim along the line from the centre. trackTouch
    // turns such touches away beforehand, so this matters for computed points.
    if (std::sqrt(dx * dx + dy * dy) > radius) {
        const float angle = std::atan2(dy, dx);
        point = Vec2(centre.x + std::cos(angle) * radius, centre.y + std::sin(angle) * radius);
    }
    _slider->setPosition(point);

    // The values come from the point held inside the usable square; the slider keeps the point.
    const float left = _startPos.x + _boxPos;
    const float bottom = _startPos.y + _boxPos;
    // x stops one unit short of the right edge, so with _boxSize 100 saturation goes no lower than
    // 0.01, while brightness covers 0 to 1.
    const float x = std::min(std::max(point.x, left), left + _boxSize - 1);
    const float y = std::min(std::max(point.y, bottom), bottom + _boxSize);
    _saturation = 1.0f - std::fabs((left - x) / _boxSize);
    _brightness = std::fabs((bottom - y) / _boxSize);
}

bool ControlSaturationBrightnessPicker::trackTouch(const Vec2& location) {
    const Vec2 centre = squareCentre();
    const float dx = location.x - centre.x;
    const float dy = location.y - centre.y;
    // The circle reaches beyond the usable square, so a touch at its left rim still counts and
    // yields saturation 1.
    if (std::sqrt(dx * dx + dy * dy) <= _background->getBoundingBox().size.width * 0.5f) {
        placeSlider(location);
        sendActionsForControlEvents(ControlEvent::ValueChanged);
        return true;
    }
    return false;
}

bool ControlSaturationBrightnessPicker::handleTouchBegan(Touch* touch, Event* event) {
    if (!isEnabled() || !isVisible()) return false;
    return trackTouch(getTouchLocation(touch));
}

void ControlSaturationBrightnessPicker::handleTouchMoved(Touch* touch, Event* event) {
    // A drag that leaves the circle keeps the last values and sends nothing until it comes back.
    trackTouch(getTouchLocation(touch));
}

}  // namespace extension
}  // namespace bolt
