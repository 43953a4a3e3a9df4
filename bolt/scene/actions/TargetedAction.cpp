/*
 * Runs an inner action on a chosen node, the forced target, in place of the node this action is
 * started on. Both references go through HoldLinks, the action as something contained and the node
 * as something kept. startWithTarget notes the node it used in _startedOn, and update and stop
 * reach the inner action only while that note is set.
 */
#include "bolt/scene/actions/TargetedAction.h"

#include <new>

#include "bolt/foundation/Log.h"
#include "bolt/scene/actions/ActionInstant.h"
#include "bolt/scene/nodes/HoldLinks.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {

TargetedAction* TargetedAction::create(Node* target, FiniteTimeAction* action) {
    if (!action) {
        printLog("TargetedAction: the action is null");
        return nullptr;
    }
    auto* targeted = new (std::nothrow) TargetedAction();
    if (!targeted) return nullptr;
    targeted->initWithDuration(action->getDuration());
    // New, the action cannot be inside what it wraps.
    HoldLinks::replace(targeted, targeted->_action, action, HoldLinks::Link::Contains);
    targeted->_actionInstant = dynamic_cast<ActionInstant*>(action) != nullptr;
    // A null target equals the initial value, so the setter returns at once and the action is
    // still created.
    targeted->setForcedTarget(target);
    targeted->autorelease();
    return targeted;
}

TargetedAction::~TargetedAction() {
    HoldLinks::replace(this, _forcedTarget, static_cast<Node*>(nullptr), HoldLinks::Link::Keeps);
    HoldLinks::replace(this, _action, static_cast<FiniteTimeAction*>(nullptr), HoldLinks::Link::Contains);
}

// Any node is kept, one that holds this action too (as its user object for instance): a warning
// then says so.
void TargetedAction::setForcedTarget(Node* forcedTarget) {
    if (forcedTarget == _forcedTarget) return;
    HoldLinks::take(this, _forcedTarget, forcedTarget, HoldLinks::Link::Keeps,
                    "TargetedAction::setForcedTarget");
}

void TargetedAction::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _actionFired = false;
    // Every action uses its target unchecked: without a forced target the inner one sits out.
    _startedOn = _forcedTarget;
    if (_startedOn) {
        _action->startWithTarget(_startedOn);
    } else {
        printLog("TargetedAction: no forced target; its action does not run");
    }
}

void TargetedAction::stop() {
    if (_startedOn) _action->stop();
    // Cleared so that a second stop, or an update after the stop, does nothing until the next
    // start.
    _startedOn = nullptr;
}

void TargetedAction::update(float t) {
    if (!_startedOn) return;
    if (_actionInstant && _actionFired) return;
    // Raised before the call, so an update made from inside an instant action does not fire it
    // again.
    _actionFired = true;
    _action->update(t);
}

TargetedAction* TargetedAction::clone() const {
    FiniteTimeAction* copy = _action->clone();
    // The copy has an inner action of its own but shares the forced target node.
    return copy ? TargetedAction::create(_forcedTarget, copy) : nullptr;
}

TargetedAction* TargetedAction::reverse() const {
    FiniteTimeAction* opposite = _action->reverse();
    return opposite ? TargetedAction::create(_forcedTarget, opposite) : nullptr;
}

void TargetedAction::appendInnerActions(std::vector<Action*>* actions) const {
    if (_action) actions->push_back(_action);
}

}  // namespace bolt
