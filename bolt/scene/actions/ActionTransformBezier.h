#pragma once

#include "bolt/foundation/math/Vec2.h"
#include "bolt/scene/actions/ActionInterval.h"

namespace bolt {

// A cubic Bezier path from the node's start: its end and two control points.
struct BezierControlPoints {
    Vec2 endPosition;
    Vec2 controlPoint1;
    Vec2 controlPoint2;
};

// Moves a node along a cubic Bezier path given relative to its start. Additive like MoveBy.
class BezierBy : public ActionInterval {
public:
    static BezierBy* create(float duration, const BezierControlPoints& path);

    bool initWithDuration(float duration, const BezierControlPoints& path);

    BezierBy* clone() const override;
    // The same curve travelled backwards from its end.
    BezierBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    BezierBy() = default;

    BezierControlPoints _config;
    Vec2 _startPosition;
    Vec2 _previousPosition;
};

// Moves a node along a cubic Bezier path given in its parent's space.
class BezierTo : public BezierBy {
public:
    static BezierTo* create(float duration, const BezierControlPoints& path);

    bool initWithDuration(float duration, const BezierControlPoints& path);

    BezierTo* clone() const override;
    BezierTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;

protected:
    BezierTo() = default;

    BezierControlPoints _toConfig;
};

}  // namespace bolt
