#pragma once

#include "bolt/foundation/math/Vec2.h"
#include "bolt/scene/actions/ActionInterval.h"
#include "bolt/scene/actions/CardinalSpline.h"

namespace bolt {

// Moves its target along a cardinal spline through absolute control points, spending an equal
// share of the duration on every segment. The point array is shared, not copied. Moves that other
// code makes to the target while the action runs are carried along for the rest of the run, so a
// spline can stack with other position actions.
class CardinalSplineTo : public ActionInterval {
public:
    // Null (logged) when the points are null.
    static CardinalSplineTo* create(float duration, PointArray* points, float tension);

    ~CardinalSplineTo() override;

    bool initWithDuration(float duration, PointArray* points, float tension);

    PointArray* getPoints() const { return _points; }
    float getTension() const { return _tension; }

    CardinalSplineTo* clone() const override;
    // The same spline over the points in reverse order.
    CardinalSplineTo* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;
    // The only place the target's position is written.
    virtual void updatePosition(const Vec2& newPosition);

protected:
    CardinalSplineTo() = default;

    PointArray* _points = nullptr;
    float _deltaT = 0.0f;
    float _tension = 0.0f;
    Vec2 _previousPosition;
    Vec2 _accumulatedDiff;
};

// The same with control points relative to where the target stands when the action starts.
class CardinalSplineBy : public CardinalSplineTo {
public:
    static CardinalSplineBy* create(float duration, PointArray* points, float tension);

    CardinalSplineBy* clone() const override;
    // Started where this action ends, the reverse ends where this one started.
    CardinalSplineBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void updatePosition(const Vec2& newPosition) override;

protected:
    CardinalSplineBy() = default;

    // The relative points of the reverse path; see reverse().
    static PointArray* reversedRelativePoints(const PointArray* points);

    Vec2 _startPosition;
};

// A cardinal spline of tension 0.5 through absolute points.
class CatmullRomTo : public CardinalSplineTo {
public:
    static CatmullRomTo* create(float duration, PointArray* points);
    bool initWithDuration(float duration, PointArray* points);

    CatmullRomTo* clone() const override;
    CatmullRomTo* reverse() const override;

protected:
    CatmullRomTo() = default;
};

// A cardinal spline of tension 0.5 through points relative to the start.
class CatmullRomBy : public CardinalSplineBy {
public:
    static CatmullRomBy* create(float duration, PointArray* points);
    bool initWithDuration(float duration, PointArray* points);

    CatmullRomBy* clone() const override;
    CatmullRomBy* reverse() const override;

protected:
    CatmullRomBy() = default;
};

}  // namespace bolt
