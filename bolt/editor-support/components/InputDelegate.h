#pragma once

// Touch, accelerometer and keyboard input for an object that is not a node (a scene component):
// enabling a kind of input registers a listener with the director's event dispatcher at a fixed
// priority, whose callbacks reach the virtual handlers below. The handlers do nothing here;
// subclasses give them behaviour. Main thread only.

#include <vector>

#include "bolt/director/events/EventKeyboard.h"

namespace bolt {
class Acceleration;
class Event;
class EventListener;
class Touch;
}  // namespace bolt

namespace studio {

class InputDelegate {
public:
    // The touch modes: every touch of a phase at once, or each touch on its own (any non-zero value).
    enum TouchMode : int { ALL_AT_ONCE = 0, ONE_BY_ONE = 1 };

    InputDelegate() = default;
    // Takes every listener out of the dispatcher and switches the device accelerometer off.
    virtual ~InputDelegate();
    InputDelegate(const InputDelegate&) = delete;
    InputDelegate& operator=(const InputDelegate&) = delete;

    virtual bool isTouchEnabled() const { return _touchEnabled; }
    virtual void setTouchEnabled(bool enabled);
    virtual bool isAccelerometerEnabled() const { return _accelerometerEnabled; }
    virtual void setAccelerometerEnabled(bool enabled);
    virtual bool isKeyboardEnabled() const { return _keyboardEnabled; }
    virtual void setKeyboardEnabled(bool enabled);
    // A change while touch is enabled registers a new listener in place of the old one.
    virtual void setTouchMode(int mode);
    virtual int getTouchMode() const { return _touchMode; }
    virtual void setTouchPriority(int priority);
    virtual int getTouchPriority() const { return _touchPriority; }

    // The older handler names, kept for code written against them; nothing calls them.
    virtual void legacyDidAccelerate(bolt::Acceleration* acceleration) {}
    virtual bool legacyTouchBegan(bolt::Touch* touch, bolt::Event* event) { return false; }
    virtual void legacyTouchMoved(bolt::Touch* touch, bolt::Event* event) {}
    virtual void legacyTouchEnded(bolt::Touch* touch, bolt::Event* event) {}
    virtual void legacyTouchCancelled(bolt::Touch* touch, bolt::Event* event) {}
    virtual void legacyTouchesBegan(const std::vector<bolt::Touch*>& touches, bolt::Event* event) {}
    virtual void legacyTouchesMoved(const std::vector<bolt::Touch*>& touches, bolt::Event* event) {}
    virtual void legacyTouchesEnded(const std::vector<bolt::Touch*>& touches, bolt::Event* event) {}
    virtual void legacyTouchesCancelled(const std::vector<bolt::Touch*>& touches, bolt::Event* event) {}

    virtual void handleAcceleration(bolt::Acceleration* acceleration, bolt::Event* event) {}
    virtual void handleKeyPressed(bolt::EventKeyboard::KeyCode keyCode, bolt::Event* event) {}
    virtual void handleKeyReleased(bolt::EventKeyboard::KeyCode keyCode, bolt::Event* event) {}

    // One touch at a time: answering true claims the touch (and, since the listener swallows,
    // keeps it from the listeners after this one).
    virtual bool handleTouchBegan(bolt::Touch* touch, bolt::Event* event) { return true; }
    virtual void handleTouchMoved(bolt::Touch* touch, bolt::Event* event) {}
    virtual void handleTouchEnded(bolt::Touch* touch, bolt::Event* event) {}
    virtual void handleTouchCancelled(bolt::Touch* touch, bolt::Event* event) {}

    virtual void handleTouchesBegan(const std::vector<bolt::Touch*>& touches, bolt::Event* event) {}
    virtual void handleTouchesMoved(const std::vector<bolt::Touch*>& touches, bolt::Event* event) {}
    virtual void handleTouchesEnded(const std::vector<bolt::Touch*>& touches, bolt::Event* event) {}
    virtual void handleTouchesCancelled(const std::vector<bolt::Touch*>& touches, bolt::Event* event) {}

private:
    // A new touch listener for the current mode and priority, when touch is enabled.
    void renewTouchListener();
    // Registers the listener at the priority and keeps our own reference to it in `slot`.
    static void keepListener(bolt::EventListener*& slot, bolt::EventListener* listener, int priority);
    // Takes the listener in `slot` out of the dispatcher and lets it go.
    static void dropListener(bolt::EventListener*& slot);

    bool _touchEnabled = false;
    bolt::EventListener* _touchListener = nullptr;
    bool _accelerometerEnabled = false;
    bolt::EventListener* _accelerometerListener = nullptr;
    bool _keyboardEnabled = false;
    bolt::EventListener* _keyboardListener = nullptr;
    int _touchPriority = -1;
    int _touchMode = ALL_AT_ONCE;
};

}  // namespace studio
