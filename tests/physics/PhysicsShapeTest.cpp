/*
 * Builds physics shapes of several kinds through their create functions and checks the geometry,
 * mass, scaling and filter values they report, often against the Chipmunk shapes underneath. Each
 * test runs on the shared fixture, which makes a scene with a world beforehand and drains the
 * autorelease pool afterwards, so most shapes are used without being retained. Polygon vertices
 * are read back through one helper and compared in order, since the order carries the winding.
 * Scale tests call setScale repeatedly on one shape, because the result must depend on the last
 * scale and not on the path to it.
 */
#include <chipmunk/chipmunk.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/physics/PhysicsTestSupport.h"

namespace bolt {
namespace physics_shape_tests {

using physics_test::PhysicsTest;

using PhysicsShapeTest = PhysicsTest;

// getPoints writes through a bare pointer, so the vector must already hold getPointsCount
// elements. A box can be passed too, as it is a polygon.
std::vector<Vec2> pointsOf(const PhysicsShapePolygon& shape) {
    std::vector<Vec2> points(static_cast<std::size_t>(shape.getPointsCount()));
    shape.getPoints(points.data());
    return points;
}

TEST_F(PhysicsShapeTest, ABoxListsItsCornersClockwiseFromTheBottomLeftAndReportsItsSize) {
    PhysicsShapeBox* box = PhysicsShapeBox::create(Size(4, 2));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getType(), PhysicsShape::Type::BOX);
    // Half of 4 by 2 is 2 and 1, so the corners lie at x = ±2 and y = ±1. The comparison is
    // ordered: another starting corner or winding fails it.
    EXPECT_EQ(pointsOf(*box), (std::vector<Vec2>{Vec2(-2, -1), Vec2(-2, 1), Vec2(2, 1), Vec2(2, -1)}));
    EXPECT_EQ(box->getSize().width, 4.0f);
    EXPECT_EQ(box->getSize().height, 2.0f);
    EXPECT_FLOAT_EQ(box->getArea(), 8.0f);

