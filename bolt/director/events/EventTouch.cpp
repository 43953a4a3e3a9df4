/*
 * Tags the event as a touch event and preallocates its list.
 */
#include "bolt/director/events/EventTouch.h"

namespace bolt {

EventTouch::EventTouch() : Event(Type::TOUCH) {
    _touches.reserve(MAX_TOUCHES);
}

}  // namespace bolt
