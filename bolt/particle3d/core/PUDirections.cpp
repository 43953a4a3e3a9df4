/*
 * Computes directions relative to a given vector by cross products and axis rotations.
 */
#include "bolt/particle3d/core/PUDirections.h"

#include <cmath>

#include "bolt/foundation/math/Mat4.h"
#include "bolt/particle3d/core/PURandom.h"

namespace bolt {

Vec3 perpendicularDirection(const Vec3& v) {
    Vec3 perpendicular;
    Vec3::crossStatic(v, Vec3(1.0f, 0.0f, 0.0f), &perpendicular);
    // For v = (2, 0, 0) the first product is zero, while v x Y gives (0, 0, 2).
    if (perpendicular.lengthSquared() < 1e-12f) Vec3::crossStatic(v, Vec3(0.0f, 1.0f, 0.0f), &perpendicular);
    perpendicular.normalize();
    return perpendicular;
}

Vec3 randomDeviantDirection(const Vec3& v, float angle, const Vec3& up) {
    Vec3 newUp = (up.x == 0.0f && up.y == 0.0f && up.z == 0.0f) ? perpendicularDirection(v) : up;
    const float spin = static_cast<float>(2.0 * M_PI) * pu_random::randomFraction();
    Mat4 rotation;
    Mat4::createRotation(v, spin, &rotation);
    // Spinning about v keeps the axis's angle to v, so a perpendicular axis still tilts v by the
    // full angle.
    rotation.transformVector(&newUp);
    Mat4::createRotation(newUp, angle, &rotation);
    Vec3 deviant;
    rotation.transformVector(v, &deviant);
    return deviant;
}

}  // namespace bolt