    PhysicsShapeBox* moved = PhysicsShapeBox::create(Size(4, 2), DEFAULT_SHAPE_MATERIAL, Vec2(10, 5));
    // The offset is added to each corner: the first becomes (-2 + 10, -1 + 5) = (8, 4).
    EXPECT_EQ(pointsOf(*moved), (std::vector<Vec2>{Vec2(8, 4), Vec2(8, 6), Vec2(12, 6), Vec2(12, 4)}));
    EXPECT_EQ(moved->getOffset(), Vec2(10, 5));
    EXPECT_TRUE(moved->containsPoint(Vec2(11, 5)));
    // The origin would be inside if the offset were ignored.
    EXPECT_FALSE(moved->containsPoint(Vec2(0, 0)));
}

TEST_F(PhysicsShapeTest, ACircleTakesItsMassFromItsAreaAndDensity) {
    PhysicsShapeCircle* circle = PhysicsShapeCircle::create(10.0f, PhysicsShapeMaterial(2.0f, 0.3f, 0.4f));
    ASSERT_NE(circle, nullptr);
    EXPECT_FLOAT_EQ(circle->getArea(), static_cast<float>(100.0 * M_PI));
    // The area is π·10² = 100π, and density 2 doubles it to a mass of 200π.
    EXPECT_FLOAT_EQ(circle->getMass(), static_cast<float>(200.0 * M_PI));
    EXPECT_FLOAT_EQ(circle->getMoment(), PhysicsShapeCircle::calculateMoment(circle->getMass(), 10.0f));
    EXPECT_FLOAT_EQ(circle->getRestitution(), 0.3f);
    EXPECT_FLOAT_EQ(cpShapeGetFriction(circle->getChipmunkShapes().front()), 0.4f);

    // An infinite density must carry through to the mass and the moment.
    PhysicsShapeCircle* heavy =
        PhysicsShapeCircle::create(10.0f, PhysicsShapeMaterial(PHYSICS_INFINITY, 0, 0));
    EXPECT_EQ(heavy->getMass(), PHYSICS_INFINITY);
    EXPECT_EQ(heavy->getMoment(), PHYSICS_INFINITY);
}

TEST_F(PhysicsShapeTest, ScalingAppliesOnceAndACircleRefusesToBeStretched) {
    PhysicsShapeCircle* circle = PhysicsShapeCircle::create(10.0f, DEFAULT_SHAPE_MATERIAL, Vec2(1, 0));
    circle->setScale(2.0f, 2.0f);
    // A scale is absolute, not a factor on the current size: repeating 2 leaves the radius at 20
    // instead of 40. The offset follows the same scale, from (1, 0) to (2, 0).
    circle->setScale(2.0f, 2.0f);
    EXPECT_FLOAT_EQ(circle->getRadius(), 20.0f);
    EXPECT_EQ(circle->getOffset(), Vec2(2, 0));
    // Unequal factors would make an ellipse, so the call changes nothing and the radius stays 20.
    circle->setScale(2.0f, 3.0f);
    EXPECT_FLOAT_EQ(circle->getRadius(), 20.0f);
    // Area and mass are those of the shape as made.
    EXPECT_FLOAT_EQ(circle->getArea(), static_cast<float>(100.0 * M_PI));
}

// A scale of 0 on the way (a node scaled to nothing and back) used to divide by the zero scale and
// leave every coordinate NaN.
TEST_F(PhysicsShapeTest, EveryKindComesBackWholeFromAScaleOfZero) {
    const Vec2 triangle[3] = {Vec2(0, 0), Vec2(0, 4), Vec2(4, 0)};
    std::vector<PhysicsShape*> shapes = {
        PhysicsShapeCircle::create(5.0f, DEFAULT_SHAPE_MATERIAL, Vec2(1, 1)),
        PhysicsShapeBox::create(Size(4, 2)),
        PhysicsShapePolygon::create(triangle, 3),
        PhysicsShapeEdgeSegment::create(Vec2(-3, 0), Vec2(3, 0)),
        PhysicsShapeEdgeBox::create(Size(6, 4)),
        PhysicsShapeEdgeChain::create(triangle, 3),
    };
    for (PhysicsShape* shape : shapes) {
        ASSERT_NE(shape, nullptr);
        // Taken at scale 1, before the collapse, as the reference: the circle's centre (1, 1) must
        // end at (2, 2).
        const Vec2 center = shape->getCenter();
        shape->setScale(0.0f, 0.0f);
        shape->setScale(2.0f, 2.0f);
        SCOPED_TRACE(static_cast<int>(shape->getType()));
        EXPECT_TRUE(std::isfinite(shape->getCenter().x) && std::isfinite(shape->getCenter().y));
        EXPECT_NEAR(shape->getCenter().x, center.x * 2.0f, 1e-4f);
        EXPECT_NEAR(shape->getCenter().y, center.y * 2.0f, 1e-4f);
    }
    // These casts rely on the order of the list above: the circle is first and the box second.
    auto* circle = static_cast<PhysicsShapeCircle*>(shapes[0]);
    EXPECT_FLOAT_EQ(circle->getRadius(), 10.0f);
    auto* box = static_cast<PhysicsShapeBox*>(shapes[1]);
    EXPECT_EQ(pointsOf(*box), (std::vector<Vec2>{Vec2(-4, -2), Vec2(-4, 2), Vec2(4, 2), Vec2(4, -2)}));
    // This point is outside the unscaled box, which reaches only (2, 1), so it passes only if the
    // restored geometry is the doubled one.
    EXPECT_TRUE(box->containsPoint(Vec2(3.5f, 1.5f)));
}

// A mirroring scale turns the winding over; the vertex order is reversed so that the edge normals
// still point out and the inside is still inside.
TEST_F(PhysicsShapeTest, AMirroredPolygonKeepsItsInsideAndItsWinding) {
    // The quad lies wholly on one side of both axes, so a point reflected through the origin falls
    // outside it at each scale.
    const Vec2 quad[4] = {Vec2(1, 1), Vec2(1, 3), Vec2(4, 3), Vec2(4, 1)};
    PhysicsShapePolygon* polygon = PhysicsShapePolygon::create(quad, 4);
    // The scales are applied in turn to the same polygon. Two negative factors amount to a half
    // turn and keep the winding, while one alone flips it. The closing (1, 1) lets the last check
    // see the original vertex order again.
    for (const Vec2& scale : {Vec2(-1, 1), Vec2(-1, -1), Vec2(1, -2), Vec2(1, 1)}) {
        polygon->setScale(scale.x, scale.y);
        SCOPED_TRACE(scale.x * 10 + scale.y);
        // The quad's centre is (2.5, 2). At scale (1, -2) it moves to (2.5, -4), and the opposite
        // point (-2.5, 4) must be outside.
        const Vec2 inside(2.5f * scale.x, 2.0f * scale.y);
        EXPECT_TRUE(polygon->containsPoint(inside));
        EXPECT_FALSE(polygon->containsPoint(Vec2(-inside.x, -inside.y)));
        // Chipmunk's own normals: every one points away from the centroid.
        cpShape* shape = polygon->getChipmunkShapes().front();
        const cpVect centroid = cpvmult(cpv(inside.x, inside.y), 1.0);
        for (int i = 0; i < cpPolyShapeGetCount(shape); ++i) {
            const cpVect a = cpPolyShapeGetVert(shape, i);
            // The modulo joins the last vertex back to the first, so the closing edge is checked
            // too.
            const cpVect b = cpPolyShapeGetVert(shape, (i + 1) % cpPolyShapeGetCount(shape));
            // cpvrperp turns (x, y) into (y, -x), which points outward only when the vertices run
            // counterclockwise. At scale 1 the right edge from (4, 1) to (4, 3) gives (2, 0);
            // centroid to midpoint is (1.5, 0), and the dot product is 3.
            const cpVect normal = cpvrperp(cpvsub(b, a));
            EXPECT_GT(cpvdot(normal, cpvsub(cpvlerp(a, b, 0.5), centroid)), 0.0);
        }
    }
    EXPECT_EQ(pointsOf(*polygon), (std::vector<Vec2>{Vec2(1, 1), Vec2(1, 3), Vec2(4, 3), Vec2(4, 1)}));
}

// Bodies and shapes of every kind are made and freed many times over, side by side: each keeps its
// own values, and a polygon with more vertices than Chipmunk keeps inside the shape frees them.
TEST_F(PhysicsShapeTest, ManyShapesOfEveryKindAreMadeAndFreedWhole) {
    std::vector<Vec2> ring;
    for (int i = 0; i < 12; ++i) {
        // Steps of 30 degrees, negative so that the twelve points run clockwise on a circle of
        // radius 5.
        const float angle = static_cast<float>(-i) * static_cast<float>(M_PI) / 6.0f;
        ring.push_back(Vec2(std::cos(angle) * 5.0f, std::sin(angle) * 5.0f));
    }
    for (int round = 0; round < 3; ++round) {
        std::vector<PhysicsBody*> bodies;
        for (int i = 0; i < 150; ++i) {
            PhysicsBody* body = nullptr;
            switch (i % 4) {
                // The radius depends on i, so the later check can tell one circle from another.
                case 0: body = PhysicsBody::createCircle(1.0f + static_cast<float>(i)); break;
                case 1: body = PhysicsBody::createPolygon(ring.data(), static_cast<int>(ring.size())); break;
                // The smallest i that gets here is 2, so the segment has a length.
                case 2: body = PhysicsBody::createEdgeSegment(Vec2(0, 0), Vec2(static_cast<float>(i), 0)); break;
                default: body = PhysicsBody::createBox(Size(2, 2)); break;
            }
            ASSERT_NE(body, nullptr);
            // The test's own reference, given back by the release that ends the round.
            body->retain();
            bodies.push_back(body);
        }
        // Checked only after all 150 exist, so a body that disturbed an earlier one would show.
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            SCOPED_TRACE(i);
            PhysicsShape* shape = bodies[i]->getFirstShape();
            ASSERT_NE(shape, nullptr);
            EXPECT_EQ(cpShapeGetBody(shape->getChipmunkShapes().front()), bodies[i]->getCPBody());
            if (i % 4 == 0) {
                EXPECT_FLOAT_EQ(static_cast<PhysicsShapeCircle*>(shape)->getRadius(), 1.0f + static_cast<float>(i));
            }
            if (i % 4 == 1) {
                EXPECT_EQ(cpPolyShapeGetCount(shape->getChipmunkShapes().front()), 12);
                shape->setScale(2.0f, 2.0f);
                // Doubling moves the ring's vertex at angle 0 from (5, 0) to (10, 0), so (9, 0) is
                // inside only after the scale.
                EXPECT_TRUE(shape->containsPoint(Vec2(9.0f, 0.0f)));
            }
        }
        for (PhysicsBody* body : bodies) body->release();
    }
}

