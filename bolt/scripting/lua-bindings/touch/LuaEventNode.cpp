/*
 * Turns touches on scene nodes into calls of one Lua function, and keeps the per-node records that
 * carry the touch settings. The registry makes a record on request; enabling the record registers
 * it with the touch manager, whose capture and target calls end in one of two dispatch methods,
 * which build an event table and hand it to the script. A dying node reaches the registry through
 * an observer placed in front of the script engine, which detaches and drops its record. The
 * registry pointer is shared by all of these parts and goes back to null when the last record
 * leaves.
 */
#include "bolt/scripting/lua-bindings/touch/LuaEventNode.h"

#include <atomic>
#include <cstdio>
#include <new>
#include <string>
#include <thread>

extern "C" {
#include <lua.h>
}

#include "bolt/director/events/Touch.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scripting/lua-bindings/host/LuaEngine.h"
#include "bolt/scripting/lua-bindings/host/LuaStack.h"
#include "bolt/scripting/lua-bindings/touch/LuaTouchEventManager.h"

namespace bolt {
namespace node_touch_detail {

// Null until the first getInstance and again after the last record is removed, so code that must
// not create a registry tests it or uses peekInstance.
LuaNodeManager* nodeManager = nullptr;

// The index key of a node: the address of its Ref part, which is also what a dying object reports.
const void* nodeKey(Node* node) {
    // The cast to Ref comes before the cast to void because a base part may lie at another address
    // than the whole object. Storing and looking up must use this same conversion, or a death
    // report would miss its entry.
    return static_cast<const void*>(static_cast<Ref*>(node));
}

// Records do not hold their nodes. To hear of a node's death, this observer stands in front of the
// installed script engine once the first record is made: it reports kind 2, so every dying object
// passes through it, and it forwards to the engine exactly what the object would have sent it.
// Objects also die on worker threads; nodes (and records) live on the main thread only, so only
// deaths on the thread that made the records are looked at. It stays installed until the script
// engine is replaced, so that the observer slot changes as rarely as it did without it.
class NodeDeathWatch final : public ScriptObjectObserver {
public:
    int getScriptKind() override { return 2; }

    // The engine is told first, then the registry. The default thread id in _mainThread matches no
    // running thread, so before install has run the second step is skipped.
    void forgetScriptObject(Ref* object) override {
        ScriptObjectObserver* engine = _engine.load(std::memory_order_acquire);
        // An object without a script id is passed on only if the engine itself reports kind 2.
        // Since this observer reports 2 for itself, it receives objects the engine did not ask for
        // and has to filter them here.
        if (engine && (object->_luaID != 0 || engine->getScriptKind() == 2))
            engine->forgetScriptObject(object);
        if (std::this_thread::get_id() == _mainThread.load(std::memory_order_acquire)) {
            LuaNodeManager::nodeDestroyed(object);
        }
    }

    void forgetPlainScriptObject(void* object) override {
        ScriptObjectObserver* engine = _engine.load(std::memory_order_acquire);
        if (engine) engine->forgetPlainScriptObject(object);
    }

