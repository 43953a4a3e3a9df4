/*
 * Brings engine events to script handlers. An event arrives with a numbered kind or a handler kind
 * and an untyped record; a switch picks the method that knows the record's type, and that method
 * checks it, finds the handler id, pushes the arguments on the Lua stack and has LuaStack make the
 * call. The id comes from the record, from the notification hub or from ScriptHandlerMgr, and 0
 * stands for no handler. A single engine is kept in a namespace-level pointer, and it owns one
 * reference to its LuaStack from init until destruction. Table view queries take a route of their
 * own, because their answers go to a callback.
 */
#include "bolt/scripting/lua-bindings/host/LuaEngine.h"

#include <new>
#include <vector>

#include "bolt/director/events/EventAcceleration.h"
#include "bolt/director/events/NotificationHub.h"
#include "bolt/director/events/Touch.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scripting/lua-bindings/host/LuaScriptStop.h"
#include "bolt/scripting/lua-bindings/host/ScriptHandlerMgr.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace bolt {
namespace lua_engine_detail {

// Null until getInstance makes the engine, and null again once that engine is destroyed.
LuaEngine* instance = nullptr;

// Engine events carry untyped pointers; the senders pass nodes and other engine objects.
Ref* nodeRef(void* p) {
    // The way through Node lets the compiler apply any offset between a Node and its Ref base. The
    // pointer must have become untyped as a Node*, since a cast from void* adjusts nothing.
    return static_cast<Ref*>(static_cast<Node*>(p));
}
// For pointers that already hold the address of the Ref part: this cast keeps the address as it
// is.
Ref* plainRef(void* p) {
    return static_cast<Ref*>(p);
}

// Indexed by the phase of a touch record, so 2 gives "ended". Both event methods that read it
// refuse a phase outside 0..3 first.
const char* const kTouchPhases[] = {"began", "moved", "ended", "cancelled"};

}  // namespace lua_engine_detail

// Creates the engine on the first call and returns the same one afterwards. When allocation or
// init fails the result is null and the pointer stays null, so the next call tries again from the
// start.
LuaEngine* LuaEngine::getInstance() {
    if (lua_engine_detail::instance) return lua_engine_detail::instance;
    auto* engine = new (std::nothrow) LuaEngine();
    if (!engine) return nullptr;
    // Set before init runs, so that anything init calls which asks for the engine gets this one
    // and does not start a second.
    lua_engine_detail::instance = engine;
    if (!engine->init()) {
        // Withdrawn before it is freed, so nobody can reach a half-made engine. The destructor
        // copes with the null _stack that a failed init leaves.
        lua_engine_detail::instance = nullptr;
        delete engine;
        return nullptr;
    }
    return engine;
}

// Never creates an engine, unlike getInstance. It suits callers such as liveStack, for which a
// missing engine is an answer and not a reason to start one.
LuaEngine* LuaEngine::peekInstance() {
    return lua_engine_detail::instance;
}

// Reads no member of the engine: the stop belongs to lua_script_stop, and resumeScripts is the
// counterpart that lifts it.
bool LuaEngine::interruptScripts() {
    return lua_script_stop::interrupt();
}

void LuaEngine::resumeScripts() {
    lua_script_stop::lift();
}

// Answers whether the Lua state a callback was made for is still the one in use. The result is
// null without an engine, a stack or a recorded state, and also when the current engine runs a
// different main state, where the callback's handler id would belong to someone else's table of
// handlers.
LuaStack* LuaCallbackOrigin::liveStack() const {
    LuaEngine* engine = LuaEngine::peekInstance();
    LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    if (!stack || !_mainState || stack->getLuaState() != _mainState) return nullptr;
    return stack;
}

bool LuaEngine::init() {
    _stack = LuaStack::create();
    if (!_stack) return false;
    // The engine's own reference, given back by the release in the destructor.
    _stack->retain();
    lua_script_stop::install(_stack);
    return true;
}

