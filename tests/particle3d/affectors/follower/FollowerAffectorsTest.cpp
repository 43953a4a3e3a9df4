#include <gtest/gtest.h>

#include <vector>

#include "bolt/particle3d/affectors/follower/PUParticleFollower.h"
#include "bolt/particle3d/affectors/follower/PUPathFollower.h"
#include "tests/particle3d/support/puaffect2Support.h"

namespace bolt {
namespace follower_affectors_test {

using affector_test::AffectorTest;
using affector_test::expectVec3Near;
using affector_test::runUpdate;

class FollowerAffectorsTest : public AffectorTest {};

// Each frame adds the stretch of the path that the particle's age advanced by: over a whole life
// the steps add up to the path from its first point to its last, whatever the frames were, and the
// frame that passes the end of life is cut off at the path's end.
TEST_F(FollowerAffectorsTest, PathFollowerStepsAddUpToTheWholePath) {
    auto* follower = PUPathFollower::create();
    follower->addPoint(Vec3(0, 0, 0));
    follower->addPoint(Vec3(4, 2, 0));
    follower->addPoint(Vec3(6, -2, 1));
    follower->addPoint(Vec3(10, 0, 3));
    Vec3 scale(1, 2, 3);
    follower->onRescaled(scale);
    const float frames[] = {0.05f, 0.3f, 0.17f, 0.4f, 0.08f, 0.25f, 0.5f, 0.9f};  // 2.65 s > a life of 2 s
    PUParticle3D particle;
    particle.position = Vec3(100, 100, 100);
    particle.lifeSpan = 2.0f;
    particle.lifeLeft = 2.0f;
    for (float frame : frames) {
        if (particle.lifeLeft < 0.0f) break;
        runUpdate(follower, {&particle}, frame);
    }
    expectVec3Near(particle.position, Vec3(110, 100, 109), 1e-4f);
}

TEST_F(FollowerAffectorsTest, PathFollowerWithoutPointsOrLifeLeavesParticlesAlone) {
    auto* empty = PUPathFollower::create();
    PUParticle3D particle;
    particle.position = Vec3(1, 2, 3);
    runUpdate(empty, {&particle}, 0.5f);
    expectVec3Near(particle.position, Vec3(1, 2, 3));

    auto* follower = PUPathFollower::create();
    follower->addPoint(Vec3(0, 0, 0));
    follower->addPoint(Vec3(1, 1, 1));
    PUParticle3D lifeless;
    lifeless.lifeSpan = 0.0f;
    lifeless.lifeLeft = 0.0f;
    follower->affectParticle(&lifeless, 0.5f);
    expectVec3Near(lifeless.position, Vec3());

    auto* copy = PUPathFollower::create();
    copy->addPoint(Vec3(9, 9, 9));
    follower->copyAttributesTo(copy);
    ASSERT_EQ(copy->getSpline().getPointCount(), 2u);
    EXPECT_EQ(copy->getSpline().getPoint(1), Vec3(1, 1, 1));
}

// The chain restarts at the first particle of every update, which only records its position;
// every later particle farther than the minimum distance (and nearer than the maximum) from its
// already moved predecessor comes to exactly that distance along the same line.
TEST_F(FollowerAffectorsTest, ParticleFollowerChainsParticlesAtTheMinimumDistance) {
    auto* follower = PUParticleFollower::create();
    follower->setMinDistance(2.0f);
    follower->setMaxDistance(20.0f);
    const Vec3 start[] = {Vec3(0, 0, 0), Vec3(6, 0, 0), Vec3(6, 8, 0), Vec3(6, 9, 0), Vec3(100, 0, 0)};
    PUParticle3D particles[5];
    std::vector<PUParticle3D*> chain;
    for (int i = 0; i < 5; ++i) {
        particles[i].position = start[i];
        chain.push_back(&particles[i]);
    }
    runUpdate(follower, chain, 0.1f);
    const float lo = 2.0f * ((1.0f + 1.0f + 1.0f) * 0.3333f);  // a unit scale counts as 0.9999
    expectVec3Near(particles[0].position, start[0]);
    for (int i = 1; i < 5; ++i) {
        SCOPED_TRACE(i);
        const Vec3 previous = particles[i - 1].position;
        const Vec3 before = start[i] - previous;
        const Vec3 after = particles[i].position - previous;
        if (before.length() > lo && before.length() < 20.0f * 0.9999f) {
            EXPECT_NEAR(after.length(), lo, 1e-4f);
            expectVec3Near(after.getNormalized(), before.getNormalized());
        } else {
            expectVec3Near(particles[i].position, start[i]);
        }
    }
    // Particle 4, far beyond the maximum distance, was left where it was.
    expectVec3Near(particles[4].position, Vec3(100, 0, 0));

    // One exactly at the minimum distance stays; the copy carries both distances.
    PUParticle3D head;
    PUParticle3D tail;
    tail.position = Vec3(lo, 0, 0);
    runUpdate(follower, {&head, &tail}, 0.1f);
    EXPECT_EQ(tail.position, Vec3(lo, 0, 0));
    auto* copy = PUParticleFollower::create();
    follower->copyAttributesTo(copy);
    EXPECT_EQ(copy->getMinDistance(), 2.0f);
    EXPECT_EQ(copy->getMaxDistance(), 20.0f);
}

}  // namespace follower_affectors_test
}  // namespace bolt
