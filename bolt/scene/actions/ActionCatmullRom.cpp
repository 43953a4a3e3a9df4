#include "bolt/scene/actions/ActionCatmullRom.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "bolt/foundation/Log.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {
namespace action_catmull_rom_detail {

constexpr float kCatmullRomTension = 0.5f;

// The second half of every create: the constructors are protected, so each class makes its object.
template <typename T>
T* finishSpline(T* action, float duration, PointArray* points, float tension) {
    if (!action) return nullptr;
    if (!action->CardinalSplineTo::initWithDuration(duration, points, tension)) {
        action->release();
        return nullptr;
    }
    action->autorelease();
    return action;
}

}  // namespace action_catmull_rom_detail

// ---- CardinalSplineTo ----

CardinalSplineTo* CardinalSplineTo::create(float duration, PointArray* points, float tension) {
    return action_catmull_rom_detail::finishSpline(new (std::nothrow) CardinalSplineTo(), duration, points,
                                                   tension);
}

CardinalSplineTo::~CardinalSplineTo() {
    if (_points) _points->release();
}

bool CardinalSplineTo::initWithDuration(float duration, PointArray* points, float tension) {
    if (!points) {
        printLog("CardinalSplineTo: the point array is null");
        return false;
    }
    if (!ActionInterval::initWithDuration(duration)) return false;
    points->retain();
    if (_points) _points->release();
    _points = points;
    _tension = tension;
    return true;
}

CardinalSplineTo* CardinalSplineTo::clone() const {
    return CardinalSplineTo::create(_duration, _points->clone(), _tension);
}

CardinalSplineTo* CardinalSplineTo::reverse() const {
    return CardinalSplineTo::create(_duration, _points->reversed(), _tension);
}

void CardinalSplineTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // With fewer than two points there is no segment to share the time between: the target just
    // stands on the one point (the share then only needs to be finite).
    const ssize_t count = _points->count();
    _deltaT = count > 1 ? 1.0f / static_cast<float>(count - 1) : 1.0f;
    _previousPosition = target ? target->getPosition() : Vec2::ZERO;
    _accumulatedDiff = Vec2::ZERO;
}

void CardinalSplineTo::update(float t) {
    const ssize_t count = _points->count();
    if (!_target || count == 0 || std::isnan(t)) return;

    ssize_t p;
    float lt;
    if (t == 1.0f) {
        p = count - 1;
        lt = 1.0f;
    } else {
        // Eased progress may leave 0..1. Two segments beyond either end all four points are the
        // end point, so a progress further out stands there (and its index still fits an integer).
        const float segment = t / _deltaT;
        const float lowest = -2.0f;
        const float highest = static_cast<float>(count + 1);
        // Not a number (a script's update(nan)) is taken as past the end, like a value too large.
        if (!(segment >= lowest && segment <= highest)) {
            p = static_cast<ssize_t>(segment < lowest ? lowest : highest);
            lt = 0.0f;
        } else {
            p = static_cast<ssize_t>(segment);
            lt = (t - _deltaT * static_cast<float>(p)) / _deltaT;
        }
    }

    Vec2 newPosition =
        cardinalSplineAt(_points->pointAtClamped(p - 1), _points->pointAtClamped(p),
                         _points->pointAtClamped(p + 1), _points->pointAtClamped(p + 2), _tension, lt);

    // Someone else moved the target since our last write: keep that move for the rest of the run.
    const Vec2 diff = _target->getPosition() - _previousPosition;
    if (diff.x != 0.0f || diff.y != 0.0f) _accumulatedDiff += diff;
    newPosition += _accumulatedDiff;

    updatePosition(newPosition);
}

// Without a target (not started, or its node is gone) there is nothing to move, and the position
// of the last move stays what the next step compares with.
void CardinalSplineTo::updatePosition(const Vec2& newPosition) {
    Node* target = _target;
    if (!target) return;
    target->setPosition(newPosition);
    _previousPosition = newPosition;
}

// ---- CardinalSplineBy ----

CardinalSplineBy* CardinalSplineBy::create(float duration, PointArray* points, float tension) {
    return action_catmull_rom_detail::finishSpline(new (std::nothrow) CardinalSplineBy(), duration, points,
                                                   tension);
}

CardinalSplineBy* CardinalSplineBy::clone() const {
    return CardinalSplineBy::create(_duration, _points->clone(), _tension);
}

CardinalSplineBy* CardinalSplineBy::reverse() const {
    return CardinalSplineBy::create(_duration, reversedRelativePoints(_points), _tension);
}

void CardinalSplineBy::startWithTarget(Node* target) {
    CardinalSplineTo::startWithTarget(target);
    _startPosition = target ? target->getPosition() : Vec2::ZERO;
}

void CardinalSplineBy::updatePosition(const Vec2& newPosition) {
    Node* target = _target;
    if (!target) return;
    const Vec2 position = newPosition + _startPosition;
    target->setPosition(position);
    _previousPosition = position;
}

// The reverse path visits the forward points backwards, each relative to the forward action's end,
// and ends where the forward action started; the forward path's first point becomes a jump of the
// opposite size at the start of the reverse.
PointArray* CardinalSplineBy::reversedRelativePoints(const PointArray* points) {
    PointArray* steps = points->clone();
    if (!steps) return nullptr;
    const ssize_t count = steps->count();

    // Absolute points to the steps between them; the first stays as it is.
    Vec2 previous = steps->pointAtClamped(0);
    for (ssize_t i = 1; i < count; ++i) {
        const Vec2 current = steps->pointAtClamped(i);
        steps->replacePoint(current - previous, i);
        previous = current;
    }

    PointArray* result = steps->reversed();
    if (!result || count == 0) return result;

    // The forward path's first point, negated, leads; then the steps are walked back from it.
    Vec2 p = -result->pointAtClamped(count - 1);
    result->removePointAt(count - 1);
    result->insertPoint(p, 0);
    for (ssize_t i = 1; i < count; ++i) {
        p = p - result->pointAtClamped(i);
        result->replacePoint(p, i);
    }
    return result;
}

// ---- CatmullRomTo ----

CatmullRomTo* CatmullRomTo::create(float duration, PointArray* points) {
    return action_catmull_rom_detail::finishSpline(new (std::nothrow) CatmullRomTo(), duration, points,
                                                   action_catmull_rom_detail::kCatmullRomTension);
}

bool CatmullRomTo::initWithDuration(float duration, PointArray* points) {
    return CardinalSplineTo::initWithDuration(duration, points,
                                              action_catmull_rom_detail::kCatmullRomTension);
}

CatmullRomTo* CatmullRomTo::clone() const {
    return CatmullRomTo::create(_duration, _points->clone());
}

CatmullRomTo* CatmullRomTo::reverse() const {
    return CatmullRomTo::create(_duration, _points->reversed());
}

// ---- CatmullRomBy ----

CatmullRomBy* CatmullRomBy::create(float duration, PointArray* points) {
    return action_catmull_rom_detail::finishSpline(new (std::nothrow) CatmullRomBy(), duration, points,
                                                   action_catmull_rom_detail::kCatmullRomTension);
}

bool CatmullRomBy::initWithDuration(float duration, PointArray* points) {
    return CardinalSplineTo::initWithDuration(duration, points,
                                              action_catmull_rom_detail::kCatmullRomTension);
}

CatmullRomBy* CatmullRomBy::clone() const {
    return CatmullRomBy::create(_duration, _points->clone());
}

CatmullRomBy* CatmullRomBy::reverse() const {
    return CatmullRomBy::create(_duration, reversedRelativePoints(_points));
}

}  // namespace bolt
