#pragma once

#include <functional>

#include "bolt/director/events/EventKeyboard.h"
#include "bolt/director/events/EventListener.h"

namespace bolt {

class EventListenerKeyboard : public EventListener {
public:
    static const std::string LISTENER_ID;  // "__bt_keyboard"

    static EventListenerKeyboard* create();

    EventListenerKeyboard();
    bool init();

    bool checkAvailable() override;
    EventListenerKeyboard* clone() override;

    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyDown;
    std::function<void(EventKeyboard::KeyCode, Event*)> onKeyUp;
};

// A keyboard listener (autoreleased, null when it cannot be made) whose key-down and key-up
// callbacks reach the handler's handleKeyPressed and handleKeyReleased. The listener does not keep
// the handler alive.
template <class Handler>
EventListenerKeyboard* createKeyboardListenerFor(Handler* handler) {
    auto* listener = EventListenerKeyboard::create();
    if (!listener) return nullptr;
    listener->onKeyDown = [handler](EventKeyboard::KeyCode key, Event* event) {
        handler->handleKeyPressed(key, event);
    };
    listener->onKeyUp = [handler](EventKeyboard::KeyCode key, Event* event) {
        handler->handleKeyReleased(key, event);
    };
    return listener;
}

}  // namespace bolt
