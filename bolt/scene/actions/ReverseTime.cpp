/*
 * Plays a private copy of an action backwards by giving it 1 - t: progress 0.25 here is 0.75
 * there. Start and stop are passed on to the copy, which must be started before it is updated. An
 * instant action has no progress to reverse, so it is fired once per start.
 */
#include "bolt/scene/actions/ReverseTime.h"

#include <new>

#include "bolt/foundation/Log.h"
#include "bolt/scene/actions/ActionInstant.h"
#include "bolt/scene/actions/Sequence.h"

namespace bolt {

ReverseTime* ReverseTime::create(FiniteTimeAction* action) {
    // Working on a clone leaves the caller's action free to run elsewhere with its own state.
    FiniteTimeAction* copy = action ? action->clone() : nullptr;
    if (!copy) {
        printLog("ReverseTime: the action is null or cannot be cloned");
        return nullptr;
    }
    auto* reverse = new (std::nothrow) ReverseTime();
    if (!reverse) return nullptr;
    reverse->initWithDuration(copy->getDuration());
    copy->retain();
    reverse->_other = copy;
    reverse->_otherInstant = dynamic_cast<ActionInstant*>(copy) != nullptr;
    reverse->autorelease();
    return reverse;
}

ReverseTime::~ReverseTime() {
    if (_other) _other->release();
}

void ReverseTime::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Cleared on each start, so an instant action fires again when this one is repeated.
    _otherFired = false;
    _other->startWithTarget(target);
}

void ReverseTime::stop() {
    _other->stop();
    ActionInterval::stop();
}

void ReverseTime::update(float t) {
    // Updating an instant action fires it, so later updates of the same run must not reach it.
    if (_otherInstant && _otherFired) return;
    _otherFired = true;
    _other->update(1.0f - t);
}

ReverseTime* ReverseTime::clone() const {
    return ReverseTime::create(_other);
}

// Reversing twice gives the forward action, so a plain copy of the inner one is enough.
ActionInterval* ReverseTime::reverse() const {
    FiniteTimeAction* copy = _other->clone();
    if (!copy) return nullptr;
    if (auto* interval = dynamic_cast<ActionInterval*>(copy)) return interval;
    // An instant action is not an interval: a sequence with nothing after it runs it once.
    return Sequence::createWithTwoActions(copy, ExtraAction::create());
}

void ReverseTime::appendInnerActions(std::vector<Action*>* actions) const {
    if (_other) actions->push_back(_other);
}

}  // namespace bolt
