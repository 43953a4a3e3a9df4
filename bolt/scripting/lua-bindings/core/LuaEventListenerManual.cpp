/*
 * Lets Lua scripts create, clone and listen through the keyboard, touch, mouse, custom-event and
 * acceleration listeners. An event travels from the native dispatcher into a lambda stored in the
 * listener, which packs it for sendToEngine; the engine then receives the listener's key, the kind
 * and the payload. The script function is filed separately in ScriptHandlerMgr under the same key
 * and kind, so a listener is heard by a script only when both the lambda and that entry exist. The
 * four input listeners share templates for create, register and clone, steered by a ListenerScript
 * table and the setScriptCallback overloads. The custom and acceleration listeners take their
 * function at creation instead.
 */
#include "bolt/scripting/lua-bindings/core/LuaEventListenerManual.h"

#include <cstdio>
#include <new>
#include <vector>

#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/core/LuaCoreManualDetail.h"
#include "bolt/scripting/lua-bindings/host/LuaEngine.h"
#include "bolt/scripting/lua-bindings/host/LuaGeneratedSupport.h"
#include "bolt/scripting/lua-bindings/host/ScriptHandlerMgr.h"
#include "bolt/scripting/lua-bindings/host/tolua_fix.h"

namespace bolt {
namespace event_listener_detail {

using HT = ScriptHandlerMgr::HandlerType;

// Handlers are filed under the listener as the Ref it is, the key the engine forgets it by.
void* handlerKey(const EventListener* listener) {
    // The step through Ref matters because a cast to void* keeps the address of whichever type it
    // starts from, and a base class need not sit at the start of its object. Registering, looking
    // up and dispatching must all use this function, or the same listener could yield two
    // different keys. The const_cast only serves the void* key type; nothing is written through it
    // here.
    return static_cast<void*>(const_cast<Ref*>(static_cast<const Ref*>(listener)));
}

// Without an engine the event is dropped and the result is 0, which a touch-began callback turns
// into false. The payload is passed as a bare pointer, usually to a struct on the calling lambda's
// stack, so it is valid only until this call returns.
int sendToEngine(const EventListener* listener, HT kind, void* payload) {
    LuaEngine* engine = LuaEngine::peekInstance();
    if (!engine) return 0;
    BasicScriptData data(handlerKey(listener), payload);
    return engine->handleScriptEvent(static_cast<int>(kind), &data);
}

// Each setScriptCallback sets the listener's callback for the kind to one that hands the event to
// the engine under that kind; false (and nothing set) for a kind the class does not have.
bool setScriptCallback(EventListenerKeyboard* listener, int kind) {
    // A kind is a plain int from a script or a clone table, so it is cast first and then compared;
    // a number outside the class's own kinds matches nothing and leaves the listener untouched.
    const HT type = HT(kind);
    if (type != HT::KeyPressed && type != HT::KeyReleased) return false;
    // The listener is captured as a raw pointer because the lambda is stored inside that same
    // listener; a counted reference would make the listener keep itself alive. It also ties the
    // lambda to one listener: copied into another, it would still send under the first one's key.
    auto callback = [listener, type](EventKeyboard::KeyCode keyCode, Event* event) {
        LuaEventKeyboarData data{static_cast<int>(keyCode), event};
        sendToEngine(listener, type, &data);
    };
    (type == HT::KeyPressed ? listener->onKeyDown : listener->onKeyUp) = callback;
    return true;
}

// The four touch kinds share one lambda, and only touch-began uses its result. The others are
// assigned to their callbacks directly.
bool setScriptCallback(EventListenerTouchOneByOne* listener, int kind) {
    const HT type = HT(kind);
    auto send = [listener, type](Touch* touch, Event* event) {
        LuaEventTouchData data{touch, event};
        return sendToEngine(listener, type, &data);
    };
    switch (type) {
        case HT::TouchBegan:
            // The engine's int becomes the bool this callback returns: 0 gives false, any other
            // value, such as 1, gives true.
            listener->onTouchBegin = [send](Touch* touch, Event* event) { return send(touch, event) != 0; };
            return true;
        case HT::TouchMoved:
            listener->onTouchMove = send;
            return true;
        case HT::TouchEnded:
            listener->onTouchEnd = send;
            return true;
        case HT::TouchCancelled:
            listener->onTouchCancel = send;
            return true;
        default:
            return false;
    }
}

bool setScriptCallback(EventListenerTouchAllAtOnce* listener, int kind) {
    const HT type = HT(kind);
    // The script sees a copy: the dispatcher's list may change while the script runs.
    auto send = [listener, type](const std::vector<Touch*>& touches, Event* event) {
        // The copy holds the same Touch pointers, not new touches, so it guards against the list
        // changing but does not prolong the life of a touch. It lives on this stack frame, long
        // enough for the synchronous call below.
        const std::vector<Touch*> copy = touches;
        LuaEventTouchesData data{&copy, event};
        sendToEngine(listener, type, &data);
    };
    switch (type) {
        case HT::TouchesBegan:
            listener->onTouchesBegin = send;
            return true;
        case HT::TouchesMoved:
            listener->onTouchesMove = send;
            return true;
        case HT::TouchesEnded:
            listener->onTouchesEnd = send;
            return true;
        case HT::TouchesCancelled:
            listener->onTouchesCancel = send;
            return true;
        default:
            return false;
    }
}

// Mouse callbacks receive only the event, so the payload struct carries nothing else and the
// engine's result is discarded.
bool setScriptCallback(EventListenerMouse* listener, int kind) {
    const HT type = HT(kind);
    auto send = [listener, type](Event* event) {
        LuaEventMouseData data{event};
        sendToEngine(listener, type, &data);
    };
    switch (type) {
        case HT::MouseDown:
            listener->onButtonDown = send;
            return true;
        case HT::MouseUp:
            listener->onButtonUp = send;
            return true;
        case HT::MouseMove:
            listener->onCursorMove = send;
            return true;
        case HT::MouseScroll:
            listener->onWheelScroll = send;
            return true;
        default:
            return false;
    }
}

// Gives the target its own handler for one kind, if the source has one. The source's native
// callback can't simply be copied, since it captured the source, so setScriptCallback builds a
// fresh one around the target. A null listener or a kind without a handler is skipped silently:
// cloning a keyboard listener that hears only key pressed finds 0 for key released and leaves that
// callback as it was.
template <class Listener>
void cloneHandler(const Listener* source, Listener* target, int kind) {
    if (!source || !target) return;
    const int handler = ScriptHandlerMgr::getInstance()->findObjectHandler(handlerKey(source), kind);
    if (handler == 0) return;
    LuaEngine* engine = LuaEngine::peekInstance();
    // A duplicate is taken so that the two listeners don't share one handler id, and releasing one
    // leaves the other's usable. A missing engine also yields 0 and leaves at the next check,
    // which is why the engine pointer can be used further down without another test.
    const int copy = engine ? engine->duplicateScriptHandler(handler) : 0;
    if (copy <= 0) return;
    if (!setScriptCallback(target, kind)) {
        // The duplicate is not yet filed under any listener, so it must be released here or
        // nothing would ever do so.
        engine->releaseScriptHandler(copy);
        return;
    }
    ScriptHandlerMgr::getInstance()->registerScriptHandler(handlerKey(target), copy, kind);
}

}  // namespace event_listener_detail

// The cloning template is defined only in this source file, so these four wrappers give other code
// an ordinary function to link against for each class. They return nothing: a null listener, an
// absent handler and a kind foreign to the class all end without a report.
void cloneKeyboardHandler(const EventListenerKeyboard* source, EventListenerKeyboard* target, int kind) {
    event_listener_detail::cloneHandler(source, target, kind);
}

void cloneTouchOneByOneHandler(const EventListenerTouchOneByOne* source, EventListenerTouchOneByOne* target,
                               int kind) {
    event_listener_detail::cloneHandler(source, target, kind);
}

void cloneTouchAllAtOnceHandler(const EventListenerTouchAllAtOnce* source,
                                EventListenerTouchAllAtOnce* target, int kind) {
    event_listener_detail::cloneHandler(source, target, kind);
}

void cloneMouseHandler(const EventListenerMouse* source, EventListenerMouse* target, int kind) {
    event_listener_detail::cloneHandler(source, target, kind);
}

// Builds the listener in two steps and returns null if either allocation or init fails. It files
// no script handler itself; the caller must register one under this listener with the
// CustomEventListener kind, as Custom_create does, for events to reach a function.
LuaEventListenerCustom* LuaEventListenerCustom::create(const std::string& eventName) {
    auto* listener = new (std::nothrow) LuaEventListenerCustom();
    if (!listener) return nullptr;
    // The event itself is the payload here, whereas the input and acceleration callbacks wrap
    // theirs in a struct; the receiving side has to tell them apart by kind.
    auto callback = [listener](EventCustom* event) {
        event_listener_detail::sendToEngine(listener, ScriptHandlerMgr::HandlerType::CustomEventListener,
                                            event);
    };
    if (!listener->init(eventName, callback)) {
        // Plain delete is right at this point because the listener has not been handed to the
        // autorelease pool yet.
        delete listener;
        return nullptr;
    }
    // From here the pool holds the creating reference, so a caller that wants to keep the listener
    // must retain it.
    listener->autorelease();
    return listener;
}

// Follows the same steps as the custom listener's create, without a name: the handler is left for
// the caller to register under the AccelerationListener kind. Each sample is wrapped in a struct
// that lives only for the duration of the send.
LuaEventListenerAcceleration* LuaEventListenerAcceleration::create() {
    auto* listener = new (std::nothrow) LuaEventListenerAcceleration();
    if (!listener) return nullptr;
    auto callback = [listener](Acceleration* acc, Event* event) {
        LuaEventAccelerationData data{acc, event};
        event_listener_detail::sendToEngine(listener, ScriptHandlerMgr::HandlerType::AccelerationListener,
                                            &data);
    };
    if (!listener->init(callback)) {
        delete listener;
        return nullptr;
    }
    listener->autorelease();
    return listener;
}

namespace core_manual {
namespace {

using namespace event_listener_detail;

// What the three functions of a listener class need to know: its script type, the script names
// their count errors carry (as scripts have always seen them) and the kinds a clone copies, in
// order.
struct ListenerScript {
    // One string serves for the class table, the receiver check and the pushed object, so the
    // three agree on the type.
    const char* type;
    const char* createName;
    const char* registerName;
    const char* cloneName;
    // The native names are used when the receiver is not a listener of the expected class, while
    // the script names above go with a wrong argument count.
    const char* registerNative;
    const char* cloneNative;
    const char* kinds;  // the handler kinds of the class, as a warning names them
};

// Returning 0 after a failed creation pushes nothing, so the script sees no value rather than an
// object wrapping null.
template <class Listener>
int createListener(lua_State* L, const ListenerScript& script) {
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, kCountError, script.createName, argc, 0);
    Listener* listener = Listener::create();
    if (!listener) return 0;
    object_to_luaval(L, script.type, listener);
    return 1;
}

// listener:registerScriptHandler(f, kind): a kind the class does not have is ignored.
template <class Listener>
int registerHandler(lua_State* L, const ListenerScript& script) {
    // The receiver sits at stack index 1 and is not counted, so the two arguments are the function
    // at index 2 and the kind at index 3.
    const int argc = argumentCount(L);
    if (argc != 2) return countError(L, kCountError, script.registerName, argc, 2);
    auto* listener = receiver<Listener>(L, script.type);
    if (!listener) return invalidArguments(L, script.registerNative);
    int kind = 0;
    // The native callback is set before the function is stored, so a rejected kind leaves no Lua
    // reference behind to release. lua_tonumber gives 0 for something that is not a number, and 0
    // is not among the kinds, so such a value ends in the warning too.
    if (!toIntChecked(lua_tonumber(L, 3), &kind) || !setScriptCallback(listener, kind)) {
        // Nothing is registered: the function would never be called.
        char given[48];
        // The type is tested strictly, so a string is reported as "a string" even when it reads as
        // a number. A keyboard listener given 40 reports "40" together with the kinds it does
        // hear. Both forms fit the buffer, and snprintf would cut a longer one.
        if (lua_type(L, 3) == LUA_TNUMBER)
            std::snprintf(given, sizeof given, "%.14g", lua_tonumber(L, 3));
        else
            std::snprintf(given, sizeof given, "a %s", luaL_typename(L, 3));
        lua_binding::warnScriptMistake(L, "%s: %s is no handler kind of this listener (it hears %s); the function is never called",
                                       script.registerName, given, script.kinds);
        return 0;
    }
    const int handler = toluafix_store_function(L, 2, 0);
    // Uses the same key and kind as the lambda set above; a different value in either place would
    // leave the function stored but unreachable.
    ScriptHandlerMgr::getInstance()->registerScriptHandler(handlerKey(listener), handler, kind);
    return 0;
}

// Overload resolution picks this do-nothing version for listeners without an overload of their
// own, by conversion to the base class. A class with settings to carry over needs an exact
// overload, declared above cloneListener.
void copySettings(const EventListener*, EventListener*) {}
void copySettings(const EventListenerTouchOneByOne* source, EventListenerTouchOneByOne* target) {
    target->setSwallowTouches(source->isSwallowTouches());
}

// Creates a fresh listener, then copies handlers kind by kind, then settings. A handler that can't
// be duplicated is skipped, so the clone is still returned with the rest. The kinds come in as an
// array reference, which lets N be deduced and the loop cover the whole table.
template <class Listener, size_t N>
int cloneListener(lua_State* L, const ListenerScript& script, const int (&kinds)[N]) {
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, kCountError, script.cloneName, argc, 0);
    auto* source = receiver<Listener>(L, script.type);
    if (!source) return invalidArguments(L, script.cloneNative);
    Listener* copy = Listener::create();
    if (!copy) return 0;
    for (int kind : kinds) cloneHandler(source, copy, kind);
    copySettings(source, copy);
    object_to_luaval(L, script.type, copy);
    return 1;
}

// These tables must stay in step with the setScriptCallback overloads and the kind arrays below:
// the kinds text is only printed, never parsed, so a kind added in code has to be written here by
// hand.
const ListenerScript kKeyboard{"bt.EventListenerKeyboard",
                               "bt.EventListenerKeyboard:create",
                               "bt.EventListenerKeyboard:registerScriptHandler",
                               "bt.EventListenerKeyboard:clone",
                               "lua_bolt_EventListenerKeyboard_registerScriptHandler",
                               "lua_bolt_EventListenerKeyboard_clone",
                               "38 (key pressed) and 39 (key released)"};
const ListenerScript kOneByOne{"bt.EventListenerTouchOneByOne",
                               "bt.EventListenerTouchOneByOne:create",
                               "bt.EventListenerTouchOneByOne:registerScriptHandler",
                               "bt.EventListenerTouchOneByOne:create",
                               "lua_bolt_EventListenerTouchOneByOne_registerScriptHandler",
                               "lua_bolt_EventListenerTouchOneByOne_clone",
                               "40 to 43: touch began, moved, ended, cancelled"};
const ListenerScript kAllAtOnce{"bt.EventListenerTouchAllAtOnce",
                                "bt.EventListenerTouchAllAtOnce:registerScriptHandler",
                                "bt.EventListenerTouchAllAtOnce:registerScriptHandler",
                                "bt.EventListenerTouchAllAtOnce:clone",
                                "lua_bolt_EventListenerTouchAllAtOnce_registerScriptHandler",
                                "lua_bolt_EventListenerTouchAllAtOnce_clone",
                                "44 to 47: touches began, moved, ended, cancelled"};
const ListenerScript kMouse{"bt.EventListenerMouse",
                            "bt.EventListenerMouse:create",
                            "bt.EventListenerMouse:registerScriptHandler",
                            "bt.EventListenerMouse:clone",
                            "lua_bolt_EventListenerMouse_registerScriptHandler",
                            "lua_bolt_EventListenerMouse_clone",
                            "48 to 51: mouse down, up, move, scroll"};

// Each array lists what a clone tries to copy. A kind accepted by setScriptCallback but absent
// here could be registered yet would be lost when cloning.
constexpr int kKeyboardKinds[] = {int(HT::KeyPressed), int(HT::KeyReleased)};
constexpr int kOneByOneKinds[] = {int(HT::TouchBegan), int(HT::TouchMoved), int(HT::TouchEnded),
                                  int(HT::TouchCancelled)};
constexpr int kAllAtOnceKinds[] = {int(HT::TouchesBegan), int(HT::TouchesMoved), int(HT::TouchesEnded),
                                   int(HT::TouchesCancelled)};
// The order differs from the numbering in the warning text: by those numbers it runs 48, 50, 51,
// 49. It decides the order in which handlers are duplicated and registered on the clone.
constexpr int kMouseKinds[] = {int(HT::MouseDown), int(HT::MouseMove), int(HT::MouseScroll),
                               int(HT::MouseUp)};

// Lua calls a C function with the state alone, so these small functions bind the class and its
// table for the templates. The two must be paired by hand, as a listener class combined with
// another class's table would still compile.
int Keyboard_create(lua_State* L) {
    return createListener<EventListenerKeyboard>(L, kKeyboard);
}
int Keyboard_registerScriptHandler(lua_State* L) {
    return registerHandler<EventListenerKeyboard>(L, kKeyboard);
}
int Keyboard_clone(lua_State* L) {
    return cloneListener<EventListenerKeyboard>(L, kKeyboard, kKeyboardKinds);
}
int OneByOne_create(lua_State* L) {
    return createListener<EventListenerTouchOneByOne>(L, kOneByOne);
}
int OneByOne_registerScriptHandler(lua_State* L) {
    return registerHandler<EventListenerTouchOneByOne>(L, kOneByOne);
}
int OneByOne_clone(lua_State* L) {
    return cloneListener<EventListenerTouchOneByOne>(L, kOneByOne, kOneByOneKinds);
}
int AllAtOnce_create(lua_State* L) {
    return createListener<EventListenerTouchAllAtOnce>(L, kAllAtOnce);
}
int AllAtOnce_registerScriptHandler(lua_State* L) {
    return registerHandler<EventListenerTouchAllAtOnce>(L, kAllAtOnce);
}
int AllAtOnce_clone(lua_State* L) {
    return cloneListener<EventListenerTouchAllAtOnce>(L, kAllAtOnce, kAllAtOnceKinds);
}
int Mouse_create(lua_State* L) {
    return createListener<EventListenerMouse>(L, kMouse);
}
int Mouse_registerScriptHandler(lua_State* L) {
    return registerHandler<EventListenerMouse>(L, kMouse);
}
int Mouse_clone(lua_State* L) {
    return cloneListener<EventListenerMouse>(L, kMouse, kMouseKinds);
}

// bt.EventListenerCustom:create(name, f): f(event) for every custom event of that name.
int Custom_create(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 2) return countError(L, kCountError, "bt.EventListenerCustom:create", argc, 2);
    // The function is stored before the listener exists, so the failure path below has to give the
    // reference back.
    const int handler = toluafix_store_function(L, 3, 0);
    LuaEventListenerCustom* listener = nullptr;
    {
        // lua_type is asked instead of lua_isstring, so a number is not accepted as a name; it is
        // replaced by the empty string like any other non-string, and lua_tostring never converts
        // the script's value in place.
        const char* name = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : "";
        listener = LuaEventListenerCustom::create(name ? name : "");
    }
    if (listener) {
        // Once filed here the handler belongs to the manager's bookkeeping, and this function
        // releases it only when there is no listener to file it under.
        ScriptHandlerMgr::getInstance()->registerScriptHandler(handlerKey(listener), handler,
                                                               HT::CustomEventListener);
    } else if (handler != 0) {
        toluafix_release_function(L, handler);
    }
    object_to_luaval(L, "bt.EventListenerCustom", listener);
    return 1;
}

