/*
 * Compares vectors in tests axis by axis, within an absolute tolerance.
 */
#pragma once

#include <gtest/gtest.h>

#include "bolt/foundation/math/Vec3.h"

namespace bolt {
namespace geometry_test {

// Failures are non-fatal, so one call can report all three axes.
inline void expectVec3Near(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}  // namespace geometry_test
}  // namespace bolt
