#pragma once

#include <string>
#include <vector>

#include "bolt/director/events/EventKeyboard.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {

class Acceleration;
class Event;
class EventListener;

// A full-window node that can take touches, accelerometer readings and key presses. Each kind of
// input is switched on by registering a listener bound to the layer with scene-graph priority (so
// touches follow its drawing order and pause while it is not running), and what arrives goes to
// the script engine as the layer's script events.
class Layer : public Node {
public:
    enum TouchMode : int {
        ALL_AT_ONCE = 0,
        ONE_BY_ONE = 1,
    };

    static Layer* create();

    ~Layer() override;

    std::string getDescription() const override;
    bool init() override;

    // Entry points kept for older callers; they do nothing (the first claims nothing).
    virtual bool legacyTouchBegan(Touch* touch, Event* event) { return false; }
    virtual void legacyTouchMoved(Touch* touch, Event* event) {}
    virtual void legacyTouchEnded(Touch* touch, Event* event) {}
    virtual void legacyTouchCancelled(Touch* touch, Event* event) {}
    virtual void legacyTouchesBegan(const std::vector<Touch*>& touches, Event* event) {}
    virtual void legacyTouchesMoved(const std::vector<Touch*>& touches, Event* event) {}
    virtual void legacyTouchesEnded(const std::vector<Touch*>& touches, Event* event) {}
    virtual void legacyTouchesCancelled(const std::vector<Touch*>& touches, Event* event) {}

    // Touch phases as the listeners deliver them; forwarded to a Lua engine.
    virtual bool handleTouchBegan(Touch* touch, Event* event);
    virtual void handleTouchMoved(Touch* touch, Event* event);
    virtual void handleTouchEnded(Touch* touch, Event* event);
    virtual void handleTouchCancelled(Touch* touch, Event* event);
    virtual void handleTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void handleTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void handleTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void handleTouchesCancelled(const std::vector<Touch*>& touches, Event* event);

    virtual void legacyDidAccelerate(Acceleration* acceleration) {}
    virtual void handleAcceleration(Acceleration* acceleration, Event* event);
    virtual void legacyRegisterWithTouchDispatcher() {}

    virtual bool isTouchEnabled() const { return _touchEnabled; }
    virtual void setTouchEnabled(bool enabled);
    // Changing the mode or the swallow flag rebuilds an active touch listener.
    virtual void setTouchMode(int mode);
    virtual int getTouchMode() const { return _touchMode; }
    virtual void setSwallowsTouches(bool swallowsTouches);
    virtual bool isSwallowsTouches() const { return _swallowsTouches; }

    virtual bool isAccelerometerEnabled() const { return _accelerometerEnabled; }
    // Also switches the device's accelerometer.
    virtual void setAccelerometerEnabled(bool enabled);
    // Reaches the device only while the accelerometer is enabled and the layer is running.
    virtual void setAccelerometerInterval(double interval);

    virtual bool isKeyboardEnabled() const { return _keyboardEnabled; }
    virtual void setKeyboardEnabled(bool enabled);
    virtual void legacyKeyPressed(int keyCode, Event* event) {}
    virtual void legacyKeyReleased(int keyCode, Event* event) {}
    // A press does nothing; a release goes to the script engine.
    virtual void handleKeyPressed(EventKeyboard::KeyCode keyCode, Event* event);
    virtual void handleKeyReleased(EventKeyboard::KeyCode keyCode, Event* event);
    virtual bool legacyIsKeypadEnabled() const { return _keyboardEnabled; }
    virtual void legacySetKeypadEnabled(bool enabled) { setKeyboardEnabled(enabled); }
    virtual void legacyKeyBackClicked() {}
    virtual void legacyKeyMenuClicked() {}

protected:
    Layer();

    // The layer keeps its own reference on each listener, so the pointer stays safe to hand back
    // to the dispatcher even after a director reset dropped the registration.
    void dropListener(EventListener*& listener);
    void sendTouchEvent(int phase, Touch* touch, Event* event);
    void sendTouchesEvent(int phase, const std::vector<Touch*>& touches, Event* event);

    bool _touchEnabled = false;
    bool _accelerometerEnabled = false;
    bool _keyboardEnabled = false;
    EventListener* _touchListener = nullptr;
    EventListener* _keyboardListener = nullptr;
    EventListener* _accelerationListener = nullptr;
    int _touchMode = ALL_AT_ONCE;
    bool _swallowsTouches = true;
};

}  // namespace bolt
