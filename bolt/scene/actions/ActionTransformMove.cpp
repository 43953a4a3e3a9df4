/*
 * Slides a node in a straight line, working in 3D throughout; the Vec2 overloads fill in z = 0.
 * startWithTarget notes where the node is, and update places it at the start plus the share t of
 * the offset. MoveTo stores an end point and derives the offset from it at each start.
 */
#include "bolt/scene/actions/ActionTransformMove.h"

#include <new>

#include "bolt/scene/nodes/Node.h"

namespace bolt {

MoveBy* MoveBy::create(float duration, const Vec2& deltaPosition) {
    return create(duration, Vec3(deltaPosition.x, deltaPosition.y, 0.0f));
}

MoveBy* MoveBy::create(float duration, const Vec3& deltaPosition) {
    auto* action = new (std::nothrow) MoveBy();
    if (!action) return nullptr;
    action->initWithDuration(duration, deltaPosition);
    action->autorelease();
    return action;
}

bool MoveBy::initWithDuration(float duration, const Vec3& deltaPosition) {
    ActionInterval::initWithDuration(duration);
    _positionDelta = deltaPosition;
    return true;
}

MoveBy* MoveBy::clone() const {
    return MoveBy::create(_duration, _positionDelta);
}

MoveBy* MoveBy::reverse() const {
    return MoveBy::create(_duration, -_positionDelta);
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) _previousPosition = _startPosition = target->getPosition3D();
}

void MoveBy::update(float t) {
    if (!_target) return;
    Vec3 current = _target->getPosition3D();
    // Shifts the start by whatever others did since the last update. With an offset of 100 from 0,
    // t = 0.5 puts the node at 50; if something else then moves it to 60, the start becomes 10 and
    // the move ends at 110.
    _startPosition += current - _previousPosition;
    Vec3 position = _startPosition + _positionDelta * t;
    _target->setPosition3D(position);
    _previousPosition = position;
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    return create(duration, Vec3(position.x, position.y, 0.0f));
}

MoveTo* MoveTo::create(float duration, const Vec3& position) {
    auto* action = new (std::nothrow) MoveTo();
    if (!action) return nullptr;
    action->initWithDuration(duration, position);
    action->autorelease();
    return action;
}

bool MoveTo::initWithDuration(float duration, const Vec3& position) {
    ActionInterval::initWithDuration(duration);
    _endPosition = position;
    return true;
}

MoveTo* MoveTo::clone() const {
    return MoveTo::create(_duration, _endPosition);
}

void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    // A destination given as Vec2 has z = 0, so the node's z travels to 0 as well.
    if (target) _positionDelta = _endPosition - target->getPosition3D();
}

}  // namespace bolt