    // Runs after each new record, not just the first. If a new engine has taken the observer slot
    // since, current differs from this, and the watch wraps that engine; if the watch is still in
    // place, nothing changes, which also keeps it from forwarding to itself.
    void install() {
        ScriptObjectObserver* current = Ref::getScriptObjectObserver();
        if (current == this) return;
        // Both fields are stored before the watch is published in the slot, so a death reported
        // right afterwards finds the engine to forward to. A null current is accepted: the
        // forwarding methods then skip the engine.
        _mainThread.store(std::this_thread::get_id(), std::memory_order_release);
        _engine.store(current, std::memory_order_release);
        Ref::setScriptObjectObserver(this);
    }

private:
    std::atomic<ScriptObjectObserver*> _engine{nullptr};
    std::atomic<std::thread::id> _mainThread{};
};

// Never freed: objects may die during exit, after static destructors.
NodeDeathWatch& deathWatch() {
    static NodeDeathWatch* watch = new NodeDeathWatch();
    return *watch;
}

const char* kindName(LuaTouchEventKind kind) {
    switch (kind) {
        case LuaTouchEventKind::Began:
            return "began";
        case LuaTouchEventKind::Moved:
            return "moved";
        case LuaTouchEventKind::Ended:
            return "ended";
        case LuaTouchEventKind::Cancelled:
            return "cancelled";
        case LuaTouchEventKind::Added:
            return "added";
        case LuaTouchEventKind::Removed:
            return "removed";
    }
    // Reached only by a value outside the enumeration; dispatchMultiTouch tests for this null
    // before it builds an event.
    return nullptr;
}

const char* phaseName(LuaTouchPhase phase) {
    return phase == LuaTouchPhase::Capturing ? "capturing" : "targeting";
}

// Fills the four position keys, used both for the top level of a single-touch event and for each
// entry of a multi-touch "points" table.
void addLocation(LuaScriptValueMap& map, Touch* touch) {
    const Vec2 location = touch->getLocation();
    const Vec2 previous = touch->getPreviousLocation();
    map["x"] = LuaScriptValue::fromFloat(location.x);
    map["y"] = LuaScriptValue::fromFloat(location.y);
    map["prevX"] = LuaScriptValue::fromFloat(previous.x);
    map["prevY"] = LuaScriptValue::fromFloat(previous.y);
}

// Pushes "EventDispatcher" of the class table "bt.Node", the node's script object and the event
// number. False (with the stack as it was) when the node has no script object.
bool pushScriptDispatcher(lua_State* L, Node* node, LuaTouchPhase phase) {
    // Raw access reads the registry and class table without metamethods, so a "tolua_ubox"
    // reachable only through a metatable does not count as the class's own. The class table's
    // index is kept as an absolute one because each push shifts the relative ones.
    lua_pushstring(L, "bt.Node");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) return false;
    const int classTable = lua_gettop(L);
    lua_pushstring(L, "EventDispatcher");
    lua_rawget(L, classTable);
    // The box that maps object addresses to their userdata: the class's own, else the global one.
    lua_pushstring(L, "tolua_ubox");
    lua_rawget(L, classTable);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
    if (!lua_istable(L, -1)) return false;
    lua_pushlightuserdata(L, node);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1)) return false;
    // Before this the stack holds class table, function, box, node object. Taking out the box puts
    // the node directly above the function, as its first argument; the phase number (3 capturing,
    // 2 targeting) follows, and deliver adds the event table as the third.
    lua_remove(L, -2);  // the box
    lua_pushinteger(L, static_cast<lua_Integer>(phase));
    return true;
}

// Calls the dispatcher with the event table; true when it answered 1 (true or a number that
// truncates to 1). The stack is left as it was found: the caller may be a script function.
bool deliver(Node* node, LuaTouchPhase phase, const LuaScriptValueMap& event) {
    if (node == nullptr || node->_luaID == 0) return false;
    LuaEngine* engine = LuaEngine::peekInstance();
    LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    lua_State* L = stack ? stack->getLuaState() : nullptr;
    // C code must reserve Lua stack slots itself. The lookup has at most four values of its own on
    // the stack at once, and the event table comes on top of the four that remain, so 8 leaves
    // some room.
    if (L == nullptr || !lua_checkstack(L, 8)) return false;
    LuaStackFrame frame(L);
    if (!pushScriptDispatcher(L, node, phase)) return false;
    stack->pushScriptValueMap(event);
    // The 3 counts the arguments above the function: node object, phase number, event table. Any
    // answer other than 1 counts as not handled.
    return stack->callFunctionOnTop(3) == 1;
}

}  // namespace node_touch_detail

// ---- LuaEventNode -----------------------------------------------------------------------------

LuaEventNode* LuaEventNode::create(Node* node) {
    auto* record = new (std::nothrow) LuaEventNode(node);
    if (record) record->autorelease();
    return record;
}

LuaEventNode::LuaEventNode(Node* node) : _node(node) {}

LuaEventNode::~LuaEventNode() = default;

// The index entry goes first, while _node still gives its key. The old address stays in
// _detachedNode so the record can still be matched by node, but it may belong to a freed object
// and must not be dereferenced.
void LuaEventNode::detachNode() {
    if (_node && node_touch_detail::nodeManager) node_touch_detail::nodeManager->forgetIndex(_node, this);
    _detachedNode = _node;
    _node = nullptr;
}

