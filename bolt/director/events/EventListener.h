#pragma once

#include <functional>
#include <string>

#include "bolt/foundation/Ref.h"

namespace bolt {

class Event;
class Node;

// Receives the events filed under its listener id. Each subclass turns the dispatcher's generic
// call into calls of its typed callbacks. A listener starts unregistered, paused and enabled;
// the dispatcher unpauses it at once for a fixed priority, or when its node runs.
class EventListener : public Ref {
public:
    enum class Type : int {
        UNKNOWN = 0,
        TOUCH_ONE_BY_ONE = 1,
        TOUCH_ALL_AT_ONCE = 2,
        KEYBOARD = 3,
        MOUSE = 4,
        ACCELERATION = 5,
        FOCUS = 6,
        CUSTOM = 8,
    };

    using ListenerID = std::string;

    ~EventListener() override;

    // Whether the listener has what it needs to be registered; the dispatcher refuses it otherwise.
    // The base answers whether the internal callback is set.
    virtual bool checkAvailable() = 0;
    // A new autoreleased, unregistered listener with the same callbacks; null when it cannot be made.
    virtual EventListener* clone() = 0;

    // A disabled listener stays registered but is skipped.
    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }

    Type getType() const { return _type; }
    const ListenerID& getListenerID() const { return _listenerID; }
    bool isRegistered() const { return _isRegistered; }
    bool isPaused() const { return _paused; }
    // 0 for listeners ordered by their node.
    int getFixedPriority() const { return _fixedPriority; }
    // The node of a scene-graph listener (not retained), else null.
    Node* getAssociatedNode() const { return _node; }

protected:
    EventListener();
    // Refused (false, nothing changed) while a dispatcher holds the listener: starting it afresh
    // would mark it unregistered while the dispatcher's lists and its node still hold it.
    bool init(Type type, const ListenerID& listenerID, const std::function<void(Event*)>& callback);
    // Registered, or still in a dispatcher's list after a removal during a dispatch.
    bool isHeldByDispatcher() const { return _isRegistered || _inDispatcherList; }

    std::function<void(Event*)> _onEvent;

private:
    friend class EventDispatcher;

    Type _type = Type::UNKNOWN;
    ListenerID _listenerID;
    bool _isRegistered = false;
    int _fixedPriority = 0;
    Node* _node = nullptr;
    bool _paused = true;
    bool _isEnabled = true;
    // The dispatcher's own book-keeping: whether one of its lists still holds this listener, which
    // stays true after a removal during a dispatch until the list is swept.
    bool _inDispatcherList = false;
};

}  // namespace bolt
