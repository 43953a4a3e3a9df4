/*
 * Builds view, projection, scale, translation and rotation matrices, and inverts or decomposes
 * existing ones. The create functions write a destination matrix, while the rotate, scale and
 * translate members build a temporary with them and multiply it on the right, so the newest
 * operation acts on a vector first. The determinant and the inverse share one set of 2x2
 * sub-determinants. Elements are column-major throughout, which is why the axes of a matrix are
 * read as runs of consecutive elements.
 */
#include "bolt/foundation/math/Mat4.h"

#include <cmath>

namespace bolt {

// Constant-initialised, so it is usable from other static initialisers.
const Mat4 Mat4::IDENTITY;

void Mat4::createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst) {
    createLookAt(eye.x, eye.y, eye.z, target.x, target.y, target.z, up.x, up.y, up.z, dst);
}

// The camera axes become the rows of the upper 3x3 part, which turns world directions into camera
// ones. The z axis points from target to eye, so the camera looks along negative z: with eye (0,
// 0, 5), target at the origin and up (0, 1, 0), d[14] is -5 and the target lands at z = -5. Eye
// and target must differ, and up must not be parallel to the line between them.
void Mat4::createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                        float upX, float upY, float upZ, Mat4* dst) {
    const Vec3 eye(eyeX, eyeY, eyeZ);
    Vec3 up(upX, upY, upZ);
    up.normalize();

    Vec3 zaxis;
    Vec3::subtractStatic(eye, Vec3(targetX, targetY, targetZ), &zaxis);
    zaxis.normalize();

    Vec3 xaxis;
    Vec3::crossStatic(up, zaxis, &xaxis);
    xaxis.normalize();

    // Rebuilt from the other two axes, so up need not be perpendicular to the view direction.
    Vec3 yaxis;
    Vec3::crossStatic(zaxis, xaxis, &yaxis);
    yaxis.normalize();

    float* d = dst->m;
    d[0] = xaxis.x;
    d[1] = yaxis.x;
    d[2] = zaxis.x;
    d[3] = 0.0f;
    d[4] = xaxis.y;
    d[5] = yaxis.y;
    d[6] = zaxis.y;
    d[7] = 0.0f;
    d[8] = xaxis.z;
    d[9] = yaxis.z;
    d[10] = zaxis.z;
    d[11] = 0.0f;
    // The translation is the negated eye position measured along each camera axis, which moves the
    // eye to the origin.
    d[12] = -Vec3::dotStatic(xaxis, eye);
    d[13] = -Vec3::dotStatic(yaxis, eye);
    d[14] = -Vec3::dotStatic(zaxis, eye);
    d[15] = 1.0f;
}

// The two planes must differ and aspectRatio must not be zero, since both are divided by. The
// aspect ratio narrows x only; y takes the plain factor.
void Mat4::createPerspective(float fieldOfView, float aspectRatio, float zNearPlane, float zFarPlane,
                             Mat4* dst) {
    const float f_n = 1.0f / (zFarPlane - zNearPlane);
    // Degrees to radians, then halved: 60 degrees gives about 0.5236, and a factor of about 1.732.
    const float theta = fieldOfView * 0.0174532924f * 0.5f;
    // At these angles the tangent is zero or has no finite value. A field of view of 0 returns
    // here, so dst should already hold something usable.
    if (std::fabs(std::fmod(theta, 1.57079637f)) < 1e-6f) return;

    const float divisor = std::tan(theta);
    const float factor = 1.0f / divisor;

    dst->setZero();
    dst->m[0] = (1.0f / aspectRatio) * factor;
    dst->m[5] = factor;
    dst->m[10] = (-(zFarPlane + zNearPlane)) * f_n;
    // Makes the resulting w equal to -z, so the later divide by w shrinks distant points. With
    // planes 1 and 3, m[10] is -2 and m[14] is -3: z = -1 ends at depth -1 and z = -3 at depth 1.
    dst->m[11] = -1.0f;
    dst->m[14] = -2.0f * zFarPlane * zNearPlane * f_n;
}

