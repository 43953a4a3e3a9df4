#pragma once

#include <cfloat>
#include <cmath>

#include "bolt/foundation/math/Vec3.h"

namespace bolt {

class Mat4;

// A rotation as (x, y, z) vector part and w scalar part. Plain value; identity by default.
class Quaternion {
public:
    float x;
    float y;
    float z;
    float w;

    constexpr Quaternion() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
    constexpr Quaternion(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}
    explicit Quaternion(const float* array) : x(array[0]), y(array[1]), z(array[2]), w(array[3]) {}
    Quaternion(const Vec3& axis, float angle) { set(axis, angle); }

    // (0, 0, 0, 1), made once on first use.
    static const Quaternion& identity();

    void set(float xx, float yy, float zz, float ww) {
        x = xx;
        y = yy;
        z = zz;
        w = ww;
    }
    void set(const float* array) { set(array[0], array[1], array[2], array[3]); }
    void set(const Quaternion& q) { *this = q; }
    void set(const Vec3& axis, float angle) { createFromAxisAngle(axis, angle, this); }
    void setIdentity() { set(0.0f, 0.0f, 0.0f, 1.0f); }

    bool isIdentity() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 1.0f; }
    bool isZero() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 0.0f; }

    // The rotation by angle (radians) about axis; the axis need not be unit length.
    static void createFromAxisAngle(const Vec3& axis, float angle, Quaternion* dst);
    // The rotation part of m (Mat4::getRotation).
    static void createFromRotationMatrix(const Mat4& m, Quaternion* dst);

    // this = this * q (Hamilton product).
    void multiply(const Quaternion& q) { multiplyStatic(*this, q, this); }
    // dst = q1 * q2; dst may be q1 or q2.
    static void multiplyStatic(const Quaternion& q1, const Quaternion& q2, Quaternion* dst) {
        const float nx = q1.w * q2.x + q1.x * q2.w + q1.y * q2.z - q1.z * q2.y;
        const float ny = q1.w * q2.y - q1.x * q2.z + q1.y * q2.w + q1.z * q2.x;
        const float nz = q1.w * q2.z + q1.x * q2.y - q1.y * q2.x + q1.z * q2.w;
        const float nw = q1.w * q2.w - q1.x * q2.x - q1.y * q2.y - q1.z * q2.z;
        dst->set(nx, ny, nz, nw);
    }

    // Unit length in place; a unit or (near) zero quaternion stays as it is.
    void normalize() {
        float n = x * x + y * y + z * z + w * w;
        if (n == 1.0f) return;
        n = std::sqrt(n);
        if (n < 1e-6f) return;
        n = 1.0f / n;
        x *= n;
        y *= n;
        z *= n;
        w *= n;
    }
    Quaternion getNormalized() const {
        Quaternion q(*this);
        q.normalize();
        return q;
    }

    // In place; false, leaving it unchanged, for a (near) zero quaternion.
    bool inverse();
    Quaternion getInversed() const {
        Quaternion q(*this);
        q.inverse();
        return q;
    }

    // Straight blend, not renormalised; t == 0 and t == 1 give the end points exactly.
    static void lerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst);
    // Spherical blend by a trigonometry-free approximation; the result is pulled back to unit length.
    static void slerp(const Quaternion& q1, const Quaternion& q2, float t, Quaternion* dst);

    Quaternion operator*(const Quaternion& q) const {
        Quaternion r;
        multiplyStatic(*this, q, &r);
        return r;
    }
    Quaternion& operator*=(const Quaternion& q) {
        multiply(q);
        return *this;
    }

    // Within FLT_EPSILON per component, like every value comparison of the engine.
    bool operator==(const Quaternion& q) const {
        return std::fabs(x - q.x) < FLT_EPSILON && std::fabs(y - q.y) < FLT_EPSILON &&
               std::fabs(z - q.z) < FLT_EPSILON && std::fabs(w - q.w) < FLT_EPSILON;
    }
    bool operator!=(const Quaternion& q) const { return !(*this == q); }

private:
    static void slerpComponents(float q1x, float q1y, float q1z, float q1w, float q2x, float q2y, float q2z,
                                float q2w, float t, float* dstx, float* dsty, float* dstz, float* dstw);
};

}  // namespace bolt
