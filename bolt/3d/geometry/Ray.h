#pragma once

#include "bolt/3d/geometry/AABB.h"
#include "bolt/3d/geometry/OBB.h"

namespace bolt {

// A half-line from an origin along a unit direction.
class Ray {
public:
    // From the origin along +z.
    Ray();
    // The direction is normalised.
    Ray(const Vec3& origin, const Vec3& direction);

    void set(const Vec3& origin, const Vec3& direction);
    // The origin as a point, the direction as a vector (normalised again).
    void transform(const Mat4& matrix);

    // A ray starting strictly inside the box hits it at once and leaves *distance as it was;
    // otherwise *distance (when given) receives the distance to the nearest face hit, 0 for a miss.
    bool intersects(const AABB& box, float* distance = nullptr) const;
    bool intersects(const OBB& box, float* distance = nullptr) const;

    Vec3 _origin;
    Vec3 _direction;
};

}  // namespace bolt