// Maps the box to -1..1 on each axis, with z = -zNearPlane going to -1. For left 0 and right 800,
// m[0] is 0.0025 and m[12] is -1, so x = 800 gives 1. The two bounds of each pair must differ, or
// the division has no finite result.
void Mat4::createOrthographicOffCenter(float left, float right, float bottom, float top, float zNearPlane,
                                       float zFarPlane, Mat4* dst) {
    dst->setZero();
    dst->m[0] = 2.0f / (right - left);
    dst->m[5] = 2.0f / (top - bottom);
    dst->m[10] = 2.0f / (zNearPlane - zFarPlane);
    dst->m[12] = (left + right) / (left - right);
    dst->m[13] = (top + bottom) / (bottom - top);
    dst->m[14] = (zNearPlane + zFarPlane) / (zNearPlane - zFarPlane);
    dst->m[15] = 1.0f;
}

void Mat4::createScale(float xScale, float yScale, float zScale, Mat4* dst) {
    *dst = IDENTITY;
    dst->m[0] = xScale;
    dst->m[5] = yScale;
    dst->m[10] = zScale;
}

void Mat4::createTranslation(float xTranslation, float yTranslation, float zTranslation, Mat4* dst) {
    *dst = IDENTITY;
    dst->m[12] = xTranslation;
    dst->m[13] = yTranslation;
    dst->m[14] = zTranslation;
}

// The result is a pure rotation only for a quaternion of unit length. For z = w = 0.7071, zz2 and
// wz2 are both about 1, so d[0] is 0 and d[1] is 1: a quarter turn taking x to y.
void Mat4::createRotation(const Quaternion& q, Mat4* dst) {
    const float x2 = q.x + q.x;
    const float y2 = q.y + q.y;
    const float z2 = q.z + q.z;

    const float xx2 = q.x * x2;
    const float yy2 = q.y * y2;
    const float zz2 = q.z * z2;
    const float xy2 = q.x * y2;
    const float xz2 = q.x * z2;
    const float yz2 = q.y * z2;
    const float wx2 = q.w * x2;
    const float wy2 = q.w * y2;
    const float wz2 = q.w * z2;

    float* d = dst->m;
    d[0] = 1.0f - yy2 - zz2;
    d[1] = xy2 + wz2;
    d[2] = xz2 - wy2;
    d[3] = 0.0f;

    d[4] = xy2 - wz2;
    d[5] = 1.0f - xx2 - zz2;
    d[6] = yz2 + wx2;
    d[7] = 0.0f;

    d[8] = xz2 + wy2;
    d[9] = yz2 - wx2;
    d[10] = 1.0f - xx2 - yy2;
    d[11] = 0.0f;

    d[12] = 0.0f;
    d[13] = 0.0f;
    d[14] = 0.0f;
    d[15] = 1.0f;
}

void Mat4::createRotation(const Vec3& axis, float angle, Mat4* dst) {
    float x = axis.x;
    float y = axis.y;
    float z = axis.z;

    float n = x * x + y * y + z * z;
    // An axis already of unit length skips the square root and the division.
    if (n != 1.0f) {
        n = std::sqrt(n);
        // A (near) zero axis is used as given rather than blown up by the division.
        if (n > 0.000001f) {
            n = 1.0f / n;
            x *= n;
            y *= n;
            z *= n;
        }
    }

    // The axis-angle (Rodrigues) formula: t weights the part along the axis, and the sine terms
    // enter with opposite signs on either side of the diagonal.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    const float tx = t * x;
    const float ty = t * y;
    const float tz = t * z;
    const float txy = tx * y;
    const float txz = tx * z;
    const float tyz = ty * z;
    const float sx = s * x;
    const float sy = s * y;
    const float sz = s * z;

    float* d = dst->m;
    d[0] = c + tx * x;
    d[1] = txy + sz;
    d[2] = txz - sy;
    d[3] = 0.0f;

    d[4] = txy - sz;
    d[5] = c + ty * y;
    d[6] = tyz + sx;
    d[7] = 0.0f;

    d[8] = txz + sy;
    d[9] = tyz - sx;
    d[10] = c + tz * z;
    d[11] = 0.0f;

    d[12] = 0.0f;
    d[13] = 0.0f;
    d[14] = 0.0f;
    d[15] = 1.0f;
}

