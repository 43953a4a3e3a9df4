/*
 * A game-controller event that carries the pointer to its controller.
 */
#include "bolt/director/EventController.h"

namespace bolt {

EventController::EventController(Controller* controller)
    : Event(Type::GAME_CONTROLLER), _controller(controller) {}

}  // namespace bolt
