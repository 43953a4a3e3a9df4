/*
 * Connects a node to touch, accelerometer and key input and passes what arrives to the script
 * engine. Each setter that enables an input creates a listener, registers it with the dispatcher
 * and retains it; disabling goes through dropListener, which undoes both. The handlers check
 * _scriptType, pack their arguments into a small struct and send it with an event kind. Only the
 * answer to a touch's beginning is used.
 */
#include "bolt/scene/layers/Layer.h"

#include <cstdio>
#include <new>

#include "bolt/director/Director.h"
#include "bolt/director/events/EventAcceleration.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/director/events/EventListenerAcceleration.h"
#include "bolt/director/events/EventListenerKeyboard.h"
#include "bolt/director/events/EventListenerTouch.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/platform/ios/Device.h"

namespace bolt {

namespace layer_detail {

// Gives 0 when no engine is set, which handleTouchBegan reads as a refusal. The event and its data
// live on the caller's stack, so the pointers hold only for the length of the call.
int sendToScriptEngine(int kind, void* data) {
    ScriptEngineProtocol* engine = ScriptEngineRegistry::getInstance()->getEngine();
    if (!engine) return 0;
    ScriptEngineEvent event{kind, data};
    return engine->sendScriptEvent(&event);
}

}  // namespace layer_detail

Layer* Layer::create() {
    auto* layer = new (std::nothrow) Layer();
    if (layer && layer->init()) {
        layer->autorelease();
        return layer;
    }
    // Reached when init fails or when the allocation gave null, where delete does nothing.
    delete layer;
    return nullptr;
}

Layer::Layer() {
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Layer::~Layer() {
    // The node destructor takes the registrations out of the dispatcher; these are our references.
    if (_touchListener) _touchListener->release();
    if (_keyboardListener) _keyboardListener->release();
    if (_accelerationListener) _accelerationListener->release();
}

std::string Layer::getDescription() const {
    char text[64];
    std::snprintf(text, sizeof(text), "<Layer | Tag = %d>", _tag);
    return text;
}

bool Layer::init() {
    if (director()) setContentSize(director()->getWinSize());
    return true;
}

// Takes the pointer by reference in order to null it, so a repeated call cannot release the
// listener twice. Unregistering comes first, while the layer's own reference still keeps the
// listener alive.
void Layer::dropListener(EventListener*& listener) {
    if (!listener) return;
    if (eventDispatcher()) eventDispatcher()->removeEventListener(listener);
    listener->release();
    listener = nullptr;
}

// ---- touches ----

void Layer::setTouchEnabled(bool enabled) {
    if (enabled == _touchEnabled) return;
    _touchEnabled = enabled;
    if (!enabled) {
        dropListener(_touchListener);
        return;
    }
    if (_touchListener) return;

    // The mode and the swallow flag are handed over only here, so a later change to either needs a
    // new listener.
    EventListener* listener = createTouchListenerFor(this, _touchMode == ONE_BY_ONE, _swallowsTouches);
    if (!listener) return;
    if (eventDispatcher()) eventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    // This is the layer's own reference, given back by dropListener or the destructor.
    listener->retain();
    _touchListener = listener;
}

void Layer::setTouchMode(int mode) {
    if (mode == _touchMode) return;
    _touchMode = mode;
    if (_touchEnabled) {
        // Off and on again rebuilds the listener with the new mode. Calling only the second would
        // return early, as touches already count as enabled.
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void Layer::setSwallowsTouches(bool swallowsTouches) {
    if (swallowsTouches == _swallowsTouches) return;
    _swallowsTouches = swallowsTouches;
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void Layer::sendTouchEvent(int phase, Touch* touch, Event* event) {
    // The phases are 0 began, 1 moved, 2 ended and 3 cancelled, for single touches and for lists
    // alike.
    ScriptTouchData data{phase, this, touch, event};
    layer_detail::sendToScriptEngine(kScriptEventTouch, &data);
}

void Layer::sendTouchesEvent(int phase, const std::vector<Touch*>& touches, Event* event) {
    // The engine gets the address of the caller's list, not a copy of it.
    ScriptTouchesData data{phase, this, &touches, event};
    layer_detail::sendToScriptEngine(kScriptEventTouches, &data);
}

bool Layer::handleTouchBegan(Touch* touch, Event* event) {
    // Without a script of type 1 the touch is claimed.
    if (_scriptType != 1) return true;
    // The script's answer decides whether the one-by-one listener claims the touch.
    ScriptTouchData data{0, this, touch, event};
    return layer_detail::sendToScriptEngine(kScriptEventTouch, &data) != 0;
}

void Layer::handleTouchMoved(Touch* touch, Event* event) {
    if (_scriptType == 1) sendTouchEvent(1, touch, event);
}

void Layer::handleTouchEnded(Touch* touch, Event* event) {
    if (_scriptType == 1) sendTouchEvent(2, touch, event);
}

void Layer::handleTouchCancelled(Touch* touch, Event* event) {
    if (_scriptType == 1) sendTouchEvent(3, touch, event);
}

void Layer::handleTouchesBegan(const std::vector<Touch*>& touches, Event* event) {
    if (_scriptType == 1) sendTouchesEvent(0, touches, event);
}

void Layer::handleTouchesMoved(const std::vector<Touch*>& touches, Event* event) {
    if (_scriptType == 1) sendTouchesEvent(1, touches, event);
}

void Layer::handleTouchesEnded(const std::vector<Touch*>& touches, Event* event) {
    if (_scriptType == 1) sendTouchesEvent(2, touches, event);
}

void Layer::handleTouchesCancelled(const std::vector<Touch*>& touches, Event* event) {
    if (_scriptType == 1) sendTouchesEvent(3, touches, event);
}

// ---- accelerometer ----

void Layer::setAccelerometerEnabled(bool enabled) {
    if (enabled == _accelerometerEnabled) return;
    _accelerometerEnabled = enabled;
    Device::setAccelerometerEnabled(enabled);
    // Dropped in both directions, so enabling starts with no old listener and disabling ends with
    // none.
    dropListener(_accelerationListener);
    if (!enabled) return;

    // The callback holds a bare pointer to the layer, so the registration must not outlive it; the
    // node destructor removes it.
    auto* listener = EventListenerAcceleration::create(
        [this](Acceleration* acceleration, Event* event) { handleAcceleration(acceleration, event); });
    if (!listener) return;
    if (eventDispatcher()) eventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    listener->retain();
    _accelerationListener = listener;
}

void Layer::setAccelerometerInterval(double interval) {
    // The interval is not stored: a call made while the accelerometer is off or the layer is not
    // running has no effect and must be repeated later.
    if (_accelerometerEnabled && _running) Device::setAccelerometerInterval(static_cast<float>(interval));
}

void Layer::handleAcceleration(Acceleration* acceleration, Event* event) {
    // Accelerometer and key events go out for any script type other than 0, while touches need
    // exactly 1.
    if (_scriptType == 0) return;
    ScriptObjectData data{this, acceleration};
    layer_detail::sendToScriptEngine(kScriptEventAccelerometer, &data);
}

// ---- keys ----

void Layer::setKeyboardEnabled(bool enabled) {
    if (enabled == _keyboardEnabled) return;
    _keyboardEnabled = enabled;
    dropListener(_keyboardListener);
    if (!enabled) return;

    auto* listener = createKeyboardListenerFor(this);
    if (!listener) return;
    if (eventDispatcher()) eventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    listener->retain();
    _keyboardListener = listener;
}

// Presses are ignored here; a script hears of a key only when it is released.
void Layer::handleKeyPressed(EventKeyboard::KeyCode keyCode, Event* event) {}

void Layer::handleKeyReleased(EventKeyboard::KeyCode keyCode, Event* event) {
    if (_scriptType == 0) return;
    ScriptKeypadData data{static_cast<int>(keyCode), this};
    layer_detail::sendToScriptEngine(kScriptEventKeypad, &data);
}

}  // namespace bolt
