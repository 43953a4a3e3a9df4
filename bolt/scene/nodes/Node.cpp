/*
 * Implements the parts of a node that look outward: construction and teardown, identity and user
 * data, the GL program state, and the front ends to the action manager, scheduler, event
 * dispatcher, script engine and components. Two stores carry most of the state. Seldom used values
 * sit in the record behind _rare, which setters create on first need and getters replace by a
 * default while it is absent. The managers come from a shared, counted record that is taken in the
 * constructor and swapped whole when one manager changes. Managers may be null, so calls through
 * them are guarded. Calls that can drop the last reference to the node either come last or run
 * under a guard.
 */
#include "bolt/scene/nodes/Node.h"

#include <cstdio>
#include <new>

#include "bolt/director/Director.h"
#include "bolt/director/NodeHooks.h"
#include "bolt/director/Scheduler.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/foundation/Log.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "bolt/scene/actions/Action.h"
#include "bolt/scene/actions/ActionManager.h"
#include "bolt/scene/nodes/Component.h"
#include "bolt/scene/nodes/ComponentContainer.h"
#include "bolt/scene/nodes/HoldLinks.h"
#include "bolt/scene/nodes/NodeRareState.h"
#include "bolt/scene/nodes/PhysicsHooks.h"
#include "bolt/scene/nodes/SceneHooksInstall.h"

