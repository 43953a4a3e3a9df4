/*
 * Switches a node's visibility on and off in equal slices of the progress t. The visibility found
 * at the start is kept in _originalState, and stop puts it back, so a running blink needs its stop
 * call.
 */
#include "bolt/scene/actions/ActionVisualBlink.h"

#include <cmath>
#include <new>

#include "bolt/foundation/Log.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {

Blink* Blink::create(float duration, int blinks) {
    auto* action = new (std::nothrow) Blink();
    if (!action) return nullptr;
    action->initWithDuration(duration, blinks);
    action->autorelease();
    return action;
}

bool Blink::initWithDuration(float duration, int blinks) {
    ActionInterval::initWithDuration(duration);
    if (blinks < 0) {
        printLog("Blink: the number of blinks must not be negative (%d)", blinks);
        _times = -1;
        return false;
    }
    _times = blinks;
    return true;
}

Blink* Blink::clone() const {
    // Passing 0 for a refused count avoids a second log line; the real count is copied afterwards.
    Blink* copy = Blink::create(_duration, _times < 0 ? 0 : _times);
    if (copy) copy->_times = _times;
    return copy;
}

Blink* Blink::reverse() const {
    return clone();
}

void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) _originalState = target->isVisible();
}

void Blink::stop() {
    if (_target) _target->setVisible(_originalState);
    ActionInterval::stop();
}

void Blink::update(float t) {
    if (!_target || isDone() || _times < 0) return;
    if (_times == 0) {
        // No blinks: hidden throughout (the slice would be infinite).
        _target->setVisible(false);
        return;
    }
    float slice = 1.0f / static_cast<float>(_times);
    // Each slice begins hidden and ends shown. With 2 blinks a slice is 0.5, so t = 0.1 hides the
    // node, 0.3 shows it and 0.6 hides it again.
    float m = std::fmod(t, slice);
    _target->setVisible(m > slice / 2.0f);
}

}  // namespace bolt
