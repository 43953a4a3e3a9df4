/*
 * Checks quaternion construction, products, inverses and interpolation against closed-form values,
 * rotation matrices and a double-precision slerp. A quaternion and its negation stand for the same
 * rotation but differ in each non-zero component, so tests where either may come back align the
 * signs before calling expectNear. End points, identical inputs and refused operations are held to
 * exact equality, while blended results get a small tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "bolt/foundation/math/Mat4.h"
#include "bolt/foundation/math/Quaternion.h"

namespace bolt {
namespace quaternion_test {

const float kPi = static_cast<float>(M_PI);

float norm(const Quaternion& q) {
    return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
}

// Compares components, not rotations: q against -q fails here, so a caller that accepts both must
// flip one first.
void expectNear(const Quaternion& expected, const Quaternion& actual, float tolerance) {
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
    EXPECT_NEAR(expected.w, actual.w, tolerance);
}

// Textbook slerp in double precision, along the shorter arc.
Quaternion referenceSlerp(const Quaternion& a, Quaternion b, double t) {
    // For unit inputs this is the cosine of the angle between them on the 4D sphere, which is half
    // the angle between the rotations.
    double cosTheta = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z + double(a.w) * b.w;
    // A negative cosine means b lies on the far side; -b is the same rotation and is reached by
    // the shorter arc.
    if (cosTheta < 0) {
        b = Quaternion(-b.x, -b.y, -b.z, -b.w);
        cosTheta = -cosTheta;
    }
    // Needs unit inputs that differ, since equal ones give theta = 0 and 0 / 0 in both weights.
    // From no rotation to a quarter turn at t = 0.5, theta is 45° and both weights are sin(22.5°)
    // / sin(45°), about 0.541, so w = 0.541 * 1.7071 = 0.924, the cosine of 22.5°.
    const double theta = std::acos(cosTheta);
    const double wa = std::sin((1 - t) * theta) / std::sin(theta);
    const double wb = std::sin(t * theta) / std::sin(theta);
    return Quaternion(float(wa * a.x + wb * b.x), float(wa * a.y + wb * b.y), float(wa * a.z + wb * b.z),
                      float(wa * a.w + wb * b.w));
}

TEST(QuaternionTest, DefaultIsIdentityAndIdentityIsShared) {
    const Quaternion q;
    EXPECT_EQ(0.0f, q.x);
    EXPECT_EQ(1.0f, q.w);
    // Comparing addresses shows that identity() returns a reference to one shared object, not a
    // fresh value.
    EXPECT_EQ(&Quaternion::identity(), &Quaternion::identity());
    EXPECT_TRUE(Quaternion::identity().isIdentity());
    EXPECT_TRUE(Quaternion(0, 0, 0, 0).isZero());
    EXPECT_FALSE(q.isZero());
}

TEST(QuaternionTest, FromAxisAngleNormalisesTheAxis) {
    // Components hold the sine and cosine of half the angle. For (3,0,4) the length is 5, so the
    // axis becomes (0.6, 0, 0.8), and a half turn multiplies it by sin(90°) = 1.
    const struct {
        Vec3 axis;
        float angle;
        Quaternion expected;
    } cases[] = {
        {Vec3(0, 0, 1), kPi / 2, Quaternion(0, 0, std::sin(kPi / 4), std::cos(kPi / 4))},
        {Vec3(0, 0, 5), kPi / 2, Quaternion(0, 0, std::sin(kPi / 4), std::cos(kPi / 4))},
        {Vec3(3, 0, 4), kPi, Quaternion(0.6f, 0, 0.8f, std::cos(kPi / 2))},
        {Vec3(1, 0, 0), 0.0f, Quaternion(0, 0, 0, 1)},
    };
    for (const auto& c : cases) {
        Quaternion q;
        Quaternion::createFromAxisAngle(c.axis, c.angle, &q);
        expectNear(c.expected, q, 1e-6f);
        // The 9s show up if set() leaves a component unwritten. Its result must then equal the
        // static function's exactly.
        Quaternion viaSet(9, 9, 9, 9);
        viaSet.set(c.axis, c.angle);
        expectNear(q, viaSet, 0.0f);
    }
}

TEST(QuaternionTest, ProductComposesRotations) {
    // Two quarter turns about one axis make a half turn.
    Quaternion quarter;
    Quaternion::createFromAxisAngle(Vec3(0, 1, 0), kPi / 2, &quarter);
    Quaternion half = quarter;
    // The quarter turn has y = w = sin(45°), so squaring gives y = 2 * 0.5 = 1 and w = 0.5 - 0.5 =
    // 0.
    half.multiply(quarter);
    expectNear(Quaternion(0, 1, 0, 0), half, 1e-6f);

    // Hamilton's rules: i*j = k and j*i = -k; the static form may write into an input.
    Quaternion i(1, 0, 0, 0), j(0, 1, 0, 0);
    expectNear(Quaternion(0, 0, 1, 0), i * j, 0.0f);
    Quaternion::multiplyStatic(j, i, &j);
    expectNear(Quaternion(0, 0, -1, 0), j, 0.0f);

    // The product matches the product of the rotation matrices.
    Quaternion a, b;
    // The axes differ, so the two rotations do not commute and a swapped product order would show
    // up as a mismatch.
    Quaternion::createFromAxisAngle(Vec3(1, 2, 3), 0.7f, &a);
    Quaternion::createFromAxisAngle(Vec3(-2, 1, 0.5f), 1.9f, &b);
    Mat4 ma, mb, mab;
    Mat4::createRotation(a, &ma);
    Mat4::createRotation(b, &mb);
    Mat4::createRotation(a * b, &mab);
    const Mat4 product = ma * mb;
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(product.m[k], mab.m[k], 1e-5f) << k;
}

TEST(QuaternionTest, NormalizeAndInverse) {
    Quaternion q(0, 0, 3, 4);
    q.normalize();
    expectNear(Quaternion(0, 0, 0.6f, 0.8f), q, 1e-7f);

    // Too short to give a reliable direction, so normalize() leaves it as it is instead of
    // stretching it to length 1. Callers cannot assume unit length afterwards.
    Quaternion tiny(0, 0, 1e-7f, 0);
    tiny.normalize();
    EXPECT_EQ(1e-7f, tiny.z);

    // Unit: the conjugate.
    Quaternion unit(1, 0, 0, 0);
    EXPECT_TRUE(unit.inverse());
    expectNear(Quaternion(-1, 0, 0, 0), unit, 0.0f);

    // Not unit: conjugate over the squared norm, so q * q^-1 is the identity.
    const Quaternion p(1, 2, 3, 4);
    // The squared norm is 1 + 4 + 9 + 16 = 30. Returning just the conjugate would be right only
    // for unit input.
    Quaternion inv = p;
    EXPECT_TRUE(inv.inverse());
    expectNear(Quaternion(-1 / 30.0f, -2 / 30.0f, -3 / 30.0f, 4 / 30.0f), inv, 1e-7f);
    expectNear(Quaternion(), p * inv, 1e-6f);

    // Zero has no inverse and stays as it was.
    Quaternion zero(0, 0, 0, 0);
    EXPECT_FALSE(zero.inverse());
    EXPECT_TRUE(zero.isZero());
}

TEST(QuaternionTest, LerpIsLinearAndNotRenormalised) {
    const Quaternion a(0, 0, 0, 1);
    const Quaternion b(1, 0, 0, 0);
    Quaternion r;
    Quaternion::lerp(a, b, 0.5f, &r);
    expectNear(Quaternion(0.5f, 0, 0, 0.5f), r, 0.0f);
    // The straight line between two unit quaternions cuts inside the sphere, so the midpoint has
    // length 0.707. Code that needs a rotation from lerp must normalise it.
    EXPECT_NEAR(std::sqrt(0.5f), norm(r), 1e-6f);

    // The end points are returned as they are, even if not unit length.
    const Quaternion big(2, 0, 0, 0);
    Quaternion::lerp(a, big, 1.0f, &r);
    expectNear(big, r, 0.0f);
    Quaternion::lerp(big, a, 0.0f, &r);
    expectNear(big, r, 0.0f);
}

TEST(QuaternionTest, SlerpEndPointsAreExact) {
    Quaternion a, b;
    Quaternion::createFromAxisAngle(Vec3(1, 1, 0), 0.3f, &a);
    Quaternion::createFromAxisAngle(Vec3(0, 1, 1), 2.1f, &b);
    Quaternion r;
    Quaternion::slerp(a, b, 0.0f, &r);
    // Compared with == since blending weights, even close to 1 and 0, could change the last bits
    // of an end point.
    EXPECT_TRUE(r.x == a.x && r.y == a.y && r.z == a.z && r.w == a.w);
    Quaternion::slerp(a, b, 1.0f, &r);
    EXPECT_TRUE(r.x == b.x && r.y == b.y && r.z == b.z && r.w == b.w);
    // Identical inputs have no angle between them, where the textbook formula would divide zero by
    // zero; the input must come back unchanged.
    Quaternion::slerp(a, a, 0.37f, &r);
    EXPECT_TRUE(r.x == a.x && r.y == a.y && r.z == a.z && r.w == a.w);
}

TEST(QuaternionTest, SlerpFollowsTheShorterArcAtUnitLength) {
    const struct {
        Vec3 axisA;
        float angleA;
        Vec3 axisB;
        float angleB;
        bool flipB;  // -q is the same rotation; slerp must still take the short way
    } cases[] = {
        {Vec3(0, 0, 1), 0.0f, Vec3(0, 0, 1), kPi / 2, false},
        {Vec3(1, 0, 0), 0.2f, Vec3(0, 1, 0), 1.4f, false},
        {Vec3(1, 2, 3), -0.9f, Vec3(3, -1, 2), 2.5f, false},
        {Vec3(0, 0, 1), 0.1f, Vec3(0, 0, 1), 1.1f, true},
    };
    // 0 and 1 are left out, as the end points have their own exact test.
    const float ts[] = {0.1f, 0.25f, 0.5f, 0.75f, 0.9f};
    for (const auto& c : cases) {
        Quaternion a, b;
        Quaternion::createFromAxisAngle(c.axisA, c.angleA, &a);
        Quaternion::createFromAxisAngle(c.axisB, c.angleB, &b);
        // Negating b turns the dot product negative. In the flipped case the short arc is 0.5 rad,
        // half the 1.0 between the two angles, while the long way round would be about 2.64.
        if (c.flipB) b = Quaternion(-b.x, -b.y, -b.z, -b.w);
        for (float t : ts) {
            Quaternion r;
            Quaternion::slerp(a, b, t, &r);
            Quaternion expected = referenceSlerp(a, b, t);
            // q and -q are the same rotation; which one comes back depends on the hemisphere.
            if (expected.x * r.x + expected.y * r.y + expected.z * r.z + expected.w * r.w < 0)
                expected = Quaternion(-expected.x, -expected.y, -expected.z, -expected.w);
            expectNear(expected, r, 5e-5f);
            // Checked separately from the components so that a drift in length is reported as
            // such.
            EXPECT_NEAR(1.0f, norm(r), 2e-5f) << "t=" << t;
        }
    }
}

TEST(QuaternionTest, SlerpPullsSlightlyOffUnitInputsBackToUnitLength) {
    Quaternion a, b;
    Quaternion::createFromAxisAngle(Vec3(0, 1, 0), 0.4f, &a);
    Quaternion::createFromAxisAngle(Vec3(1, 0, 0), 1.2f, &b);
    // Both inputs are 1% long, so their blend is too. One Newton step takes 1.01 to 1.01 * (3 -
    // 1.0201) / 2, about 0.99985, which is inside the tolerance, while 1.01 itself is well outside
    // it.
    const float stretch = 1.01f;
    a = Quaternion(a.x * stretch, a.y * stretch, a.z * stretch, a.w * stretch);
    b = Quaternion(b.x * stretch, b.y * stretch, b.z * stretch, b.w * stretch);
    for (float t : {0.2f, 0.5f, 0.8f}) {
        Quaternion r;
        Quaternion::slerp(a, b, t, &r);
        // Unrepaired the blend would be 1% long; one Newton step leaves about 1.5 * 0.01^2.
        EXPECT_NEAR(1.0f, norm(r), 3e-4f) << "t=" << t;
    }
}

TEST(QuaternionTest, FromRotationMatrixRecoversTheRotation) {
    Quaternion q;
    // Here w = cos(1.1), about 0.45. Being well clear of zero, its sign alone tells whether q or
    // -q came back.
    Quaternion::createFromAxisAngle(Vec3(1, -2, 0.5f), 2.2f, &q);
    Mat4 m;
    Mat4::createRotation(q, &m);
    Quaternion back;
    Quaternion::createFromRotationMatrix(m, &back);
    // q and -q are the same rotation.
    if (back.w * q.w < 0) back = Quaternion(-back.x, -back.y, -back.z, -back.w);
    expectNear(q, back, 1e-6f);
}

}  // namespace quaternion_test
}  // namespace bolt
