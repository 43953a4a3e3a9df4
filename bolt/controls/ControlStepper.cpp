/*
 * Steps a double up or down from touches on two sprites placed side by side. A press picks the
 * touched half and starts a repeating timer, update takes a step per accepted tick, and a release
 * inside takes one more step from its own location. Each change of the value goes through
 * setValueWithSendingEvent, which applies the limits, recolours the labels and sends the event.
 * The touch handlers and the timer share _touchedPart, so sliding to the other half changes the
 * direction of a running repeat.
 */
#include "bolt/controls/ControlStepper.h"

#include <new>

#include "bolt/controls/ControlCommon.h"
#include "bolt/director/Scheduler.h"
#include "bolt/director/events/Touch.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/text-and-drawing/Label.h"

namespace bolt {
namespace extension {

namespace {
const Color3B kLabelEnabled(55, 55, 55);
const Color3B kLabelDisabled(147, 147, 147);
const Color3B kPressedSprite(166, 166, 166);
// The first repeated step comes after the delay, the next ones every interval.
constexpr float kAutorepeatDelay = 0.45f;
constexpr float kAutorepeatInterval = 0.15f;
// Until this many ticks only every third one steps, so a held half starts slowly.
constexpr int kSlowTicks = 12;

// Starting and stopping both take the selector from here, so unschedule names the same callback
// that was scheduled. The cast is needed because the scheduler's type is a pointer to a member of
// a base class.
SEL_SCHEDULE updateSelector() {
    return static_cast<SEL_SCHEDULE>(&ControlStepper::update);
}
}  // namespace

ControlStepper* ControlStepper::create(Sprite* minusSprite, Sprite* plusSprite) {
    auto* stepper = new (std::nothrow) ControlStepper();
    return detail::autoreleaseIfInitialised(
        stepper, stepper && stepper->initWithMinusSpriteAndPlusSprite(minusSprite, plusSprite));
}

ControlStepper::~ControlStepper() {
    setMinusSprite(nullptr);
    setPlusSprite(nullptr);
    setMinusLabel(nullptr);
    setPlusLabel(nullptr);
}

bool ControlStepper::initWithMinusSpriteAndPlusSprite(Sprite* minusSprite, Sprite* plusSprite) {
    // Refused before anything is set up, as both sprites are dereferenced below.
    if (!minusSprite || !plusSprite) return false;
    if (!Control::init()) return false;
    // Assigned directly rather than through the setters, so no ValueChanged is sent during set-up.
    // The label colours below are therefore chosen by hand to fit a value of 0 in a range of 0 to
    // 100: minus greyed, plus enabled.
    _autorepeat = true;
    _continuous = true;
    _minimumValue = 0;
    _maximumValue = 100;
    _value = 0;
    _stepValue = 1;
    _wraps = false;
    ignoreAnchorPointForPosition(false);

    const Size minus = minusSprite->getContentSize();
    const Size plus = plusSprite->getContentSize();
    setMinusSprite(minusSprite);
    minusSprite->setPosition(minus.width / 2, minus.height / 2);
    addChild(minusSprite);

    setMinusLabel(Label::createWithSystemFont("-", "CourierNewPSMT", 40));
    _minusLabel->setColor(kLabelDisabled);
    _minusLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
    _minusLabel->setPosition(minus.width / 2, minus.height / 2);
    // The label is a child of the sprite, so its position is in the sprite's own space and it
    // moves along with the sprite.
    minusSprite->addChild(_minusLabel);

    setPlusSprite(plusSprite);
    // The plus sprite starts where the minus sprite ends: widths of 60 and 80 give centres at x =
    // 30 and x = 100. The touch code relies on this seam at x = 60.
    plusSprite->setPosition(minus.width + plus.width / 2, minus.height / 2);
    addChild(plusSprite);

    setPlusLabel(Label::createWithSystemFont("+", "CourierNewPSMT", 40));
    _plusLabel->setColor(kLabelEnabled);
    _plusLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
    _plusLabel->setPosition(plus.width / 2, plus.height / 2);
    plusSprite->addChild(_plusLabel);

    // Needs the final positions. Sprites of 60x40 and 80x50 are centred on the same y, so the
    // union is 50 high and the control becomes 140x50.
    Rect both = ControlCommon::rectUnion(minusSprite->getBoundingBox(), plusSprite->getBoundingBox());
    setContentSize(Size(minus.width + plus.width, both.size.height));
    return true;
}

// Only the pointer is swapped, with no change to the children. The minus sprite also decides where
// the halves meet, because minusWidth reads it afresh on each call.
void ControlStepper::setMinusSprite(Sprite* sprite) { detail::assignRetained(_minusSprite, sprite); }
void ControlStepper::setPlusSprite(Sprite* sprite) { detail::assignRetained(_plusSprite, sprite); }
void ControlStepper::setMinusLabel(Label* label) { detail::assignRetained(_minusLabel, label); }
void ControlStepper::setPlusLabel(Label* label) { detail::assignRetained(_plusLabel, label); }

void ControlStepper::setWraps(bool wraps) {
    _wraps = wraps;
    // While wrapping neither end is final, and setValueWithSendingEvent leaves the colours alone,
    // so both labels are enabled here. When wrapping is turned off, the setValue below greys the
    // label of a reached end again.
    if (_wraps) {
        if (_minusLabel) _minusLabel->setColor(kLabelEnabled);
        if (_plusLabel) _plusLabel->setColor(kLabelEnabled);
    }
    setValue(_value);
}

void ControlStepper::setMinimumValue(double minimumValue) {
    _minimumValue = minimumValue;
    // Applies the new limit to the current value and sends ValueChanged, as setMaximumValue does.
    setValue(_value);
}

void ControlStepper::setMaximumValue(double maximumValue) {
    _maximumValue = maximumValue;
    setValue(_value);
}

void ControlStepper::setValue(double value) {
    setValueWithSendingEvent(value, true);
}

// Wrapping jumps to the opposite limit and drops the excess: in a range of 0 to 100, a step of 5
// from 98 gives 0 with wrapping and 100 without.
void ControlStepper::setValueWithSendingEvent(double value, bool send) {
    if (value < _minimumValue)
        value = _wraps ? _maximumValue : _minimumValue;
    else if (value > _maximumValue)
        value = _wraps ? _minimumValue : _maximumValue;
    _value = value;

    // The exact comparison of doubles works for a clamped value because it was copied from the
    // limit itself.
    if (!_wraps) {
        if (_minusLabel) _minusLabel->setColor(value == _minimumValue ? kLabelDisabled : kLabelEnabled);
        if (_plusLabel) _plusLabel->setColor(value == _maximumValue ? kLabelDisabled : kLabelEnabled);
    }
    if (send) sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void ControlStepper::startAutorepeat() {
    // update increments before it tests, so starting at -1 makes the first tick number 0, which
    // passes the modulo test and steps.
    _autorepeatCount = -1;
    scheduleWithRepeat(updateSelector(), kAutorepeatInterval, Scheduler::kRepeatForever, kAutorepeatDelay);
}

void ControlStepper::stopAutorepeat() {
    unschedule(updateSelector());
}

void ControlStepper::update(float dt) {
    ++_autorepeatCount;
    // Steps fall on ticks 0, 3, 6 and 9, then on each tick from 12 on. After the 0.45 s delay that
    // is one step every 0.45 s at first and one every 0.15 s later.
    if (_autorepeatCount < kSlowTicks && _autorepeatCount % 3 != 0) return;
    // With no part touched the timer keeps running but takes no step. When _continuous is false
    // the repeated steps change the value silently, and the release sends the event.
    if (_touchedPart == Part::Minus)
        setValueWithSendingEvent(_value - _stepValue, _continuous);
    else if (_touchedPart == Part::Plus)
        setValueWithSendingEvent(_value + _stepValue, _continuous);
}

// A script may take either sprite away (each setter takes nil): a missing minus sprite leaves the
// whole control to plus, and a missing sprite is not coloured.
void ControlStepper::whitenSprites() {
    // Both are reset because the finger may have come from the other half; the caller then tints
    // the one now pressed.
    if (_minusSprite) _minusSprite->setColor(Color3B::WHITE);
    if (_plusSprite) _plusSprite->setColor(Color3B::WHITE);
}

float ControlStepper::minusWidth() const {
    return _minusSprite ? _minusSprite->getContentSize().width : 0.0f;
}

void ControlStepper::updateLayoutUsingTouchLocation(const Vec2& location) {
    const float minusWidth = this->minusWidth();
    // The seam belongs to plus: with a minus sprite 60 wide, x = 59 is minus and x = 60 is plus. A
    // half whose limit is reached gets neither a tint nor repeated steps.
    if (location.x < minusWidth && _value > _minimumValue) {
        _touchedPart = Part::Minus;
        whitenSprites();
        if (_minusSprite) _minusSprite->setColor(kPressedSprite);
    } else if (location.x >= minusWidth && _value < _maximumValue) {
        _touchedPart = Part::Plus;
        whitenSprites();
        if (_plusSprite) _plusSprite->setColor(kPressedSprite);
    } else {
        _touchedPart = Part::None;
        whitenSprites();
    }
}

bool ControlStepper::handleTouchBegan(Touch* touch, Event* event) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible()) return false;
    // The part is chosen before the timer starts, as the ticks depend on it. The press itself
    // takes no step; that waits for the first tick or the release.
    updateLayoutUsingTouchLocation(getTouchLocation(touch));
    _touchInsideFlag = true;
    if (_autorepeat) startAutorepeat();
    return true;
}

void ControlStepper::handleTouchMoved(Touch* touch, Event* event) {
    if (isTouchInside(touch)) {
        updateLayoutUsingTouchLocation(getTouchLocation(touch));
        // The flag makes the timer start only on re-entry. Without it each move would schedule
        // again; with it, coming back inside begins a new delay and a new slow phase.
        if (!_touchInsideFlag) {
            _touchInsideFlag = true;
            if (_autorepeat) startAutorepeat();
        }
    } else {
        _touchInsideFlag = false;
        _touchedPart = Part::None;
        whitenSprites();
        if (_autorepeat) stopAutorepeat();
    }
}

void ControlStepper::handleTouchEnded(Touch* touch, Event* event) {
    whitenSprites();
    // The repeat is stopped before the last step, so the handler called by setValue does not run
    // with a tick still pending.
    if (_autorepeat) stopAutorepeat();
    if (isTouchInside(touch)) {
        Vec2 location = getTouchLocation(touch);
        // The direction comes from the release point, not from _touchedPart, and this step sends
        // its event even when the repeated ones were silent. A release outside takes no step.
        setValue(_value + (location.x < minusWidth() ? -_stepValue : _stepValue));
    }
}

void ControlStepper::handleTouchCancelled(Touch* touch, Event* event) {
    _touchInsideFlag = false;
    // Clearing the part here makes getTouchedPart report None once the press is cancelled.
    _touchedPart = Part::None;
    whitenSprites();
    stopAutorepeat();
}

}  // namespace extension
}  // namespace bolt
