#include "bolt/scene/actions/CallFunc.h"

#include <new>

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

void CallFunc::execute() {
    if (_function) _function();
}

void CallFunc::setTargetCallback(Ref* selectorTarget) {
    if (selectorTarget == _selectorTarget) return;
    if (selectorTarget) selectorTarget->retain();
    if (_selectorTarget) _selectorTarget->release();
    _selectorTarget = selectorTarget;
}

void CallFunc::update(float t) {
    execute();
}

CallFunc* CallFunc::reverse() const {
    return clone();
}

CallFunc* CallFunc::clone() const {
    auto* action = new (std::nothrow) CallFunc();
    if (!action) return nullptr;
    if (_selectorTarget) {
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
