/*
 * Checks how a physics world turns frame time into steps of its Chipmunk space, and how bodies,
 * joints and queries pass through it. Simulated time is read back from the fall speed of a body
 * under the default gravity, so the stepping tests look only at what a step does to a body. A body
 * given to the world waits for a flush before it enters the space; a large enough update or a
 * query performs one, and several tests turn on whether it has happened yet.
 */
#include <chipmunk/chipmunk.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/physics/PhysicsTestSupport.h"

namespace bolt {
namespace physics_world_tests {

using physics_test::kFrame;
using physics_test::PhysicsTest;

using PhysicsWorldTest = PhysicsTest;

TEST_F(PhysicsWorldTest, ABodyFallsUnderTheDefaultGravity) {
    PhysicsBody* body = PhysicsBody::create();
    place(body, Vec2(0, 0));
    EXPECT_EQ(world->getGravity(), Vec2(0, -98));

    frames(60);

    // Chipmunk moves the body by its velocity before gravity adds to it: 60 * 59 / 2 steps of g dt^2.
    EXPECT_NEAR(body->getPosition().y, -48.1833f, 1e-3f);
    EXPECT_NEAR(body->getPosition().x, 0.0f, 1e-6f);
    // Velocity has received all 60 additions of 98/60, while the position lags one addition
    // behind, hence the two different sums.
    EXPECT_NEAR(body->getVelocity().y, -98.0f, 1e-3f);
}

// A body's fall speed tells how much simulated time the space has stepped.
float steppedTime(PhysicsBody* body) {
    // Holds only for a body that started at rest and falls freely under the default gravity: a
    // speed of -9.8 means 0.1 s.
    return -body->getVelocity().y / 98.0f;
}

TEST_F(PhysicsWorldTest, UpdateRateAndSpeedDecideWhenAndHowFarTheSpaceSteps) {
    struct Case {
        int rate;
        float speed;
        int substeps;
        // Total simulated time expected after each update; the length of the list is also the
        // number of updates made.
        std::vector<float> afterEachFrame;
    };
    const Case cases[] = {
        {1, 1.0f, 1, {kFrame, 2 * kFrame, 3 * kFrame}},
        // Three frames accumulate into one step of 3 x 1/60 x 2 = 0.1 s.
        {3, 2.0f, 1, {0.0f, 0.0f, 0.1f, 0.1f, 0.1f, 0.2f}},
        {2, 1.0f, 1, {0.0f, 2 * kFrame, 2 * kFrame, 4 * kFrame}},
        {1, 0.0f, 1, {0.0f, 0.0f}},
        // Four substeps of a quarter frame each.
        {1, 1.0f, 4, {kFrame, 2 * kFrame}},
        // More than the most the world takes: its most, which step the same time.
        {1, 1.0f, 1000, {kFrame, 2 * kFrame}},
    };
    for (const Case& c : cases) {
        // One number labels the row: rate 3 with 1 substep reads 301. The speed is not part of it.
        SCOPED_TRACE(c.rate * 100 + c.substeps);
        // Each row gets its own scene and world, so frames still waiting for a step and settings
        // from one row cannot reach the next.
        Scene* own = Scene::createWithPhysics();
        PhysicsWorld* w = own->getPhysicsWorld();
        w->setUpdateRate(c.rate);
        w->setSpeed(c.speed);
        w->setSubsteps(c.substeps);
        PhysicsBody* body = PhysicsBody::create();
        Node* node = Node::create();
        node->setPhysicsBody(body);
        own->addChild(node);
        for (float expected : c.afterEachFrame) {
            // The world is updated directly, so the row alone decides how many frames it sees.
            w->update(kFrame);
            EXPECT_NEAR(steppedTime(body), expected, 1e-5f);
        }
    }
}

TEST_F(PhysicsWorldTest, TheSceneStepsItsWorldOnlyWhileSteppingIsAutomatic) {
    PhysicsBody* body = PhysicsBody::create();
    place(body, Vec2(0, 0));
    scene->stepPhysics(kFrame);
    EXPECT_NEAR(steppedTime(body), kFrame, 1e-6f);
    world->setAutoStep(false);
    scene->stepPhysics(kFrame);
    // Still one frame's worth: with automatic stepping off, the second call added no speed.
    EXPECT_NEAR(steppedTime(body), kFrame, 1e-6f);
}

TEST_F(PhysicsWorldTest, SettersIgnoreValuesOutOfRange) {
    world->setUpdateRate(5);
    // Asking for several substeps puts the update rate back to 1. In the table above, asking for a
    // single one leaves a rate of 3 in force.
    world->setSubsteps(4);
    EXPECT_EQ(world->getUpdateRate(), 1);
    world->setSubsteps(0);
    world->setUpdateRate(-1);
    EXPECT_EQ(world->getSubsteps(), 4);
    EXPECT_EQ(world->getUpdateRate(), 1);
    // Too many substeps are cut to the maximum, unlike zero, which is ignored and leaves the old
    // count.
    world->setSubsteps(std::numeric_limits<int>::max());
    EXPECT_EQ(world->getSubsteps(), PhysicsWorld::MAX_SUBSTEPS) << "every sub-step is a whole space step";
    world->setSpeed(-1.0f);
    // NaN compares false with everything, so a plain "less than zero" test would let it through.
    world->setSpeed(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(world->getSpeed(), 1.0f);
    // Zero is a valid speed, the lower end of the range: updates go on but no time is stepped.
    world->setSpeed(0.0f);
    EXPECT_EQ(world->getSpeed(), 0.0f);
}

TEST_F(PhysicsWorldTest, ATooSmallDeltaDoesNothingNotEvenAFlush) {
    PhysicsBody* body = PhysicsBody::create();
    place(body, Vec2(0, 0));
    world->update(0.0f);
    world->update(std::numeric_limits<float>::epsilon() / 2);
    // A body without a space is still pending. Both deltas above, zero and half an epsilon,
    // returned before the flush.
    EXPECT_EQ(cpBodyGetSpace(body->getCPBody()), nullptr);
    world->update(kFrame);
    EXPECT_EQ(cpBodyGetSpace(body->getCPBody()), world->getSpace());
}

TEST_F(PhysicsWorldTest, StepWorksOnlyWithoutAutomaticSteppingAndIgnoresTheRateAndSpeed) {
    PhysicsBody* body = PhysicsBody::create();
    place(body, Vec2(0, 0));
    world->setSpeed(3.0f);
    world->setUpdateRate(2);
    // Ignored, because automatic stepping is still on.
    world->step(0.5f);
    EXPECT_EQ(steppedTime(body), 0.0f);
    world->setAutoStep(false);
    world->step(0.5f);
    // Had the speed of 3 applied, this would be 1.5 s; had the rate of 2 applied, a single call
    // might not have stepped at all.
    EXPECT_NEAR(steppedTime(body), 0.5f, 1e-5f);
}

TEST_F(PhysicsWorldTest, ABodyAddedAndRemovedBeforeAFlushNeverReachesTheSpace) {
    PhysicsBody* body = PhysicsBody::create();
    Node* node = place(body, Vec2(0, 0));
    // The body knows its world as soon as it is placed, before the space has heard of it.
    EXPECT_EQ(body->getWorld(), world);
    node->removeFromParent();
    EXPECT_EQ(body->getWorld(), nullptr);
    frames(1);
    EXPECT_EQ(cpBodyGetSpace(body->getCPBody()), nullptr);
    EXPECT_TRUE(world->getAllBodies().empty());
}

TEST_F(PhysicsWorldTest, QueriesFindShapesAndStopWhenTheCallableSaysSo) {
    PhysicsBody* left = PhysicsBody::createBox(Size(10, 10));
    PhysicsBody* right = PhysicsBody::createBox(Size(10, 10));
    // Gravity does not move bodies that are not dynamic, so the coordinates below stay exact.
    left->setDynamic(false);
    right->setDynamic(false);
    place(left, Vec2(0, 0));
    place(right, Vec2(50, 0));
    int userData = 0;

    // The query flushes the pending bodies itself.
    std::vector<PhysicsRayCastInfo> hits;
    world->rayCast(
        [&](PhysicsWorld& w, const PhysicsRayCastInfo& info, void* data) {
            EXPECT_EQ(&w, world);
            EXPECT_EQ(data, &userData);
            hits.push_back(info);
            return true;
        },
        Vec2(-100, 0), Vec2(100, 0), &userData);
    ASSERT_EQ(hits.size(), 2u);
    for (const PhysicsRayCastInfo& hit : hits) {
        // Each box is 10 wide, so the ray coming from the left meets its face 5 before the centre:
        // -5 and 45. The fractions are 95/200 = 0.475 and 145/200 = 0.725. The shape picks the
        // expected value, so the order of the hits does not matter.
        const float x = hit.shape->getBody() == left ? -5.0f : 45.0f;
        EXPECT_NEAR(hit.contact.x, x, 1e-3f);
        EXPECT_NEAR(hit.fraction, (x + 100.0f) / 200.0f, 1e-5f);
        EXPECT_EQ(hit.normal, Vec2(-1, 0));
        // The user data arrives as the callable's third argument, not through the hit.
        EXPECT_EQ(hit.data, nullptr);
    }

    int calls = 0;
    // The comma operator counts the call and then answers false, which ends the query after the
    // first of two possible hits.
    world->rayCast([&](PhysicsWorld&, const PhysicsRayCastInfo&, void*) { return ++calls, false; },
                   Vec2(-100, 0), Vec2(100, 0), nullptr);
    EXPECT_EQ(calls, 1);

    calls = 0;
    // The rectangle covers x from -10 to 90, and so both boxes.
    world->queryRect([&](PhysicsWorld&, PhysicsShape&, void*) { return ++calls, true; },
                     Rect(-10, -10, 100, 20), nullptr);
    EXPECT_EQ(calls, 2);
    calls = 0;
    world->queryRect([&](PhysicsWorld&, PhysicsShape&, void*) { return ++calls, false; },
                     Rect(-10, -10, 100, 20), nullptr);
    EXPECT_EQ(calls, 1);

    PhysicsShape* found = nullptr;
    world->queryPoint(
        [&](PhysicsWorld&, PhysicsShape& shape, void*) {
            found = &shape;
            return true;
        },
        Vec2(51, 1), nullptr);
    EXPECT_EQ(found, right->getFirstShape());
    EXPECT_EQ(world->getShape(Vec2(1, 1)), left->getFirstShape());
    // x = 25 lies in the gap between the boxes, which runs from 5 to 45.
    EXPECT_EQ(world->getShape(Vec2(25, 0)), nullptr);
    EXPECT_EQ(world->getShapes(Vec2(1, 1)).size(), 1);
}

// A joint of a removed body used to stay in the world (removeAllBodies left them), its
// constraints in the space and its pointers on freed bodies.
TEST_F(PhysicsWorldTest, RemovingAllBodiesRemovesTheirJointsToo) {
    PhysicsBody* a = PhysicsBody::createCircle(5.0f);
    PhysicsBody* b = PhysicsBody::createCircle(5.0f);
    place(a, Vec2(0, 0));
    place(b, Vec2(20, 0));
    world->addJoint(PhysicsJointDistance::construct(a, b, Vec2::ZERO, Vec2::ZERO));
    frames(1);
    ASSERT_EQ(world->getJoints().size(), 1u);
    world->removeAllBodies();
    EXPECT_TRUE(world->getJoints().empty());
    EXPECT_TRUE(a->getJoints().empty());
    EXPECT_TRUE(b->getJoints().empty());
    int constraints = 0;
    // Counted in Chipmunk itself, since the world's own list could be empty while the space still
    // held the constraint.
    cpSpaceEachConstraint(
        world->getSpace(), [](cpConstraint*, void* data) { ++*static_cast<int*>(data); }, &constraints);
    EXPECT_EQ(constraints, 0);
    // Stepping again would reach any constraint that had been left behind.
    frames(2);
}

// 500 bodies in a box for 600 frames: the world's per-frame path stays sound at scale.
TEST_F(PhysicsWorldTest, AFullWorldStepsForTenSecondsOfFrames) {
    PhysicsBody* walls = PhysicsBody::createEdgeBox(Size(1000, 1000));
    place(walls, Vec2(0, 0));
    for (int i = 0; i < 500; ++i) {
        PhysicsBody* body = i % 2 ? PhysicsBody::createCircle(6.0f) : PhysicsBody::createBox(Size(10, 10));
        // A grid of 25 columns and 20 rows: x runs from -450 to 414 and y from -400 to 360.
        // Neighbours are at least 36 apart, so nothing starts overlapping or outside the walls.
        place(body, Vec2(static_cast<float>(-450 + (i % 25) * 36), static_cast<float>(-400 + (i / 25) * 40)));
    }
    frames(600);
    int inside = 0;
    for (PhysicsBody* body : world->getAllBodies()) {
        const Vec2 p = body->getPosition();
        if (std::fabs(p.x) <= 500.0f && std::fabs(p.y) <= 500.0f) ++inside;
    }
    // The 500 bodies plus the walls, whose own position is the origin. A body that tunnelled out
    // through an edge would lower the count.
    EXPECT_EQ(inside, 501);
}

}  // namespace physics_world_tests
}  // namespace bolt
