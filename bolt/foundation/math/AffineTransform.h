#pragma once

#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Mat4.h"
#include "bolt/foundation/math/Vec2.h"

namespace bolt {

// A 2D affine map: (x, y) -> (a*x + c*y + tx, b*x + d*y + ty). (a, b) is the image of the x axis,
// (c, d) that of the y axis. Identity by default.
struct AffineTransform {
    float a, b, c, d;
    float tx, ty;

    static const AffineTransform IDENTITY;

    constexpr AffineTransform() : a(1.0f), b(0.0f), c(0.0f), d(1.0f), tx(0.0f), ty(0.0f) {}
    constexpr AffineTransform(float aa, float bb, float cc, float dd, float x, float y)
        : a(aa), b(bb), c(cc), d(dd), tx(x), ty(y) {}
};

// Evaluated in double precision and narrowed at the end.
inline Vec2 applyAffineTransformToPoint(const Vec2& point, const AffineTransform& t) {
    const double x = point.x, y = point.y;
    return Vec2(static_cast<float>(t.a * x + t.c * y + t.tx), static_cast<float>(t.b * x + t.d * y + t.ty));
}

// (x, y) of m * (x, y, 0, 1).
inline Vec2 applyTransformToPoint(const Vec2& point, const Mat4& m) {
    Vec3 v;
    m.transformVector(point.x, point.y, 0.0f, 1.0f, &v);
    return Vec2(v.x, v.y);
}

// The bounding box of the transformed corners.
Rect applyAffineTransformToRect(const Rect& rect, const AffineTransform& t);
Rect applyTransformToRect(const Rect& rect, const Mat4& m);

// t preceded by a translation of (x, y).
inline AffineTransform translateAffineTransform(const AffineTransform& t, float x, float y) {
    return AffineTransform(t.a, t.b, t.c, t.d, t.tx + t.a * x + t.c * y, t.ty + t.b * x + t.d * y);
}

// t preceded by a rotation by angle (radians).
AffineTransform rotateAffineTransform(const AffineTransform& t, float angle);

// t1 followed by t2.
inline AffineTransform concatAffineTransforms(const AffineTransform& t1, const AffineTransform& t2) {
    return AffineTransform(t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d,  //
                           t1.c * t2.a + t1.d * t2.c, t1.c * t2.b + t1.d * t2.d,  //
                           t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty);
}

// m1 * m2.
inline Mat4 concatTransforms(const Mat4& m1, const Mat4& m2) {
    return m1 * m2;
}

// Not checked for a zero determinant: the inverse of a singular transform has non-finite elements.
inline AffineTransform invertAffineTransform(const AffineTransform& t) {
    const float k = 1.0f / (t.a * t.d - t.b * t.c);
    return AffineTransform(k * t.d, -k * t.b, -k * t.c, k * t.a, k * (t.c * t.ty - t.d * t.tx),
                           k * (t.b * t.tx - t.a * t.ty));
}

// Writes the transform as a column-major 4x4 matrix that passes z through unchanged.
void affineTransformToMatrix(const AffineTransform& t, float* m);
// Reads a, b, c, d, tx, ty from a column-major 4x4 matrix; its other elements are ignored.
void matrixToAffineTransform(const float* m, AffineTransform* t);

}  // namespace bolt
