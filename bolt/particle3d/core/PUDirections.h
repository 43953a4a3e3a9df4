#pragma once

#include "bolt/foundation/math/Vec3.h"

namespace bolt {

// A unit vector perpendicular to v (from v x X, or v x Y when v is along X).
Vec3 perpendicularDirection(const Vec3& v);
// v turned by angle (radians) in a random direction about it; up, when not zero, is the axis
// that is itself spun randomly about v first. Uses the C library's rand.
Vec3 randomDeviantDirection(const Vec3& v, float angle, const Vec3& up = Vec3(0.0f, 0.0f, 0.0f));

}  // namespace bolt
