/*
 * Tests an affector that pushes particles by the gradient of a noise field filling a cube in
 * space. prepare builds the field and fixes the cube around the affector's position, preUpdate
 * shifts the cube when movement is set, and processParticle samples the field at the particle and
 * adds the push to its motion. Setters also reach a field that is already built, except while
 * generation is suppressed, when values are only stored. Several tests therefore depend on the
 * order of setters, suppression and prepare.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "bolt/particle3d/affectors/forces/PUForceFieldAffector.h"
#include "tests/particle3d/support/puaffectSupport.h"

namespace bolt {
namespace force_field_affector_tests {

using puaffect_test::expectVec3Near;
using puaffect_test::placeParticle;

// One update of a prepared affector on one particle; returns the motion it ends with.
Vec3 pushOnce(PUForceFieldAffector* affector, const Vec3& position, float deltaTime = 0.1f) {
    // The particle starts at rest, so the motion returned is the push alone.
    PUParticle3D particle;
    placeParticle(particle, position, Vec3());
    affector->preUpdate(deltaTime);
    affector->processParticle(&particle, true, deltaTime);
    return particle.motion;
}

TEST(PUForceFieldAffectorTest, PushesParticlesInsideTheCubeCentredAtPrepare) {
    PUForceFieldAffector* affector = PUForceFieldAffector::create();
    affector->setDelta(0.05f);
    affector->setPosition(Vec3(100, 0, 0));
    affector->prepare();
    // The base is the cube's low corner: the position minus half the default size of 500, so x is
    // 100 - 250 = -150.
    expectVec3Near(affector->getBasePosition(), Vec3(-150, -250, -250));

    // Off the centre (the noise's lattice points give no gradient at the centre itself).
    const Vec3 inside(100 + 37, 21, -13);
    const Vec3 motion = pushOnce(affector, inside);
    // Without this, the next check would also pass if both sides were zero.
    EXPECT_GT(motion.length(), 0.0f);
    expectVec3Near(motion, affector->getSampledForce() * (400.0f * 0.1f));

    // 300 units along x maps to 1.1: outside, no force.
    expectVec3Near(pushOnce(affector, Vec3(400, 0, 0)), Vec3(0, 0, 0), 0.0f);

    // The cube stays where prepare put it although the affector moves.
    affector->setPosition(Vec3(1000, 0, 0));
    // Had the cube followed to x = 1000, it would begin at 750 and the particle at 137 would get
    // no push.
    expectVec3Near(pushOnce(affector, inside), motion);
}

TEST(PUForceFieldAffectorTest, IgnoredComponentsAreZeroWhateverTheirSign) {
    PUForceFieldAffector* free = PUForceFieldAffector::create();
    PUForceFieldAffector* flat = PUForceFieldAffector::create();
    flat->setIgnoreNegativeY(true);
    for (PUForceFieldAffector* affector : {free, flat}) {
        affector->setDelta(0.1f);
        affector->prepare();
    }
    // Records that the unflagged affector pushed both up and down in y over the walk; otherwise
    // the zero checks would have covered one sign only.
    bool sawBothSigns[2] = {false, false};
    for (int i = 0; i < 20; ++i) {
        const Vec3 position(-200.0f + 20.0f * i, 13.0f * i - 120.0f, 7.0f);
        const Vec3 full = pushOnce(free, position);
        const Vec3 kept = pushOnce(flat, position);
        // A y of exactly 0 picks slot 0 but ors in false, so it counts for neither sign.
        sawBothSigns[full.y > 0 ? 1 : 0] |= full.y != 0;
        EXPECT_EQ(kept.y, 0.0f);
        EXPECT_EQ(kept.x, full.x);
        EXPECT_EQ(kept.z, full.z);
    }
    EXPECT_TRUE(sawBothSigns[0] && sawBothSigns[1]);
}

TEST(PUForceFieldAffectorTest, NoOctavesMeansNoForce) {
    PUForceFieldAffector* affector = PUForceFieldAffector::create();
    affector->setOctaves(0);
    affector->prepare();
    expectVec3Near(pushOnce(affector, Vec3(17, 23, -5)), Vec3(0, 0, 0), 0.0f);

    // A setter reaches the field that prepare built, unless generation is suppressed.
    PUForceFieldAffector* built = PUForceFieldAffector::create();
    built->prepare();
    ASSERT_GT(pushOnce(built, Vec3(17, 23, -5)).length(), 0.0f);
    built->setSuppressGeneration(true);
    built->setOctaves(0);
    EXPECT_GT(pushOnce(built, Vec3(17, 23, -5)).length(), 0.0f);
    built->setSuppressGeneration(false);
    // The suppressed call already stored 0 octaves, so a setter that returned early on an
    // unchanged value could leave the old push in place.
    built->setOctaves(0);
    expectVec3Near(pushOnce(built, Vec3(17, 23, -5)), Vec3(0, 0, 0), 0.0f);
}

TEST(PUForceFieldAffectorTest, MatrixTypeBuildsNothingAndGivesNoForce) {
    PUForceFieldAffector* affector = PUForceFieldAffector::create();
    // Suppression keeps the type change from building anything before prepare. Order matters
    // because a field that already has a real-time calculation keeps it when switched to Matrix,
    // and the null check below would fail.
    affector->setSuppressGeneration(true);
    affector->setForceFieldType(PUForceField::Matrix);
    affector->setSuppressGeneration(false);
    affector->prepare();
    EXPECT_EQ(affector->getForceField().getCalculation(), nullptr);
    expectVec3Near(pushOnce(affector, Vec3(17, 23, -5)), Vec3(0, 0, 0), 0.0f);
}

TEST(PUForceFieldAffectorTest, TheCubeSwaysAlongTheMovement) {
    PUForceFieldAffector* affector = PUForceFieldAffector::create();
    affector->setMovementFrequency(2);
    affector->setMovement(Vec3(100, 0, 0));
    ASSERT_TRUE(affector->isMovementSet());
    affector->prepare();
    affector->onSystemStart();
    const Vec3 base = affector->getBasePosition();
    const double twoPi = 6.283185307179586;
    float t = 0;
    for (int step = 0; step < 9; ++step) {
        affector->preUpdate(0.3f);
        t += 0.3f;
        // The movement frequency acts as a period in seconds. At t = 0.3 the offset is 100 x
        // sin(0.3 pi), about 80.9; the seventh step reaches 2.1 and wraps to 0.1, about 30.9.
        // Unlike the sine force's phase, the remainder is kept.
        if (t > 2.0f) {
            t -= 2.0f;
        }
        const float s = static_cast<float>(std::sin(twoPi * t / 2.0));
        expectVec3Near(affector->getForceField().getOrigin(), base + Vec3(100 * s, 0, 0), 1e-3f);
    }
    // A step longer than the period leaves the cube where it is.
    const Vec3 before = affector->getForceField().getOrigin();
    // The clock stood at 0.7, an offset of about 80.9. Wrapping 3.2 to 1.2 would have moved the
    // cube to about -58.8.
    affector->preUpdate(2.5f);
    expectVec3Near(affector->getForceField().getOrigin(), before, 0.0f);

    // Whichever of the two setters came last decides whether it sways.
    affector->setMovement(Vec3(0, 0, 0));
    EXPECT_FALSE(affector->isMovementSet());
    affector->setMovementFrequency(2);
    EXPECT_TRUE(affector->isMovementSet());
    affector->setMovementFrequency(0);
    EXPECT_FALSE(affector->isMovementSet());
}

TEST(PUForceFieldAffectorTest, CopyCarriesSettingsButBuildsNothing) {
    PUForceFieldAffector* affector = PUForceFieldAffector::create();
    affector->setSuppressGeneration(true);
    affector->setOctaves(5);
    affector->setWorldSize(Vec3(10, 20, 30));
    affector->setSuppressGeneration(false);
    affector->setForce(7);
    affector->setDelta(0.5f);
    affector->setIgnoreNegativeZ(true);
    affector->setMovementFrequency(3);
    // Gives the source a built calculation, so its absence in the copy shows that only settings
    // were carried over.
    affector->prepare();
    PUForceFieldAffector* copy = PUForceFieldAffector::create();
    affector->copyAttributesTo(copy);
    EXPECT_EQ(copy->getOctaves(), 5);
    expectVec3Near(copy->getWorldSize(), Vec3(10, 20, 30));
    EXPECT_EQ(copy->getForce(), 7.0f);
    EXPECT_EQ(copy->getDelta(), 0.5f);
    EXPECT_TRUE(copy->getIgnoreNegativeZ());
    EXPECT_TRUE(copy->isMovementSet());
    EXPECT_EQ(copy->getMovementFrequency(), 3.0f);
    EXPECT_EQ(copy->getForceField().getCalculation(), nullptr);
    // The copy itself holds 5 octaves while its field still has the default 2; the copy needs its
    // own prepare before it can push particles.
    EXPECT_EQ(copy->getForceField().getOctaves(), 2);  // nothing forwarded to the copy's field
}

}  // namespace force_field_affector_tests
}  // namespace bolt
