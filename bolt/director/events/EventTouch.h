#pragma once

#include <vector>

#include "bolt/director/events/Event.h"

namespace bolt {

class Touch;

// One phase of one or more touches. The GL view fills the touch list and the code before dispatch.
class EventTouch : public Event {
public:
    static constexpr int MAX_TOUCHES = 15;

    enum class EventCode : int {
        BEGAN = 0,
        MOVED = 1,
        ENDED = 2,
        CANCELLED = 3,
    };

    EventTouch();

    EventCode getEventCode() const { return _eventCode; }
    void setEventCode(EventCode eventCode) { _eventCode = eventCode; }

    // The touches are not retained: they belong to the GL view's slots.
    std::vector<Touch*>& getTouchList() { return _touches; }
    const std::vector<Touch*>& getTouches() const { return _touches; }

private:
    // The creator sets the code before dispatch; BEGAN only keeps the field defined until then.
    EventCode _eventCode = EventCode::BEGAN;
    std::vector<Touch*> _touches;
};

}  // namespace bolt
