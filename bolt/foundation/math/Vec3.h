#pragma once

#include <cfloat>
#include <cmath>

#include "bolt/foundation/math/MathUtil.h"

namespace bolt {

// A 3D point or direction. Plain value, copied by value; single-precision throughout.
class Vec3 {
public:
    float x;
    float y;
    float z;

    constexpr Vec3() : x(0.0f), y(0.0f), z(0.0f) {}
    constexpr Vec3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}
    explicit Vec3(const float* array) : x(array[0]), y(array[1]), z(array[2]) {}

    void set(float xx, float yy, float zz) {
        x = xx;
        y = yy;
        z = zz;
    }
    void set(const float* array) { set(array[0], array[1], array[2]); }

    void add(const Vec3& v) {
        x += v.x;
        y += v.y;
        z += v.z;
    }
    void subtract(const Vec3& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
    }
    // dst = a - b
    static void subtractStatic(const Vec3& a, const Vec3& b, Vec3* dst) {
        dst->set(a.x - b.x, a.y - b.y, a.z - b.z);
    }
    void scale(float s) {
        x *= s;
        y *= s;
        z *= s;
    }
    void negate() {
        x = -x;
        y = -y;
        z = -z;
    }

    float dot(const Vec3& v) const { return x * v.x + y * v.y + z * v.z; }
    static float dotStatic(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

    // this = this x v
    void cross(const Vec3& v) { MathUtil::crossVec3(&x, &v.x, &x); }
    // dst = a x b; dst may be a or b.
    static void crossStatic(const Vec3& a, const Vec3& b, Vec3* dst) {
        MathUtil::crossVec3(&a.x, &b.x, &dst->x);
    }

    float length() const { return std::sqrt(x * x + y * y + z * z); }
    float lengthSquared() const { return x * x + y * y + z * z; }
    // Length of v - this.
    float distance(const Vec3& v) const {
        const float dx = v.x - x, dy = v.y - y, dz = v.z - z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }

    // Unit length in place; a unit vector is kept bit for bit and a (near) zero vector stays as it is.
    void normalize() {
        float n = x * x + y * y + z * z;
        if (n == 1.0f) return;
        n = std::sqrt(n);
        if (n < 2e-37f) return;
        n = 1.0f / n;
        x *= n;
        y *= n;
        z *= n;
    }
    Vec3 getNormalized() const {
        Vec3 v(*this);
        v.normalize();
        return v;
    }

    constexpr Vec3 operator+(const Vec3& v) const { return Vec3(x + v.x, y + v.y, z + v.z); }
    constexpr Vec3 operator-(const Vec3& v) const { return Vec3(x - v.x, y - v.y, z - v.z); }
    constexpr Vec3 operator-() const { return Vec3(-x, -y, -z); }
    constexpr Vec3 operator*(float s) const { return Vec3(x * s, y * s, z * s); }
    Vec3& operator+=(const Vec3& v) {
        add(v);
        return *this;
    }
    Vec3& operator-=(const Vec3& v) {
        subtract(v);
        return *this;
    }
    Vec3& operator*=(float s) {
        scale(s);
        return *this;
    }

    // Within FLT_EPSILON per component, like every value comparison of the engine.
    bool operator==(const Vec3& v) const {
        return std::fabs(x - v.x) < FLT_EPSILON && std::fabs(y - v.y) < FLT_EPSILON &&
               std::fabs(z - v.z) < FLT_EPSILON;
    }
    bool operator!=(const Vec3& v) const { return !(*this == v); }
};

inline constexpr Vec3 operator*(float s, const Vec3& v) {
    return Vec3(v.x * s, v.y * s, v.z * s);
}

}  // namespace bolt
