#include "bolt/scene/actions/ActionInterval.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace bolt {

bool ActionInterval::initWithDuration(float duration) {
    _duration = duration == 0.0f ? FLT_EPSILON : duration;
    _elapsed = 0.0f;
    _firstTick = true;
    return true;
}

// A NaN duration or elapsed time drives the progress to 1 (see step): the action has finished
// then, rather than holding its target for ever.
bool ActionInterval::isDone() const {
    return _elapsed >= _duration || std::isnan(_elapsed) || std::isnan(_duration);
}

void ActionInterval::startWithTarget(Node* target) {
    FiniteTimeAction::startWithTarget(target);
    _elapsed = 0.0f;
    _firstTick = true;
}

void ActionInterval::step(float dt) {
    if (_firstTick) {
        _firstTick = false;
        _elapsed = 0.0f;
    } else {
        _elapsed += dt;
    }
    float t = _elapsed / std::max(_duration, FLT_EPSILON);
    // A NaN anywhere finishes the action rather than feeding NaN to the target.
    if (t >= 1.0f || std::isnan(t)) {
        t = 1.0f;
    } else if (t <= 0.0f) {
        t = 0.0f;
    }
    update(t);
}

}  // namespace bolt
