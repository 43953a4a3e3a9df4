/*
 * Checks the 2D, 3D and 4D vector types on small inputs whose results can be worked out by hand.
 * Beyond plain arithmetic, the cases fix the edge behaviour callers depend on: which vectors
 * normalize() leaves alone, how close two vectors must be to count as equal, which outputs stay
 * untouched on failure, and when a destination may also be an input.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "bolt/foundation/math/Vec2.h"
#include "bolt/foundation/math/Vec3.h"
#include "bolt/foundation/math/Vec4.h"

namespace bolt {
namespace vector_test {

// Stricter than ==, which takes 0 and -0 as equal; comparing the bytes tells them apart.
bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

TEST(Vec2Test, NormalizeKeepsZeroAndUnitVectorsAndScalesOthers) {
    // A zero vector has no direction, and dividing by its length would give NaN; it stays zero.
    Vec2 zero;
    zero.normalize();
    EXPECT_EQ(0.0f, zero.x);
    EXPECT_EQ(0.0f, zero.y);

    // An axis vector has a squared length of exactly 1, so it must come back bit for bit.
    const Vec2 unit(0.0f, -1.0f);
    const Vec2 n = unit.getNormalized();
    EXPECT_TRUE(sameBits(unit.x, n.x) && sameBits(unit.y, n.y));

    Vec2 v(3.0f, 4.0f);
    v.normalize();
    EXPECT_FLOAT_EQ(0.6f, v.x);
    EXPECT_FLOAT_EQ(0.8f, v.y);

    // Tiny but representable: below the 2e-37 threshold it is left alone.
    Vec2 tiny(1e-38f, 0.0f);
    // The square of 1e-38 underflows to 0 in float, so a length computed from it could not be
    // divided by.
    tiny.normalize();
    EXPECT_EQ(1e-38f, tiny.x);
}

TEST(Vec2Test, EqualsWithinIsStrictlyBelowFltEpsilon) {
    const struct {
        Vec2 a, b;
        bool equal;
    } cases[] = {
        {Vec2(0, 0), Vec2(0, 0), true},
        {Vec2(0, 0), Vec2(FLT_EPSILON, 0), false},
        {Vec2(0, 0), Vec2(0, -FLT_EPSILON), false},
        {Vec2(0, 0), Vec2(FLT_EPSILON * 0.5f, -FLT_EPSILON * 0.5f), true},
        {Vec2(1, 1), Vec2(1, 1.001f), false},
    };
    // The operators must give the same answer as equalsWithin. Such equality does not carry over:
    // 0 equals 0.6 epsilon and that equals 1.2 epsilon, yet 0 does not equal 1.2 epsilon.
    for (const auto& c : cases) {
        EXPECT_EQ(c.equal, c.a.equalsWithin(c.b)) << c.b.x << "," << c.b.y;
        EXPECT_EQ(c.equal, c.a == c.b);
        EXPECT_EQ(!c.equal, c.a != c.b);
    }
}

TEST(Vec2Test, ArithmeticAndRotationAboutPivot) {
    Vec2 v(1, 2);
    v.add(Vec2(3, 4));
    v.subtract(Vec2(1, 1));
    v.scale(2);
    // Step by step: (1,2) becomes (4,6), then (3,5), then (6,10).
    EXPECT_EQ(Vec2(6, 10), v);
    v.negate();
    EXPECT_EQ(Vec2(-6, -10), v);
    EXPECT_EQ(Vec2(1, 1), (Vec2(3, 4) - Vec2(1, 2)) * 0.5f + -Vec2(0, 0));
    EXPECT_FLOAT_EQ(11.0f, Vec2(1, 2).dot(Vec2(3, 4)));
    EXPECT_FLOAT_EQ(5.0f, Vec2(3, 4).length());

    // A quarter turn counter-clockwise about (1, 1) takes (2, 1) to (1, 2).
    const Vec2 r = Vec2(2, 1).rotatedAroundPivot(Vec2(1, 1), static_cast<float>(M_PI / 2));
    EXPECT_NEAR(1.0f, r.x, 1e-6f);
    EXPECT_NEAR(2.0f, r.y, 1e-6f);
}

TEST(Vec2Test, LineIntersectionParameters) {
    // The lines meet at A + s * (B - A) = C + t * (D - C), with s and t not limited to 0..1. In
    // the second case s = 4 gives (4,0), beyond B, and t = 0.5 gives the same point halfway from C
    // to D.
    const struct {
        const char* name;
        Vec2 a, b, c, d;
        bool ok;
        float s, t;
    } cases[] = {
        {"crossing diagonals", Vec2(0, 0), Vec2(2, 2), Vec2(0, 2), Vec2(2, 0), true, 0.5f, 0.5f},
        {"crossing beyond the segments", Vec2(0, 0), Vec2(1, 0), Vec2(4, -1), Vec2(4, 1), true, 4.0f, 0.5f},
        {"parallel", Vec2(0, 0), Vec2(1, 1), Vec2(0, 1), Vec2(1, 2), false, 0, 0},
        {"collinear", Vec2(0, 0), Vec2(1, 0), Vec2(2, 0), Vec2(3, 0), false, 0, 0},
        {"A equals B", Vec2(1, 1), Vec2(1, 1), Vec2(0, 2), Vec2(2, 0), false, 0, 0},
        {"C equals D", Vec2(0, 0), Vec2(2, 2), Vec2(3, 3), Vec2(3, 3), false, 0, 0},
    };
    for (const auto& c : cases) {
        // A value no case produces, so a write on a failed call is noticed.
        float s = -99.0f, t = -99.0f;
        EXPECT_EQ(c.ok, Vec2::lineIntersectionParameters(c.a, c.b, c.c, c.d, &s, &t)) << c.name;
        if (c.ok) {
            EXPECT_FLOAT_EQ(c.s, s) << c.name;
            EXPECT_FLOAT_EQ(c.t, t) << c.name;
        } else {
            EXPECT_EQ(-99.0f, s) << c.name << ": S written on failure";
            EXPECT_EQ(-99.0f, t) << c.name << ": T written on failure";
        }
    }
    // Either out may be left out.
    float t = 0;
    EXPECT_TRUE(
        Vec2::lineIntersectionParameters(Vec2(0, 0), Vec2(2, 2), Vec2(0, 2), Vec2(2, 0), nullptr, &t));
    EXPECT_FLOAT_EQ(0.5f, t);
}

TEST(Vec3Test, NormalizeCrossDotDistance) {
    Vec3 zero;
    zero.normalize();
    EXPECT_EQ(0.0f, zero.x + zero.y + zero.z);

    const Vec3 unit(0, 0, 1);
    Vec3 n = unit;
    n.normalize();
    EXPECT_TRUE(sameBits(1.0f, n.z) && sameBits(0.0f, n.x));

    Vec3 v(2, 3, 6);  // length 7
    EXPECT_FLOAT_EQ(7.0f, v.length());
    EXPECT_FLOAT_EQ(49.0f, v.lengthSquared());
    v.normalize();
    EXPECT_NEAR(2.0f / 7.0f, v.x, 1e-7f);
    EXPECT_NEAR(6.0f / 7.0f, v.z, 1e-7f);

    Vec3 x(1, 0, 0);
    x.cross(Vec3(0, 1, 0));
    EXPECT_EQ(Vec3(0, 0, 1), x);

    // The static form may write into one of its inputs.
    Vec3 a(1, 2, 3);
    // Here a is both input and destination. The y term is 3 * 4 - 1 * 6 = 6; had x already been
    // overwritten with -3, it would come out as 30.
    Vec3::crossStatic(a, Vec3(4, 5, 6), &a);
    EXPECT_EQ(Vec3(-3, 6, -3), a);

    EXPECT_FLOAT_EQ(32.0f, Vec3::dotStatic(Vec3(1, 2, 3), Vec3(4, 5, 6)));
    // The difference is (3, 4, 0), hence 5.
    EXPECT_FLOAT_EQ(5.0f, Vec3(1, 1, 1).distance(Vec3(4, 5, 1)));

    Vec3 d;
    // The second argument is taken from the first.
    Vec3::subtractStatic(Vec3(5, 5, 5), Vec3(1, 2, 3), &d);
    EXPECT_EQ(Vec3(4, 3, 2), d);
}

TEST(Vec4Test, ClampRaisesThenLowersEachComponent) {
    Vec4 v(-1.0f, 0.5f, 2.0f, 7.0f);
    v.clamp(Vec4(0, 0, 0, 0), Vec4(1, 1, 1, 1));
    EXPECT_EQ(Vec4(0.0f, 0.5f, 1.0f, 1.0f), v);

    // With min above max the upper bound wins, as it is applied last.
    Vec4 w(0, 0, 0, 0);
    // Each 0 is raised to 5 and then lowered to 3; the bounds are not swapped.
    w.clamp(Vec4(5, 5, 5, 5), Vec4(3, 3, 3, 3));
    EXPECT_EQ(Vec4(3, 3, 3, 3), w);
}

}  // namespace vector_test
}  // namespace bolt