namespace bolt {

// The new node's own reference goes to the autorelease pool, so a caller that wants to keep the
// node has to retain it or give it to a parent. When allocation or init() fails the result is
// null; deleting a null pointer does nothing, so both failures share one exit.
Node* Node::create() {
    auto* node = new (std::nothrow) Node();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

// Bit-fields cannot have default member initialisers before C++20, so they get their values here;
// a flag added to the class needs an entry too, or it starts indeterminate. _managers begins as
// the empty record and is never null, even while the body below installs the hooks.
Node::Node()
    : _visible(true),
      _transformUpdated(true),
      _transformDirty(true),
      _inverseDirty(true),
      _contentSizeDirty(true),
      _reorderChildDirty(false),
      _usingNormalizedPosition(false),
      _normalizedPositionDirty(false),
      _ignoreAnchorPointForPosition(false),
      _useAdditionalTransform(false),
      _hasPhysicsBody(false),
      _updateTransformFromPhysics(true),
      _physicsTransformDirty(true),
      _running(false),
      _isTransitionFinished(false),
      _cascadeColorEnabled(false),
      _cascadeOpacityEnabled(false),
      _hasName(false),
      _placementInRecord(false),
      _scaleZFollowsX(false),
      _rotationQuatInRecord(false),
      _rotationQuatDerived(false),
      _transformInRecord(false),
      _negativeZeroM2(false),
      _negativeZeroM6(false),
      _negativeZeroM8(false),
      _negativeZeroM9(false),
      _visitSkipped(false),
      _childMoved(false),
      _isScene(false),
      _leavingParent(false),
      _removingAllChildren(false),
      _managers(NodeManagers::none()),
      _entering(false),
      _exiting(false),
      _enterSent(false) {
    // The layers below reach the scene graph only through tables that the first node installs.
    if (!nodeHooksInstalled()) installSceneGraphHooks();

    // After the hooks: making the director may need them.
    _managers = NodeManagers::acquireCurrent();

    ScriptEngineProtocol* engine = ScriptEngineRegistry::getInstance()->getEngine();
    // Read once, at construction; 0 stands for no script engine.
    _scriptType = static_cast<uint8_t>(engine ? engine->getScriptKind() : 0);
}

// The order matters: script handler, user object and program state go first, then parent links,
// components, body and manager registrations, and the children's references last, when nothing in
// this node points to them any more.
Node::~Node() {
    // A handler other than 0 can only have come from the record, so _rare is set inside this
    // branch.
    if (const int handler = getUpdateScriptHandler()) {
        ScriptEngineProtocol* engine = ScriptEngineRegistry::getInstance()->getEngine();
        if (engine) engine->releaseScriptHandler(handler);
        _rare->updateScriptHandler = 0;
    }
    if (_rare && _rare->userObject)
        HoldLinks::replace(this, _rare->userObject, static_cast<Ref*>(nullptr), HoldLinks::Link::Keeps);
    if (_glProgramState) _glProgramState->release();
    _glProgramState = nullptr;

    // Children may outlive this node if someone else holds them. Their back pointer carries no
    // reference, so it is cleared before anything below can run code that follows it.
    for (Node* child : _children) {
        if (child) child->_parent = nullptr;
    }

    // The components are told that they have no owner any more: one that used this node in its
    // onExit (a render component takes its node out of its owner) would run handlers from here.
    if (_rare) {
        _rare->componentContainer.removeEverythingFromDyingOwner();
        _rare->componentContainer.releaseWithoutExit();
    }

    setPhysicsBody(nullptr);

    // These three calls need the real managers and therefore come before the switch to the empty
    // record.
    if (ActionManager* manager = actionManager()) manager->removeAllActionsFromTarget(this);
    if (Scheduler* timers = scheduler()) timers->unscheduleTarget(this);
    if (EventDispatcher* dispatcher = eventDispatcher())
        dispatcher->removeEventListenersForTarget(this, false);
    // What runs after this sees no managers; the empty record needs no reference.
    NodeManagers* managers = _managers;
    _managers = NodeManagers::none();
    managers->release();

    // The list is emptied before any child is released, so code reached from a child's destructor
    // finds no children here rather than a list holding freed pointers.
    std::vector<Node*> children;
    children.swap(_children);
    for (Node* child : children) {
        if (child) child->release();
    }
}

std::string Node::getDescription() const {
    char text[64];
    std::snprintf(text, sizeof(text), "<Node | Tag = %d", _tag);
    return text;
}

// ---- identity ----

namespace node_detail {
// Lets the accessors that return a reference answer for a node without a record. The string is
// built on first use and shared by those callers.
const std::string& emptyString() {
    static const std::string empty;
    return empty;
}
}  // namespace node_detail

// Creates the record on first call, even from const methods, since _rare is mutable. Code that
// merely reads should test _rare instead, or it would give a record to a node that needs none.
Node::RareState& Node::rareState() const {
    if (!_rare) _rare.reset(new RareState(const_cast<Node*>(this)));
    return *_rare;
}

const std::string& Node::nameRef() const {
    return _rare ? _rare->name : node_detail::emptyString();
}

// The hash has to be std::hash of the same name, as setName stores it. It is compared first, so
// most names that differ are rejected without comparing characters. A node that was never named
// does not match even the empty name.
bool Node::nameMatches(const std::string& name, std::size_t hash) const {
    if (!_hasName) return false;
    // An empty name may have been set before the record existed; its hash was never stored.
    if (!_rare || _rare->name.empty()) return name.empty();
    return _rare->hashOfName == hash && _rare->name == name;
}

void Node::setName(const std::string& name) {
    // Set before the early return: after setName("") on a fresh node there is still no record, yet
    // nameMatches("") answers true because this flag is set.
    _hasName = true;
    if (name.empty() && !_rare) return;
    RareState& rare = rareState();
    rare.name = name;
    rare.hashOfName = std::hash<std::string>()(name);
}

void* Node::getUserPointer() {
    return _rare ? _rare->userData : nullptr;
}

const void* Node::getUserPointer() const {
    return _rare ? _rare->userData : nullptr;
}

void Node::setUserPointer(void* userData) {
    // Null on a node without a record is already what the getter answers, so nothing is allocated.
    // With a record the null must be written, to clear an earlier value. The setters for the
    // custom property and the callbacks follow the same rule. The pointer is stored bare: its
    // owner must keep the data alive.
    if (userData || _rare) rareState().userData = userData;
}

Ref* Node::getUserObject() {
    return _rare ? _rare->userObject : nullptr;
}

const Ref* Node::getUserObject() const {
    return _rare ? _rare->userObject : nullptr;
}

void Node::setUserObject(Ref* userObject) {
    if (!userObject && !_rare) return;
    // A reference to the field in the record, not a copy, so the call below is handed the slot
    // itself.
    Ref*& slot = rareState().userObject;
    if (userObject == slot) return;
    // The object let go may hold the last reference to this node (a button's panel): the node
    // outlives the call.
    LifecycleHold hold(this);
    // Any object is kept, one that holds this node too (a panel its button knows): the warning
    // says that the two are freed only once the script breaks the link.
    HoldLinks::take(this, slot, userObject, HoldLinks::Link::Keeps, "Node::setUserObject");
}

void Node::setCustomProperty(const std::string& property) {
    if (!property.empty() || _rare) rareState().customProperty = property;
}

std::string Node::getCustomProperty() const {
    return _rare ? _rare->customProperty : std::string();
}

void Node::setCallbackType(const std::string& type) {
    if (!type.empty() || _rare) rareState().callbackType = type;
}

void Node::setCallbackName(const std::string& name) {
    if (!name.empty() || _rare) rareState().callbackName = name;
}

const std::string& Node::getCallbackType() const {
    return _rare ? _rare->callbackType : node_detail::emptyString();
}

const std::string& Node::getCallbackName() const {
    return _rare ? _rare->callbackName : node_detail::emptyString();
}

void Node::setOnEnterCallback(const std::function<void()>& callback) {
    // An empty function removes an earlier callback; without a record there is none to remove.
    if (callback || _rare) rareState().onEnterCallback = callback;
}

void Node::setOnExitCallback(const std::function<void()>& callback) {
    if (callback || _rare) rareState().onExitCallback = callback;
}

void Node::setonEnterTransitionDidFinishCallback(const std::function<void()>& callback) {
    if (callback || _rare) rareState().onEnterTransitionDidFinishCallback = callback;
}

void Node::setonExitTransitionDidStartCallback(const std::function<void()>& callback) {
    if (callback || _rare) rareState().onExitTransitionDidStartCallback = callback;
}

// ---- drawing state ----

void Node::setGLProgram(GLProgram* program) {
    // Compares programs, not states: a state set through setGLProgramState stays in place if it
    // already uses this program. A null program drops the state.
    if (_glProgramState && _glProgramState->getGLProgram() == program) return;
    if (_glProgramState) _glProgramState->release();
    _glProgramState = program ? GLProgramState::getOrCreateWithGLProgram(program) : nullptr;
    if (_glProgramState) _glProgramState->retain();
}

GLProgram* Node::getGLProgram() const {
    return _glProgramState ? _glProgramState->getGLProgram() : nullptr;
}

void Node::setGLProgramState(GLProgramState* state) {
    // Needed for more than speed: if this node held the last reference, releasing and then
    // retaining the same state would use a freed object.
    if (state == _glProgramState) return;
    if (_glProgramState) _glProgramState->release();
    _glProgramState = state;
    if (_glProgramState) _glProgramState->retain();
}

// ---- director objects ----

void Node::replaceManagers(NodeManagers* managers) {
    // The caller passes in a reference that now belongs to this node. The old record is released
    // last, so _managers never points to a freed one.
    NodeManagers* old = _managers;
    _managers = managers;
    old->release();
}

void Node::setEventDispatcher(EventDispatcher* dispatcher) {
    EventDispatcher* current = eventDispatcher();
    if (dispatcher == current) return;
    // Letting go of what the old one holds for this node can let go of the node itself.
    if (current && !callOut([&] { current->removeEventListenersForTarget(this, false); })) return;
    // The record is shared with other nodes, so this node moves to a different one and the others
    // keep theirs. The argument is evaluated before replaceManagers releases the current record.
    replaceManagers(_managers->withEventDispatcher(dispatcher));
}

void Node::setActionManager(ActionManager* manager) {
    ActionManager* current = actionManager();
    if (manager == current) return;
    // A node that only its actions kept goes with them.
    if (current && !callOut([&] { current->removeAllActionsFromTarget(this); })) return;
    replaceManagers(_managers->withActionManager(manager));
}

void Node::setScheduler(Scheduler* timers) {
    Scheduler* current = scheduler();
    if (timers == current) return;
    // A node that only its timers kept goes with them.
    if (current && !callOut([&] { current->unscheduleTarget(this); })) return;
    replaceManagers(_managers->withScheduler(timers));
}

// ---- actions ----

Action* Node::runAction(Action* action) {
    ActionManager* manager = actionManager();
    // The last argument is true while the node is not running, which lets the manager tell an
    // action started off stage from one on a running node. The action is returned even when it was
    // not added, for want of a manager.
    if (action && manager) manager->addAction(action, this, !_running);
    return action;
}

void Node::stopAllActions() {
    // Dropping the actions may free a node that nothing else keeps, so no member is touched after
    // this call. Code that has to go on afterwards needs callOut, as in setActionManager.
    if (ActionManager* manager = actionManager()) manager->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    if (ActionManager* manager = actionManager()) manager->removeAction(action);
}

void Node::stopActionByTag(int tag) {
    if (ActionManager* manager = actionManager()) manager->removeActionByTag(tag, this);
}

void Node::stopAllActionsByTag(int tag) {
    if (ActionManager* manager = actionManager()) manager->removeAllActionsByTag(tag, this);
}

Action* Node::getActionByTag(int tag) {
    ActionManager* manager = actionManager();
    return manager ? manager->getActionByTag(tag, this) : nullptr;
}

ssize_t Node::getNumberOfRunningActions() const {
    const ActionManager* manager = actionManager();
    return manager ? manager->getNumberOfRunningActionsInTarget(this) : 0;
}

// ---- scheduling ----

void Node::scheduleUpdate() {
    scheduleUpdateWithPriority(0);
}

void Node::scheduleUpdateWithPriority(int priority) {
    if (Scheduler* timers = scheduler()) timers->scheduleUpdate(this, priority, !_running);
}

int Node::getUpdateScriptHandler() const {
    return _rare ? _rare->updateScriptHandler : 0;
}

void Node::scheduleUpdateWithPriorityLua(int handler, int priority) {
    // Must come before the new handler is stored, because it releases whatever handler is in the
    // record. With 7 stored and 9 passed in, 7 is released, the field goes to 0 and then to 9; the
    // other way round 9 would be released at once.
    unscheduleUpdate();
    if (handler || _rare) rareState().updateScriptHandler = handler;
    if (Scheduler* timers = scheduler()) timers->scheduleUpdate(this, priority, !_running);
}

void Node::unscheduleUpdate() {
    if (Scheduler* timers = scheduler()) timers->unscheduleEveryFrame(this);
    if (const int handler = getUpdateScriptHandler()) {
        ScriptEngineProtocol* engine = ScriptEngineRegistry::getInstance()->getEngine();
        if (engine) engine->releaseScriptHandler(handler);
        // Zero marks the handler as given back, so neither the destructor nor a second call
        // releases it again.
        _rare->updateScriptHandler = 0;
    }
}

void Node::schedule(SEL_SCHEDULE selector) {
    scheduleWithRepeat(selector, 0.0f, Scheduler::kRepeatForever, 0.0f);
}

void Node::scheduleWithInterval(SEL_SCHEDULE selector, float interval) {
    scheduleWithRepeat(selector, interval, Scheduler::kRepeatForever, 0.0f);
}

void Node::scheduleWithRepeat(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay) {
    Scheduler* timers = scheduler();
    // Without a selector or a scheduler the request is dropped silently. schedule and
    // scheduleWithInterval end up here too.
    if (selector && timers)
        timers->scheduleMemberCallback(selector, this, interval, repeat, delay, !_running);
}

void Node::unschedule(SEL_SCHEDULE selector) {
    Scheduler* timers = scheduler();
    if (selector && timers) timers->unscheduleMemberCallback(selector, this);
}

void Node::unscheduleEverything() {
    if (Scheduler* timers = scheduler()) timers->unscheduleTarget(this);
}

bool Node::isScheduled(const std::string& key) const {
    const Scheduler* timers = scheduler();
    return timers && timers->hasCallbackForKey(key, this);
}

void Node::update(float delta) {
    if (const int handler = getUpdateScriptHandler()) {
        ScriptEngineProtocol* engine = ScriptEngineRegistry::getInstance()->getEngine();
        if (engine) {
            // The data and the event live on this stack frame and are valid only during the send.
            ScriptScheduleData data{handler, delta, nullptr};
            ScriptEngineEvent event{kScriptEventSchedule, &data};
            engine->sendScriptEvent(&event);
        }
    }
    // Read after the script event, so components its handler added or removed already count in
    // this frame. Components are updated whether or not there is a script handler.
    if (_rare && _rare->componentContainer.hasComponents()) _rare->componentContainer.updateAll(delta);
}

// ---- components ----

bool Node::addComponent(Component* component) {
    // The container is part of the record, so this creates the record even if the component is
    // then refused. Lookup and removal below treat a missing record as a node without components.
    return rareState().componentContainer.insertComponent(component);
}

Component* Node::getComponent(const std::string& name) {
    ComponentContainer* container = _rare ? &_rare->componentContainer : nullptr;
    return container ? container->lookupByName(name) : nullptr;
}

bool Node::removeComponent(const std::string& name) {
    ComponentContainer* container = _rare ? &_rare->componentContainer : nullptr;
    return container && container->removeByName(name);
}

bool Node::removeComponent(Component* component) {
    ComponentContainer* container = _rare ? &_rare->componentContainer : nullptr;
    return container && container->removeByObject(component);
}

void Node::removeAllComponents() {
    if (_rare) _rare->componentContainer.removeEverything();
}

// Nothing is counted in the node itself, and a missing manager is skipped without affecting the
// other two. resume addresses the same three in the same order; keep the two methods in step when
// adding another.
void Node::pause() {
    if (Scheduler* timers = scheduler()) timers->pauseTargetCallbacks(this);
    if (ActionManager* manager = actionManager()) manager->pauseTarget(this);
    if (EventDispatcher* dispatcher = eventDispatcher())
        dispatcher->pauseEventListenersForTarget(this, false);
}

void Node::resume() {
    if (Scheduler* timers = scheduler()) timers->resumeTargetCallbacks(this);
    if (ActionManager* manager = actionManager()) manager->resumeTarget(this);
    if (EventDispatcher* dispatcher = eventDispatcher())
        dispatcher->resumeEventListenersForTarget(this, false);
}

}  // namespace bolt
