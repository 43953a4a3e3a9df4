#pragma once

// Event listeners made and wired by scripts: create, registerScriptHandler and clone of the
// keyboard, touch and mouse listeners, and the custom-event and acceleration listeners whose one
// callback calls a script function. A script callback hands its event to the Lua engine under the
// handler kind it was set for; the engine calls the listener's handler of that kind.

#include <string>

#include "bolt/director/events/EventListenerAcceleration.h"
#include "bolt/director/events/EventListenerCustom.h"
#include "bolt/director/events/EventListenerKeyboard.h"
#include "bolt/director/events/EventListenerMouse.h"
#include "bolt/director/events/EventListenerTouch.h"

namespace bolt {

// A custom-event listener whose callback calls its script handler of kind CustomEventListener.
class LuaEventListenerCustom : public EventListenerCustom {
public:
    // Autoreleased; null when it cannot be made.
    static LuaEventListenerCustom* create(const std::string& eventName);
};

// An acceleration listener whose callback calls its script handler of kind AccelerationListener.
class LuaEventListenerAcceleration : public EventListenerAcceleration {
public:
    // Autoreleased; null when it cannot be made.
    static LuaEventListenerAcceleration* create();
};

// Gives the target a new id for the source's script function of the kind, and the target's
// callback of that kind the script callback. Nothing when either listener is null, the kind is not
// one of the class's or the source has no handler of that kind.
void cloneKeyboardHandler(const EventListenerKeyboard* source, EventListenerKeyboard* target, int kind);
void cloneTouchOneByOneHandler(const EventListenerTouchOneByOne* source, EventListenerTouchOneByOne* target,
                               int kind);
void cloneTouchAllAtOnceHandler(const EventListenerTouchAllAtOnce* source,
                                EventListenerTouchAllAtOnce* target, int kind);
void cloneMouseHandler(const EventListenerMouse* source, EventListenerMouse* target, int kind);

}  // namespace bolt
