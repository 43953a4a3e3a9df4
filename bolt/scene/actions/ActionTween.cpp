/*
 * Feeds a changing number to the target under a key and leaves its meaning to the target. Each
 * update works out the value from t: from 10 to 20, t = 0.25 gives 20 - 10 * 0.75 = 12.5.
 */
#include "bolt/scene/actions/ActionTween.h"

#include <new>

#include "bolt/scene/nodes/Node.h"

namespace bolt {

ActionTween* ActionTween::create(float duration, const std::string& key, float from, float to) {
    auto* action = new (std::nothrow) ActionTween();
    if (!action) return nullptr;
    if (!action->initWithDuration(duration, key, from, to)) {
        // The action has not been handed to autorelease yet, so it is deleted directly.
        delete action;
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool ActionTween::initWithDuration(float duration, const std::string& key, float from, float to) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    _key = key;
    _from = from;
    _to = to;
    _delta = to - from;
    return true;
}

ActionTween* ActionTween::clone() const {
    return ActionTween::create(_duration, _key, _from, _to);
}

ActionTween* ActionTween::reverse() const {
    return ActionTween::create(_duration, _key, _to, _from);
}

void ActionTween::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _delta = _to - _from;
}

void ActionTween::update(float t) {
    // The cast gives null for a null target as well as for a node that is no delegate.
    auto* delegate = dynamic_cast<ActionTweenDelegate*>(getTarget());
    if (!delegate) return;
    // Counted back from the end value, so t = 1 hands over exactly the end value.
    delegate->updateTweenAction(_to - _delta * (1.0f - t), _key);
}

}  // namespace bolt
