/*
 * Lets its duration pass without touching the target: update does nothing, and a wait reversed is
 * the same wait, so reverse matches clone.
 */
#include "bolt/scene/actions/DelayTime.h"

#include <new>

namespace bolt {

DelayTime* DelayTime::create(float duration) {
    auto* action = new (std::nothrow) DelayTime();
    if (!action) return nullptr;
    action->initWithDuration(duration);
    action->autorelease();
    return action;
}

void DelayTime::update(float t) {}

DelayTime* DelayTime::reverse() const {
    return DelayTime::create(_duration);
}

DelayTime* DelayTime::clone() const {
    return DelayTime::create(_duration);
}

}  // namespace bolt