LuaEngine::~LuaEngine() {
    if (_stack) {
        // Must come before the release: that may free the stack, and the stop would then be handed
        // a dead pointer.
        lua_script_stop::forget(_stack);
        _stack->release();
    }
    _stack = nullptr;
    // The comparison leaves the pointer alone when this engine is not the published one, as on the
    // failure path of getInstance, which has already cleared it.
    if (lua_engine_detail::instance == this) lua_engine_detail::instance = nullptr;
}

// An object has traces in two places, the Lua stack's records and the handler manager, and both
// must go. Handlers are looked up by object, so an entry left behind could be found for a later
// object at the same address.
void LuaEngine::forgetScriptObject(Ref* object) {
    _stack->forgetScriptObject(object);
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(object);
}

// The same two steps for an object that is not passed as a Ref. The address has to be the very one
// its handlers were registered under, since a void* cannot be adjusted to a base class.
void LuaEngine::forgetPlainScriptObject(void* object) {
    _stack->forgetPlainScriptObject(object);
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(object);
}

void LuaEngine::releaseScriptHandler(int handler) {
    _stack->releaseScriptHandler(handler);
}

int LuaEngine::duplicateScriptHandler(int handler) {
    // Lives until the end of the method, so the return value is computed before the frame ends.
    // The forwarding methods below that run script code are built the same way.
    LuaStackFrame frame(_stack->getLuaState());
    return _stack->duplicateScriptHandler(handler);
}

int LuaEngine::runString(const char* code) {
    LuaStackFrame frame(_stack->getLuaState());
    return _stack->runString(code);
}

int LuaEngine::runScriptFile(const char* filename) {
    LuaStackFrame frame(_stack->getLuaState());
    return _stack->runScriptFile(filename);
}

bool LuaEngine::runScriptFileChecked(const char* filename, int* result, std::string* error) {
    LuaStackFrame frame(_stack->getLuaState());
    return _stack->runScriptFileChecked(filename, result, error);
}

int LuaEngine::callGlobalFunction(const char* functionName) {
    LuaStackFrame frame(_stack->getLuaState());
    return _stack->callGlobalFunction(functionName);
}

// Takes no LuaStackFrame, unlike its neighbours: when the call does not come back, no local here
// is waiting for its destructor.
bool LuaEngine::reportScriptAssert(const char* message) {
    // Does not return while a script call is running.
    return _stack->reportScriptAssert(message);
}

void LuaEngine::appendScriptSearchPath(const char* path) {
    _stack->appendScriptSearchPath(path);
}

void LuaEngine::installPackageLoader(lua_CFunction loader) {
    _stack->installPackageLoader(loader);
}

int LuaEngine::reloadModule(const char* moduleName) {
    LuaStackFrame frame(_stack->getLuaState());
    return _stack->reloadModule(moduleName);
}

// Offers the text to the global script function __onParseConfig. False means either that no such
// function exists or that it answered 0; the caller cannot tell the two apart.
bool LuaEngine::parseConfigViaScript(int configType, const char* text) {
    lua_State* L = _stack->getLuaState();
    LuaStackFrame frame(L);
    lua_getglobal(L, "__onParseConfig");
    if (!lua_isfunction(L, -1)) return false;
    _stack->pushInteger(configType);
    _stack->pushString(text ? text : "");
    // The 2 counts the arguments above the function. From the bottom up the stack holds the
    // function, the config type and the text, which is the order lua_pcall expects.
    return _stack->callFunctionOnTop(2) != 0;
}

// The handler id comes from the hub, which keeps its script observers by name, and not from
// ScriptHandlerMgr. The script receives the name alone.
int LuaEngine::postNotificationToScript(NotificationHub* hub, const char* name) {
    if (!hub || !name) return 0;
    const int handler = hub->findScriptHandler(name);
    if (handler == 0) return 0;
    LuaStackFrame frame(_stack->getLuaState());
    _stack->pushString(name);
    return _stack->callHandler(handler, 1);
}

