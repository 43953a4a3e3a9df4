/*
 * Declares the listener for focus changes, which gets its callback by assignment rather than
 * through create.
 */
#pragma once

#include <functional>

#include "bolt/director/events/EventFocus.h"
#include "bolt/director/events/EventListener.h"

namespace bolt {

class EventListenerFocus : public EventListener {
public:
    static const std::string LISTENER_ID;  // "__bt_focus_event"

    // Set onFocusChange on the result before registering it, or checkAvailable answers false.
    static EventListenerFocus* create();

    EventListenerFocus();
    bool init();

    bool checkAvailable() override;
    EventListenerFocus* clone() override;

    // (widget losing focus, widget getting focus)
    std::function<void(ui::Widget*, ui::Widget*)> onFocusChange;
};

}  // namespace bolt
