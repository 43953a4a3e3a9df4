/*
 * Hands acceleration samples to one typed callback. The internal callback given to the base checks
 * the event type, casts, and passes on a pointer to the sample inside the event, so a change made
 * through it is seen by later readers of that event.
 */
#include "bolt/director/events/EventListenerAcceleration.h"

#include <new>

namespace bolt {

const std::string EventListenerAcceleration::LISTENER_ID = "__bt_acceleration";

EventListenerAcceleration::EventListenerAcceleration() = default;

EventListenerAcceleration* EventListenerAcceleration::create(
    const std::function<void(Acceleration*, Event*)>& callback) {
    auto* listener = new (std::nothrow) EventListenerAcceleration();
    if (listener && listener->init(callback)) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

bool EventListenerAcceleration::init(const std::function<void(Acceleration*, Event*)>& callback) {
    auto listener = [this](Event* event) {
        if (!event || event->getType() != Event::Type::ACCELERATION) return;
        auto* accEvent = static_cast<EventAcceleration*>(event);
        if (onAcceleration) onAcceleration(&accEvent->getAcceleration(), event);
    };
    if (!EventListener::init(Type::ACCELERATION, LISTENER_ID, listener)) return false;
    // Stored only after the base accepts, so a refused init leaves the callback in use untouched.
    onAcceleration = callback;
    return true;
}

bool EventListenerAcceleration::checkAvailable() {
    return true;
}

EventListenerAcceleration* EventListenerAcceleration::clone() {
    // Takes the callback as it is now, which may differ from the one given to init.
    return create(onAcceleration);
}

}  // namespace bolt
