#pragma once

#include <functional>
#include <string>

#include "bolt/director/events/EventCustom.h"
#include "bolt/director/events/EventListener.h"

namespace bolt {

// Receives the custom events of one name; the name is its listener id. Other subsystems derive
// their own listeners from it (physics contacts, the updater).
class EventListenerCustom : public EventListener {
public:
    static EventListenerCustom* create(const std::string& eventName,
                                       const std::function<void(EventCustom*)>& callback);

    // Without a callback until init.
    EventListenerCustom();
    bool init(const ListenerID& listenerId, const std::function<void(EventCustom*)>& callback);

    bool checkAvailable() override;
    EventListenerCustom* clone() override;

    std::function<void(EventCustom*)> customCallback;
};

}  // namespace bolt
