/*
 * Splits keyboard events into key-down and key-up calls. The internal callback picks one by the
 * event's pressed flag and reads the public callbacks at delivery, so they can be assigned after
 * create or replaced later without another init.
 */
#include "bolt/director/events/EventListenerKeyboard.h"

#include <new>

namespace bolt {

const std::string EventListenerKeyboard::LISTENER_ID = "__bt_keyboard";

EventListenerKeyboard::EventListenerKeyboard() = default;

EventListenerKeyboard* EventListenerKeyboard::create() {
    auto* listener = new (std::nothrow) EventListenerKeyboard();
    if (listener && listener->init()) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

bool EventListenerKeyboard::init() {
    auto listener = [this](Event* event) {
        // Only keyboard events: a custom event may be named like this listener's id.
        if (!event || event->getType() != Event::Type::KEYBOARD) return;
        auto* keyboardEvent = static_cast<EventKeyboard*>(event);
        if (keyboardEvent->isPressed()) {
            // One callback is enough to register, so the other may be empty, and calling an empty
            // std::function throws.
            if (onKeyDown) onKeyDown(keyboardEvent->getKeyCode(), event);
        } else {
            if (onKeyUp) onKeyUp(keyboardEvent->getKeyCode(), event);
        }
    };
    return EventListener::init(Type::KEYBOARD, LISTENER_ID, listener);
}

bool EventListenerKeyboard::checkAvailable() {
    return onKeyDown || onKeyUp;
}

EventListenerKeyboard* EventListenerKeyboard::clone() {
    // The copy starts enabled and unregistered even when this listener is disabled or registered,
    // since create runs init on it.
    EventListenerKeyboard* copy = create();
    if (!copy) return nullptr;
    copy->onKeyDown = onKeyDown;
    copy->onKeyUp = onKeyUp;
    return copy;
}

}  // namespace bolt
