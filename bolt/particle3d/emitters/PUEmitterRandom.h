#pragma once

#include <cstdint>
#include <cstdlib>

#include "bolt/foundation/TextUtils.h"
#include "bolt/foundation/math/Mat4.h"
#include "bolt/foundation/math/Quaternion.h"
#include "bolt/foundation/math/Vec3.h"

namespace bolt {
namespace pu_emitter_detail {

// The two random sources of the emitters. Which one an operation draws from is part of its
// behaviour (seeded tests replay exact sequences), so each call site names its source.

// rand() / 2^31: the C library generator, in [0, 1).
inline float randomFraction() { return static_cast<float>(std::rand()) / 2147483648.0f; }

// One 32-bit output of the process-wide Mersenne Twister / 2^32, in [0, 1).
inline float engineFraction() {
    return static_cast<float>(static_cast<double>(sharedRandomEngine()()) / 4294967296.0);
}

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
