/*
 * A touch event with room reserved for MAX_TOUCHES touches up front.
 */
#include "bolt/director/EventTouch.h"

namespace bolt {

EventTouch::EventTouch() : Event(Type::TOUCH) {
    _touches.reserve(MAX_TOUCHES);
}

}  // namespace bolt
