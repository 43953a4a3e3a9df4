/*
 * Checks the two box types: AABB, which stays on the world axes, and OBB, which carries its own
 * axes, extents and half axes. The tests cover empty boxes, corner order, containment,
 * intersection, transforms and fitting a box to points. OBB tests often start from an AABB and
 * turn it with a matrix, so they rely on the AABB constructor and on the corner order that both
 * types share. Expected values are worked out by hand and compared with a tolerance where rounding
 * can enter.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "bolt/3d/geometry/AABB.h"
#include "bolt/3d/geometry/OBB.h"
#include "bolt/foundation/math/Quaternion.h"
#include "tests/3d/GeometryTestSupport.h"

namespace bolt {
namespace box_tests {

using geometry_test::expectVec3Near;

// Half of pi, in radians.
constexpr float kQuarterTurn = 1.5707963f;

TEST(AABBTest, EmptyBoxContainsNothingAndGrowsToItsFirstPoint) {
    AABB box;
    EXPECT_TRUE(box.isEmpty());
    EXPECT_FALSE(box.containPoint(Vec3(0, 0, 0)));
    EXPECT_FALSE(box.containPoint(Vec3(99999, -99999, 0)));

    const Vec3 point(1, -2, 3);
    // The first point has to replace both bounds, so the box shrinks to that single point and does
    // not stretch to the origin.
    box.updateMinMax(&point, 1);
    EXPECT_FALSE(box.isEmpty());
    expectVec3Near(box._min, point);
    expectVec3Near(box._max, point);
    EXPECT_TRUE(box.containPoint(point));

    box.updateMinMax(nullptr, 0);  // no points: nothing read, nothing changed
    expectVec3Near(box._max, point);
}

TEST(AABBTest, TransformingTheEmptyBoxUnderIdentityGivesTheWholeRange) {
    AABB box;
    // The bounds are rebuilt from the corners, so the inverted bounds of an empty box come out in
    // order and it no longer counts as empty. Code that needs emptiness kept has to test isEmpty()
    // before transforming.
    box.transform(Mat4::IDENTITY);
    EXPECT_FALSE(box.isEmpty());
    expectVec3Near(box._min, Vec3(-99999, -99999, -99999));
    expectVec3Near(box._max, Vec3(99999, 99999, 99999));
}

TEST(AABBTest, CornersComeInFaceOrderAndTransformBoundsTheTurnedCorners) {
    const AABB box(Vec3(0, 0, 0), Vec3(2, 4, 6));
    Vec3 corners[8];
    box.getCorners(corners);
    // The four corners at maximum z come first, then the four at minimum z. Index 3 is the maximum
    // corner and index 6 the minimum corner; later tests use these positions.
    const Vec3 expected[8] = {{0, 4, 6}, {0, 0, 6}, {2, 0, 6}, {2, 4, 6}, {2, 4, 0}, {2, 0, 0}, {0, 0, 0}, {0, 4, 0}};
    for (int i = 0; i < 8; ++i) expectVec3Near(corners[i], expected[i]);
    expectVec3Near(box.getCenter(), Vec3(1, 2, 3));

    // A quarter turn about z then a move by (10, 0, 0): x in [-4, 0] + 10, y in [0, 2].
    Mat4 turn;
    Mat4::createTranslation(10, 0, 0, &turn);
    // The rotation is applied to a point before the translation, although it is added second.
    // Corner (2, 4, 6) turns to (-4, 2, 6) and then moves to (6, 2, 6).
    turn.rotate(Quaternion(Vec3(0, 0, 1), kQuarterTurn));
    AABB moved = box;
    moved.transform(turn);
    expectVec3Near(moved._min, Vec3(6, 0, 0));
    expectVec3Near(moved._max, Vec3(10, 2, 6));
}

TEST(AABBTest, BoxesIntersectWhenTheyOverlapOrTouchOnEveryAxis) {
    const AABB unit(Vec3(0, 0, 0), Vec3(1, 1, 1));
    struct Case {
        const char* name;
        Vec3 min, max;
        bool intersects;
    };
    const Case cases[] = {
        {"overlapping", {0.5f, 0.5f, 0.5f}, {2, 2, 2}, true},
        {"inside", {0.25f, 0.25f, 0.25f}, {0.5f, 0.5f, 0.5f}, true},
        {"enclosing", {-1, -1, -1}, {2, 2, 2}, true},
        {"sharing a face", {1, 0, 0}, {2, 1, 1}, true},
        {"sharing an edge", {1, 1, 0}, {2, 2, 1}, true},
        {"apart on x", {1.01f, 0, 0}, {2, 1, 1}, false},
        {"apart on z only", {0, 0, -2}, {1, 1, -0.01f}, false},
    };
    for (const Case& c : cases) {
        const AABB other(c.min, c.max);
        EXPECT_EQ(unit.intersects(other), c.intersects) << c.name;
        // The answer must not depend on which box is asked, so each pair is tested both ways.
        EXPECT_EQ(other.intersects(unit), c.intersects) << c.name << " (reversed)";
    }
    EXPECT_TRUE(unit.containPoint(Vec3(1, 0.5f, 0.5f)));  // on a face
}

TEST(AABBTest, ExpandToIncludeTakesTheOuterBounds) {
    AABB box(Vec3(0, 0, 0), Vec3(1, 1, 1));
    // Each bound is decided on its own: x grows only downwards to -1, y only upwards to 3, and z
    // stays because 0.5 lies inside 0 to 1.
    box.expandToInclude(AABB(Vec3(-1, 0.5f, 0.5f), Vec3(0.5f, 3, 0.5f)));
    expectVec3Near(box._min, Vec3(-1, 0, 0));
    expectVec3Near(box._max, Vec3(1, 3, 1));
}

TEST(OBBTest, FromAABBKeepsCentreAndHalfSizesOnTheWorldAxes) {
    const OBB box(AABB(Vec3(0, 0, 0), Vec3(2, 4, 6)));
    // The centre and the half sizes are equal here only because the box starts at the origin.
    expectVec3Near(box._center, Vec3(1, 2, 3));
    expectVec3Near(box._extents, Vec3(1, 2, 3));
    expectVec3Near(box._xHalfAxis, Vec3(1, 0, 0));
    expectVec3Near(box._yHalfAxis, Vec3(0, 2, 0));
    expectVec3Near(box._zHalfAxis, Vec3(0, 0, 3));
    Vec3 corners[8];
    box.getCorners(corners);
    expectVec3Near(corners[0], Vec3(0, 4, 6));
    expectVec3Near(corners[6], Vec3(0, 0, 0));
    EXPECT_TRUE(box.containPoint(Vec3(2, 4, 6)));  // a corner is on the box
    EXPECT_FALSE(box.containPoint(Vec3(2.01f, 2, 3)));
}

// An OBB stores the half axes besides the axes and extents, and set() does not refresh them. The
// corners are built from the half axes, so they show the old size until a transform, even by the
// identity, recomputes them.
TEST(OBBTest, SetLeavesTheHalfAxesUntilTransform) {
    OBB box(AABB(Vec3(0, 0, 0), Vec3(2, 2, 2)));
    box.set(Vec3(10, 0, 0), Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1), Vec3(3, 3, 3));
    Vec3 corners[8];
    box.getCorners(corners);
    expectVec3Near(corners[3], Vec3(11, 1, 1));  // old half axes around the new centre

    box.transform(Mat4::IDENTITY);
    box.getCorners(corners);
    // The centre (10, 0, 0) plus the new extent 3 along each axis.
    expectVec3Near(corners[3], Vec3(13, 3, 3));
}

TEST(OBBTest, TransformTurnsTheAxesAndScalesTheExtents) {
    OBB box(AABB(Vec3(-1, -1, -1), Vec3(1, 1, 1)));
    Mat4 m;
    Mat4::createTranslation(5, 0, 0, &m);
    m.rotate(Quaternion(Vec3(0, 0, 1), kQuarterTurn));
    // Added last, so applied to the box first: the scale acts along the box's own axes before the
    // turn.
    m.scale(2, 3, 4);
    box.transform(m);
    expectVec3Near(box._center, Vec3(5, 0, 0));
    expectVec3Near(box._xAxis, Vec3(0, 1, 0));
    expectVec3Near(box._yAxis, Vec3(-1, 0, 0));
    expectVec3Near(box._extents, Vec3(2, 3, 4));
    expectVec3Near(box._xHalfAxis, Vec3(0, 2, 0));
    // After the turn the box's y extent of 3 lies along world x and its x extent of 2 along world
    // y. A point 2.9 away on x is therefore inside, while one 2.1 away on y is outside.
    EXPECT_TRUE(box.containPoint(Vec3(5 - 2.9f, 1.9f, 3.9f)));
    EXPECT_FALSE(box.containPoint(Vec3(5, 2.1f, 0)));
}

// Builds a box turned about z around its own centre. The box starts centred on the origin, so the
// turn does not shift it, and the translation then puts it in place.
OBB turnedAbout(const Vec3& center, float angle, const Vec3& halfSize) {
    OBB box(AABB(-halfSize, halfSize));
    Mat4 m;
    Mat4::createTranslation(center, &m);
    m.rotate(Quaternion(Vec3(0, 0, 1), angle));
    box.transform(m);
    return box;
}

// In the diagonal case the world axes cannot tell the boxes apart, since 2.3 - 1.414 = 0.886 is
// below 1 on both x and y. Along the diagonal the unit box reaches 1.414, while the turned one
// starts at 3.253 - 1 = 2.253, so the axes of both boxes have to be tried.
TEST(OBBTest, SeparatingAxisTestTable) {
    const OBB unit(AABB(Vec3(-1, -1, -1), Vec3(1, 1, 1)));
    struct Case {
        const char* name;
        OBB other;
        bool intersects;
    };
    // An eighth of a turn, 45 degrees, which makes a half size of 1 reach 1.414 along x and y.
    const float eighth = kQuarterTurn / 2;
    const Case cases[] = {
        {"same orientation, overlapping", OBB(AABB(Vec3(0.5f, 0.5f, 0.5f), Vec3(3, 3, 3))), true},
        {"same orientation, touching faces", OBB(AABB(Vec3(1, -1, -1), Vec3(3, 1, 1))), true},
        {"same orientation, apart", OBB(AABB(Vec3(1.1f, -1, -1), Vec3(3, 1, 1))), false},
        // A diamond whose tip reaches x = 2.4 - 1.414 = 0.986 pokes into the box ...
        {"turned, tip inside", turnedAbout(Vec3(2.4f, 0, 0), eighth, Vec3(1, 1, 1)), true},
        // ... and one whose tip stops at 1.086 does not.
        {"turned, tip outside", turnedAbout(Vec3(2.5f, 0, 0), eighth, Vec3(1, 1, 1)), false},
        // Apart across the corner, although the boxes around the two overlap.
        {"turned, apart diagonally", turnedAbout(Vec3(2.3f, 2.3f, 0), eighth, Vec3(1, 1, 1)), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unit.intersects(c.other), c.intersects) << c.name;
        EXPECT_EQ(c.other.intersects(unit), c.intersects) << c.name << " (reversed)";
    }
}

TEST(OBBTest, FitToPointsFindsTheBoxAlongThePointsPrincipalAxes) {
    // The eight corners of a 8 x 2 x 0.5 box turned by 30 degrees about z and moved to (1, 2, 3).
    const float angle = 0.5235988f;
    const Vec3 half(4, 1, 0.25f);
    Mat4 m;
    Mat4::createTranslation(1, 2, 3, &m);
    m.rotate(Quaternion(Vec3(0, 0, 1), angle));
    Vec3 points[8];
    AABB(-half, half).getCorners(points);
    // The fourth argument of 1 makes the translation apply, as it must for points.
    for (Vec3& p : points) m.transformVector(p.x, p.y, p.z, 1.0f, &p);

    const OBB fit(points, 8);
    expectVec3Near(fit._center, Vec3(1, 2, 3), 1e-3f);
    // The axes come unsorted; find which one is the long one by its extent.
    const Vec3* axes[3] = {&fit._xAxis, &fit._yAxis, &fit._zAxis};
    const float extents[3] = {fit._extents.x, fit._extents.y, fit._extents.z};
    int longest = 0;
    for (int k = 1; k < 3; ++k)
        if (extents[k] > extents[longest]) longest = k;
    EXPECT_NEAR(extents[longest], 4.0f, 1e-3f);
    // A fitted axis may point either way along the long side, so only the size of the dot product
    // counts.
    EXPECT_NEAR(std::fabs(axes[longest]->dot(Vec3(std::cos(angle), std::sin(angle), 0))), 1.0f, 1e-4f);
    // The product does not depend on the order of the axes, so it checks the two shorter extents
    // without telling them apart.
    EXPECT_NEAR(fit._extents.x * fit._extents.y * fit._extents.z, 4 * 1 * 0.25f, 1e-3f);
    for (const Vec3& p : points) {
        // The points are corners of the fitted box, where rounding could put them just outside.
        // Each is moved a thousandth of the way to the centre first.
        const Vec3 inward = p + (fit._center - p) * 1e-3f;
        EXPECT_TRUE(fit.containPoint(inward));
    }

    // Null points and a count of zero give different results: the first leaves the axes at zero,
    // the second gives a world x axis with zero extents.
    const OBB none(static_cast<const Vec3*>(nullptr), 8);
    expectVec3Near(none._xAxis, Vec3(0, 0, 0));
    const OBB noPoints(points, 0);
    expectVec3Near(noPoints._xAxis, Vec3(1, 0, 0));
    expectVec3Near(noPoints._extents, Vec3(0, 0, 0));
}

}  // namespace box_tests
}  // namespace bolt
