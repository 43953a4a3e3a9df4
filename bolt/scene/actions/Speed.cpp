/*
 * Feeds an inner interval action scaled time. The wrapper retains that action until it is replaced
 * or the wrapper is destroyed, and forwards start, stop and the finished test to it, so the inner
 * action decides when both are done.
 */
#include "bolt/scene/actions/Speed.h"

#include <new>

#include "bolt/foundation/Log.h"
#include "bolt/scene/actions/ActionInterval.h"

namespace bolt {

Speed* Speed::create(ActionInterval* action, float speed) {
    if (!action) {
        printLog("Speed: the action is null");
        return nullptr;
    }
    auto* result = new (std::nothrow) Speed();
    if (!result) return nullptr;
    action->retain();
    result->_innerAction = action;
    result->_speed = speed;
    result->autorelease();
    return result;
}

Speed::~Speed() {
    if (_innerAction) _innerAction->release();
}

void Speed::setInnerAction(ActionInterval* action) {
    if (!action) {
        printLog("Speed::setInnerAction: the action is null");
        return;
    }
    if (action == _innerAction || wouldRunInsideItself(this, action, "Speed::setInnerAction")) return;
    // Retained before the old one is released, in case the old action holds the last reference to
    // the new one.
    action->retain();
    if (_innerAction) _innerAction->release();
    _innerAction = action;
}

void Speed::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

void Speed::stop() {
    _innerAction->stop();
    Action::stop();
}

void Speed::step(float dt) {
    // At speed 2 a frame of 0.016 s reaches the inner action as 0.032 s; at 0 it receives no time.
    _innerAction->step(dt * _speed);
}

bool Speed::isDone() const {
    return _innerAction->isDone();
}

Speed* Speed::clone() const {
    ActionInterval* inner = _innerAction->clone();
    return inner ? Speed::create(inner, _speed) : nullptr;
}

Speed* Speed::reverse() const {
    ActionInterval* inner = _innerAction->reverse();
    return inner ? Speed::create(inner, _speed) : nullptr;
}

void Speed::appendInnerActions(std::vector<Action*>* actions) const {
    if (_innerAction) actions->push_back(_innerAction);
}

}  // namespace bolt
