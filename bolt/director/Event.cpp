/*
 * Base of the events, storing the type its subclass passes in.
 */
#include "bolt/director/Event.h"

namespace bolt {

Event::Event(Type type) : _type(type) {}

Event::~Event() = default;

}  // namespace bolt