// bt.EventListenerAcceleration:create(f): f(event, x, y, z, timestamp) for every sample.
int Acceleration_create(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, kCountError, "bt.EventListenerAcceleration:create", argc, 1);
    // With a single argument the function is at index 2, one lower than in Custom_create, where
    // the name comes first. The store, create, then register-or-release order is the same.
    const int handler = toluafix_store_function(L, 2, 0);
    LuaEventListenerAcceleration* listener = LuaEventListenerAcceleration::create();
    if (listener) {
        ScriptHandlerMgr::getInstance()->registerScriptHandler(handlerKey(listener), handler,
                                                               HT::AccelerationListener);
    } else if (handler != 0) {
        toluafix_release_function(L, handler);
    }
    object_to_luaval(L, "bt.EventListenerAcceleration", listener);
    return 1;
}

}  // namespace

// Installs the functions of the four input listener classes. The arrays end without the null entry
// that luaL_register looks for, so they must not be passed to it.
void openEventListenerFunctions(lua_State* L) {
    static const luaL_Reg keyboard[] = {{"create", Keyboard_create},
                                        {"registerScriptHandler", Keyboard_registerScriptHandler},
                                        {"clone", Keyboard_clone}};
    static const luaL_Reg oneByOne[] = {{"create", OneByOne_create},
                                        {"registerScriptHandler", OneByOne_registerScriptHandler},
                                        {"clone", OneByOne_clone}};
    static const luaL_Reg allAtOnce[] = {{"create", AllAtOnce_create},
                                         {"registerScriptHandler", AllAtOnce_registerScriptHandler},
                                         {"clone", AllAtOnce_clone}};
    static const luaL_Reg mouse[] = {{"create", Mouse_create},
                                     {"registerScriptHandler", Mouse_registerScriptHandler},
                                     {"clone", Mouse_clone}};
    setClassFunctions(L, kKeyboard.type, keyboard);
    setClassFunctions(L, kOneByOne.type, oneByOne);
    setClassFunctions(L, kAllAtOnce.type, allAtOnce);
    setClassFunctions(L, kMouse.type, mouse);
}

// Separate from the input listeners because these two classes offer only create: their function is
// given at that moment, and no register or clone function is installed here.
void openScriptListenerFunctions(lua_State* L) {
    static const luaL_Reg custom[] = {{"create", Custom_create}};
    static const luaL_Reg acceleration[] = {{"create", Acceleration_create}};
    setClassFunctions(L, "bt.EventListenerCustom", custom);
    setClassFunctions(L, "bt.EventListenerAcceleration", acceleration);
}

}  // namespace core_manual
}  // namespace bolt