TEST_F(PhysicsShapeTest, RecenteringMovesTheCentroidToTheGivenCentre) {
    Vec2 points[3] = {Vec2(0, 0), Vec2(0, 6), Vec2(3, 0)};
    // The points are changed in place. Their centroid starts at ((0 + 0 + 3) / 3, (0 + 6 + 0) / 3)
    // = (1, 2) and must move to the default centre, the origin.
    PhysicsShape::recenterPoints(points, 3);
    Vec2 centre = PhysicsShape::getPolyonCenter(points, 3);
    EXPECT_NEAR(centre.x, 0.0f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-5f);
    PhysicsShape::recenterPoints(points, 3, Vec2(5, 5));
    centre = PhysicsShape::getPolyonCenter(points, 3);
    EXPECT_NEAR(centre.x, 5.0f, 1e-5f);
    EXPECT_NEAR(centre.y, 5.0f, 1e-5f);
}

TEST_F(PhysicsShapeTest, EdgeKindsCountTheirSegmentsAndPoints) {
    const Vec2 points[3] = {Vec2(0, 0), Vec2(10, 0), Vec2(10, 10)};
    struct Case {
        PhysicsShape* shape;
        PhysicsShape::Type type;
        std::size_t segments;
        int pointsCount;
    };
    PhysicsShapeEdgeChain* chain = PhysicsShapeEdgeChain::create(points, 3);
    PhysicsShapeEdgePolygon* polygon = PhysicsShapeEdgePolygon::create(points, 3);
    PhysicsShapeEdgeBox* box =
        PhysicsShapeEdgeBox::create(Size(4, 2), DEFAULT_SHAPE_MATERIAL, 1.0f, Vec2(1, 1));
    // Three points give an open chain two segments, while the polygon adds a third to close
    // itself. A box has one per side.
    const Case cases[] = {
        {chain, PhysicsShape::Type::EDGECHAIN, 2, 3},
        {polygon, PhysicsShape::Type::EDGEPOLYGON, 3, 3},
        {box, PhysicsShape::Type::EDGEBOX, 4, 4},
        {PhysicsShapeEdgeSegment::create(Vec2(0, 0), Vec2(2, 2)), PhysicsShape::Type::EDGESEGMENT, 1, 0},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.shape, nullptr);
        EXPECT_EQ(c.shape->getType(), c.type);
        EXPECT_EQ(c.shape->getChipmunkShapes().size(), c.segments);
        EXPECT_EQ(c.shape->getMass(), PHYSICS_INFINITY);
        EXPECT_EQ(c.shape->getArea(), 0.0f);
    }
    EXPECT_EQ(chain->getPointsCount(), 3);
    EXPECT_EQ(polygon->getPointsCount(), 3);
    std::vector<Vec2> chainPoints(3);
    chain->getPoints(chainPoints.data());
    EXPECT_EQ(chainPoints, (std::vector<Vec2>{Vec2(0, 0), Vec2(10, 0), Vec2(10, 10)}));
    EXPECT_EQ(box->getOffset(), Vec2(1, 1));
    // One point has nothing to connect to: the chain is still created, but holds no Chipmunk
    // shapes.
    EXPECT_EQ(PhysicsShapeEdgeChain::create(points, 1)->getChipmunkShapes().size(), 0u);

    // An edge has no area: its density is kept but its mass stays infinite.
    chain->setDensity(3.0f);
    EXPECT_EQ(chain->getDensity(), 3.0f);
    EXPECT_EQ(chain->getMass(), PHYSICS_INFINITY);
}

