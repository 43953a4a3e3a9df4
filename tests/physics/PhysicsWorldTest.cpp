#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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
    EXPECT_NEAR(body->getVelocity().y, -98.0f, 1e-3f);
}

}  // namespace physics_world_tests
}  // namespace bolt