LuaEventNode* LuaEventNode::getParent() {
    if (!_node) return nullptr;
    LuaNodeManager* manager = LuaNodeManager::peekInstance();
    if (!manager) return nullptr;
    // Ancestors without a record are stepped over, and none is made for them. With C inside B
    // inside A and records for A and C only, the parent of C's record is A's record.
    for (Node* ancestor = _node->getParent(); ancestor; ancestor = ancestor->getParent()) {
        if (LuaEventNode* record = manager->findEventNode(ancestor, false)) return record;
    }
    return nullptr;
}

bool LuaEventNode::isVisible() {
    if (!_node) return false;
    // The walk starts at the node itself, so one hidden node anywhere on the way to the root is
    // enough for false.
    for (Node* node = _node; node; node = node->getParent()) {
        if (!node->isVisible()) return false;
    }
    return true;
}

bool LuaEventNode::isRunning() {
    return _node && _node->isRunning();
}

void LuaEventNode::registerWithTouchManager() {
    if (LuaTouchEventManager* manager = LuaTouchEventManager::getInstance()) manager->addTouchableNode(this);
}

void LuaEventNode::unregisterWithTouchManager() {
    if (LuaTouchEventManager* manager = LuaTouchEventManager::getInstance())
        manager->removeTouchableNode(this);
}

bool LuaEventNode::isTouchEnabled() {
    // Detaching leaves _touchEnabled as it was, so the node is tested too.
    return _node && _touchEnabled;
}

// Compares the stored flag and not isTouchEnabled, so a detached record that was enabled can still
// be switched off and unregistered. The flag changes before the manager is called; an unchanged
// value makes no call, which avoids registering twice.
void LuaEventNode::setTouchEnabled(bool enabled) {
    if (_touchEnabled == enabled) return;
    _touchEnabled = enabled;
    if (enabled)
        registerWithTouchManager();
    else
        unregisterWithTouchManager();
}

