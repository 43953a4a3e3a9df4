#include "bolt/scene/nodes/Node.h"

#include <cstdio>
#include <new>

#include "bolt/director/Director.h"
#include "bolt/director/NodeHooks.h"
#include "bolt/director/Scheduler.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "bolt/scene/actions/Action.h"
#include "bolt/scene/actions/ActionManager.h"
#include "bolt/scene/nodes/Component.h"
#include "bolt/scene/nodes/ComponentContainer.h"
#include "bolt/scene/nodes/NodeRareState.h"
#include "bolt/scene/nodes/PhysicsHooks.h"
#include "bolt/scene/nodes/SceneHooksInstall.h"

namespace bolt {

Node* Node::create() {
    auto* node = new (std::nothrow) Node();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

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
      _negativeZeroM9(false) {
    // The layers below reach the scene graph only through tables that the first node installs.
    if (!nodeHooksInstalled()) installSceneGraphHooks();

    _director = Director::getInstance();
    if (_director) {
        _scheduler = _director->getScheduler();
        _actionManager = _director->getActionManager();
        _eventDispatcher = _director->getEventDispatcher();
    }
    if (_scheduler) _scheduler->retain();
    if (_actionManager) _actionManager->retain();
    if (_eventDispatcher) _eventDispatcher->retain();

    ScriptEngineProtocol* engine = ScriptEngineRegistry::getInstance()->getEngine();
    _scriptType = static_cast<uint8_t>(engine ? engine->getScriptKind() : 0);
}

Node::~Node() {
    if (const int handler = getUpdateScriptHandler()) {
        ScriptEngineProtocol* engine = ScriptEngineRegistry::getInstance()->getEngine();
        if (engine) engine->releaseScriptHandler(handler);
        _rare->updateScriptHandler = 0;
    }
    if (_rare && _rare->userObject) {
        _rare->userObject->release();
        _rare->userObject = nullptr;
    }
    if (_glProgramState) _glProgramState->release();
    _glProgramState = nullptr;

    for (Node* child : _children) {
        if (child) child->_parent = nullptr;
    }

    removeAllComponents();
    if (_rare) _rare->componentContainer.reset();

    setPhysicsBody(nullptr);

    if (_actionManager) {
        _actionManager->removeAllActionsFromTarget(this);
        _actionManager->release();
        _actionManager = nullptr;
    }
    if (_scheduler) {
        _scheduler->unscheduleTarget(this);
        _scheduler->release();
        _scheduler = nullptr;
    }
    if (_eventDispatcher) {
        _eventDispatcher->removeEventListenersForTarget(this, false);
        _eventDispatcher->release();
        _eventDispatcher = nullptr;
    }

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
const std::string& emptyString() {
    static const std::string empty;
    return empty;
}
}  // namespace node_detail

Node::RareState& Node::rareState() const {
    if (!_rare) _rare.reset(new RareState());
    return *_rare;
}

const std::string& Node::nameRef() const {
    return _rare ? _rare->name : node_detail::emptyString();
}

bool Node::nameMatches(const std::string& name, std::size_t hash) const {
    if (!_hasName) return false;
    // An empty name may have been set before the record existed; its hash was never stored.
    if (!_rare || _rare->name.empty()) return name.empty();
    return _rare->hashOfName == hash && _rare->name == name;
}

void Node::setName(const std::string& name) {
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
    RareState& rare = rareState();
    if (userObject) userObject->retain();
    if (rare.userObject) rare.userObject->release();
    rare.userObject = userObject;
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
    if (_glProgramState && _glProgramState->getGLProgram() == program) return;
    if (_glProgramState) _glProgramState->release();
    _glProgramState = program ? GLProgramState::getOrCreateWithGLProgram(program) : nullptr;
    if (_glProgramState) _glProgramState->retain();
}

GLProgram* Node::getGLProgram() const {
    return _glProgramState ? _glProgramState->getGLProgram() : nullptr;
}

void Node::setGLProgramState(GLProgramState* state) {
    if (state == _glProgramState) return;
    if (_glProgramState) _glProgramState->release();
    _glProgramState = state;
    if (_glProgramState) _glProgramState->retain();
}

// ---- director objects ----

void Node::setEventDispatcher(EventDispatcher* dispatcher) {
    if (dispatcher == _eventDispatcher) return;
    if (_eventDispatcher) _eventDispatcher->removeEventListenersForTarget(this, false);
    if (dispatcher) dispatcher->retain();
    if (_eventDispatcher) _eventDispatcher->release();
    _eventDispatcher = dispatcher;
}

void Node::setActionManager(ActionManager* actionManager) {
    if (actionManager == _actionManager) return;
    if (_actionManager) _actionManager->removeAllActionsFromTarget(this);
    if (actionManager) actionManager->retain();
    if (_actionManager) _actionManager->release();
    _actionManager = actionManager;
}

void Node::setScheduler(Scheduler* scheduler) {
    if (scheduler == _scheduler) return;
    if (_scheduler) _scheduler->unscheduleTarget(this);
    if (scheduler) scheduler->retain();
    if (_scheduler) _scheduler->release();
    _scheduler = scheduler;
}

// ---- actions ----

Action* Node::runAction(Action* action) {
    if (action && _actionManager) _actionManager->addAction(action, this, !_running);
    return action;
}

void Node::stopAllActions() {
    if (_actionManager) _actionManager->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    if (_actionManager) _actionManager->removeAction(action);
}

void Node::stopActionByTag(int tag) {
    if (_actionManager) _actionManager->removeActionByTag(tag, this);
}

void Node::stopAllActionsByTag(int tag) {
    if (_actionManager) _actionManager->removeAllActionsByTag(tag, this);
}

Action* Node::getActionByTag(int tag) {
    return _actionManager ? _actionManager->getActionByTag(tag, this) : nullptr;
}

ssize_t Node::getNumberOfRunningActions() const {
    return _actionManager ? _actionManager->getNumberOfRunningActionsInTarget(this) : 0;
}

// ---- scheduling ----

void Node::scheduleUpdate() {
    scheduleUpdateWithPriority(0);
}

void Node::scheduleUpdateWithPriority(int priority) {
    if (_scheduler) _scheduler->scheduleUpdate(this, priority, !_running);
}

int Node::getUpdateScriptHandler() const {
    return _rare ? _rare->updateScriptHandler : 0;
}

void Node::scheduleUpdateWithPriorityLua(int handler, int priority) {
    unscheduleUpdate();
    if (handler || _rare) rareState().updateScriptHandler = handler;
    if (_scheduler) _scheduler->scheduleUpdate(this, priority, !_running);
}

void Node::unscheduleUpdate() {
    if (_scheduler) _scheduler->unscheduleEveryFrame(this);
    if (const int handler = getUpdateScriptHandler()) {
        ScriptEngineProtocol* engine = ScriptEngineRegistry::getInstance()->getEngine();
        if (engine) engine->releaseScriptHandler(handler);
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
    if (selector && _scheduler)
        _scheduler->scheduleMemberCallback(selector, this, interval, repeat, delay, !_running);
}

void Node::unschedule(SEL_SCHEDULE selector) {
    if (selector && _scheduler) _scheduler->unscheduleMemberCallback(selector, this);
}

void Node::unscheduleEverything() {
    if (_scheduler) _scheduler->unscheduleTarget(this);
}

bool Node::isScheduled(const std::string& key) const {
    return _scheduler && _scheduler->hasCallbackForKey(key, this);
}

void Node::update(float delta) {
    if (const int handler = getUpdateScriptHandler()) {
        ScriptEngineProtocol* engine = ScriptEngineRegistry::getInstance()->getEngine();
        if (engine) {
            ScriptScheduleData data{handler, delta, nullptr};
            ScriptEngineEvent event{kScriptEventSchedule, &data};
            engine->sendScriptEvent(&event);
        }
    }
    if (_rare && _rare->componentContainer && _rare->componentContainer->hasComponents())
        _rare->componentContainer->updateAll(delta);
}

// ---- components ----

bool Node::addComponent(Component* component) {
    RareState& rare = rareState();
    if (!rare.componentContainer) rare.componentContainer.reset(new ComponentContainer(this));
    return rare.componentContainer->insertComponent(component);
}

Component* Node::getComponent(const std::string& name) {
    ComponentContainer* container = _rare ? _rare->componentContainer.get() : nullptr;
    return container ? container->lookupByName(name) : nullptr;
}

bool Node::removeComponent(const std::string& name) {
    ComponentContainer* container = _rare ? _rare->componentContainer.get() : nullptr;
    return container && container->removeByName(name);
}

bool Node::removeComponent(Component* component) {
    ComponentContainer* container = _rare ? _rare->componentContainer.get() : nullptr;
    return container && container->removeByObject(component);
}

void Node::removeAllComponents() {
    if (_rare && _rare->componentContainer) _rare->componentContainer->removeEverything();
}

void Node::pause() {
    if (_scheduler) _scheduler->pauseTargetCallbacks(this);
    if (_actionManager) _actionManager->pauseTarget(this);
    if (_eventDispatcher) _eventDispatcher->pauseEventListenersForTarget(this, false);
}

void Node::resume() {
    if (_scheduler) _scheduler->resumeTargetCallbacks(this);
    if (_actionManager) _actionManager->resumeTarget(this);
    if (_eventDispatcher) _eventDispatcher->resumeEventListenersForTarget(this, false);
}

}  // namespace bolt
