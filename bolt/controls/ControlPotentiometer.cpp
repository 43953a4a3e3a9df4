/*
 * Runs a rotary knob whose value follows the angle a drag sweeps about its centre.
 * handleTouchBegan records the touch point; each move compares the new point with the recorded
 * one, adds the swept share of the range to the value and records the point again. Changes of
 * value or range end in setValue, which clamps, updates the timer and thumb and sends
 * ValueChanged. The range has to be in place before setValue runs, since clamping reads both
 * limits.
 */
#include "bolt/controls/ControlPotentiometer.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "bolt/controls/ControlCommon.h"
#include "bolt/director/events/Touch.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/text-and-drawing/effects/ProgressTimer.h"

namespace bolt {
namespace extension {

ControlPotentiometer* ControlPotentiometer::create(const std::string& backgroundFile,
                                                   const std::string& progressFile,
                                                   const std::string& thumbFile) {
    Sprite* track = Sprite::create(backgroundFile);
    Sprite* thumb = Sprite::create(thumbFile);
    Sprite* progress = Sprite::create(progressFile);
    // A progress image that fails to load leaves the timer null, which the initialiser rejects
    // just as it does a null track or thumb.
    ProgressTimer* timer = progress ? ProgressTimer::create(progress) : nullptr;
    auto* knob = new (std::nothrow) ControlPotentiometer();
    return detail::autoreleaseIfInitialised(
        knob, knob && knob->initWithTrackSprite_ProgressTimer_ThumbSprite(track, timer, thumb));
}

ControlPotentiometer::~ControlPotentiometer() {
    setThumbSprite(nullptr);
    setProgressTimer(nullptr);
}

bool ControlPotentiometer::initWithTrackSprite_ProgressTimer_ThumbSprite(Sprite* trackSprite,
                                                                         ProgressTimer* progressTimer,
                                                                         Sprite* thumbSprite) {
    if (!trackSprite || !progressTimer || !thumbSprite) return false;
    if (!Control::init()) return false;
    setProgressTimer(progressTimer);
    setThumbSprite(thumbSprite);
    thumbSprite->setPosition(progressTimer->getPosition());

    addChild(thumbSprite, 2);
    addChild(progressTimer, 1);
    addChild(trackSprite);
    // The touch radius comes from this size, so the track picture decides how far out a press
    // counts.
    setContentSize(trackSprite->getContentSize());

    _minimumValue = 0;
    _maximumValue = 1;
    setValue(_minimumValue);
    return true;
}

void ControlPotentiometer::setThumbSprite(Sprite* sprite) { detail::assignRetained(_thumbSprite, sprite); }
void ControlPotentiometer::setProgressTimer(ProgressTimer* timer) { detail::assignRetained(_progressTimer, timer); }

void ControlPotentiometer::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    if (_thumbSprite) _thumbSprite->setOpacity(enabled ? 255 : 128);
}

void ControlPotentiometer::setValue(float value) {
    value = std::max(value, _minimumValue);
    value = std::min(value, _maximumValue);
    _value = value;
    // Near the float range's ends v + 1 rounds back to v: an empty range shows as the start.
    const float span = _maximumValue - _minimumValue;
    // In a range of 0 to 10, the value 2.5 gives 0.25: the timer shows 25 and the thumb turns 90
    // degrees.
    const float percent = span > 0 ? (value - _minimumValue) / span : 0.0f;
    // A script may take the timer or the thumb away (each setter takes nil).
    if (_progressTimer) _progressTimer->setPercentage(percent * 100.0f);
    if (_thumbSprite) _thumbSprite->setRotation(percent * 360.0f);
    // Sent last: the handler reads the new value, and no member is touched afterwards in case it
    // takes the knob away.
    sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void ControlPotentiometer::setMinimumValue(float minimumValue) {
    _minimumValue = minimumValue;
    // The range is kept from turning over: with a maximum of 1, a new minimum of 5 moves the
    // maximum to 6, and the value with it.
    if (_minimumValue >= _maximumValue) _maximumValue = _minimumValue + 1.0f;
    setValue(_maximumValue);
}

void ControlPotentiometer::setMaximumValue(float maximumValue) {
    _maximumValue = maximumValue;
    // With a minimum of 0, a new maximum of -2 moves the minimum to -3, where the value goes too.
    if (_maximumValue <= _minimumValue) _minimumValue = _maximumValue - 1.0f;
    setValue(_minimumValue);
}

// The dial turns about the progress timer, the thumb sitting on it; without either (a script took
// them away) about the origin, where the parts are laid out.
Vec2 ControlPotentiometer::knobCentre() const {
    if (_progressTimer) return _progressTimer->getPosition();
    return _thumbSprite ? _thumbSprite->getPosition() : Vec2::ZERO;
}

bool ControlPotentiometer::isTouchInside(Touch* touch) {
    const float distance = distanceBetweenPointAndPoint(knobCentre(), getTouchLocation(touch));
    return distance < std::min(_contentSize.width / 2, _contentSize.height / 2);
}

bool ControlPotentiometer::handleTouchBegan(Touch* touch, Event* event) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible()) return false;
    // A press leaves the value alone; it only sets the point from which the first move is
    // measured.
    _previousLocation = getTouchLocation(touch);
    potentiometerBegan(_previousLocation);
    return true;
}

