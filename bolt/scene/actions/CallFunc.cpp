/*
 * Runs a stored callable when the action is updated, whatever the progress value is. update goes
 * through the virtual execute, so a derived action changes what is called by overriding that
 * alone. The optional target object plays no part in the call; it is held by a retain that the
 * destructor gives back.
 */
#include "bolt/scene/actions/CallFunc.h"

#include <new>
#include <utility>

#include "bolt/foundation/Log.h"

namespace bolt {

CallFunc* CallFunc::create(const std::function<void()>& func) {
    auto* action = new (std::nothrow) CallFunc();
    if (!action) return nullptr;
    action->_function = func;
    action->autorelease();
    return action;
}

CallFunc::~CallFunc() {
    if (_selectorTarget) _selectorTarget->release();
}

// Calling an empty std::function throws, hence the test.
void CallFunc::execute() {
    if (_function) _function();
}

void CallFunc::setTargetCallback(Ref* selectorTarget) {
    if (selectorTarget == _selectorTarget) return;
    // Keeping itself (or an action that runs it) alive, the action would never die.
    const auto* action = dynamic_cast<const Action*>(selectorTarget);
    if (action && anyActionInTree(action, [this](const Action* inner) { return inner == this; })) {
        printLog("CallFunc::setTargetCallback: an action cannot keep itself alive");
        return;
    }
    if (selectorTarget) selectorTarget->retain();
    // Stored before the old one goes: releasing it may end this action's last holder.
    Ref* old = std::exchange(_selectorTarget, selectorTarget);
    if (old) old->release();
}

void CallFunc::update(float t) {
    execute();
}

// clone is virtual, so reversing a CallFuncN gives another CallFuncN with its node callback.
CallFunc* CallFunc::reverse() const {
    return clone();
}

CallFunc* CallFunc::clone() const {
    auto* action = new (std::nothrow) CallFunc();
    if (!action) return nullptr;
    if (_selectorTarget) {
        // The setter gives the copy a retain of its own, which the copy's destructor releases.
        action->setTargetCallback(_selectorTarget);
    } else if (_function) {
        action->_function = _function;
    }
    action->autorelease();
    return action;
}

CallFuncN* CallFuncN::create(const std::function<void(Node*)>& func) {
    auto* action = new (std::nothrow) CallFuncN();
    if (!action) return nullptr;
    action->_functionN = func;
    action->autorelease();
    return action;
}

// _target is passed on as it stands, so the callback must cope with null if the action has no
// target.
void CallFuncN::execute() {
    if (_functionN) _functionN(_target);
}

CallFuncN* CallFuncN::clone() const {
    auto* action = new (std::nothrow) CallFuncN();
    if (!action) return nullptr;
    if (_selectorTarget) {
        action->setTargetCallback(_selectorTarget);
    } else {
        action->_functionN = _functionN;
    }
    action->autorelease();
    return action;
}

}  // namespace bolt
