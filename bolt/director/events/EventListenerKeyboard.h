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

}  // namespace bolt