// The rotation is built in a local matrix, so dst may be this matrix, as rotate() relies on.
void Mat4::rotateInto(const Quaternion& q, Mat4* dst) const {
    Mat4 r;
    createRotation(q, &r);
    multiplyStatic(*this, r, dst);
}

void Mat4::scale(float xScale, float yScale, float zScale) {
    Mat4 s;
    createScale(xScale, yScale, zScale, &s);
    multiply(s);
}

// The offset is measured in the matrix's own axes: after a scale by 2, translating by 3 in x moves
// m[12] by 6.
void Mat4::translate(float xTranslation, float yTranslation, float zTranslation) {
    Mat4 t;
    createTranslation(xTranslation, yTranslation, zTranslation, &t);
    multiply(t);
}

namespace mat4_detail {

// The twelve 2x2 sub-determinants shared by the determinant and the inverse.
struct Minors {
    // The a values come from columns 0 and 1, the b values from columns 2 and 3. Both run through
    // the row pairs 01, 02, 03, 12, 13, 23 in that order.
    float a0, a1, a2, a3, a4, a5;
    float b0, b1, b2, b3, b4, b5;

    explicit Minors(const float* m)
        : a0(m[0] * m[5] - m[1] * m[4]),
          a1(m[0] * m[6] - m[2] * m[4]),
          a2(m[0] * m[7] - m[3] * m[4]),
          a3(m[1] * m[6] - m[2] * m[5]),
          a4(m[1] * m[7] - m[3] * m[5]),
          a5(m[2] * m[7] - m[3] * m[6]),
          b0(m[8] * m[13] - m[9] * m[12]),
          b1(m[8] * m[14] - m[10] * m[12]),
          b2(m[8] * m[15] - m[11] * m[12]),
          b3(m[9] * m[14] - m[10] * m[13]),
          b4(m[9] * m[15] - m[11] * m[13]),
          b5(m[10] * m[15] - m[11] * m[14]) {}

    // Pairs each minor with the one over the two remaining rows, such as a0 (rows 0 and 1) with b5
    // (rows 2 and 3). For the identity only a0 * b5 is non-zero, giving 1.
    float determinant() const { return a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0; }
};

}  // namespace mat4_detail

float Mat4::determinant() const {
    return mat4_detail::Minors(m).determinant();
}

bool Mat4::inverse() {
    const mat4_detail::Minors k(m);
    const float det = k.determinant();
    // The limit is low enough to reject only nearly vanishing determinants, yet keeps 1/det
    // finite. A uniform scale of 0.001 has a determinant of about 1e-9 and is still inverted.
    if (std::fabs(det) <= 2e-37f) return false;

    // The adjugate (transposed cofactors), scaled by 1/det.
    float adj[16];
    // Collected in a separate array because later elements still read the original m; it is
    // overwritten only in the last step.
    adj[0] = m[5] * k.b5 - m[6] * k.b4 + m[7] * k.b3;
    adj[1] = -m[1] * k.b5 + m[2] * k.b4 - m[3] * k.b3;
    adj[2] = m[13] * k.a5 - m[14] * k.a4 + m[15] * k.a3;
    adj[3] = -m[9] * k.a5 + m[10] * k.a4 - m[11] * k.a3;

    adj[4] = -m[4] * k.b5 + m[6] * k.b2 - m[7] * k.b1;
    adj[5] = m[0] * k.b5 - m[2] * k.b2 + m[3] * k.b1;
    adj[6] = -m[12] * k.a5 + m[14] * k.a2 - m[15] * k.a1;
    adj[7] = m[8] * k.a5 - m[10] * k.a2 + m[11] * k.a1;

    adj[8] = m[4] * k.b4 - m[5] * k.b2 + m[7] * k.b0;
    adj[9] = -m[0] * k.b4 + m[1] * k.b2 - m[3] * k.b0;
    adj[10] = m[12] * k.a4 - m[13] * k.a2 + m[15] * k.a0;
    adj[11] = -m[8] * k.a4 + m[9] * k.a2 - m[11] * k.a0;

    adj[12] = -m[4] * k.b3 + m[5] * k.b1 - m[6] * k.b0;
    adj[13] = m[0] * k.b3 - m[1] * k.b1 + m[2] * k.b0;
    adj[14] = -m[12] * k.a3 + m[13] * k.a1 - m[14] * k.a0;
    adj[15] = m[8] * k.a3 - m[9] * k.a1 + m[10] * k.a0;

    MathUtil::multiplyMatrixByScalar(adj, 1.0f / det, m);
    return true;
}

