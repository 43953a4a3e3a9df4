/*
 * Fixes an event's type at construction, which the dispatcher later uses to choose listeners.
 */
#include "bolt/director/events/Event.h"

namespace bolt {

Event::Event(Type type) : _type(type) {}

Event::~Event() = default;

}  // namespace bolt
