/*
 * Turns a generic focus event into a call with the two widgets it carries. The internal callback
 * is set by init, while onFocusChange is assigned by the caller after create and read afresh at
 * each delivery.
 */
#include "bolt/director/events/EventListenerFocus.h"

#include <new>

namespace bolt {

const std::string EventListenerFocus::LISTENER_ID = "__bt_focus_event";

EventListenerFocus::EventListenerFocus() = default;

EventListenerFocus* EventListenerFocus::create() {
    auto* listener = new (std::nothrow) EventListenerFocus();
    if (listener && listener->init()) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

bool EventListenerFocus::init() {
    auto listener = [this](Event* event) {
        if (!event || event->getType() != Event::Type::FOCUS) return;
        auto* focusEvent = static_cast<EventFocus*>(event);
        // Checked although registration requires it: the callback may be cleared afterwards.
        if (onFocusChange) onFocusChange(focusEvent->getWidgetLoseFocus(), focusEvent->getWidgetGetFocus());
    };
    return EventListener::init(Type::FOCUS, LISTENER_ID, listener);
}

bool EventListenerFocus::checkAvailable() {
    // The internal callback is set by init, so testing it would tell nothing; only the typed one
    // shows that the listener can act.
    return static_cast<bool>(onFocusChange);
}

EventListenerFocus* EventListenerFocus::clone() {
    // A fresh listener is needed because the internal callback captures this; copying it would
    // call back into the original.
    EventListenerFocus* copy = create();
    if (!copy) return nullptr;
    copy->onFocusChange = onFocusChange;
    return copy;
}

}  // namespace bolt