// Handler 0 means that none is set, and the answer is then 0 as well, so a caller cannot tell a
// missing handler from one that answered 0.
int LuaEngine::callHandlerWithNumber(int handler, float number, Node* node) {
    if (handler == 0) return 0;
    LuaStackFrame frame(_stack->getLuaState());
    _stack->pushFloat(number);
    return _stack->callHandler(handler, 1);
}

int LuaEngine::callHandlerWithEvent(int handler, const char* eventName, Ref* source, const char* className) {
    if (handler == 0) return 0;
    LuaStackFrame frame(_stack->getLuaState());
    _stack->pushString(eventName ? eventName : "");
    // Must keep step with the pushes: the handler gets the event name, and the source as a second
    // argument only when there is one.
    int args = 1;
    if (source) {
        _stack->pushRefObject(source, className ? className : "bt.Ref");
        ++args;
    }
    return _stack->callHandler(handler, args);
}

// ---- numbered script events ----

int LuaEngine::sendScriptEvent(ScriptEngineEvent* event) {
    if (!event) return 0;
    // The kind alone decides which record type the data is cast to, with no check that they match,
    // so a new kind needs its sender and its method to agree on the struct. Null data is caught
    // inside the methods.
    switch (event->kind) {
        case kScriptEventNode:
            return handleNodeEvent(event->data);
        case kScriptEventMenuItem:
            return handleMenuClickedEvent(event->data);
        case kScriptEventCallFunction:
            return handleCallFuncActionEvent(event->data);
        case kScriptEventSchedule:
            return handleScheduler(event->data);
        case kScriptEventTouch:
            return handleTouchEvent(event->data);
        case kScriptEventTouches:
            return handleTouchesEvent(event->data);
        case kScriptEventKeypad:
            return handleKeypadEvent(event->data);
        case kScriptEventAccelerometer:
            return handleAccelerometerEvent(event->data);
        case kScriptEventControl:
            return handleControlEvent(event->data);
        case kScriptEventCommon:
            return handleCommonEvent(event->data);
        default:
            return 0;
    }
}

int LuaEngine::handleNodeEvent(void* data) {
    auto* record = static_cast<ScriptObjectData*>(data);
    if (!record || !record->object || !record->value) return 0;
    int handler = ScriptHandlerMgr::getInstance()->findObjectHandler(
        record->object, ScriptHandlerMgr::HandlerType::NodeLifecycle);
    if (handler == 0) return 0;
    static const char* const kNames[] = {"enter", "exit", "enterTransitionFinish", "exitTransitionStart",
                                         "cleanup"};
    int action = *static_cast<int*>(record->value);
    // Bounds the index into the five names above: 0 gives "enter" and 4 gives "cleanup". A new
    // name needs this limit raised with it.
    if (action < 0 || action > 4) return 0;
    LuaStackFrame frame(_stack->getLuaState());
    _stack->pushString(kNames[action]);
    return _stack->callHandler(handler, 1);
}

int LuaEngine::handleMenuClickedEvent(void* data) {
    auto* record = static_cast<ScriptObjectData*>(data);
    if (!record || !record->object) return 0;
    int handler = ScriptHandlerMgr::getInstance()->findObjectHandler(
        record->object, ScriptHandlerMgr::HandlerType::MenuItemActivated);
    if (handler == 0) return 0;
    // The record's object has to be a Node, because its tag is read here. The script gets the tag
    // first and the item second.
    auto* item = static_cast<Node*>(record->object);
    LuaStackFrame frame(_stack->getLuaState());
    _stack->pushInteger(item->getTag());
    _stack->pushRefObject(item, "bt.MenuItem");
    return _stack->callHandler(handler, 2);
}

int LuaEngine::handleCallFuncActionEvent(void* data) {
    auto* record = static_cast<ScriptObjectData*>(data);
    if (!record || !record->object) return 0;
    int handler = ScriptHandlerMgr::getInstance()->findObjectHandler(
        record->object, ScriptHandlerMgr::HandlerType::CallFuncRun);
    if (handler == 0) return 0;
    LuaStackFrame frame(_stack->getLuaState());
    int args = 0;
    // The node is optional: without it the handler is still called, with no arguments.
    if (record->value) {
        _stack->pushRefObject(lua_engine_detail::nodeRef(record->value), "bt.Node");
        args = 1;
    }
    return _stack->callHandler(handler, args);
}