TEST_F(PhysicsShapeTest, OnlyNegativeGroupsReachChipmunksFilter) {
    PhysicsShapeCircle* circle = PhysicsShapeCircle::create(1.0f);
    cpShape* shape = circle->getChipmunkShapes().front();
    // A positive group is kept on the shape only. Chipmunk stops shapes of the same nonzero group
    // from colliding, so passing 2 on would switch those collisions off.
    circle->setGroup(2);
    EXPECT_EQ(circle->getGroup(), 2);
    EXPECT_EQ(cpShapeGetFilter(shape).group, CP_NO_GROUP);
    circle->setGroup(-2);
    // cpGroup is unsigned, so -2 is expected in its wrapped form, one below the largest value.
    EXPECT_EQ(cpShapeGetFilter(shape).group, static_cast<cpGroup>(static_cast<intptr_t>(-2)));
}

TEST_F(PhysicsShapeTest, InvalidGeometryMakesNoShape) {
    const Vec2 two[2] = {Vec2(0, 0), Vec2(1, 1)};
    // Only one coordinate is bad, so each vertex has to be examined.
    const Vec2 notANumber[3] = {Vec2(0, 0), Vec2(NAN, 1), Vec2(1, 0)};
    EXPECT_EQ(PhysicsShapeCircle::create(NAN), nullptr);
    EXPECT_EQ(PhysicsShapeCircle::create(-1.0f), nullptr);
    // Two points enclose no area, so they make no polygon.
    EXPECT_EQ(PhysicsShapePolygon::create(two, 2), nullptr);
    EXPECT_EQ(PhysicsShapePolygon::create(notANumber, 3), nullptr);
    EXPECT_EQ(PhysicsShapePolygon::create(nullptr, 3), nullptr);
    EXPECT_EQ(PhysicsShapeEdgeSegment::create(Vec2(0, 0), Vec2(INFINITY, 0)), nullptr);
    EXPECT_EQ(PhysicsShapeEdgePolygon::create(notANumber, 3), nullptr);
}

}  // namespace physics_shape_tests
}  // namespace bolt
