#pragma once

#include "bolt/director/events/Event.h"

namespace bolt {

// One accelerometer sample, in units of gravity and seconds as the platform reports them.
class Acceleration : public Ref {
public:
    Acceleration() = default;

    double x = 0;
    double y = 0;
    double z = 0;
    double timestamp = 0;
};

class EventAcceleration : public Event {
public:
    // Copies the sample's values; the event keeps no reference to it.
    explicit EventAcceleration(const Acceleration& acc);

    const Acceleration& getAcceleration() const { return _acc; }
    Acceleration& getAcceleration() { return _acc; }

private:
    Acceleration _acc;
};

}  // namespace bolt
