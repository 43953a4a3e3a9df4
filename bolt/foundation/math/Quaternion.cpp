/*
 * Builds rotations from an axis and angle or from a matrix, inverts them, and blends two of them
 * either straight or along the arc. The arc blend passes its inputs by value to one private
 * routine, and the straight blend computes all four components before storing them, so the
 * destination of either may be one of its inputs. The inverse works in place and reports whether
 * it could be formed.
 */
#include "bolt/foundation/math/Quaternion.h"

#include <cmath>

#include "bolt/foundation/math/Mat4.h"

namespace bolt {

const Quaternion& Quaternion::identity() {
    static const Quaternion value(0.0f, 0.0f, 0.0f, 1.0f);
    return value;
}

void Quaternion::createFromAxisAngle(const Vec3& axis, float angle, Quaternion* dst) {
    const float halfAngle = angle * 0.5f;
    const float sinHalf = std::sin(halfAngle);
    // Normalised in a copy because the caller's axis is const. An angle of pi about (0, 0, 2)
    // gives n = (0, 0, 1) and a result of about (0, 0, 1, 0).
    Vec3 n(axis);
    n.normalize();
    dst->x = n.x * sinHalf;
    dst->y = n.y * sinHalf;
    dst->z = n.z * sinHalf;
    dst->w = std::cos(halfAngle);
}

void Quaternion::createFromRotationMatrix(const Mat4& m, Quaternion* dst) {
    m.getRotation(dst);
}

bool Quaternion::inverse() {
    const float n = x * x + y * y + z * z + w * w;
    if (n == 1.0f) {
        x = -x;
        y = -y;
        z = -z;
        return true;
    }
    // n is the squared length, so this refuses quaternions shorter than about 0.001.
    if (n < 1e-6f) return false;
    // The conjugate divided by the squared length: (0, 0, 0, 2) has n = 4 and becomes (0, 0, 0,
    // 0.5), and 2 * 0.5 = 1.
    const float inv = 1.0f / n;
    x = -x * inv;
    y = -y * inv;
    z = -z * inv;
    w = w * inv;
    return true;
}

void Quaternion::lerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst) {
    if (t == 0.0f) {
        *dst = q1;
        return;
    }
    if (t == 1.0f) {
        *dst = q2;
        return;
    }
    const float t1 = 1.0f - t;
    dst->set(t1 * q1.x + t * q2.x, t1 * q1.y + t * q2.y, t1 * q1.z + t * q2.z, t1 * q1.w + t * q2.w);
}

void Quaternion::slerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst) {
    slerpComponents(q1.x, q1.y, q1.z, q1.w, q2.x, q2.y, q2.z, q2.w, t, &dst->x, &dst->y, &dst->z, &dst->w);
}

void Quaternion::slerpComponents(float q1x, float q1y, float q1z, float q1w, float q2x, float q2y, float q2z,
                                 float q2w, float t, float* dstx, float* dsty, float* dstz, float* dstw) {
    // The end points come back exactly; the approximation below is only close to them.
    if (t == 0.0f || (q1x == q2x && q1y == q2y && q1z == q2z && q1w == q2w)) {
        *dstx = q1x;
        *dsty = q1y;
        *dstz = q1z;
        *dstw = q1w;
        return;
    }
    if (t == 1.0f) {
        *dstx = q2x;
        *dsty = q2y;
        *dstz = q2z;
        *dstw = q2w;
        return;
    }

    // Series for sin(t*theta)/sin(theta) with one Newton step for the half-angle secant: no trigonometry.
    const float cosTheta = q1x * q2x + q1y * q2y + q1z * q2z + q1w * q2w;
    // q and -q are the same rotation, so a negative dot product flips the weight of q1 and the
    // blend takes the shorter arc.
    float alpha = cosTheta >= 0.0f ? 1.0f : -1.0f;
    const float halfY = 1.0f + alpha * cosTheta;

    // Splits t around the midpoint. t = 0.25 gives f2a = 0.5, f2b = 0 and u = f1 = 0.5; past the
    // midpoint f2a is 0 and f2b carries the share instead.
    float f2b = t - 0.5f;
    float u = f2b >= 0.0f ? f2b : -f2b;
    float f2a = u - f2b;
    f2b += u;
    u += u;
    float f1 = 1.0f - u;

    float secant = 1.09f - (0.476537f - 0.0903321f * halfY) * halfY;
    secant *= 1.5f - halfY * secant * secant;
    const float versHalfTheta = 1.0f - halfY * secant;

    const float c = 0.0000440917108f * versHalfTheta;
    const float sqrNotU = f1 * f1;
    const float sqrU = u * u;

    float ratio1 = -0.00158730159f + (sqrNotU - 16.0f) * c;
    ratio1 = 0.0333333333f + ratio1 * (sqrNotU - 9.0f) * versHalfTheta;
    ratio1 = -0.333333333f + ratio1 * (sqrNotU - 4.0f) * versHalfTheta;
    ratio1 = 1.0f + ratio1 * (sqrNotU - 1.0f) * versHalfTheta;

    float ratio2 = -0.00158730159f + (sqrU - 16.0f) * c;
    ratio2 = 0.0333333333f + ratio2 * (sqrU - 9.0f) * versHalfTheta;
    ratio2 = -0.333333333f + ratio2 * (sqrU - 4.0f) * versHalfTheta;
    ratio2 = 1.0f + ratio2 * (sqrU - 1.0f) * versHalfTheta;

    // f1 goes to both inputs, f2a or f2b only to the nearer one. For almost equal inputs at t =
    // 0.25 the ratios are near 1 and secant near 0.5, so the weights come to about 0.75 and 0.25.
    f1 *= ratio1 * secant;
    f2a *= ratio2;
    f2b *= ratio2;
    alpha *= f1 + f2a;
    const float beta = f1 + f2b;

    const float w = alpha * q1w + beta * q2w;
    const float x = alpha * q1x + beta * q2x;
    const float y = alpha * q1y + beta * q2y;
    const float z = alpha * q1z + beta * q2z;

    // One step back towards unit length.
    const float k = 1.5f - 0.5f * (w * w + x * x + y * y + z * z);
    *dstw = w * k;
    *dstx = x * k;
    *dsty = y * k;
    *dstz = z * k;
}

}  // namespace bolt
