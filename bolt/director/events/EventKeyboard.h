#pragma once

#include "bolt/director/events/Event.h"

namespace bolt {

// A key going down or up. Only scripts make these here; the code travels unchanged to the
// listeners, so any int value may be carried.
class EventKeyboard : public Event {
public:
    enum class KeyCode : int {
        KEY_NONE = 0,
        KEY_BACK = 7,   // reported to scripts as "backClicked"
        KEY_MENU = 18,  // reported to scripts as "menuClicked"
    };

    EventKeyboard(KeyCode keyCode, bool isPressed);

    KeyCode getKeyCode() const { return _keyCode; }
    // True for key down, false for key up.
    bool isPressed() const { return _isPressed; }

private:
    KeyCode _keyCode;
    bool _isPressed;
};

}  // namespace bolt
