/*
 * Moves a node along a cubic Bezier curve over an interval. The curve is kept as offsets from the
 * start: startWithTarget records where the node stands, and each update adds the curve point for t
 * to that start. BezierTo keeps its points in the parent's space, turns them into offsets when it
 * starts, and then relies on the inherited update.
 */
#include "bolt/scene/actions/ActionTransformBezier.h"

#include <new>

#include "bolt/scene/actions/TweenFunction.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {

BezierBy* BezierBy::create(float duration, const BezierControlPoints& path) {
    auto* action = new (std::nothrow) BezierBy();
    if (!action) return nullptr;
    action->initWithDuration(duration, path);
    action->autorelease();
    return action;
}

bool BezierBy::initWithDuration(float duration, const BezierControlPoints& path) {
    ActionInterval::initWithDuration(duration);
    _config = path;
    return true;
}

BezierBy* BezierBy::clone() const {
    return BezierBy::create(_duration, _config);
}

BezierBy* BezierBy::reverse() const {
    // The control points swap roles and are measured from the old end. With end (10, 0),
    // controlPoint1 (2, 5) and controlPoint2 (8, 5), the reverse gets end (-10, 0), controlPoint1
    // (-2, 5) and controlPoint2 (-8, 5).
    BezierControlPoints path;
    path.endPosition = -_config.endPosition;
    path.controlPoint1 = _config.controlPoint2 - _config.endPosition;
    path.controlPoint2 = _config.controlPoint1 - _config.endPosition;
    return BezierBy::create(_duration, path);
}

void BezierBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (target) _previousPosition = _startPosition = target->getPosition();
}

void BezierBy::update(float t) {
    if (!_target) return;
    // The relative path always starts at the origin.
    float x = curveBezier(0.0f, _config.controlPoint1.x, _config.controlPoint2.x, _config.endPosition.x, t);
    float y = curveBezier(0.0f, _config.controlPoint1.y, _config.controlPoint2.y, _config.endPosition.y, t);
    const Vec2& current = _target->getPosition();
    // Movement from elsewhere since the last update shifts the start, so it is kept rather than
    // overwritten: if this action left x at 5 and the node is now at 8, the start moves by 3.
    _startPosition += current - _previousPosition;
    Vec2 position = _startPosition + Vec2(x, y);
    _target->setPosition(position);
    _previousPosition = position;
}

BezierTo* BezierTo::create(float duration, const BezierControlPoints& path) {
    auto* action = new (std::nothrow) BezierTo();
    if (!action) return nullptr;
    action->initWithDuration(duration, path);
    action->autorelease();
    return action;
}

bool BezierTo::initWithDuration(float duration, const BezierControlPoints& path) {
    ActionInterval::initWithDuration(duration);
    _toConfig = path;
    return true;
}

BezierTo* BezierTo::clone() const {
    return BezierTo::create(_duration, _toConfig);
}

void BezierTo::startWithTarget(Node* target) {
    // Must come first: it sets _startPosition, which the subtractions below use.
    BezierBy::startWithTarget(target);
    if (!target) return;
    // _toConfig stays untouched, so a restart from another place derives fresh offsets to the same
    // end.
    _config.endPosition = _toConfig.endPosition - _startPosition;
    _config.controlPoint1 = _toConfig.controlPoint1 - _startPosition;
    _config.controlPoint2 = _toConfig.controlPoint2 - _startPosition;
}

}  // namespace bolt
