/*
 * Maps rectangles through 2D affine and 4x4 transforms, rotates an affine transform, and converts
 * one to and from a 16-float matrix. Both rectangle functions send the four corners through the
 * point helpers and pass the results to one shared bounding-box routine, so a rotated rectangle
 * comes back as the upright box around it.
 */
#include "bolt/foundation/math/AffineTransform.h"

#include <cmath>

namespace bolt {

const AffineTransform AffineTransform::IDENTITY;

namespace affine_detail {

inline Rect boundingBox(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3) {
    const float minX = std::fmin(std::fmin(p0.x, p1.x), std::fmin(p2.x, p3.x));
    const float maxX = std::fmax(std::fmax(p0.x, p1.x), std::fmax(p2.x, p3.x));
    const float minY = std::fmin(std::fmin(p0.y, p1.y), std::fmin(p2.y, p3.y));
    const float maxY = std::fmax(std::fmax(p0.y, p1.y), std::fmax(p2.y, p3.y));
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace affine_detail

// All four corners are needed, since a rotation can make a different corner the extreme on each
// side. A quarter turn (a=0, b=1, c=-1, d=0) takes (0, 0, 2, 1) to (-1, 0, 1, 2).
Rect applyAffineTransformToRect(const Rect& rect, const AffineTransform& t) {
    const float left = rect.getMinX(), right = rect.getMaxX();
    const float bottom = rect.getMinY(), top = rect.getMaxY();
    return affine_detail::boundingBox(applyAffineTransformToPoint(Vec2(left, bottom), t),
                                      applyAffineTransformToPoint(Vec2(right, bottom), t),
                                      applyAffineTransformToPoint(Vec2(left, top), t),
                                      applyAffineTransformToPoint(Vec2(right, top), t));
}

// The corners are placed at z = 0, and the z they get from m is dropped.
Rect applyTransformToRect(const Rect& rect, const Mat4& m) {
    const float left = rect.getMinX(), right = rect.getMaxX();
    const float bottom = rect.getMinY(), top = rect.getMaxY();
    return affine_detail::boundingBox(
        applyTransformToPoint(Vec2(left, bottom), m), applyTransformToPoint(Vec2(right, bottom), m),
        applyTransformToPoint(Vec2(left, top), m), applyTransformToPoint(Vec2(right, top), m));
}

AffineTransform rotateAffineTransform(const AffineTransform& t, float angle) {
    const float s = std::sin(angle);
    const float k = std::cos(angle);
    // The new x axis is cos * (a, b) + sin * (c, d). The translation stays as it is because a
    // rotation about the origin leaves the origin in place.
    return AffineTransform(t.a * k + t.c * s, t.b * k + t.d * s, t.c * k - t.a * s, t.d * k - t.b * s, t.tx,
                           t.ty);
}

// m must have room for 16 floats, as each element is written.
void affineTransformToMatrix(const AffineTransform& t, float* m) {
    m[0] = t.a;
    m[1] = t.b;
    m[2] = 0.0f;
    m[3] = 0.0f;
    m[4] = t.c;
    m[5] = t.d;
    m[6] = 0.0f;
    m[7] = 0.0f;
    m[8] = 0.0f;
    m[9] = 0.0f;
    m[10] = 1.0f;
    m[11] = 0.0f;
    m[12] = t.tx;
    m[13] = t.ty;
    m[14] = 0.0f;
    m[15] = 1.0f;
}

void matrixToAffineTransform(const float* m, AffineTransform* t) {
    t->a = m[0];
    t->b = m[1];
    t->c = m[4];
    t->d = m[5];
    t->tx = m[12];
    t->ty = m[13];
}

}  // namespace bolt
