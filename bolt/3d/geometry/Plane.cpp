/*
 * Stores a plane with a unit normal, so that sideOf can sort points by the sign of their distance.
 */
#include "bolt/3d/geometry/Plane.h"

namespace bolt {

Plane::Plane() : _normal(0.0f, 0.0f, 1.0f), _dist(0.0f) {}

// The normal must not be zero. Normal (0, 0, 2) with distance 6 becomes (0, 0, 1) with 3, the same
// plane.
void Plane::init(const Vec3& normal, float distance) {
    const float inverseLength = 1.0f / normal.length();
    _normal = normal * inverseLength;
    _dist = inverseLength * distance;
}

PlaneSide Plane::sideOf(const Vec3& point) const {
    const float d = dist2Plane(point);
    if (d > 0.0f) return PlaneSide::Front;
    if (d < 0.0f) return PlaneSide::Behind;
    return PlaneSide::OnPlane;
}

}  // namespace bolt