// The record brings its own handler id, so nothing is looked up by object.
int LuaEngine::handleScheduler(void* data) {
    auto* record = static_cast<ScriptScheduleData*>(data);
    if (!record || record->handlerId == 0) return 0;
    LuaStackFrame frame(_stack->getLuaState());
    _stack->pushFloat(record->elapsed);
    return _stack->callHandler(record->handlerId, 1);
}

int LuaEngine::handleTouchEvent(void* data) {
    auto* record = static_cast<ScriptTouchData*>(data);
    if (!record || !record->layer || !record->touch) return 0;
    int handler = ScriptHandlerMgr::getInstance()->findObjectHandler(
        record->layer, ScriptHandlerMgr::HandlerType::LayerTouches);
    // The phase is checked before it indexes kTouchPhases, which has four entries.
    if (handler == 0 || record->phase < 0 || record->phase > 3) return 0;
    Vec2 point = static_cast<Touch*>(record->touch)->getLocation();
    LuaStackFrame frame(_stack->getLuaState());
    _stack->pushString(lua_engine_detail::kTouchPhases[record->phase]);
    _stack->pushFloat(point.x);
    _stack->pushFloat(point.y);
    return _stack->callHandler(handler, 3);
}

int LuaEngine::handleTouchesEvent(void* data) {
    auto* record = static_cast<ScriptTouchesData*>(data);
    if (!record || !record->layer || !record->touches) return 0;
    int handler = ScriptHandlerMgr::getInstance()->findObjectHandler(
        record->layer, ScriptHandlerMgr::HandlerType::LayerTouches);
    // A reference, not a copy: the sender's vector must stay alive and unchanged while the table
    // is filled. The untyped pointer must point to exactly this vector type.
    const auto& touches = *static_cast<const std::vector<Touch*>*>(record->touches);
    if (handler == 0 || touches.empty() || record->phase < 0 || record->phase > 3) return 0;
    lua_State* L = _stack->getLuaState();
    LuaStackFrame frame(L);
    _stack->pushString(lua_engine_detail::kTouchPhases[record->phase]);
    lua_newtable(L);
    // The table is flat, with x, y and id for each touch. Touches at (10, 20) with id 0 and (30,
    // 40) with id 1 give {10, 20, 0, 30, 40, 1}. The index moves only when a value is stored, so a
    // null touch that is skipped leaves no hole.
    int index = 1;
    for (Touch* touch : touches) {
        if (!touch) continue;
        Vec2 point = touch->getLocation();
        lua_pushnumber(L, point.x);
        // With the value on top the table is at -2. Storing pops the value, so the table is on top
        // again for the next push.
        lua_rawseti(L, -2, index++);
        lua_pushnumber(L, point.y);
        lua_rawseti(L, -2, index++);
        lua_pushinteger(L, touch->getId());
        lua_rawseti(L, -2, index++);
    }
    return _stack->callHandler(handler, 2);
}

int LuaEngine::handleKeypadEvent(void* data) {
    auto* record = static_cast<ScriptKeypadData*>(data);
    if (!record || !record->layer) return 0;
    int handler = ScriptHandlerMgr::getInstance()->findObjectHandler(
        record->layer, ScriptHandlerMgr::HandlerType::LayerKeypad);
    if (handler == 0) return 0;
    // Scripts know only the two device keys; any other key is not theirs to hear.
    const char* name = record->keyCode == 7 ? "backClicked" : record->keyCode == 18 ? "menuClicked" : nullptr;
    // Any other key ends here, before the Lua stack is touched.
    if (!name) return 0;
    LuaStackFrame frame(_stack->getLuaState());
    _stack->pushString(name);
    return _stack->callHandler(handler, 1);
}

