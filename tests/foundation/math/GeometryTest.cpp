/*
 * Checks sizes and rectangles: arithmetic, tolerant equality, edges, containment, intersection and
 * growing to a bounding box. The geometric tests run through tables that put values exactly on a
 * boundary and just beyond it. Boundaries count as inside throughout, for points and for
 * rectangles that merely touch.
 */
#include <gtest/gtest.h>

#include <cfloat>

#include "bolt/foundation/math/Geometry.h"

namespace bolt {
namespace geometry_test {

TEST(SizeTest, ArithmeticAndEquality) {
    Size s(4, 6);
    EXPECT_TRUE(Size(5, 8).equalsWithin(s + Size(1, 2)));
    EXPECT_TRUE(Size(3, 4).equalsWithin(s - Size(1, 2)));
    EXPECT_TRUE(Size(2, 3).equalsWithin(s * 0.5f));
    s.setSize(1, 1);
    EXPECT_EQ(Size(1, 1), s);
    EXPECT_FALSE(Size(1, 1).equalsWithin(Size(1, 1 + 2 * FLT_EPSILON)));
    // A difference of exactly FLT_EPSILON is already too much, so the tolerance is a strict "less
    // than".
    EXPECT_FALSE(Size(0, 0).equalsWithin(Size(FLT_EPSILON, 0)));
    EXPECT_TRUE(Size::ZERO.equalsWithin(Size()));
}

TEST(RectTest, EdgesAndEquality) {
    Rect r(10, 20, 30, 40);
    EXPECT_EQ(10.0f, r.getMinX());
    EXPECT_EQ(40.0f, r.getMaxX());
    EXPECT_EQ(20.0f, r.getMinY());
    EXPECT_EQ(60.0f, r.getMaxY());
    r.setRect(1, 2, 3, 4);
    EXPECT_TRUE(r.equalsWithin(Rect(Vec2(1, 2), Size(3, 4))));
    // Floats from 4 upwards are 4 * FLT_EPSILON apart, so this is the very next height that can be
    // represented. A smaller addition could round back to 4 and test nothing.
    EXPECT_FALSE(r.equalsWithin(Rect(1, 2, 3, 4 + FLT_EPSILON * 4)));
    EXPECT_FALSE(r.equalsWithin(Rect(1 + FLT_EPSILON, 2, 3, 4)));
    EXPECT_EQ(Rect::ZERO, Rect());
}

TEST(RectTest, ContainsPointIncludesAllFourEdges) {
    // Since both ends of each range are included, a point on an edge shared by two rectangles
    // belongs to both. Code that needs a single owner has to choose one itself.
    const Rect r(0, 0, 10, 20);
    const struct {
        Vec2 p;
        bool inside;
    } cases[] = {
        {Vec2(5, 5), true},        {Vec2(0, 0), true},        {Vec2(10, 20), true},  // corners
        {Vec2(10, 5), true},       {Vec2(5, 20), true},                              // right and top edges
        {Vec2(10.001f, 5), false}, {Vec2(5, -0.001f), false}, {Vec2(-1, -1), false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.inside, r.containsPoint(c.p)) << c.p.x << "," << c.p.y;
}

TEST(RectTest, IntersectsRectCountsTouchingAsIntersecting) {
    const Rect r(0, 0, 10, 10);
    // The gaps are one thousandth wide: a box at -6 with width 5.999 ends at -0.001, just short of
    // the edge at 0. A box without area still counts when it lies inside.
    const struct {
        const char* name;
        Rect other;
        bool intersects;
    } cases[] = {
        {"overlapping", Rect(5, 5, 10, 10), true},       {"containing", Rect(-5, -5, 30, 30), true},
        {"shared right edge", Rect(10, 0, 5, 10), true}, {"shared top edge", Rect(0, 10, 10, 5), true},
        {"shared corner", Rect(10, 10, 5, 5), true},     {"shared left corner", Rect(-5, -5, 5, 5), true},
        {"zero size inside", Rect(3, 3, 0, 0), true},    {"gap to the right", Rect(10.001f, 0, 5, 10), false},
        {"gap above", Rect(0, 10.001f, 5, 5), false},    {"gap to the left", Rect(-6, 0, 5.999f, 10), false},
        {"gap below", Rect(0, -6, 5, 5.999f), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.intersects, r.intersectsRect(c.other)) << c.name;
        // The answer must not depend on which rectangle is asked.
        EXPECT_EQ(c.intersects, c.other.intersectsRect(r)) << c.name << " (reversed)";
    }
}

TEST(RectTest, ExpandToIncludeGivesTheBoundingBox) {
    const struct {
        Rect a, b, expected;
    } cases[] = {
        {Rect(0, 0, 10, 10), Rect(5, 5, 10, 10), Rect(0, 0, 15, 15)},
        {Rect(0, 0, 10, 10), Rect(-5, 20, 1, 1), Rect(-5, 0, 15, 21)},
        {Rect(0, 0, 10, 10), Rect(2, 2, 1, 1), Rect(0, 0, 10, 10)},
        {Rect(3, 4, 1, 1), Rect(0, 0, 10, 10), Rect(0, 0, 10, 10)},
    };
    for (const auto& c : cases) {
        // Works on a copy because the call changes the rectangle in place. In the second row x
        // runs from -5 to 10 and y from 0 to 21, hence a size of 15 by 21.
        Rect r = c.a;
        r.expandToInclude(c.b);
        EXPECT_TRUE(r.equalsWithin(c.expected))
            << r.origin.x << "," << r.origin.y << " " << r.size.width << "x" << r.size.height;
    }
}

}  // namespace geometry_test
}  // namespace bolt
