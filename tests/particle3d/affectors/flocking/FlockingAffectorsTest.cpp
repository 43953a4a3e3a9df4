#include <gtest/gtest.h>

#include <vector>

#include "bolt/particle3d/affectors/flocking/PUAlignAffector.h"
#include "bolt/particle3d/affectors/flocking/PUCollisionAvoidanceAffector.h"
#include "bolt/particle3d/affectors/flocking/PUFlockCenteringAffector.h"
#include "bolt/particle3d/affectors/flocking/PUVelocityMatchingAffector.h"
#include "tests/particle3d/support/puaffect2Support.h"

namespace bolt {
namespace flocking_affectors_test {

using affector_test::AffectorTest;
using affector_test::expectVec3Near;
using affector_test::runUpdate;

class FlockingAffectorsTest : public AffectorTest {
protected:
    // Five particles scattered off any axis, so no pair lines up by accident.
    void SetUp() override {
        const Vec3 positions[] = {Vec3(0, 0, 0), Vec3(3, 4, 0), Vec3(-2, 1, 5), Vec3(7, -3, 2),
                                  Vec3(1, 1, 1)};
        for (int i = 0; i < 5; ++i) {
            particles[i].position = positions[i];
            particles[i].width = 2.0f;
            particles[i].height = 3.0f;
            particles[i].depth = 4.0f;
            particles[i].orientation = Quaternion(0.1f, 0.2f, 0.3f, 0.9f);
            all.push_back(&particles[i]);
        }
    }

    PUParticle3D particles[5];
    std::vector<PUParticle3D*> all;
};

// Each particle points at the one handed over before it (and, resizing, reaches it); the first of
// an update points at itself: a zero direction, its height kept.
TEST_F(FlockingAffectorsTest, AlignPointsEachParticleAtItsPredecessor) {
    auto* align = PUAlignAffector::create();
    align->setResize(true);
    std::vector<Vec3> before;
    for (PUParticle3D* p : all) before.push_back(p->position);
    runUpdate(align, all, 0.1f);
    EXPECT_EQ(particles[0].orientation.x, 0.0f);
    EXPECT_EQ(particles[0].orientation.y, 0.0f);
    EXPECT_EQ(particles[0].orientation.z, 0.0f);
    EXPECT_EQ(particles[0].height, 3.0f);
    EXPECT_TRUE(particles[0].hasOwnSize);
    for (int i = 1; i < 5; ++i) {
        SCOPED_TRACE(i);
        const Vec3 towards = before[i - 1] - before[i];
        const Vec3 axis(particles[i].orientation.x, particles[i].orientation.y, particles[i].orientation.z);
        expectVec3Near(axis, towards.getNormalized());
        EXPECT_EQ(particles[i].orientation.w, 0.9f);  // only the vector part is written
        EXPECT_NEAR(particles[i].height, towards.length(), 1e-5f);
        EXPECT_EQ(particles[i].width, 2.0f);
        EXPECT_EQ(particles[i].depth, 4.0f);
        expectVec3Near(particles[i].position, before[i]);
    }
}

// Steering towards the centre of the previous update's positions: the pulls on a flock cancel out,
// so its centre does not accelerate; with no particles seen the affector itself is the target.
TEST_F(FlockingAffectorsTest, FlockCenteringPullsTowardsThePreviousCentre) {
    auto* flock = PUFlockCenteringAffector::create();
    flock->setPosition(Vec3(10, 0, 0));
    runUpdate(flock, all, 0.5f);
    for (PUParticle3D* p : all) expectVec3Near(p->motion, (Vec3(10, 0, 0) - p->position) * 0.5f);

    for (PUParticle3D* p : all) p->motion = Vec3();
    runUpdate(flock, all, 0.5f);
    Vec3 centre;
    for (PUParticle3D* p : all) centre += p->position;
    centre *= 0.2f;
    expectVec3Near(flock->getAverage(), centre);
    Vec3 pull;
    for (PUParticle3D* p : all) pull += p->motion;
    expectVec3Near(pull, Vec3(), 1e-4f);

    runUpdate(flock, {}, 0.5f);   // an update without particles...
    runUpdate(flock, all, 0.5f);  // ...sends the next one back to the affector
    expectVec3Near(flock->getAverage(), Vec3(10, 0, 0));
}

TEST_F(FlockingAffectorsTest, RadiusAffectorsOnlyStoreAndCopyTheirRadius) {
    auto* avoidance = PUCollisionAvoidanceAffector::create();
    auto* matching = PUVelocityMatchingAffector::create();
    EXPECT_EQ(avoidance->getRadius(), 100.0f);
    EXPECT_EQ(matching->getRadius(), 100.0f);
    avoidance->setRadius(5.0f);
    matching->setRadius(6.0f);
    particles[1].motion = Vec3(1, 2, 3);
    runUpdate(avoidance, all, 0.5f);
    runUpdate(matching, all, 0.5f);
    expectVec3Near(particles[1].position, Vec3(3, 4, 0));
    expectVec3Near(particles[1].motion, Vec3(1, 2, 3));

    auto* avoidanceCopy = PUCollisionAvoidanceAffector::create();
    auto* matchingCopy = PUVelocityMatchingAffector::create();
    avoidance->copyAttributesTo(avoidanceCopy);
    matching->copyAttributesTo(matchingCopy);
    EXPECT_EQ(avoidanceCopy->getRadius(), 5.0f);
    EXPECT_EQ(matchingCopy->getRadius(), 6.0f);

    auto* align = PUAlignAffector::create();
    align->setResize(true);
    auto* alignCopy = PUAlignAffector::create();
    align->copyAttributesTo(alignCopy);
    EXPECT_TRUE(alignCopy->isResize());
}

}  // namespace flocking_affectors_test
}  // namespace bolt