int LuaEngine::handleAccelerometerEvent(void* data) {
    auto* record = static_cast<ScriptObjectData*>(data);
    if (!record || !record->object || !record->value) return 0;
    int handler = ScriptHandlerMgr::getInstance()->findObjectHandler(
        record->object, ScriptHandlerMgr::HandlerType::LayerAcceleration);
    if (handler == 0) return 0;
    auto* acc = static_cast<Acceleration*>(record->value);
    LuaStackFrame frame(_stack->getLuaState());
    // Narrowed to float on this route, the timestamp included. handleEventAcceleration passes the
    // same fields without narrowing, so a large timestamp may read differently there.
    _stack->pushFloat(static_cast<float>(acc->x));
    _stack->pushFloat(static_cast<float>(acc->y));
    _stack->pushFloat(static_cast<float>(acc->z));
    _stack->pushFloat(static_cast<float>(acc->timestamp));
    return _stack->callHandler(handler, 4);
}

int LuaEngine::handleControlEvent(void* data) {
    auto* record = static_cast<ScriptObjectData*>(data);
    if (!record || !record->object || !record->value) return 0;
    int mask = *static_cast<int*>(record->value);
    int result = 0;
    LuaStackFrame frame(_stack->getLuaState());
    // Each of the nine bits has a handler kind of its own, counted up from ControlEventBit0, so
    // those kinds must stay consecutive in the enumeration. A mask of 5 (bits 0 and 2) looks up
    // ControlEventBit0 and ControlEventBit0 + 2.
    for (int bit = 0; bit <= 8; ++bit) {
        if (!(mask & (1 << bit))) continue;
        int handler = ScriptHandlerMgr::getInstance()->findObjectHandler(
            record->object, int(ScriptHandlerMgr::HandlerType::ControlEventBit0) + bit);
        if (handler == 0) continue;
        _stack->pushRefObject(lua_engine_detail::plainRef(record->object), "bt.Ref");
        // The whole mask goes to the script, not just the bit that chose this handler.
        _stack->pushInteger(mask);
        // Each call overwrites the last answer, so the caller gets that of the highest bit with a
        // handler, or 0 when there was none.
        result = _stack->callHandler(handler, 2);
    }
    return result;
}

int LuaEngine::handleCommonEvent(void* data) {
    auto* record = static_cast<ScriptCommonData*>(data);
    if (!record || record->handlerId == 0) return 0;
    LuaStackFrame frame(_stack->getLuaState());
    _stack->pushString(record->eventName);
    int args = 1;
    if (record->eventSource) {
        // An empty class name falls back to the base script type.
        const char* className = record->eventSourceClassName[0] ? record->eventSourceClassName : "bt.Ref";
        _stack->pushRefObject(record->eventSource, className);
        ++args;
    }
    return _stack->callHandler(record->handlerId, args);
}

// ---- handler-kind routes of the widget, extension and animation modules ----

int LuaEngine::handleScriptEvent(int handlerKind, void* data) {
    auto* basic = static_cast<BasicScriptData*>(data);
    // Tested once here for all the routes below. They read the record without testing it again, so
    // they must be reached through this method. The value is left to them, because some kinds do
    // without one.
    if (!basic || !basic->nativeObject) return 0;
    using HT = ScriptHandlerMgr::HandlerType;
    // Routes that serve several kinds are passed the kind again, to find the handler registered
    // for exactly that one. The table view's size, cell and count queries are absent and answer 0
    // here: they belong to handleScriptEventWithResults.
    switch (HT(handlerKind)) {
        case HT::ScrollViewScrolled:
        case HT::ScrollViewZoomed:
        case HT::TableCellTouched:
        case HT::TableCellHighlighted:
        case HT::TableCellUnhighlighted:
        case HT::TableCellWillRecycle:
            return handleTableViewEvent(handlerKind, data);
        case HT::AssetsUpdateProgress:
        case HT::AssetsUpdateSuccess:
        case HT::AssetsUpdateError:
            return handleAssetsManagerEvent(handlerKind, data);
        case HT::ArmatureEvent:
            return handleArmatureWrapper(data);
        case HT::AccelerationListener:
            return handleEventAcceleration(data);
        case HT::CustomEventListener:
            return handleEventCustom(data);
        case HT::KeyPressed:
        case HT::KeyReleased:
            return handleEventKeyboard(handlerKind, data);
        case HT::TouchBegan:
        case HT::TouchMoved:
        case HT::TouchEnded:
        case HT::TouchCancelled:
            return handleEventTouch(handlerKind, data);
        case HT::TouchesBegan:
        case HT::TouchesMoved:
        case HT::TouchesEnded:
        case HT::TouchesCancelled:
            return handleEventTouches(handlerKind, data);
        case HT::MouseDown:
        case HT::MouseUp:
        case HT::MouseMove:
        case HT::MouseScroll:
            return handleEventMouse(handlerKind, data);
        default:
            return 0;
    }
}

