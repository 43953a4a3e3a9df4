#pragma once

#include "bolt/director/events/Event.h"

namespace bolt {

// A game controller, known here only by address: no controller layer is built on this platform.
class Controller;

// Game-controller events. Nothing produces them here; the dispatcher files them under
// "__bt_controller".
class EventController : public Event {
public:
    explicit EventController(Controller* controller);

    // Not retained.
    Controller* getController() const { return _controller; }

private:
    Controller* _controller;
};

}  // namespace bolt
