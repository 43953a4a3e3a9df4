/*
 * Stores the internal callback and puts a listener into its starting state, unless a dispatcher
 * still holds it.
 */
#include "bolt/director/events/EventListener.h"

#include "bolt/foundation/Log.h"

namespace bolt {

EventListener::EventListener() = default;

EventListener::~EventListener() = default;

bool EventListener::init(Type type, const ListenerID& listenerID,
                         const std::function<void(Event*)>& callback) {
    if (isHeldByDispatcher()) {
        printLog("EventListener::init: the listener is registered; it is not initialised again");
        return false;
    }
    _onEvent = callback;
    _type = type;
    _listenerID = listenerID;
    // From here a listener that was used and fully released earlier starts over; its priority and
    // node are left alone.
    _isRegistered = false;
    _paused = true;
    _isEnabled = true;
    return true;
}

bool EventListener::checkAvailable() {
    return static_cast<bool>(_onEvent);
}

}  // namespace bolt
