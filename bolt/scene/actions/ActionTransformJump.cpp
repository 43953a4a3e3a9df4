/*
 * Moves a node along a chain of equal parabolas laid over a straight line. startWithTarget records
 * the node's position, and each update turns the progress t into a point on that path, writes it
 * and remembers it for the next update. JumpTo reuses this and works out its offset once the start
 * position is known.
 */
#include "bolt/scene/actions/ActionTransformJump.h"

#include <cmath>
#include <new>

#include "bolt/foundation/Log.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {

JumpBy* JumpBy::create(float duration, const Vec2& position, float height, int jumps) {
    auto* action = new (std::nothrow) JumpBy();
    if (!action) return nullptr;
    action->initWithDuration(duration, position, height, jumps);
    action->autorelease();
    return action;
}

bool JumpBy::initWithDuration(float duration, const Vec2& position, float height, int jumps) {
    ActionInterval::initWithDuration(duration);
    if (jumps < 0) {
        printLog("JumpBy: the number of jumps must not be negative (%d)", jumps);
        return false;
    }
    _delta = position;
    _height = height;
    _jumps = jumps;
    return true;
}

JumpBy* JumpBy::clone() const {
    return JumpBy::create(_duration, _delta, _height, _jumps);
}

JumpBy* JumpBy::reverse() const {
    return JumpBy::create(_duration, Vec2(-_delta.x, -_delta.y), _height, _jumps);
}

void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) _previousPosition = _startPosition = target->getPosition();
}

void JumpBy::update(float t) {
    if (!_target) return;
    // Progress within the current hop. With 2 jumps and t = 0.25 it is 0.5, so 4 * 0.5 * 0.5 = 1
    // and y gains the full _height; at t = 1 it is back at 0, so the last hop ends on the line.
    float frac = std::fmod(t * _jumps, 1.0f);
    float y = _height * 4.0f * frac * (1.0f - frac) + _delta.y * t;
    float x = _delta.x * t;
    const Vec2& current = _target->getPosition();
    _startPosition += current - _previousPosition;
    Vec2 position = _startPosition + Vec2(x, y);
    _target->setPosition(position);
    _previousPosition = position;
}

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, int jumps) {
    auto* action = new (std::nothrow) JumpTo();
    if (!action) return nullptr;
    action->initWithDuration(duration, position, height, jumps);
    action->autorelease();
    return action;
}

bool JumpTo::initWithDuration(float duration, const Vec2& position, float height, int jumps) {
    if (!JumpBy::initWithDuration(duration, Vec2(), height, jumps)) return false;
    _endPosition = position;
    _hasEnd = true;
    return true;
}

JumpTo* JumpTo::clone() const {
    JumpTo* copy = JumpTo::create(_duration, _endPosition, _height, _jumps);
    // A refused action holds 0 jumps, which create accepts, so without this line its copy would
    // set off for _endPosition.
    if (copy) copy->_hasEnd = _hasEnd;
    return copy;
}

void JumpTo::startWithTarget(Node* target) {
    JumpBy::startWithTarget(target);
    if (target && _hasEnd) _delta = _endPosition - _startPosition;
}

}  // namespace bolt