void ControlPotentiometer::handleTouchMoved(Touch* touch, Event* event) {
    potentiometerMoved(getTouchLocation(touch));
}

void ControlPotentiometer::handleTouchEnded(Touch* touch, Event* event) {
    potentiometerEnded(Vec2::ZERO);
}

void ControlPotentiometer::handleTouchCancelled(Touch* touch, Event* event) {
    potentiometerEnded(Vec2::ZERO);
}

float ControlPotentiometer::distanceBetweenPointAndPoint(const Vec2& point1, const Vec2& point2) {
    const float dx = point1.x - point2.x;
    const float dy = point1.y - point2.y;
    return std::sqrt(dx * dx + dy * dy);
}

float ControlPotentiometer::angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(
    const Vec2& beginLineA, const Vec2& endLineA, const Vec2& beginLineB, const Vec2& endLineB) {
    // With x passed first, atan2 gives 0 for straight up and 90 degrees for right. Line A to the
    // right and line B up give 90, so a small positive result means A lies clockwise of B; the
    // difference can reach a full turn either way.
    const float a = std::atan2(endLineA.x - beginLineA.x, endLineA.y - beginLineA.y);
    const float b = std::atan2(endLineB.x - beginLineB.x, endLineB.y - beginLineB.y);
    const float degrees = (a - b) * 180.0f;
    return static_cast<float>(degrees / 3.141592653589793);
}

void ControlPotentiometer::potentiometerBegan(const Vec2& location) {
    setSelected(true);
    if (_thumbSprite) _thumbSprite->setColor(Color3B(166, 166, 166));
}

void ControlPotentiometer::potentiometerMoved(const Vec2& location) {
    float angle = angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(
        knobCentre(), location, knobCentre(), _previousLocation);
    // Across the 6 o'clock direction atan2 jumps by a full turn: the swept angle is the short way.
    if (angle > 180)
        angle -= 360;
    else if (angle < -180)
        angle += 360;
    // Going from 170 to -170 degrees gives -340, corrected to 20; over a range of 0 to 1 that adds
    // about 0.056.
    const float value = _value + angle / 360.0f * (_maximumValue - _minimumValue);
    // The value handler may take the knob away.
    if (!callOut([this, value] { setValue(value); })) return;
    // Recorded even when setValue clamped: turning past the maximum is not stored up, and turning
    // back lowers the value at once.
    _previousLocation = location;
}

void ControlPotentiometer::potentiometerEnded(const Vec2& location) {
    if (_thumbSprite) _thumbSprite->setColor(Color3B::WHITE);
    setSelected(false);
}

}  // namespace extension
}  // namespace bolt
