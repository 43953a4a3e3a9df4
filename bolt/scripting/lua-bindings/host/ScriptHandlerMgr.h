#pragma once

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "bolt/scene/actions/CallFunc.h"

struct lua_State;

namespace bolt {

class Node;

// Remembers which script handler id belongs to which object for which kind of event.
class ScriptHandlerMgr {
public:
    enum class HandlerType : int {
        NodeLifecycle = 0,
        MenuItemActivated = 1,
        CallFuncRun = 2,
        LayerTouches = 4,
        LayerKeypad = 5,
        LayerAcceleration = 6,
        ControlEventBit0 = 7,
        ControlEventBit1,
        ControlEventBit2,
        ControlEventBit3,
        ControlEventBit4,
        ControlEventBit5,
        ControlEventBit6,
        ControlEventBit7,
        ControlEventBit8 = 15,
        SocketOpened = 16,
        SocketMessage = 17,
        SocketClosed = 18,
        SocketError = 19,
        GLNodeDraw = 20,
        ScrollViewScrolled = 21,
        ScrollViewZoomed = 22,
        TableCellTouched = 23,
        TableCellHighlighted = 24,
        TableCellUnhighlighted = 25,
        TableCellWillRecycle = 26,
        TableCellSizeQuery = 27,
        TableCellQuery = 28,
        TableCellCountQuery = 29,
        RequestStateChange = 30,
        AssetsUpdateProgress = 31,
        AssetsUpdateSuccess = 32,
        AssetsUpdateError = 33,
        ArmatureEvent = 35,
        AccelerationListener = 36,
        CustomEventListener = 37,
        KeyPressed = 38,
        KeyReleased = 39,
        TouchBegan = 40,
        TouchMoved = 41,
        TouchEnded = 42,
        TouchCancelled = 43,
        TouchesBegan = 44,
        TouchesMoved = 45,
        TouchesEnded = 46,
        TouchesCancelled = 47,
        MouseDown = 48,
        MouseUp = 49,
        MouseMove = 50,
        MouseScroll = 51,
        ContactBegin = 53,
        ContactPreSolve = 54,
        ContactPostSolve = 55,
        ContactSeparate = 56,
        FocusChanged = 57,
        SpineStart = 64,
        SpineEnd = 65,
        SpineComplete = 66,
        SpineEvent = 67,
        CustomKindBase = 10000,
    };

    using HandlerPair = std::pair<int, int>;  // (kind, handler id)
    using HandlerList = std::vector<HandlerPair>;

    static ScriptHandlerMgr* getInstance();
    // Frees the map; ids still bound are not released (the interpreter may be gone).
    static void destroyInstance();

    // 0 when none or when the object is null.
    int findObjectHandler(void* object, HandlerType kind);
    int findObjectHandler(void* object, int kind) { return findObjectHandler(object, HandlerType(kind)); }
    // Replaces (and releases) an id already bound under the kind.
    void registerScriptHandler(void* object, int handler, HandlerType kind);
    void registerScriptHandler(void* object, int handler, int kind) {
        registerScriptHandler(object, handler, HandlerType(kind));
    }
    void unregisterScriptHandler(void* object, HandlerType kind);
    void unregisterScriptHandler(void* object, int kind) {
        unregisterScriptHandler(object, HandlerType(kind));
    }
    void removeObjectAllHandlers(void* object);
    // A kind of 10000 or above that the object does not use yet.
    HandlerType registerCustomHandler(void* object, int handler);

    const std::map<void*, HandlerList>& handlers() const { return _objectHandlers; }

private:
    ScriptHandlerMgr() = default;
    ~ScriptHandlerMgr() = default;

    std::map<void*, HandlerList> _objectHandlers;
};

// The call-function action whose callback runs a script handler (bound under kind CallFuncRun).
class LuaCallFunc : public CallFuncN {
public:
    using Callback = std::function<void(void*, Node*)>;

    // Autoreleased; null on failure.
    static LuaCallFunc* create(const Callback& callback);
    ~LuaCallFunc() override;

    bool initWithCallback(const Callback& callback);
    void execute() override;
    // Null when no handler is bound to this action.
    LuaCallFunc* clone() const override;

protected:
    LuaCallFunc() = default;

    Callback _functionLua;
};

}  // namespace bolt

// Opens the script table "ScriptHandlerMgr".
int lua_bolt_open_script_handler_mgr(lua_State* L);
