#pragma once

#include <string>

#include "bolt/director/events/Event.h"

namespace bolt {

// A notification by name: the director's frame phases, frame animations, font atlases, scripts.
// Listeners registered under the same name receive it.
class EventCustom : public Event {
public:
    explicit EventCustom(const std::string& eventName);

    const std::string& getEventName() const { return _eventName; }

    // Opaque data for the listeners; the event does not own it.
    void setUserPointer(void* userPointer) { _userPointer = userPointer; }
    void* getUserPointer() const { return _userPointer; }

protected:
    void* _userPointer = nullptr;
    std::string _eventName;
};

}  // namespace bolt
