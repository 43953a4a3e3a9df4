/*
 * Changes a node's two skew angles linearly. startWithTarget reads and reduces the current angles
 * and sets the deltas, and update writes start plus delta times t without reading the node again.
 * SkewBy runs the same start first, then replaces the shortened deltas with the angles it was
 * given, which it keeps apart in _skewX and _skewY.
 */
#include "bolt/scene/actions/ActionTransformSkew.h"

#include <cmath>
#include <new>

#include "bolt/scene/nodes/Node.h"

namespace bolt {
namespace action_skew_detail {

inline float reduceAngle(float angle, float modulus) {
    // The result keeps the sign of the angle: with a modulus of 180, 190 gives 10 and -190 gives
    // -10. An angle of 0 takes the second branch and stays 0.
    return angle > 0.0f ? std::fmod(angle, modulus) : std::fmod(angle, -modulus);
}

inline float shortDifference(float to, float from) {
    float difference = to - from;
    // From 10 to 350 the difference of 340 becomes -20, so the skew runs back through 0 and ends
    // at -10.
    if (difference > 180.0f) difference -= 360.0f;
    if (difference < -180.0f) difference += 360.0f;
    return difference;
}

}  // namespace action_skew_detail

SkewTo* SkewTo::create(float duration, float skewX, float skewY) {
    auto* action = new (std::nothrow) SkewTo();
    if (!action) return nullptr;
    action->initWithDuration(duration, skewX, skewY);
    action->autorelease();
    return action;
}

bool SkewTo::initWithDuration(float duration, float skewX, float skewY) {
    ActionInterval::initWithDuration(duration);
    _endSkewX = skewX;
    _endSkewY = skewY;
    return true;
}

SkewTo* SkewTo::clone() const {
    return SkewTo::create(_duration, _endSkewX, _endSkewY);
}

void SkewTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    // x is reduced by half a turn and y by a whole turn: existing animations were tuned with these
    // starts.
    _startSkewX = action_skew_detail::reduceAngle(target->getSkewX(), 180.0f);
    _deltaX = action_skew_detail::shortDifference(_endSkewX, _startSkewX);
    _startSkewY = action_skew_detail::reduceAngle(target->getSkewY(), 360.0f);
    _deltaY = action_skew_detail::shortDifference(_endSkewY, _startSkewY);
}

void SkewTo::update(float t) {
    // An update before any start has no node to skew.
    if (!_target) return;
    _target->setSkewX(_startSkewX + _deltaX * t);
    _target->setSkewY(_startSkewY + _deltaY * t);
}

SkewBy* SkewBy::create(float duration, float deltaSkewX, float deltaSkewY) {
    auto* action = new (std::nothrow) SkewBy();
    if (!action) return nullptr;
    action->initWithDuration(duration, deltaSkewX, deltaSkewY);
    action->autorelease();
    return action;
}

bool SkewBy::initWithDuration(float duration, float deltaSkewX, float deltaSkewY) {
    SkewTo::initWithDuration(duration, deltaSkewX, deltaSkewY);
    _skewX = deltaSkewX;
    _skewY = deltaSkewY;
    return true;
}

SkewBy* SkewBy::clone() const {
    // The end fields cannot serve here, as they hold absolute angles once the action has started.
    return SkewBy::create(_duration, _skewX, _skewY);
}

SkewBy* SkewBy::reverse() const {
    return SkewBy::create(_duration, -_skewX, -_skewY);
}

void SkewBy::startWithTarget(Node* target) {
    SkewTo::startWithTarget(target);
    if (!target) return;
    // The base start treated the given angles as destinations. A SkewBy of 270 from 0 would be
    // left with 270 - 360 = -90 and run the other way, so the full angle is put back.
    _deltaX = _skewX;
    _deltaY = _skewY;
    _endSkewX = _startSkewX + _deltaX;
    _endSkewY = _startSkewY + _deltaY;
}

}  // namespace bolt