int LuaEngine::handleTableViewEvent(int kind, void* data) {
    auto* basic = static_cast<BasicScriptData*>(data);
    if (!basic->value) return 0;
    int handler = ScriptHandlerMgr::getInstance()->findObjectHandler(basic->nativeObject, kind);
    if (handler == 0) return 0;
    LuaStackFrame frame(_stack->getLuaState());
    // Scrolling and zooming concern the view alone. They are settled before the value is read as a
    // cell record, so for them it only has to be non-null.
    if (kind == int(ScriptHandlerMgr::HandlerType::ScrollViewScrolled) ||
        kind == int(ScriptHandlerMgr::HandlerType::ScrollViewZoomed)) {
        _stack->pushRefObject(lua_engine_detail::nodeRef(basic->nativeObject), "bt.TableView");
        return _stack->callHandler(handler, 1);
    }
    void* cell = static_cast<LuaEventTableCellData*>(basic->value)->cell;
    if (!cell) return 0;
    _stack->pushRefObject(lua_engine_detail::nodeRef(basic->nativeObject), "bt.TableView");
    _stack->pushRefObject(lua_engine_detail::nodeRef(cell), "bt.TableViewCell");
    return _stack->callHandler(handler, 2);
}

int LuaEngine::handleAssetsManagerEvent(int kind, void* data) {
    auto* basic = static_cast<BasicScriptData*>(data);
    int handler = ScriptHandlerMgr::getInstance()->findObjectHandler(basic->nativeObject, kind);
    if (handler == 0) return 0;
    LuaStackFrame frame(_stack->getLuaState());
    // Success carries no value, so it is handled before the null test that progress and error need
    // for their number.
    if (kind == int(ScriptHandlerMgr::HandlerType::AssetsUpdateSuccess))
        return _stack->callHandler(handler, 0);
    if (!basic->value) return 0;
    _stack->pushInteger(*static_cast<int*>(basic->value));
    return _stack->callHandler(handler, 1);
}

int LuaEngine::handleArmatureWrapper(void* data) {
    auto* basic = static_cast<BasicScriptData*>(data);
    auto* record = static_cast<LuaEventArmatureData*>(basic->value);
    if (!record) return 0;
    int handler = ScriptHandlerMgr::getInstance()->findObjectHandler(
        basic->nativeObject, ScriptHandlerMgr::HandlerType::ArmatureEvent);
    if (handler == 0) return 0;
    LuaStackFrame frame(_stack->getLuaState());
    // The event type tells which struct eventData points to: 0 a movement, 1 a frame event on a
    // bone, 2 a plain float. An unknown type calls nothing.
    switch (record->eventType) {
        case 0: {
            auto* movement = static_cast<LuaArmatureMovementEventData*>(record->eventData);
            if (!movement) return 0;
            _stack->pushRefObject(lua_engine_detail::nodeRef(movement->armature), "bts.Armature");
            _stack->pushInteger(movement->movementType);
            // A missing id becomes empty text, so the script still gets three arguments in their
            // usual places.
            _stack->pushString(movement->movementId ? movement->movementId : "");
            _stack->callHandler(handler, 3);
            break;
        }
        case 1: {
            auto* frameEvent = static_cast<LuaArmatureFrameEventData*>(record->eventData);
            if (!frameEvent) return 0;
            _stack->pushRefObject(lua_engine_detail::nodeRef(frameEvent->bone), "bts.Bone");
            _stack->pushString(frameEvent->frameEventName ? frameEvent->frameEventName : "");
            _stack->pushInteger(frameEvent->originFrameIndex);
            _stack->pushInteger(frameEvent->currentFrameIndex);
            _stack->callHandler(handler, 4);
            break;
        }
        case 2: {
            if (!record->eventData) return 0;
            _stack->pushFloat(*static_cast<float*>(record->eventData));
            _stack->callHandler(handler, 1);
            break;
        }
        default:
            break;
    }
    // What the script answers is dropped: armature events return 0 in every case.
    return 0;
}

