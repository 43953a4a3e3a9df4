#pragma once

#include "bolt/foundation/math/Mat4.h"
#include "bolt/foundation/math/Vec3.h"

namespace bolt {

// An axis-aligned box given by its smallest and largest corner. The empty box has its minimum above
// its maximum, so that growing it by the first point makes a box of that one point.
class AABB {
public:
    AABB();
    AABB(const Vec3& min, const Vec3& max);
    AABB(const AABB& box) = default;
    AABB& operator=(const AABB& box) = default;

    // Makes the box empty.
    void reset();
    // Stores both corners as given; nothing is checked or reordered.
    void set(const Vec3& min, const Vec3& max);

    Vec3 getCenter() const;
    // Corners 0-3 are the face z = max (min.x max.y, min.x min.y, max.x min.y, max.x max.y), corners
    // 4-7 the face z = min (max.x max.y, max.x min.y, min.x min.y, min.x max.y).
    void getCorners(Vec3* dst) const;

    // Both bounds inclusive.
    bool containPoint(const Vec3& point) const;
    bool isEmpty() const;

    // Grows the box to hold the points; nothing for a count of 0 or less.
    void updateMinMax(const Vec3* points, int count);
    // The box around the eight corners transformed as points.
    void transform(const Mat4& mat);
    // Touching boxes intersect.
    bool intersects(const AABB& other) const;
    void expandToInclude(const AABB& other);

    Vec3 _min;
    Vec3 _max;
};

}  // namespace bolt
