#include "bolt/director/events/EventAcceleration.h"

namespace bolt {

EventAcceleration::EventAcceleration(const Acceleration& acc) : Event(Type::ACCELERATION) {
    // Field by field: copying the Ref part would copy its reference count and id.
    _acc.x = acc.x;
    _acc.y = acc.y;
    _acc.z = acc.z;
    _acc.timestamp = acc.timestamp;
}

}  // namespace bolt