int LuaEngine::handleEventAcceleration(void* data) {
    auto* basic = static_cast<BasicScriptData*>(data);
    auto* record = static_cast<LuaEventAccelerationData*>(basic->value);
    if (!record || !record->acc) return 0;
    int handler = ScriptHandlerMgr::getInstance()->findObjectHandler(
        basic->nativeObject, ScriptHandlerMgr::HandlerType::AccelerationListener);
    if (handler == 0) return 0;
    auto* acc = static_cast<Acceleration*>(record->acc);
    lua_State* L = _stack->getLuaState();
    LuaStackFrame frame(L);
    _stack->pushRefObject(lua_engine_detail::plainRef(record->event), "bt.Event");
    // These direct pushes land on the same Lua stack as the event above, since L is the state of
    // _stack. The script therefore sees the event, x, y, z and the timestamp, in that order.
    lua_pushnumber(L, acc->x);
    lua_pushnumber(L, acc->y);
    lua_pushnumber(L, acc->z);
    lua_pushnumber(L, acc->timestamp);
    return _stack->callHandler(handler, 5);
}

int LuaEngine::handleEventCustom(void* data) {
    auto* basic = static_cast<BasicScriptData*>(data);
    if (!basic->value) return 0;
    int handler = ScriptHandlerMgr::getInstance()->findObjectHandler(
        basic->nativeObject, ScriptHandlerMgr::HandlerType::CustomEventListener);
    if (handler == 0) return 0;
    LuaStackFrame frame(_stack->getLuaState());
    // Here the value is the event object itself, with no record struct around it.
    _stack->pushRefObject(lua_engine_detail::plainRef(basic->value), "bt.EventCustom");
    return _stack->callHandler(handler, 1);
}

int LuaEngine::handleEventKeyboard(int kind, void* data) {
    auto* basic = static_cast<BasicScriptData*>(data);
    auto* record = static_cast<LuaEventKeyboarData*>(basic->value);
    if (!record) return 0;
    // Press and release have separate handlers, chosen by kind. The script is not told the kind,
    // only the key code and the event.
    int handler = ScriptHandlerMgr::getInstance()->findObjectHandler(basic->nativeObject, kind);
    if (handler == 0) return 0;
    LuaStackFrame frame(_stack->getLuaState());
    _stack->pushInteger(record->keyCode);
    _stack->pushRefObject(lua_engine_detail::plainRef(record->event), "bt.Event");
    return _stack->callHandler(handler, 2);
}

int LuaEngine::handleEventTouch(int kind, void* data) {
    auto* basic = static_cast<BasicScriptData*>(data);
    auto* record = static_cast<LuaEventTouchData*>(basic->value);
    if (!record || !record->touch || !record->event) return 0;
    int handler = ScriptHandlerMgr::getInstance()->findObjectHandler(basic->nativeObject, kind);
    if (handler == 0) return 0;
    LuaStackFrame frame(_stack->getLuaState());
    _stack->pushRefObject(lua_engine_detail::plainRef(record->touch), "bt.Touch");
    _stack->pushRefObject(lua_engine_detail::plainRef(record->event), "bt.Event");
    return _stack->callHandler(handler, 2);
}

