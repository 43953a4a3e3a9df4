/*
 * Keeps up to three event listeners, one for each kind of input, in step with the enabled flags.
 * Each setter returns early when nothing changes, otherwise stores the flag, drops the old
 * listener and, when enabling, registers a new one through keepListener. Touch mode and priority
 * are read only when the touch listener is created, so changing either while touch is on means
 * registering again.
 */
#include "bolt/editor-support/components/InputDelegate.h"

#include "bolt/director/Director.h"
#include "bolt/director/events/EventAcceleration.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/director/events/EventListenerAcceleration.h"
#include "bolt/director/events/EventListenerKeyboard.h"
#include "bolt/director/events/EventListenerTouch.h"
#include "bolt/platform/ios/Device.h"

namespace studio {

namespace input_delegate_detail {

// The accelerometer and keyboard listeners come before the node-ordered ones.
constexpr int kInputPriority = -1;

bolt::EventDispatcher* dispatcher() {
    return bolt::Director::getInstance()->getEventDispatcher();
}

}  // namespace input_delegate_detail

InputDelegate::~InputDelegate() {
    // Calls dropListener directly instead of the virtual setters, because a subclass's overrides
    // no longer apply once its own part is destroyed.
    dropListener(_touchListener);
    dropListener(_keyboardListener);
    dropListener(_accelerometerListener);
    bolt::Device::setAccelerometerEnabled(false);
}

void InputDelegate::keepListener(bolt::EventListener*& slot, bolt::EventListener* listener, int priority) {
    if (!listener) return;
    if (bolt::EventDispatcher* events = input_delegate_detail::dispatcher())
        events->addEventListenerWithFixedPriority(listener, priority);
    // This reference is separate from the dispatcher's and is balanced by the release in
    // dropListener. The slot must be empty on entry, as overwriting a held pointer would leak it;
    // the setters drop first.
    listener->retain();
    slot = listener;
}

void InputDelegate::dropListener(bolt::EventListener*& slot) {
    if (!slot) return;
    // The listener leaves the dispatcher before our reference goes, so the pointer passed is still
    // valid. Clearing the slot afterwards makes a second drop do nothing.
    if (bolt::EventDispatcher* events = input_delegate_detail::dispatcher())
        events->removeEventListener(slot);
    slot->release();
    slot = nullptr;
}

void InputDelegate::setTouchEnabled(bool enabled) {
    if (enabled == _touchEnabled) return;
    _touchEnabled = enabled;
    dropListener(_touchListener);
    if (!enabled) return;
    // One touch at a time (any mode but 0) swallows the touches the delegate claims.
    keepListener(_touchListener, bolt::createTouchListenerFor(this, _touchMode != ALL_AT_ONCE, true),
                 _touchPriority);
}

void InputDelegate::setTouchMode(int mode) {
    if (mode == _touchMode) return;
    // Stored even while touch is off, to be used at the next enabling.
    _touchMode = mode;
    renewTouchListener();
}

void InputDelegate::setTouchPriority(int priority) {
    if (priority == _touchPriority) return;
    _touchPriority = priority;
    renewTouchListener();
}

void InputDelegate::renewTouchListener() {
    if (!_touchEnabled) return;
    // Switching off first is required, since setTouchEnabled(true) returns at once while the flag
    // is already true. Both calls are virtual, so an override sees the off and on steps.
    setTouchEnabled(false);
    setTouchEnabled(true);
}

void InputDelegate::setAccelerometerEnabled(bool enabled) {
    if (enabled == _accelerometerEnabled) return;
    _accelerometerEnabled = enabled;
    dropListener(_accelerometerListener);
    bolt::Device::setAccelerometerEnabled(enabled);
    if (!enabled) return;
    keepListener(
        _accelerometerListener,
        bolt::EventListenerAcceleration::create([this](bolt::Acceleration* acceleration, bolt::Event* event) {
            handleAcceleration(acceleration, event);
        }),
        input_delegate_detail::kInputPriority);
}

void InputDelegate::setKeyboardEnabled(bool enabled) {
    if (enabled == _keyboardEnabled) return;
    _keyboardEnabled = enabled;
    dropListener(_keyboardListener);
    if (!enabled) return;
    keepListener(_keyboardListener, bolt::createKeyboardListenerFor(this),
                 input_delegate_detail::kInputPriority);
}

}  // namespace studio
