#pragma once

#include <cfloat>
#include <cmath>

namespace bolt {

// A 2D point or direction. Plain value, copied by value; single-precision throughout.
class Vec2 {
public:
    float x;
    float y;

    static const Vec2 ZERO;  // (0, 0)

    constexpr Vec2() : x(0.0f), y(0.0f) {}
    constexpr Vec2(float xx, float yy) : x(xx), y(yy) {}

    void set(float xx, float yy) {
        x = xx;
        y = yy;
    }
    void add(const Vec2& v) {
        x += v.x;
        y += v.y;
    }
    void subtract(const Vec2& v) {
        x -= v.x;
        y -= v.y;
    }
    void scale(float s) {
        x *= s;
        y *= s;
    }
    void negate() {
        x = -x;
        y = -y;
    }

    float dot(const Vec2& v) const { return x * v.x + y * v.y; }
    float length() const { return std::sqrt(x * x + y * y); }
    float lengthSquared() const { return x * x + y * y; }
    float distance(const Vec2& v) const { return (v - *this).length(); }

    // Unit length in place; a unit vector is kept bit for bit and a (near) zero vector stays as it is.
    void normalize() {
        float n = x * x + y * y;
        if (n == 1.0f) return;
        n = std::sqrt(n);
        if (n < 2e-37f) return;
        n = 1.0f / n;
        x *= n;
        y *= n;
    }
    Vec2 getNormalized() const {
        Vec2 v(*this);
        v.normalize();
        return v;
    }

    // Each component differs by less than FLT_EPSILON.
    bool equalsWithin(const Vec2& v) const {
        return std::fabs(x - v.x) < FLT_EPSILON && std::fabs(y - v.y) < FLT_EPSILON;
    }

    // This point turned counter-clockwise by angle (radians) about pivot.
    Vec2 rotatedAroundPivot(const Vec2& pivot, float angle) const;

    // Where the lines AB and CD cross: *S is the position along AB and *T along CD (0 at A or C,
    // 1 at B or D); either pointer may be null. False, writing nothing, for a degenerate segment
    // (A == B or C == D) or parallel lines.
    static bool lineIntersectionParameters(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D,
                                           float* S, float* T);

    constexpr Vec2 operator+(const Vec2& v) const { return Vec2(x + v.x, y + v.y); }
    constexpr Vec2 operator-(const Vec2& v) const { return Vec2(x - v.x, y - v.y); }
    constexpr Vec2 operator-() const { return Vec2(-x, -y); }
    constexpr Vec2 operator*(float s) const { return Vec2(x * s, y * s); }
    Vec2& operator+=(const Vec2& v) {
        add(v);
        return *this;
    }
    Vec2& operator-=(const Vec2& v) {
        subtract(v);
        return *this;
    }
    Vec2& operator*=(float s) {
        scale(s);
        return *this;
    }

    // The engine compares its 2D values within FLT_EPSILON.
    bool operator==(const Vec2& v) const { return equalsWithin(v); }
    bool operator!=(const Vec2& v) const { return !equalsWithin(v); }
};

inline constexpr Vec2 operator*(float s, const Vec2& v) {
    return Vec2(v.x * s, v.y * s);
}

}  // namespace bolt
