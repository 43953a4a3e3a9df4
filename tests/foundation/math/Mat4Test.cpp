/*
 * Checks Mat4 against numbers worked out by hand, a slow double-precision product and round trips
 * such as decompose then rebuild. Inputs come from the static create functions, from trs or from
 * the dense constant kGeneral, and results are compared element by element or through their effect
 * on a point. The storage layout pinned down by the first test is what the raw m[] indices in the
 * later ones rely on. A tolerance of 0 marks places where two code paths must give equal values,
 * not just close ones.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "bolt/foundation/math/Mat4.h"

namespace bolt {
namespace mat4_test {

const float kPi = static_cast<float>(M_PI);

// Plain double-precision product, element c*4 + r = row r of column c.
Mat4 referenceProduct(const Mat4& a, const Mat4& b) {
    Mat4 out;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            // A product of two floats fits exactly in a double, so only the additions round. That
            // error is far below the 1e-4 allowed to the code under test.
            double sum = 0;
            // Stepping k by 4 in a walks along row r, while b is read down column c.
            for (int k = 0; k < 4; ++k) sum += double(a.m[k * 4 + r]) * b.m[c * 4 + k];
            out.m[c * 4 + r] = float(sum);
        }
    return out;
}

void expectMatNear(const Mat4& expected, const Mat4& actual, float tolerance) {
    // EXPECT rather than ASSERT lets the loop go on, so one run shows which elements differ. With
    // tolerance 0 the check still accepts 0 against -0.
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(expected.m[i], actual.m[i], tolerance) << "element " << i;
}

Vec3 transformPoint(const Mat4& m, const Vec3& p) {
    Vec3 out;
    // With w = 1 the translation column takes part. The resulting w is not returned, so this
    // helper suits affine matrices; the perspective test works on a Vec4 and divides by w itself.
    m.transformVector(p.x, p.y, p.z, 1.0f, &out);
    return out;
}

void expectVecNear(const Vec3& expected, const Vec3& actual, float tolerance) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// The angle is in radians. Read from the right, a point is scaled, then rotated, then moved: with
// t = (1,0,0), a quarter turn about z and scale 2, (1,0,0) goes to (2,0,0), (0,2,0) and finally
// (1,2,0).
Mat4 trs(const Vec3& t, const Vec3& axis, float angle, const Vec3& s) {
    Mat4 T, R, S;
    Mat4::createTranslation(t, &T);
    Mat4::createRotation(axis, angle, &R);
    Mat4::createScale(s, &S);
    return T * R * S;
}

// A dense matrix with no special structure.
const Mat4 kGeneral(2, -1, 0.5f, 3, 1, 4, -2, 0, 0.25f, 1, 3, -1, 0, 2, 1, 5);

TEST(Mat4Test, LayoutIsColumnMajorAndRowByRowConstructorTransposes) {
    // The constructor reads as written on paper, row after row, while storage runs down the
    // columns: row r, column c, counted from zero, lands in m[c * 4 + r].
    const Mat4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_EQ(1.0f, m.m[0]);
    EXPECT_EQ(5.0f, m.m[1]);   // row 2, column 1
    EXPECT_EQ(2.0f, m.m[4]);   // row 1, column 2
    EXPECT_EQ(4.0f, m.m[12]);  // row 1, column 4: the x translation
    // The same matrix in storage order: the array constructor copies straight through, without the
    // transposition done by the sixteen-value one.
    const float array[16] = {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16};
    EXPECT_TRUE(Mat4(array) == m);
    EXPECT_TRUE(Mat4() == Mat4::IDENTITY);
    EXPECT_TRUE(Mat4::IDENTITY.isIdentity());

    Mat4 t = m;
    t.transpose();
    // The 5 moves from m[1] to m[4] and the 4 from m[12] to m[3], as the two indices trade places.
    EXPECT_EQ(5.0f, t.m[4]);
    EXPECT_EQ(4.0f, t.m[3]);
}

TEST(Mat4Test, MultiplyMatchesReferenceAndAllowsAliasing) {
    const Mat4 cases[][2] = {
        {kGeneral, Mat4::IDENTITY},
        {trs(Vec3(1, 2, 3), Vec3(0, 0, 1), 0.5f, Vec3(2, 2, 2)), kGeneral},
        {kGeneral, trs(Vec3(-4, 0, 9), Vec3(1, 1, 0), 1.3f, Vec3(1, 3, 0.5f))},
        {kGeneral, kGeneral.getTransposed()},
    };
    for (const auto& c : cases) {
        const Mat4 expected = referenceProduct(c[0], c[1]);
        expectMatNear(expected, c[0] * c[1], 1e-4f);

        // The destination is also the left operand. A product that stored elements while still
        // reading would use already overwritten values, so the same pair is tried with each
        // operand as the destination.
        Mat4 intoFirst = c[0];
        Mat4::multiplyStatic(intoFirst, c[1], &intoFirst);
        expectMatNear(expected, intoFirst, 1e-4f);

        Mat4 intoSecond = c[1];
        Mat4::multiplyStatic(c[0], intoSecond, &intoSecond);
        expectMatNear(expected, intoSecond, 1e-4f);

        Mat4 inPlace = c[0];
        inPlace.multiply(c[1]);
        expectMatNear(expected, inPlace, 1e-4f);
    }
    // Squaring into itself reads both inputs before writing.
    Mat4 square = kGeneral;
    Mat4::multiplyStatic(square, square, &square);
    expectMatNear(referenceProduct(kGeneral, kGeneral), square, 1e-4f);
}

TEST(Mat4Test, MultiplyAccumulatesWithFusedMultiplyAdds) {
    // a*a - fl(a*a) is the rounding error of the square: 2^-24 when fused, 0 when the product is
    // rounded before the addition.
    const float a = 1.0f + std::ldexp(1.0f, -12);
    // The exact square is 1 + 2^-11 + 2^-24. Floats just above 1 are 2^-23 apart, so the last term
    // is a tie and rounds to even, leaving 1 + 2^-11.
    const float rounded = a * a;
    float m1[16] = {0}, m2[16] = {0}, dst[16];
    // Only two terms of dst[0] are non-zero: m1[0] * m2[0] = -rounded, then m1[4] * m2[1] = a * a.
    // The order matters, since the negative term must already be in the sum when the square is
    // fused onto it; the other way round the square would be rounded first and the result would be
    // 0.
    m1[0] = -rounded;
    m1[4] = a;
    m2[0] = 1.0f;
    m2[1] = a;
    MathUtil::multiplyMatrix(m1, m2, dst);
    EXPECT_EQ(std::ldexp(1.0f, -24), dst[0]);
}

TEST(Mat4Test, InPlaceOperationsMultiplyOnTheRight) {
    // Translation then scale on the right: the scale acts first on a point.
    Mat4 m;
    Mat4::createTranslation(1, 0, 0, &m);
    // This gives T * S, so x = 1 becomes 2 and then 3. The reverse order below moves it to 2 first
    // and doubles that to 4.
    m.scale(Vec3(2, 2, 2));
    expectVecNear(Vec3(3, 0, 0), transformPoint(m, Vec3(1, 0, 0)), 1e-6f);

    Mat4 n;
    Mat4::createScale(2, 2, 2, &n);
    n.translate(1, 0, 0);
    expectVecNear(Vec3(4, 0, 0), transformPoint(n, Vec3(1, 0, 0)), 1e-6f);

    Quaternion quarterZ;
    Quaternion::createFromAxisAngle(Vec3(0, 0, 1), kPi / 2, &quarterZ);
    Mat4 r;
    Mat4::createTranslation(Vec3(0, 0, 5), &r);
    Mat4 rotated;
    r.rotateInto(quarterZ, &rotated);
    expectVecNear(Vec3(0, 1, 5), transformPoint(rotated, Vec3(1, 0, 0)), 1e-6f);
    expectVecNear(Vec3(1, 0, 5), transformPoint(r, Vec3(1, 0, 0)), 0.0f);  // source unchanged
    r.rotate(quarterZ);
    // The in-place form and the one with a separate destination must agree exactly.
    expectMatNear(rotated, r, 0.0f);
}

TEST(Mat4Test, DeterminantAndInverse) {
    const Mat4 invertible[] = {
        kGeneral,
        trs(Vec3(5, -3, 2), Vec3(1, 2, 3), 0.8f, Vec3(2, 0.5f, 3)),
        trs(Vec3(0, 0, 0), Vec3(0, 1, 0), 2.0f, Vec3(1, 1, -1)),
    };
    for (const Mat4& m : invertible) {
        Mat4 inv = m;
        // ASSERT ends the test here, because the products below mean nothing if no inverse was
        // written.
        ASSERT_TRUE(inv.inverse());
        // Both orders are checked, as a wrong inverse could pass on one side within the tolerance.
        expectMatNear(Mat4::IDENTITY, m * inv, 1e-5f);
        expectMatNear(Mat4::IDENTITY, inv * m, 1e-5f);
        expectMatNear(inv, m.getInversed(), 0.0f);
    }
    // Rotation and translation leave the determinant alone, so it is the product of the scales, 2
    // * 3 * 4. One negative scale, as in the next check, turns its sign.
    EXPECT_FLOAT_EQ(24.0f, trs(Vec3(7, 8, 9), Vec3(0, 0, 1), 0.0f, Vec3(2, 3, 4)).determinant());
    EXPECT_NEAR(-1.0f, trs(Vec3(), Vec3(1, 1, 1), 1.0f, Vec3(1, -1, 1)).determinant(), 1e-6f);
    // Exact cofactor expansion of kGeneral gives 196.5.
    EXPECT_NEAR(196.5f, kGeneral.determinant(), 1e-3f);
}

TEST(Mat4Test, SingularMatrixIsNotInverted) {
    Mat4 zeroRow = kGeneral;
    // These four indices are the second row, since a row is spread over storage in steps of 4. A
    // zero row makes the determinant 0.
    zeroRow.m[1] = zeroRow.m[5] = zeroRow.m[9] = zeroRow.m[13] = 0.0f;
    Mat4 copy = zeroRow;
    EXPECT_FALSE(copy.inverse());
    for (int i = 0; i < 16; ++i) EXPECT_EQ(zeroRow.m[i], copy.m[i]);
    // getInversed has no way to report failure: it hands back the unchanged matrix. Code that must
    // know whether an inverse exists has to call inverse() and look at its result.
    const Mat4 inversed = zeroRow.getInversed();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(zeroRow.m[i], inversed.m[i]);

    // A determinant at the threshold is refused too.
    Mat4 tiny;
    // The determinant is 1e-39, not zero mathematically but below the smallest normal float, so
    // dividing by it would not give usable elements.
    Mat4::createScale(1e-13f, 1e-13f, 1e-13f, &tiny);
    EXPECT_FALSE(tiny.inverse());
}

TEST(Mat4Test, DecomposeRecoversScaleRotationAndTranslation) {
    // The angle 3.1 stops just short of a half turn: the rotation's trace plus one is 2 + 2 *
    // cos(3.1), about 0.0017, still positive but small. The half turn about (1,1,0) has equal x
    // and y diagonal entries, so neither is the clear largest.
    const struct {
        Vec3 t, axis;
        float angle;
        Vec3 s;
    } cases[] = {
        {Vec3(1, 2, 3), Vec3(0, 0, 1), 0.0f, Vec3(1, 1, 1)},
        {Vec3(-5, 0, 8), Vec3(0, 0, 1), kPi / 3, Vec3(2, 3, 4)},
        {Vec3(0, 0, 1), Vec3(0, 0, 1), 3.1f, Vec3(1, 1, 1)},
        // Half turns have no trace to divide by: each axis takes its own branch.
        {Vec3(0, 1, 0), Vec3(1, 0, 0), kPi, Vec3(1, 2, 1)},
        {Vec3(0, 0, 0), Vec3(0, 1, 0), kPi, Vec3(0.5f, 0.5f, 0.5f)},
        {Vec3(9, 9, 9), Vec3(0, 0, 1), kPi, Vec3(1, 1, 3)},
        {Vec3(1, 0, 0), Vec3(1, 1, 0), kPi, Vec3(2, 2, 2)},
        {Vec3(4, -4, 2), Vec3(1, -2, 3), 1.7f, Vec3(3, 1, 2)},
    };
    for (const auto& c : cases) {
        const Mat4 m = trs(c.t, c.axis, c.angle, c.s);
        Vec3 scale, translation;
        Quaternion rotation;
        ASSERT_TRUE(m.decompose(&scale, &rotation, &translation));
        expectVecNear(c.t, translation, 1e-5f);
        expectVecNear(c.s, scale, 1e-5f);
        Quaternion expected;
        Quaternion::createFromAxisAngle(c.axis, c.angle, &expected);
        // q and -q are the same rotation and decompose may return either. A negative dot product
        // means the opposite sign came back, so it is flipped before comparing components.
        if (expected.w * rotation.w + expected.x * rotation.x + expected.y * rotation.y +
                expected.z * rotation.z <
            0)
            rotation = Quaternion(-rotation.x, -rotation.y, -rotation.z, -rotation.w);
        EXPECT_NEAR(expected.x, rotation.x, 1e-5f);
        EXPECT_NEAR(expected.y, rotation.y, 1e-5f);
        EXPECT_NEAR(expected.z, rotation.z, 1e-5f);
        EXPECT_NEAR(expected.w, rotation.w, 1e-5f);

        // Rebuilding from the parts gives the matrix back.
        Mat4 rebuilt;
        Mat4 R, S;
        Mat4::createTranslation(translation, &rebuilt);
        Mat4::createRotation(rotation, &R);
        Mat4::createScale(scale, &S);
        expectMatNear(m, rebuilt * R * S, 1e-4f);
    }
}

TEST(Mat4Test, DecomposeOfAMirrorGivesANegativeZScale) {
    // The mirror is put on z because that is where decompose reports one. The matrix shows by its
    // negative determinant that there is a mirror, but not which axis it was applied to.
    const Mat4 m = trs(Vec3(1, 1, 1), Vec3(0, 1, 0), 0.6f, Vec3(2, 3, -4));
    Vec3 scale;
    Quaternion rotation;
    ASSERT_TRUE(m.decompose(&scale, &rotation, nullptr));
    expectVecNear(Vec3(2, 3, -4), scale, 1e-5f);

    // A mirror along x reads as a z mirror plus a half turn, still with the same sizes.
    Mat4 mx;
    Mat4::createScale(-1, 1, 1, &mx);
    // Taking the z mirror out of diag(-1, 1, 1) leaves diag(-1, 1, -1), a half turn about y, which
    // is a proper rotation.
    ASSERT_TRUE(mx.decompose(&scale, nullptr, nullptr));
    expectVecNear(Vec3(1, 1, -1), scale, 0.0f);
}

TEST(Mat4Test, DecomposeWithAZeroScaleWritesScaleAndTranslationThenRefusesTheRotation) {
    const Mat4 m = trs(Vec3(3, 4, 5), Vec3(0, 0, 1), 0.4f, Vec3(2, 0, 1));
    // The starting values cannot be mistaken for results: scale must lose its -1s, while rotation
    // must keep its 7 when the call fails.
    Vec3 scale(-1, -1, -1), translation;
    Quaternion rotation(7, 7, 7, 7);
    // A zero y scale wipes out the second column, so its direction, and with it the rotation,
    // cannot be recovered. A false result therefore does not mean that nothing was written.
    EXPECT_FALSE(m.decompose(&scale, &rotation, &translation));
    expectVecNear(Vec3(2, 0, 1), scale, 1e-6f);
    expectVecNear(Vec3(3, 4, 5), translation, 0.0f);
    EXPECT_EQ(7.0f, rotation.x);
    EXPECT_FALSE(m.getRotation(&rotation));

    // Without a rotation asked for, there is nothing to refuse.
    EXPECT_TRUE(m.decompose(&scale, nullptr, &translation));
    EXPECT_TRUE(m.decompose(nullptr, nullptr, nullptr));
}

TEST(Mat4Test, LookAtMovesTheEyeToTheOriginLookingDownMinusZ) {
    // The up vectors need be neither unit length nor perpendicular to the view: (0,0,3) is
    // neither.
    const struct {
        Vec3 eye, target, up;
    } cases[] = {
        {Vec3(1, 2, 3), Vec3(1, 2, 0), Vec3(0, 1, 0)},
        {Vec3(4, 5, 6), Vec3(-1, 0, 2), Vec3(0, 0, 3)},
        {Vec3(0, 0, 10), Vec3(0, 0, 0), Vec3(1, 1, 0)},
    };
    for (const auto& c : cases) {
        Mat4 view;
        Mat4::createLookAt(c.eye, c.target, c.up, &view);
        expectVecNear(Vec3(), transformPoint(view, c.eye), 1e-5f);
        const float distance = c.eye.distance(c.target);
        // In the first case the eye is 3 away from the target, which must land at (0, 0, -3).
        expectVecNear(Vec3(0, 0, -distance), transformPoint(view, c.target), 1e-5f);
        // Up stays in the upper half of the view.
        Vec3 up;
        // This overload treats up as a direction, so the eye's position plays no part. Its x must
        // vanish because the view's right axis is perpendicular to up.
        view.transformVector(c.up, &up);
        EXPECT_GT(up.y, 0.0f);
        EXPECT_NEAR(0.0f, up.x, 1e-5f);
        EXPECT_NEAR(1.0f, view.determinant(), 1e-5f);  // a pure rigid motion

        Mat4 nine;
        Mat4::createLookAt(c.eye.x, c.eye.y, c.eye.z, c.target.x, c.target.y, c.target.z, c.up.x, c.up.y,
                           c.up.z, &nine);
        expectMatNear(view, nine, 0.0f);
    }
}

TEST(Mat4Test, PerspectiveMapsNearAndFarPlanesToTheClipRange) {
    Mat4 p;
    // The field of view is in degrees, unlike the rotation angles. With near 1 and far 3, m[5] = 1
    // / tan(45°) = 1, m[0] = 1 / 2 for the aspect, m[10] = -(3 + 1) / (3 - 1) = -2 and m[14] = -2
    // * 3 * 1 / (3 - 1) = -3.
    Mat4::createPerspective(90.0f, 2.0f, 1.0f, 3.0f, &p);
    EXPECT_NEAR(0.5f, p.m[0], 1e-6f);
    EXPECT_NEAR(1.0f, p.m[5], 1e-6f);
    EXPECT_FLOAT_EQ(-2.0f, p.m[10]);
    EXPECT_EQ(-1.0f, p.m[11]);
    EXPECT_FLOAT_EQ(-3.0f, p.m[14]);
    EXPECT_EQ(0.0f, p.m[15]);

    const struct {
        Vec4 eyePoint;
        Vec3 ndc;
    } cases[] = {
        {Vec4(0, 0, -1, 1), Vec3(0, 0, -1)},
        {Vec4(0, 0, -3, 1), Vec3(0, 0, 1)},
        {Vec4(2, 1, -1, 1), Vec3(1, 1, -1)},  // the near plane's top-right corner
    };
    for (const auto& c : cases) {
        Vec4 clip = c.eyePoint;
        // transformVector leaves the division by w to the caller. At z = -3 the clip z is 6 - 3 =
        // 3 and w = 3, giving depth 1; at z = -1 it is 2 - 3 = -1 over w = 1.
        p.transformVector(&clip);
        expectVecNear(c.ndc, Vec3(clip.x / clip.w, clip.y / clip.w, clip.z / clip.w), 1e-5f);
    }
}

TEST(Mat4Test, PerspectiveWithADegenerateFieldOfViewLeavesTheDestinationAlone) {
    for (float fov : {0.0f, 180.0f, 360.0f}) {
        // Starting from a dense matrix makes even a partial write visible, which an identity or
        // zero destination could hide.
        Mat4 dst(kGeneral);
        Mat4::createPerspective(fov, 1.5f, 0.1f, 100.0f, &dst);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(kGeneral.m[i], dst.m[i]) << "fov " << fov;
    }
}

TEST(Mat4Test, OrthographicMapsTheBoxToTheUnitCube) {
    Mat4 o;
    // Near and far are distances along -z, so the box runs from z = -1 to z = -101. For x, the
    // scale is 2 / 40 and the offset -0.5: -10 gives -1, 30 gives 1 and the middle, 10, gives 0.
    Mat4::createOrthographicOffCenter(-10, 30, 5, 25, 1, 101, &o);
    expectVecNear(Vec3(-1, -1, -1), transformPoint(o, Vec3(-10, 5, -1)), 1e-6f);
    expectVecNear(Vec3(1, 1, 1), transformPoint(o, Vec3(30, 25, -101)), 1e-6f);
    expectVecNear(Vec3(0, 0, 0), transformPoint(o, Vec3(10, 15, -51)), 1e-6f);
    EXPECT_EQ(1.0f, o.m[15]);
    EXPECT_EQ(0.0f, o.m[3]);
}

TEST(Mat4Test, RotationFromAxisAngleAgreesWithRotationFromQuaternion) {
    // The axis (0,0,2) is not unit length, so both routes must normalise it to agree.
    const struct {
        Vec3 axis;
        float angle;
    } cases[] = {
        {Vec3(0, 0, 1), kPi / 2}, {Vec3(0, 0, 2), 1.0f}, {Vec3(1, 2, 3), -2.4f}, {Vec3(-1, 0, 1), 3.0f}};
    for (const auto& c : cases) {
        Mat4 fromAxis, fromQuat;
        Mat4::createRotation(c.axis, c.angle, &fromAxis);
        Quaternion q;
        Quaternion::createFromAxisAngle(c.axis, c.angle, &q);
        Mat4::createRotation(q, &fromQuat);
        expectMatNear(fromQuat, fromAxis, 1e-6f);
    }
    Mat4 quarter;
    Mat4::createRotation(Vec3(0, 0, 1), kPi / 2, &quarter);
    expectVecNear(Vec3(0, 1, 0), transformPoint(quarter, Vec3(1, 0, 0)), 1e-6f);

    // A near-zero axis is not blown up to unit length (which would make m[1] = 1 and m[10] = 1).
    Mat4 tiny;
    // Used as it is, the axis gives m[1] = z * sin, about 1e-7, and m[10] = cos + z * z * (1 -
    // cos), about 0.
    Mat4::createRotation(Vec3(0, 0, 1e-7f), kPi / 2, &tiny);
    EXPECT_NEAR(0.0f, tiny.m[1], 1e-6f);
    EXPECT_NEAR(0.0f, tiny.m[10], 1e-6f);
}

TEST(Mat4Test, TransformVectorForms) {
    Mat4 m;
    Mat4::createTranslation(10, 20, 30, &m);
    m.rotate(Quaternion(Vec3(0, 0, 1), kPi / 2));

    Vec3 direction(1, 0, 0);
    m.transformVector(&direction);  // w = 0: no translation
    expectVecNear(Vec3(0, 1, 0), direction, 1e-6f);

    Vec3 out;
    m.transformVector(Vec3(1, 0, 0), &out);
    expectVecNear(Vec3(0, 1, 0), out, 1e-6f);

    m.transformVector(1, 0, 0, 1, &out);  // w = 1: a point
    // The turn takes (1,0,0) to (0,1,0) and the translation then adds (10,20,30).
    expectVecNear(Vec3(10, 21, 30), out, 1e-6f);

    Vec4 v4(1, 0, 0, 1);
    Vec4 v4out;
    m.transformVector(v4, &v4out);
    m.transformVector(&v4);
    EXPECT_EQ(Vec4(10, 21, 30, 1), v4);
    EXPECT_EQ(v4, v4out);
}

}  // namespace mat4_test
}  // namespace bolt
