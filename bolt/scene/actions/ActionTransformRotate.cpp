/*
 * Turns a node on its 3D rotation or on its two rotation skews, as _is3D says, which the chosen
 * init overload sets. At the start both actions read the current angles once; each update then
 * writes start plus change times t, so a turn made by something else in between is overwritten.
 * RotateTo derives the change from its destination, while RotateBy uses the given angles as they
 * are. The 2D form keeps its two angles in x and y of a Vec3.
 */
#include "bolt/scene/actions/ActionTransformRotate.h"

#include <cmath>
#include <new>

#include "bolt/scene/nodes/Node.h"

namespace bolt {
namespace action_rotate_detail {

// Reduces the start below one turn and picks the difference of at most half a turn.
inline void shortestTurn(float destination, float& start, float& difference) {
    // fmod keeps the sign of the start, so 370 becomes 10 and -370 becomes -10. The caller's start
    // is changed in place because the difference is measured from the reduced angle and update has
    // to add it to that same angle.
    start = start > 0.0f ? std::fmod(start, 360.0f) : std::fmod(start, -360.0f);
    difference = destination - start;
    // From 10 to 350 the plain difference is 340, which becomes -20: the node turns back and ends
    // at -10, the same direction as 350. A difference of exactly 180 or -180 is kept.
    if (difference > 180.0f) difference -= 360.0f;
    if (difference < -180.0f) difference += 360.0f;
}

// Reads the angles the rotation actions start from: the 3D rotation, or the two rotation skews
// (z stays 0).
inline Vec3 startAngles(const Node* target, bool is3D) {
    if (is3D) return target->getRotation3D();
    return Vec3(target->getRotationSkewX(), target->getRotationSkewY(), 0.0f);
}

// Writes angles: equal skews go through the single rotation setter, which keeps them equal.
inline void applyAngles(Node* target, bool is3D, const Vec3& start, const Vec3& change, float t) {
    if (is3D) {
        target->setRotation3D(start + change * t);
    } else if (start.x == start.y && change.x == change.y) {
        // Skews that start equal and change equally stay equal for every t, so one value can stand
        // for both. A node whose skews differ at the start takes the branch below, even when both
        // head for the same angle.
        target->setRotation(start.x + change.x * t);
    } else {
        target->setRotationSkewX(start.x + change.x * t);
        target->setRotationSkewY(start.y + change.y * t);
    }
}

}  // namespace action_rotate_detail

RotateTo* RotateTo::create(float duration, float dstAngle) {
    return create(duration, dstAngle, dstAngle);
}

RotateTo* RotateTo::create(float duration, float dstAngleX, float dstAngleY) {
    auto* action = new (std::nothrow) RotateTo();
    if (!action) return nullptr;
    action->initWithDuration(duration, dstAngleX, dstAngleY);
    action->autorelease();
    return action;
}

RotateTo* RotateTo::create(float duration, const Vec3& dstAngle3D) {
    auto* action = new (std::nothrow) RotateTo();
    if (!action) return nullptr;
    action->initWithDuration(duration, dstAngle3D);
    action->autorelease();
    return action;
}

bool RotateTo::initWithDuration(float duration, float dstAngleX, float dstAngleY) {
    ActionInterval::initWithDuration(duration);
    _is3D = false;
    _dstAngle = Vec3(dstAngleX, dstAngleY, 0.0f);
    return true;
}

bool RotateTo::initWithDuration(float duration, const Vec3& dstAngle3D) {
    ActionInterval::initWithDuration(duration);
    _is3D = true;
    _dstAngle = dstAngle3D;
    return true;
}

RotateTo* RotateTo::clone() const {
    // The flag has to pick the overload: handing the Vec3 of a 2D action to create would give a
    // copy that works on the 3D rotation.
    return _is3D ? RotateTo::create(_duration, _dstAngle)
                 : RotateTo::create(_duration, _dstAngle.x, _dstAngle.y);
}

void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    _startAngle = action_rotate_detail::startAngles(target, _is3D);
    // Each call rewrites the start as well as filling in the difference, so the angles must be
    // read first. In the 2D form z is 0 in both start and destination, which leaves its difference
    // at 0.
    action_rotate_detail::shortestTurn(_dstAngle.x, _startAngle.x, _diffAngle.x);
    action_rotate_detail::shortestTurn(_dstAngle.y, _startAngle.y, _diffAngle.y);
    action_rotate_detail::shortestTurn(_dstAngle.z, _startAngle.z, _diffAngle.z);
}

void RotateTo::update(float t) {
    if (!_target) return;
    action_rotate_detail::applyAngles(_target, _is3D, _startAngle, _diffAngle, t);
}

RotateBy* RotateBy::create(float duration, float deltaAngle) {
    return create(duration, deltaAngle, deltaAngle);
}

RotateBy* RotateBy::create(float duration, float deltaAngleX, float deltaAngleY) {
    auto* action = new (std::nothrow) RotateBy();
    if (!action) return nullptr;
    action->initWithDuration(duration, deltaAngleX, deltaAngleY);
    action->autorelease();
    return action;
}

RotateBy* RotateBy::create(float duration, const Vec3& deltaAngle3D) {
    auto* action = new (std::nothrow) RotateBy();
    if (!action) return nullptr;
    action->initWithDuration(duration, deltaAngle3D);
    action->autorelease();
    return action;
}

bool RotateBy::initWithDuration(float duration, float deltaAngleX, float deltaAngleY) {
    ActionInterval::initWithDuration(duration);
    _is3D = false;
    _deltaAngle = Vec3(deltaAngleX, deltaAngleY, 0.0f);
    return true;
}

bool RotateBy::initWithDuration(float duration, const Vec3& deltaAngle3D) {
    ActionInterval::initWithDuration(duration);
    _is3D = true;
    _deltaAngle = deltaAngle3D;
    return true;
}

RotateBy* RotateBy::clone() const {
    return _is3D ? RotateBy::create(_duration, _deltaAngle)
                 : RotateBy::create(_duration, _deltaAngle.x, _deltaAngle.y);
}

RotateBy* RotateBy::reverse() const {
    return _is3D ? RotateBy::create(_duration, -_deltaAngle)
                 : RotateBy::create(_duration, -_deltaAngle.x, -_deltaAngle.y);
}

void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // The start is not reduced to one turn, so the node's angle continues from its present value:
    // 720 added to 30 runs through two full turns and ends at 750.
    if (target) _startAngle = action_rotate_detail::startAngles(target, _is3D);
}

void RotateBy::update(float t) {
    if (!_target) return;
    action_rotate_detail::applyAngles(_target, _is3D, _startAngle, _deltaAngle, t);
}

}  // namespace bolt
