/*
 * Tags the event as GAME_CONTROLLER and stores the controller's address as given.
 */
#include "bolt/director/events/EventController.h"

namespace bolt {

EventController::EventController(Controller* controller)
    : Event(Type::GAME_CONTROLLER), _controller(controller) {}

}  // namespace bolt
