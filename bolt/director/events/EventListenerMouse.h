/*
 * Declares the mouse listener, whose four callbacks are public and may each stay empty.
 */
#pragma once

#include <functional>

#include "bolt/director/events/EventListener.h"
#include "bolt/director/events/EventMouse.h"

namespace bolt {

class EventListenerMouse : public EventListener {
public:
    static const std::string LISTENER_ID;  // "__bt_mouse"

    static EventListenerMouse* create();

    EventListenerMouse();
    bool init();

    // Always registrable: callbacks may be set later.
    bool checkAvailable() override;
    EventListenerMouse* clone() override;

    // All four receive the base Event; cast it to EventMouse to read the button, cursor or scroll
    // values.
    std::function<void(Event*)> onButtonDown;
    std::function<void(Event*)> onButtonUp;
    std::function<void(Event*)> onCursorMove;
    std::function<void(Event*)> onWheelScroll;
};

}  // namespace bolt
