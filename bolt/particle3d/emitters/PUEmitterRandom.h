#pragma once

#include "bolt/foundation/math/Mat4.h"
#include "bolt/foundation/math/Quaternion.h"
#include "bolt/foundation/math/Vec3.h"
#include "bolt/particle3d/core/PURandom.h"

namespace bolt {
namespace pu_emitter_detail {

// The particle system's two random sources; each call site names the one it draws from.
using pu_random::engineFraction;
using pu_random::randomFraction;

// A direction turned by the rotation of a quaternion (as a matrix, translation ignored).
inline Vec3 rotateDirection(const Quaternion& rotation, const Vec3& direction) {
    Mat4 matrix;
    Mat4::createRotation(rotation, &matrix);
    Vec3 result;
    matrix.transformVector(direction, &result);
    return result;
}

inline Vec3 multiplyComponents(const Vec3& a, const Vec3& b) { return Vec3(a.x * b.x, a.y * b.y, a.z * b.z); }

}  // namespace pu_emitter_detail
}  // namespace bolt
