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
    dropListener(_touchListener);
    dropListener(_keyboardListener);
    dropListener(_accelerometerListener);
    bolt::Device::setAccelerometerEnabled(false);
}

void InputDelegate::keepListener(bolt::EventListener*& slot, bolt::EventListener* listener, int priority) {
    if (!listener) return;
    if (bolt::EventDispatcher* events = input_delegate_detail::dispatcher())
        events->addEventListenerWithFixedPriority(listener, priority);
    listener->retain();
    slot = listener;
}

void InputDelegate::dropListener(bolt::EventListener*& slot) {
    if (!slot) return;
    if (bolt::EventDispatcher* events = input_delegate_detail::dispatcher())
        events->removeEventListener(slot);
    slot->release();
    slot = nullptr;
}

bolt::EventListener* InputDelegate::makeTouchListener() {
    if (_touchMode != ALL_AT_ONCE) {
        auto* oneByOne = bolt::EventListenerTouchOneByOne::create();
        if (!oneByOne) return nullptr;
        oneByOne->setSwallowTouches(true);
        oneByOne->onTouchBegin = [this](bolt::Touch* touch, bolt::Event* event) {
            return handleTouchBegan(touch, event);
        };
        oneByOne->onTouchMove = [this](bolt::Touch* touch, bolt::Event* event) {
            handleTouchMoved(touch, event);
        };
        oneByOne->onTouchEnd = [this](bolt::Touch* touch, bolt::Event* event) {
            handleTouchEnded(touch, event);
        };
        oneByOne->onTouchCancel = [this](bolt::Touch* touch, bolt::Event* event) {
            handleTouchCancelled(touch, event);
        };
        return oneByOne;
    }
    auto* allAtOnce = bolt::EventListenerTouchAllAtOnce::create();
    if (!allAtOnce) return nullptr;
    allAtOnce->onTouchesBegin = [this](const std::vector<bolt::Touch*>& touches, bolt::Event* event) {
        handleTouchesBegan(touches, event);
    };
    allAtOnce->onTouchesMove = [this](const std::vector<bolt::Touch*>& touches, bolt::Event* event) {
        handleTouchesMoved(touches, event);
    };
    allAtOnce->onTouchesEnd = [this](const std::vector<bolt::Touch*>& touches, bolt::Event* event) {
        handleTouchesEnded(touches, event);
    };
    allAtOnce->onTouchesCancel = [this](const std::vector<bolt::Touch*>& touches, bolt::Event* event) {
        handleTouchesCancelled(touches, event);
    };
    return allAtOnce;
}

void InputDelegate::setTouchEnabled(bool enabled) {
    if (enabled == _touchEnabled) return;
    _touchEnabled = enabled;
    dropListener(_touchListener);
    if (enabled) keepListener(_touchListener, makeTouchListener(), _touchPriority);
}

void InputDelegate::setTouchMode(int mode) {
    if (mode == _touchMode) return;
    _touchMode = mode;
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void InputDelegate::setTouchPriority(int priority) {
    if (priority == _touchPriority) return;
    _touchPriority = priority;
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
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
    auto* listener = bolt::EventListenerKeyboard::create();
    if (listener) {
        listener->onKeyDown = [this](bolt::EventKeyboard::KeyCode key, bolt::Event* event) {
            handleKeyPressed(key, event);
        };
        listener->onKeyUp = [this](bolt::EventKeyboard::KeyCode key, bolt::Event* event) {
            handleKeyReleased(key, event);
        };
    }
    keepListener(_keyboardListener, listener, input_delegate_detail::kInputPriority);
}

}  // namespace studio
