#pragma once

#include <functional>

#include "bolt/director/script/ScriptEngineProtocol.h"
#include "bolt/scripting/lua-bindings/host/LuaStack.h"

namespace bolt {

class Node;
class NotificationHub;

// Handler data of handleScriptEvent: the object the handler is bound to and the kind's payload.
struct BasicScriptData {
    void* nativeObject;
    void* value;
    BasicScriptData(void* object, void* payload = nullptr) : nativeObject(object), value(payload) {}
};

// Payload records of handleScriptEvent, in the field order the senders build them.
struct LuaEventTableCellData {
    void* cell;
};
struct LuaEventArmatureData {
    int eventType;  // 0 movement, 1 frame, 2 load progress
    void* eventData;
};
struct LuaArmatureMovementEventData {
    void* armature;
    int movementType;
    const char* movementId;
};
struct LuaArmatureFrameEventData {
    void* bone;
    const char* frameEventName;
    int originFrameIndex;
    int currentFrameIndex;
};
struct LuaEventAccelerationData {
    void* acc;
    void* event;
};
struct LuaEventKeyboarData {
    int keyCode;
    void* event;
};
struct LuaEventTouchData {
    void* touch;
    void* event;
};
struct LuaEventTouchesData {
    const void* touches;  // std::vector<Touch*>
    void* event;
};
struct LuaEventMouseData {
    void* event;
};
struct LuaTableViewEventData {
    void* value;  // points to the cell index (ssize_t)
};

// What a native callback keeps of the interpreter it was made in, so that when it runs it can tell
// whether that interpreter still runs: handler ids stored in one interpreter mean nothing to
// another. The callback must not keep the state it was made on: that may be a coroutine's, which
// can be finished and collected by then, and handlers are called on the main state anyway.
class LuaCallbackOrigin {
public:
    explicit LuaCallbackOrigin(lua_State* L) : _mainState(LuaStack::mainStateOf(L)) {}

    // The engine's stack when it still runs the interpreter the callback was made in; null once
    // that is gone. Arguments of a handler go on this stack's state, never on the maker's.
    LuaStack* liveStack() const;
    lua_State* mainState() const { return _mainState; }

private:
    lua_State* _mainState;
};

// The script engine of the Lua host, installed through the script-engine registry.
class LuaEngine : public ScriptEngineProtocol {
public:
    using ResultsCallback = LuaStack::ResultsCallback;

    // The one engine, made with its script stack on first call.
    static LuaEngine* getInstance();
    // The engine if made, without making it.
    static LuaEngine* peekInstance();

    // Stops the script call that runs now from outside it, as a termination request must when the
    // call runs on and the frame loop never gets control back. Made for a signal handler that
    // interrupted the scripts' thread (call it there, not from another thread: the coroutines it
    // reaches may be freed by that thread once they return); it only sets hooks. From then on
    // every instruction of the main state and of each coroutine running or resumed raises the
    // script error "interrupted" (a script's own pcall, or a debug.sethook that would clear the
    // hook, cannot keep it running, and an xpcall's message handler is not called for it), so the
    // call ends; until resumeScripts the stack calls no script function
    // (LuaStack::setScriptsStopped). A script's debug hook that loops, or a long call inside the
    // interpreter's C code, runs no instruction a hook sees: it is not stopped.
    // False, doing nothing, when no script call runs: the caller gets control back by itself.
    static bool interruptScripts();
    // Scripts run normally again (the run's own end still calls them).
    static void resumeScripts();

    ~LuaEngine() override;

    LuaStack* getLuaStack() const { return _stack; }
    LuaStack* scriptStack() const { return _stack; }

    int getScriptKind() override { return 1; }
    void forgetScriptObject(Ref* object) override;
    void forgetPlainScriptObject(void* object) override;
    void releaseScriptHandler(int handler) override;
    int duplicateScriptHandler(int handler) override;
    int runString(const char* code) override;
    int runScriptFile(const char* filename) override;
    // As LuaStack::runScriptFileChecked: whether the file itself loaded and ran to its end.
    bool runScriptFileChecked(const char* filename, int* result, std::string* error);
    int callGlobalFunction(const char* functionName) override;
    int sendScriptEvent(ScriptEngineEvent* event) override;
    bool reportScriptAssert(const char* message) override;
    void setCallFromScriptFlag(bool fromScript) override {}
    bool hasCallFromScriptFlag() override { return false; }
    bool parseConfigViaScript(int configType, const char* text) override;

    virtual void appendScriptSearchPath(const char* path);
    virtual void installPackageLoader(lua_CFunction loader);
    virtual int reloadModule(const char* moduleName);
    // Calls the script function of the hub's first observer of the name with the name; 0 when no
    // script observes it.
    virtual int postNotificationToScript(NotificationHub* hub, const char* name);
    virtual int callHandlerWithNumber(int handler, float number, Node* node);
    virtual int callHandlerWithEvent(int handler, const char* eventName, Ref* source, const char* className);
    virtual int handleScriptEvent(int handlerKind, void* data);
    virtual int handleScriptEventWithResults(int handlerKind, void* data, int numResults,
                                             const ResultsCallback& callback);

private:
    LuaEngine() = default;
    bool init();

    int handleNodeEvent(void* data);
    int handleMenuClickedEvent(void* data);
    int handleCallFuncActionEvent(void* data);
    int handleScheduler(void* data);
    int handleTouchEvent(void* data);
    int handleTouchesEvent(void* data);
    int handleKeypadEvent(void* data);
    int handleAccelerometerEvent(void* data);
    int handleControlEvent(void* data);
    int handleCommonEvent(void* data);

    int handleTableViewEvent(int kind, void* data);
    int handleAssetsManagerEvent(int kind, void* data);
    int handleArmatureWrapper(void* data);
    int handleEventAcceleration(void* data);
    int handleEventCustom(void* data);
    int handleEventKeyboard(int kind, void* data);
    int handleEventTouch(int kind, void* data);
    int handleEventTouches(int kind, void* data);
    int handleEventMouse(int kind, void* data);

    LuaStack* _stack = nullptr;
};

}  // namespace bolt