// The scales are the lengths of the first three columns, and the rotation is read from those
// columns once normalised. Shear is not separated out, so the columns are expected to be
// perpendicular.
bool Mat4::decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const {
    if (translation) translation->set(m[12], m[13], m[14]);
    if (!scale && !rotation) return true;

    Vec3 xaxis(m[0], m[1], m[2]);
    Vec3 yaxis(m[4], m[5], m[6]);
    Vec3 zaxis(m[8], m[9], m[10]);
    // Lengths carry no sign, so a mirror on x is not reported there: a scale of (-2, 1, 1) comes
    // out as (2, 1, -1) with a half turn about y.
    const float scaleX = xaxis.length();
    const float scaleY = yaxis.length();
    float scaleZ = zaxis.length();
    // A mirror (negative determinant) is reported on the z axis.
    if (determinant() < 0.0f) scaleZ = -scaleZ;

    if (scale) scale->set(scaleX, scaleY, scaleZ);
    if (!rotation) return true;

    if (scaleX < 2e-37f || scaleY < 2e-37f || std::fabs(scaleZ) < 2e-37f) return false;

    xaxis.scale(1.0f / scaleX);
    yaxis.scale(1.0f / scaleY);
    // Dividing by the signed scale also flips the z axis of a mirrored matrix, leaving a proper
    // rotation that a quaternion can express.
    zaxis.scale(1.0f / scaleZ);

    // For a pure rotation this sum is 4w², so s below is 1 / (4w). The identity gives 4, s = 0.25
    // and w = 1.
    const float trace = xaxis.x + yaxis.y + zaxis.z + 1.0f;
    if (trace > 1e-6f) {
        const float s = 0.5f / std::sqrt(trace);
        rotation->w = 0.25f / s;
        rotation->x = (yaxis.z - zaxis.y) * s;
        rotation->y = (zaxis.x - xaxis.z) * s;
        rotation->z = (xaxis.y - yaxis.x) * s;
    } else if (xaxis.x > yaxis.y && xaxis.x > zaxis.z) {
        // With w near zero, dividing by it would lose precision. The branches from here on solve
        // first for the component with the largest diagonal entry, here x, and derive the others
        // from it.
        const float s = 0.5f / std::sqrt(1.0f + xaxis.x - yaxis.y - zaxis.z);
        rotation->w = (yaxis.z - zaxis.y) * s;
        rotation->x = 0.25f / s;
        rotation->y = (yaxis.x + xaxis.y) * s;
        rotation->z = (zaxis.x + xaxis.z) * s;
    } else if (yaxis.y > zaxis.z) {
        const float s = 0.5f / std::sqrt(1.0f + yaxis.y - xaxis.x - zaxis.z);
        rotation->w = (zaxis.x - xaxis.z) * s;
        rotation->x = (yaxis.x + xaxis.y) * s;
        rotation->y = 0.25f / s;
        rotation->z = (zaxis.y + yaxis.z) * s;
    } else {
        // Also takes ties that the strict comparisons above let through. A half turn about z has
        // the diagonal -1, -1, 1, so s is 0.25 and z is 1.
        const float s = 0.5f / std::sqrt(1.0f + zaxis.z - xaxis.x - yaxis.y);
        rotation->w = (xaxis.y - yaxis.x) * s;
        rotation->x = (zaxis.x + xaxis.z) * s;
        rotation->y = (zaxis.y + yaxis.z) * s;
        rotation->z = 0.25f / s;
    }
    return true;
}

}  // namespace bolt
