#include "bolt/director/events/EventListenerCustom.h"

#include <new>

namespace bolt {

EventListenerCustom::EventListenerCustom() = default;

EventListenerCustom* EventListenerCustom::create(const std::string& eventName,
                                                 const std::function<void(EventCustom*)>& callback) {
    auto* listener = new (std::nothrow) EventListenerCustom();
    if (listener && listener->init(eventName, callback)) {
        listener->autorelease();
        return listener;
    }
    delete listener;
    return nullptr;
}

bool EventListenerCustom::init(const ListenerID& listenerId,
                               const std::function<void(EventCustom*)>& callback) {
    // The base refuses a registered listener; its callback stays as it is then.
    if (isHeldByDispatcher()) return EventListener::init(Type::CUSTOM, listenerId, nullptr);
    customCallback = callback;
    auto listener = [this](Event* event) {
        // A listener may be named like a built-in id; only custom events are handed to it.
        if (!event || event->getType() != Event::Type::CUSTOM) return;
        if (customCallback) customCallback(static_cast<EventCustom*>(event));
    };
    return EventListener::init(Type::CUSTOM, listenerId, listener);
}

bool EventListenerCustom::checkAvailable() {
    return EventListener::checkAvailable() && customCallback;
}

EventListenerCustom* EventListenerCustom::clone() {
    return create(getListenerID(), customCallback);
}

}  // namespace bolt
