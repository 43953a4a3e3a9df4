#pragma once

#include "bolt/foundation/math/Vec3.h"

namespace bolt {

enum class PlaneSide : int { OnPlane = 0, Front = 1, Behind = 2 };

// The points p with dot(normal, p) = distance. The normal points to the front side.
class Plane {
public:
    // Normal (0, 0, 1) through the origin.
    Plane();

    // Scales normal and distance together so that the normal has unit length.
    void init(const Vec3& normal, float distance);

    const Vec3& getNormal() const { return _normal; }
    float getDist() const { return _dist; }
    float dist2Plane(const Vec3& point) const { return _normal.dot(point) - _dist; }
    // OnPlane for a point exactly on the plane (and for a distance that is not a number).
    PlaneSide sideOf(const Vec3& point) const;

    Vec3 _normal;
    float _dist;
};

}  // namespace bolt
