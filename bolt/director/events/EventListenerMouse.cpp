/*
 * Sorts mouse events by kind into four optional callbacks. The internal callback set by init
 * checks the event type before casting, then switches on the mouse event kind. The callbacks are
 * read at delivery, so setting one on a registered listener takes effect with the next event.
 */
#include "bolt/director/events/EventListenerMouse.h"

#include <new>

namespace bolt {

const std::string EventListenerMouse::LISTENER_ID = "__bt_mouse";

EventListenerMouse::EventListenerMouse() = default;

EventListenerMouse* EventListenerMouse::create() {
    auto* listener = new (std::nothrow) EventListenerMouse();
    if (listener && listener->init()) {
        listener->autorelease();
        return listener;
    }
    // Reached with null after a failed allocation, which delete ignores, or with a listener whose
    // init was refused and which is not in the autorelease pool yet.
    delete listener;
    return nullptr;
}

bool EventListenerMouse::init() {
    auto listener = [this](Event* event) {
        if (!event || event->getType() != Event::Type::MOUSE) return;
        auto* mouseEvent = static_cast<EventMouse*>(event);
        switch (mouseEvent->getMouseEventType()) {
            case EventMouse::MouseEventType::MOUSE_DOWN:
                if (onButtonDown) onButtonDown(event);
                break;
            case EventMouse::MouseEventType::MOUSE_UP:
                if (onButtonUp) onButtonUp(event);
                break;
            case EventMouse::MouseEventType::MOUSE_MOVE:
                if (onCursorMove) onCursorMove(event);
                break;
            case EventMouse::MouseEventType::MOUSE_SCROLL:
                if (onWheelScroll) onWheelScroll(event);
                break;
            // MOUSE_NONE and values outside the enum end here: a script's event of kind 9, say,
            // calls nothing.
            default:
                break;
        }
    };
    return EventListener::init(Type::MOUSE, LISTENER_ID, listener);
}

bool EventListenerMouse::checkAvailable() {
    return true;
}

EventListenerMouse* EventListenerMouse::clone() {
    EventListenerMouse* copy = create();
    if (!copy) return nullptr;
    copy->onButtonDown = onButtonDown;
    copy->onButtonUp = onButtonUp;
    copy->onCursorMove = onCursorMove;
    copy->onWheelScroll = onWheelScroll;
    return copy;
}

}  // namespace bolt
