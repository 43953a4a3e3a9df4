#pragma once

#include <functional>

#include "bolt/director/events/EventAcceleration.h"
#include "bolt/director/events/EventListener.h"

namespace bolt {

class EventListenerAcceleration : public EventListener {
public:
    static const std::string LISTENER_ID;  // "__bt_acceleration"

    static EventListenerAcceleration* create(const std::function<void(Acceleration*, Event*)>& callback);

    EventListenerAcceleration();
    bool init(const std::function<void(Acceleration*, Event*)>& callback);

    // Always registrable; a listener without a callback receives samples and ignores them.
    bool checkAvailable() override;
    EventListenerAcceleration* clone() override;

    std::function<void(Acceleration*, Event*)> onAcceleration;
};

}  // namespace bolt