void LuaEventNode::setTouchMode(int32_t mode) {
    if (_touchMode == mode) return;
    // The new mode is stored before the off-and-on switch, so the registration that follows
    // already sees it. Going from 1 to 0 on an enabled record unregisters and registers it once;
    // on a disabled record only the number changes.
    _touchMode = mode;
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

// This and the other capture methods differ only in event kind and in single or batch form. They
// return the script's answer, which is false when the node is detached or has no script object.
bool LuaEventNode::captureTouchBegan(Touch* touch, LuaEventNode*) {
    return dispatchSingleTouch(LuaTouchEventKind::Began, touch, LuaTouchPhase::Capturing);
}
bool LuaEventNode::captureTouchMoved(Touch* touch, LuaEventNode*) {
    return dispatchSingleTouch(LuaTouchEventKind::Moved, touch, LuaTouchPhase::Capturing);
}
bool LuaEventNode::captureTouchEnded(Touch* touch, LuaEventNode*) {
    return dispatchSingleTouch(LuaTouchEventKind::Ended, touch, LuaTouchPhase::Capturing);
}
bool LuaEventNode::captureTouchCancelled(Touch* touch, LuaEventNode*) {
    return dispatchSingleTouch(LuaTouchEventKind::Cancelled, touch, LuaTouchPhase::Capturing);
}
bool LuaEventNode::captureTouchesBegan(const std::vector<Touch*>& touches, LuaEventNode*) {
    return dispatchMultiTouch(LuaTouchEventKind::Began, touches, LuaTouchPhase::Capturing);
}
bool LuaEventNode::captureTouchesMoved(const std::vector<Touch*>& touches, LuaEventNode*) {
    return dispatchMultiTouch(LuaTouchEventKind::Moved, touches, LuaTouchPhase::Capturing);
}
bool LuaEventNode::captureTouchesEnded(const std::vector<Touch*>& touches, LuaEventNode*) {
    return dispatchMultiTouch(LuaTouchEventKind::Ended, touches, LuaTouchPhase::Capturing);
}
bool LuaEventNode::captureTouchesCancelled(const std::vector<Touch*>& touches, LuaEventNode*) {
    return dispatchMultiTouch(LuaTouchEventKind::Cancelled, touches, LuaTouchPhase::Capturing);
}
bool LuaEventNode::captureTouchesAdded(const std::vector<Touch*>& touches, LuaEventNode*) {
    return dispatchMultiTouch(LuaTouchEventKind::Added, touches, LuaTouchPhase::Capturing);
}
bool LuaEventNode::captureTouchesRemoved(const std::vector<Touch*>& touches, LuaEventNode*) {
    return dispatchMultiTouch(LuaTouchEventKind::Removed, touches, LuaTouchPhase::Capturing);
}

bool LuaEventNode::targetTouchBegan(Touch* touch, Event*) {
    // The target joins the sequence whatever its script answers.
    dispatchSingleTouch(LuaTouchEventKind::Began, touch, LuaTouchPhase::Targeting);
    return true;
}
bool LuaEventNode::targetTouchMoved(Touch* touch, Event*) {
    return dispatchSingleTouch(LuaTouchEventKind::Moved, touch, LuaTouchPhase::Targeting);
}
bool LuaEventNode::targetTouchEnded(Touch* touch, Event*) {
    return dispatchSingleTouch(LuaTouchEventKind::Ended, touch, LuaTouchPhase::Targeting);
}
bool LuaEventNode::targetTouchCancelled(Touch* touch, Event*) {
    return dispatchSingleTouch(LuaTouchEventKind::Cancelled, touch, LuaTouchPhase::Targeting);
}
bool LuaEventNode::targetTouchesBegan(const std::vector<Touch*>& touches, Event*) {
    return dispatchMultiTouch(LuaTouchEventKind::Began, touches, LuaTouchPhase::Targeting);
}
bool LuaEventNode::targetTouchesMoved(const std::vector<Touch*>& touches, Event*) {
    return dispatchMultiTouch(LuaTouchEventKind::Moved, touches, LuaTouchPhase::Targeting);
}
bool LuaEventNode::targetTouchesEnded(const std::vector<Touch*>& touches, Event*) {
    return dispatchMultiTouch(LuaTouchEventKind::Ended, touches, LuaTouchPhase::Targeting);
}
bool LuaEventNode::targetTouchesCancelled(const std::vector<Touch*>& touches, Event*) {
    return dispatchMultiTouch(LuaTouchEventKind::Cancelled, touches, LuaTouchPhase::Targeting);
}
bool LuaEventNode::targetTouchesAdded(const std::vector<Touch*>& touches, Event*) {
    return dispatchMultiTouch(LuaTouchEventKind::Added, touches, LuaTouchPhase::Targeting);
}
bool LuaEventNode::targetTouchesRemoved(const std::vector<Touch*>& touches, Event*) {
    return dispatchMultiTouch(LuaTouchEventKind::Removed, touches, LuaTouchPhase::Targeting);
}

bool LuaEventNode::dispatchSingleTouch(LuaTouchEventKind kind, Touch* touch, LuaTouchPhase phase) {
    using namespace node_touch_detail;
    if (!_node || !touch || _node->_luaID == 0) return false;
    // Added and Removed are refused because they exist only for batches. The four kinds let
    // through all have a name, so kindName cannot give null below.
    if (kind != LuaTouchEventKind::Began && kind != LuaTouchEventKind::Moved &&
        kind != LuaTouchEventKind::Ended && kind != LuaTouchEventKind::Cancelled)
        return false;
    LuaScriptValueMap event;
    event["name"] = LuaScriptValue::fromString(kindName(kind));
    event["mode"] = LuaScriptValue::fromInt(kModeOneByOne);
    event["phase"] = LuaScriptValue::fromString(phaseName(phase));
    addLocation(event, touch);
    return deliver(_node, phase, event);
}

bool LuaEventNode::dispatchMultiTouch(LuaTouchEventKind kind, const std::vector<Touch*>& touches,
                                      LuaTouchPhase phase) {
    using namespace node_touch_detail;
    // Tested before the tables are built, so a node without a script object costs no map work;
    // deliver tests the id again.
    if (!_node || _node->_luaID == 0) return false;
    const char* name = kindName(kind);
    if (!name) return false;
    LuaScriptValueMap points;
    // Enough for any 32-bit id: at most 11 characters with the sign, plus the terminator.
    char id[16];
    for (Touch* touch : touches) {
        if (!touch) continue;
        std::snprintf(id, sizeof id, "%d", touch->getId());
        LuaScriptValueMap point;
        point["id"] = LuaScriptValue::fromString(id);
        addLocation(point, touch);
        // Points are keyed by the id as text, so a touch with id 0 is found under "0". Two touches
        // with the same id leave one entry, the later one. Null touches are skipped, and a batch
        // with none left is still delivered with an empty "points".
        points[id] = LuaScriptValue::fromMap(point);
    }
    LuaScriptValueMap event;
    event["name"] = LuaScriptValue::fromString(name);
    event["mode"] = LuaScriptValue::fromInt(kModeAllAtOnce);
    event["phase"] = LuaScriptValue::fromString(phaseName(phase));
    event["points"] = LuaScriptValue::fromMap(points);
    return deliver(_node, phase, event);
}

// ---- LuaNodeManager ---------------------------------------------------------------------------

LuaNodeManager* LuaNodeManager::getInstance() {
    if (!node_touch_detail::nodeManager) node_touch_detail::nodeManager = new (std::nothrow) LuaNodeManager();
    return node_touch_detail::nodeManager;
}

LuaNodeManager* LuaNodeManager::peekInstance() {
    return node_touch_detail::nodeManager;
}

LuaNodeManager::LuaNodeManager() {
    _eventNodes.reserve(100);
}

LuaNodeManager::~LuaNodeManager() {
    // The pointer is cleared only if it still names this object: removeEventNode has usually
    // cleared it already, and a new registry may have taken its place by then.
    if (node_touch_detail::nodeManager == this) node_touch_detail::nodeManager = nullptr;
}

LuaEventNode* LuaNodeManager::findEventNode(Node* node, bool create) {
    if (!node) return nullptr;
    auto found = _byNode.find(node_touch_detail::nodeKey(node));
    if (found != _byNode.end()) return found->second;
    if (!create) return nullptr;
    LuaEventNode* record = LuaEventNode::create(node);
    if (!record) return nullptr;
    // The record arrives autoreleased; the vector holds the reference that keeps it past the pool,
    // while the index stores a bare pointer. An entry must therefore leave the index no later than
    // its record leaves the vector.
    _eventNodes.pushBack(record);
    _byNode[node_touch_detail::nodeKey(node)] = record;
    watchNodeDeaths();
    return record;
}

void LuaNodeManager::removeEventNode(LuaEventNode* record) {
    if (!record) return;
    // The node is read before the erase, which may drop the last reference to the record. A
    // detached record gives null here, as detachNode has already removed its index entry.
    Node* node = record->getNode();
    if (node) forgetIndex(node, record);
    _eventNodes.eraseObject(record);
    if (_eventNodes.empty()) {
        // The next lookup starts a fresh registry.
        node_touch_detail::nodeManager = nullptr;
        // Must stay the last statement, since it may destroy this object. The shared pointer is
        // already null, so a death report for the registry itself ends at once in nodeDestroyed.
        release();
    }
}

void LuaNodeManager::watchNodeDeaths() {
    node_touch_detail::deathWatch().install();
}

void LuaNodeManager::forgetIndex(Node* node, LuaEventNode* record) {
    auto found = _byNode.find(node_touch_detail::nodeKey(node));
    // The entry is erased only if it belongs to this record, so an old record cannot remove a
    // newer one made for the same address.
    if (found != _byNode.end() && found->second == record) _byNode.erase(found);
}

void LuaNodeManager::nodeDestroyed(Ref* object) {
    LuaNodeManager* manager = node_touch_detail::nodeManager;
    // This runs for each object that dies on the main thread, so it leaves early when no node is
    // recorded.
    if (!manager || manager->_byNode.empty()) return;
    // Only the address is looked up: the node's own part is already destroyed.
    auto found = manager->_byNode.find(static_cast<const void*>(object));
    if (found == manager->_byNode.end()) return;
    LuaEventNode* record = found->second;
    Node* node = record->getNode();
    // Held through the steps below, because removal drops the registry's own reference. Detaching
    // comes first so that nothing reaches the dying node through the record, and the address saved
    // in node then serves the touch manager as a key.
    record->retain();
    record->detachNode();
    if (LuaTouchEventManager* touches = LuaTouchEventManager::peekInstance()) touches->forgetNode(node);
    // May end the registry if this was its last record, so manager must not be used after this
    // call.
    manager->removeEventNode(record);
    record->release();
}

}  // namespace bolt
