#pragma once

#include <sys/types.h>

#include <cstddef>
#include <vector>

#include "bolt/foundation/Clonable.h"
#include "bolt/foundation/Ref.h"
#include "bolt/foundation/math/Vec2.h"

namespace bolt {

// The control points of a spline path. Each point is a heap copy owned by the array: it goes when
// it is removed, when the points are replaced and when the array is destroyed. Operations given an
// index outside the array log and change nothing.
class PointArray : public Ref, public Clonable {
public:
    static PointArray* create();

    ~PointArray() override;

    void appendPoint(const Vec2& point);
    // Before index; index == count() appends.
    void insertPoint(const Vec2& point, ssize_t index);
    void replacePoint(const Vec2& point, ssize_t index);
    void removePointAt(ssize_t index);
    // The point at index clamped to the array, so the ends repeat; (0, 0) for an empty array.
    Vec2 pointAtClamped(ssize_t index) const;
    ssize_t count() const { return static_cast<ssize_t>(_points.size()); }

    // Takes ownership of the given points and deletes the current ones that are not among them;
    // null entries are dropped.
    void setPoints(std::vector<Vec2*> points);
    const std::vector<Vec2*>& getPoints() const { return _points; }

    // Copies of the points, last first.
    PointArray* reversed() const;
    PointArray* clone() const override;

protected:
    PointArray() = default;

    void deletePoints();

    std::vector<Vec2*> _points;
};

// The point at t (0..1) on the cardinal spline segment from p1 to p2, with p0 and p3 its
// neighbours. Tension 0 is the classic Catmull-Rom curve; tension 1 joins the points straight.
Vec2 cardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension, float t);

}  // namespace bolt
