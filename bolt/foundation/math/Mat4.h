#pragma once

#include <cfloat>
#include <cmath>

#include "bolt/foundation/math/MathUtil.h"
#include "bolt/foundation/math/Quaternion.h"
#include "bolt/foundation/math/Vec3.h"
#include "bolt/foundation/math/Vec4.h"

namespace bolt {

// A 4x4 matrix of floats, column-major: m[c*4 + r] is row r of column c, so the translation of an
// affine matrix is m[12], m[13], m[14]. Vectors are columns multiplied on the right (M * v).
class Mat4 {
public:
    float m[16];

    static const Mat4 IDENTITY;

    constexpr Mat4() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
    // Elements given row by row, as a matrix is written on paper.
    constexpr Mat4(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24,
                   float m31, float m32, float m33, float m34, float m41, float m42, float m43, float m44)
        : m{m11, m21, m31, m41, m12, m22, m32, m42, m13, m23, m33, m43, m14, m24, m34, m44} {}
    // Sixteen floats taken column-major.
    explicit Mat4(const float* mat) { set(mat); }

    void set(const float* mat) {
        for (int i = 0; i < 16; ++i) m[i] = mat[i];
    }
    void set(const Mat4& mat) { *this = mat; }
    void setIdentity() { *this = IDENTITY; }
    void setZero() {
        for (float& e : m) e = 0.0f;
    }
    bool isIdentity() const {
        for (int i = 0; i < 16; ++i)
            if (m[i] != IDENTITY.m[i]) return false;
        return true;
    }

    // A view matrix looking from eye towards target with the given up direction.
    static void createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* dst);
    static void createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                             float upX, float upY, float upZ, Mat4* dst);
    // Field of view in degrees. A half angle on a multiple of pi/2 has no projection: dst is left
    // untouched.
    static void createPerspective(float fieldOfView, float aspectRatio, float zNearPlane, float zFarPlane,
                                  Mat4* dst);
    static void createOrthographicOffCenter(float left, float right, float bottom, float top,
                                            float zNearPlane, float zFarPlane, Mat4* dst);
    static void createScale(float xScale, float yScale, float zScale, Mat4* dst);
    static void createScale(const Vec3& scale, Mat4* dst) { createScale(scale.x, scale.y, scale.z, dst); }
    static void createTranslation(float xTranslation, float yTranslation, float zTranslation, Mat4* dst);
    static void createTranslation(const Vec3& translation, Mat4* dst) {
        createTranslation(translation.x, translation.y, translation.z, dst);
    }
    // From a quaternion, used as given (not normalised).
    static void createRotation(const Quaternion& q, Mat4* dst);
    // About an axis by angle (radians); the axis is normalised unless it is (near) zero.
    static void createRotation(const Vec3& axis, float angle, Mat4* dst);

    // this = this * mat
    void multiply(const Mat4& mat) { MathUtil::multiplyMatrix(m, mat.m, m); }
    // dst = m1 * m2; dst may be m1 or m2.
    static void multiplyStatic(const Mat4& m1, const Mat4& m2, Mat4* dst) {
        MathUtil::multiplyMatrix(m1.m, m2.m, dst->m);
    }

    // this * rotation(q), into this or dst.
    void rotate(const Quaternion& q) { rotateInto(q, this); }
    void rotateInto(const Quaternion& q, Mat4* dst) const;
    // this = this * scale / translation matrix.
    void scale(float xScale, float yScale, float zScale);
    void scale(const Vec3& s) { scale(s.x, s.y, s.z); }
    void translate(float xTranslation, float yTranslation, float zTranslation);
    void translate(const Vec3& t) { translate(t.x, t.y, t.z); }

    void transpose() { MathUtil::transposeMatrix(m, m); }
    Mat4 getTransposed() const {
        Mat4 t(*this);
        t.transpose();
        return t;
    }

    float determinant() const;
    // In place; false, leaving the matrix unchanged, when it is (near) singular.
    bool inverse();
    // An inverted copy, or an unchanged copy when the matrix cannot be inverted.
    Mat4 getInversed() const {
        Mat4 inv(*this);
        inv.inverse();
        return inv;
    }

    // Splits an affine matrix into scale, rotation and translation; any out may be null. A mirror
    // shows as a negative z scale. False when a rotation is asked for and a scale is (near) zero;
    // the scale and translation asked for are written all the same.
    bool decompose(Vec3* scale, Quaternion* rotation, Vec3* translation) const;
    bool getRotation(Quaternion* rotation) const { return decompose(nullptr, rotation, nullptr); }

    // A direction (w = 0), in place.
    void transformVector(Vec3* vector) const {
        transformVector(vector->x, vector->y, vector->z, 0.0f, vector);
    }
    // (x, y, z, w) into dst; pass w = 1 to transform a point.
    void transformVector(float x, float y, float z, float w, Vec3* dst) const {
        MathUtil::transformVec4ToVec3(m, x, y, z, w, &dst->x);
    }
    // A direction (w = 0) into dst.
    void transformVector(const Vec3& vector, Vec3* dst) const {
        transformVector(vector.x, vector.y, vector.z, 0.0f, dst);
    }
    void transformVector(Vec4* vector) const { MathUtil::transformVec4(m, &vector->x, &vector->x); }
    void transformVector(const Vec4& vector, Vec4* dst) const {
        MathUtil::transformVec4(m, &vector.x, &dst->x);
    }

    Mat4 operator*(const Mat4& mat) const {
        Mat4 r;
        MathUtil::multiplyMatrix(m, mat.m, r.m);
        return r;
    }
    Mat4& operator*=(const Mat4& mat) {
        multiply(mat);
        return *this;
    }
    Vec4 operator*(const Vec4& v) const {
        Vec4 r;
        MathUtil::transformVec4(m, &v.x, &r.x);
        return r;
    }

    // Within FLT_EPSILON per element, like every value comparison of the engine.
    bool operator==(const Mat4& mat) const {
        for (int i = 0; i < 16; ++i)
            if (!(std::fabs(m[i] - mat.m[i]) < FLT_EPSILON)) return false;
        return true;
    }
    bool operator!=(const Mat4& mat) const { return !(*this == mat); }
};

}  // namespace bolt
