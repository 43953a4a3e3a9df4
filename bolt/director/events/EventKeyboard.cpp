/*
 * Stores a key code and its direction in an event typed KEYBOARD.
 */
#include "bolt/director/events/EventKeyboard.h"

namespace bolt {

EventKeyboard::EventKeyboard(KeyCode keyCode, bool isPressed)
    : Event(Type::KEYBOARD), _keyCode(keyCode), _isPressed(isPressed) {}

}  // namespace bolt
