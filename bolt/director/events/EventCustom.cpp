/*
 * Tags the event as CUSTOM and copies the name its listeners are found by.
 */
#include "bolt/director/events/EventCustom.h"

namespace bolt {

EventCustom::EventCustom(const std::string& eventName) : Event(Type::CUSTOM), _eventName(eventName) {}

}  // namespace bolt
