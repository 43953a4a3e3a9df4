/*
 * Drives a ProgressTimer's percentage linearly over an action's duration. One action reads its
 * starting value from the timer when it starts, the other is given both ends. Each update looks
 * the target up again and passes the blended value to setPercentage, which clamps it to 0..100.
 */
#include "bolt/text-and-drawing/effects/ProgressActions.h"

#include <new>

#include "bolt/text-and-drawing/effects/ProgressTimer.h"

namespace bolt {

ProgressTo* ProgressTo::create(float duration, float percent) {
    auto* action = new (std::nothrow) ProgressTo();
    if (!action) return nullptr;
    action->initWithDuration(duration, percent);
    action->autorelease();
    return action;
}

bool ProgressTo::initWithDuration(float duration, float percent) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    _to = percent;
    return true;
}

ProgressTo* ProgressTo::clone() const {
    // The captured start is not copied: the clone reads its own when it is started.
    return ProgressTo::create(_duration, _to);
}

void ProgressTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Read on each start, so a repeated run continues from what the timer shows then.
    if (auto* timer = dynamic_cast<ProgressTimer*>(target)) _from = timer->getPercentage();
}

void ProgressTo::update(float t) {
    // Any other node would be written through the wrong type: leave it alone.
    auto* timer = dynamic_cast<ProgressTimer*>(getTarget());
    if (!timer) return;
    // From 20 to 80 at t = 0.25 this gives 20 + 60 * 0.25 = 35.
    timer->setPercentage(_from + (_to - _from) * t);
}

ProgressFromTo* ProgressFromTo::create(float duration, float fromPercent, float toPercent) {
    auto* action = new (std::nothrow) ProgressFromTo();
    if (!action) return nullptr;
    action->initWithDuration(duration, fromPercent, toPercent);
    action->autorelease();
    return action;
}

bool ProgressFromTo::initWithDuration(float duration, float fromPercent, float toPercent) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    _from = fromPercent;
    _to = toPercent;
    return true;
}

ProgressFromTo* ProgressFromTo::clone() const {
    return ProgressFromTo::create(_duration, _from, _to);
}

ProgressFromTo* ProgressFromTo::reverse() const {
    return ProgressFromTo::create(_duration, _to, _from);
}

// Both ends are fixed beforehand, so the first update overwrites whatever the timer showed.
void ProgressFromTo::update(float t) {
    auto* timer = dynamic_cast<ProgressTimer*>(getTarget());
    if (!timer) return;
    timer->setPercentage(_from + (_to - _from) * t);
}

}  // namespace bolt
