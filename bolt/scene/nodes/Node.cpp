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

Node::Node() {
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
    _scriptType = engine ? engine->getScriptKind() : 0;
}

Node::~Node() {
    if (_updateScriptHandler) {
        ScriptEngineProtocol* engine = ScriptEngineRegistry::getInstance()->getEngine();
        if (engine) engine->releaseScriptHandler(_updateScriptHandler);
        _updateScriptHandler = 0;
    }
    if (_userObject) _userObject->release();
    _userObject = nullptr;
    if (_glProgramState) _glProgramState->release();
    _glProgramState = nullptr;

    for (Node* child : _children) {
        if (child) child->_parent = nullptr;
    }

    removeAllComponents();
    _componentContainer.reset();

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

void Node::setName(const std::string& name) {
    _name = name;
    _hashOfName = std::hash<std::string>()(name);
}

void Node::setUserObject(Ref* userObject) {
    if (userObject) userObject->retain();
    if (_userObject) _userObject->release();
    _userObject = userObject;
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

void Node::scheduleUpdateWithPriorityLua(int handler, int priority) {
    unscheduleUpdate();
    _updateScriptHandler = handler;
    if (_scheduler) _scheduler->scheduleUpdate(this, priority, !_running);
}

void Node::unscheduleUpdate() {
    if (_scheduler) _scheduler->unscheduleEveryFrame(this);
    if (_updateScriptHandler) {
        ScriptEngineProtocol* engine = ScriptEngineRegistry::getInstance()->getEngine();
        if (engine) engine->releaseScriptHandler(_updateScriptHandler);
        _updateScriptHandler = 0;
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
    if (_updateScriptHandler) {
        ScriptEngineProtocol* engine = ScriptEngineRegistry::getInstance()->getEngine();
        if (engine) {
            ScriptScheduleData data{_updateScriptHandler, delta, nullptr};
            ScriptEngineEvent event{kScriptEventSchedule, &data};
            engine->sendScriptEvent(&event);
        }
    }
    if (_componentContainer && _componentContainer->hasComponents()) _componentContainer->updateAll(delta);
}

// ---- components ----

bool Node::addComponent(Component* component) {
    if (!_componentContainer) _componentContainer.reset(new ComponentContainer(this));
    return _componentContainer->insertComponent(component);
}

Component* Node::getComponent(const std::string& name) {
    return _componentContainer ? _componentContainer->lookupByName(name) : nullptr;
}

bool Node::removeComponent(const std::string& name) {
    return _componentContainer && _componentContainer->removeByName(name);
}

bool Node::removeComponent(Component* component) {
    return _componentContainer && _componentContainer->removeByObject(component);
}

void Node::removeAllComponents() {
    if (_componentContainer) _componentContainer->removeEverything();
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