int LuaEngine::handleEventTouches(int kind, void* data) {
    auto* basic = static_cast<BasicScriptData*>(data);
    auto* record = static_cast<LuaEventTouchesData*>(basic->value);
    if (!record || !record->event || !record->touches) return 0;
    const auto& touches = *static_cast<const std::vector<Touch*>*>(record->touches);
    // No touches, no call: a script handler can count on at least one entry in its table.
    if (touches.empty()) return 0;
    int handler = ScriptHandlerMgr::getInstance()->findObjectHandler(basic->nativeObject, kind);
    if (handler == 0) return 0;
    lua_State* L = _stack->getLuaState();
    LuaStackFrame frame(L);
    lua_newtable(L);
    int index = 1;
    for (Touch* touch : touches) {
        // Touch is a complete type here, so the compiler converts it to its Ref base and no helper
        // is needed. The entries are the touch objects themselves, unlike the flat numbers of
        // handleTouchesEvent, and keep the vector's order from index 1.
        _stack->pushRefObject(touch, "bt.Touch");
        lua_rawseti(L, -2, index++);
    }
    // Pushed only after the loop, which needs the table directly below each new entry.
    _stack->pushRefObject(lua_engine_detail::plainRef(record->event), "bt.Event");
    return _stack->callHandler(handler, 2);
}

int LuaEngine::handleEventMouse(int kind, void* data) {
    auto* basic = static_cast<BasicScriptData*>(data);
    auto* record = static_cast<LuaEventMouseData*>(basic->value);
    if (!record || !record->event) return 0;
    int handler = ScriptHandlerMgr::getInstance()->findObjectHandler(basic->nativeObject, kind);
    if (handler == 0) return 0;
    LuaStackFrame frame(_stack->getLuaState());
    _stack->pushRefObject(lua_engine_detail::plainRef(record->event), "bt.Event");
    // Button, movement and scroll details are not unpacked: the script reads them from the event,
    // and the kind shows only in which handler runs.
    return _stack->callHandler(handler, 1);
}

int LuaEngine::handleScriptEventWithResults(int handlerKind, void* data, int numResults,
                                            const ResultsCallback& callback) {
    using HT = ScriptHandlerMgr::HandlerType;
    // Only the three table view questions have answers to collect; any other kind is turned away
    // before the record is read.
    if (handlerKind != int(HT::TableCellSizeQuery) && handlerKind != int(HT::TableCellQuery) &&
        handlerKind != int(HT::TableCellCountQuery)) {
        return 0;
    }
    auto* basic = static_cast<BasicScriptData*>(data);
    // numResults only has to be positive. How many values are asked of the script follows from the
    // kind further down.
    if (!basic || !basic->nativeObject || !basic->value || numResults <= 0) return 0;
    int handler = ScriptHandlerMgr::getInstance()->findObjectHandler(basic->nativeObject, handlerKind);
    if (handler == 0) return 0;
    auto* record = static_cast<LuaTableViewEventData*>(basic->value);
    _stack->pushRefObject(lua_engine_detail::nodeRef(basic->nativeObject), "bt.TableView");
    // The count does not depend on a cell, so it is asked with the view as the only argument,
    // before the index is read.
    if (handlerKind == int(HT::TableCellCountQuery))
        return _stack->callHandlerWithResults(handler, 1, 1, callback);
    // A missing index counts as 0. When present it must point to an ssize_t, as the cast does not
    // check.
    ssize_t index = record->value ? *static_cast<ssize_t*>(record->value) : 0;
    lua_pushnumber(_stack->getLuaState(), static_cast<lua_Number>(index));
    // A size query collects two values from the script and a cell query one; the callback passed
    // in takes them over. The arguments are the view and the index.
    return _stack->callHandlerWithResults(handler, 2, handlerKind == int(HT::TableCellSizeQuery) ? 2 : 1,
                                          callback);
}

}  // namespace bolt
