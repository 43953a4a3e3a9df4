/*
 * Pins down what one update does to a particle's motion under a linear and a sine force. Add puts
 * force times step on top of the motion, while Average takes the mean of motion and force. The
 * sine force does its timing in preUpdate, which advances the phase and fixes the scale that
 * processParticle then applies, so preUpdate has to run first. New periods may draw from the
 * shared random engine, so the tests compare or seed its state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "bolt/foundation/TextUtils.h"
#include "bolt/particle3d/affectors/forces/PULinearForceAffector.h"
#include "bolt/particle3d/affectors/forces/PUSineForceAffector.h"
#include "tests/particle3d/support/puaffectSupport.h"

namespace bolt {
namespace force_affector_tests {

using puaffect_test::expectVec3Near;
using puaffect_test::placeParticle;

TEST(PULinearForceAffectorTest, AddsTheScaledForceOrAveragesWithIt) {
    struct Case {
        const char* what;
        PUBaseForceAffector::ForceApplication application;
        PUAffector::AffectSpecialisation specialisation;
        // Share of its life the particle has already used, 0 at birth; the two Ttl specialisations
        // weigh the force by it or by its complement.
        float lifeFraction;
        Vec3 force;
        Vec3 motion;
        Vec3 expected;
    };
    // With a step of 0.1 the force (0, -10, 0) adds -1 to y at full weight and -0.5 at half life.
    // Average gives ((4, 0, 0) + (0, 2, 0)) / 2 = (2, 1, 0), with neither step nor weight in it.
    const Case cases[] = {
        {"add", PUBaseForceAffector::Add, PUAffector::SpecialDefault, 0.5f, {0, -10, 0}, {1, 0, 0}, {1, -1, 0}},
        {"newborn, weighed by life used", PUBaseForceAffector::Add, PUAffector::SpecialTtlIncrease, 0.0f, {0, -10, 0},
         {1, 0, 0}, {1, 0, 0}},
        {"half life, weighed by life used", PUBaseForceAffector::Add, PUAffector::SpecialTtlIncrease, 0.5f,
         {0, -10, 0}, {1, 0, 0}, {1, -0.5f, 0}},
        {"newborn, weighed by life left", PUBaseForceAffector::Add, PUAffector::SpecialTtlDecrease, 0.0f, {0, -10, 0},
         {1, 0, 0}, {1, -1, 0}},
        {"average ignores the step and the specialisation", PUBaseForceAffector::Average,
         PUAffector::SpecialTtlIncrease, 0.0f, {0, 2, 0}, {4, 0, 0}, {2, 1, 0}},
    };
    for (const Case& c : cases) {
        PULinearForceAffector* force = PULinearForceAffector::create();
        force->setForceVector(c.force);
        force->setForceApplication(c.application);
        force->setAffectSpecialisation(c.specialisation);
        PUParticle3D particle;
        placeParticle(particle, Vec3(), c.motion);
        particle.lifeFraction = c.lifeFraction;
        force->preUpdate(0.1f);
        force->processParticle(&particle, true, 0.1f);
        SCOPED_TRACE(c.what);
        expectVec3Near(particle.motion, c.expected);
    }
}

TEST(PUSineForceAffectorTest, FirstUpdateUsesTheStartingPhaseThenStartsAPeriod) {
    PUSineForceAffector* force = PUSineForceAffector::create();
    force->setForceVector(Vec3(0, 10, 0));
    force->setFrequencyMin(2);
    force->setFrequencyMax(2);
    // A copy of the whole engine state: a single draw during the update would make the comparison
    // below fail.
    const std::mt19937 before = sharedRandomEngine();

    PUParticle3D particle;
    placeParticle(particle, Vec3(), Vec3());
    force->preUpdate(0.01f);
    force->processParticle(&particle, true, 0.01f);
    // sin(361 + 2 x 0.01) scales the step's force, after which the phase restarts from 0.
    expectVec3Near(particle.motion, Vec3(0, 10 * 0.01f * std::sin(361.02f), 0), 1e-6f);
    EXPECT_EQ(force->getAngle(), 0.0f);
    EXPECT_EQ(force->getFrequency(), 2.0f);
    EXPECT_TRUE(before == sharedRandomEngine()) << "equal frequencies draw no random number";

    // Then the phase grows by frequency x dt and wraps once it passes 2 pi.
    force->setFrequencyMax(1);
    force->setFrequencyMin(1);
    // The first step already expects a phase of 1, so the setters alone must have brought the
    // frequency down from 2; no new period has started yet.
    for (int step = 1; step <= 6; ++step) {
        force->preUpdate(1.0f);
        EXPECT_EQ(force->getAngle(), static_cast<float>(step));
    }
    // The seventh step reaches 7, past 2 pi (about 6.28). The phase goes back to exactly 0, and
    // the excess of about 0.72 is not carried over.
    force->preUpdate(1.0f);
    EXPECT_EQ(force->getAngle(), 0.0f);
}

TEST(PUSineForceAffectorTest, FrequencySettersAndRandomPeriods) {
    PUSineForceAffector* force = PUSineForceAffector::create();
    force->setFrequencyMax(3);
    force->setFrequencyMin(5);  // above the maximum: becomes the frequency
    EXPECT_EQ(force->getFrequency(), 5.0f);
    force->setFrequencyMin(1);  // below the maximum: the frequency stays
    EXPECT_EQ(force->getFrequency(), 5.0f);

    // A new period draws from [min, max] with the shared engine.
    sharedRandomEngine().seed(1234);
    // A twin engine with the same seed predicts the one draw. Its 32-bit output is scaled to a
    // fraction u from 0 to 1, and the range 1 to 3 gives 1 + 2u.
    std::mt19937 expectedEngine(1234);
    const float u = static_cast<float>(expectedEngine()) * 2.3283064365386963e-10f;
    force->preUpdate(0.01f);  // the starting phase is past 2 pi: a new period starts
    EXPECT_FLOAT_EQ(force->getFrequency(), 1.0f + 2.0f * u);

    // Average mode ignores the sine.
    force->setForceApplication(PUBaseForceAffector::Average);
    force->setForceVector(Vec3(0, 2, 0));
    PUParticle3D particle;
    placeParticle(particle, Vec3(), Vec3(4, 0, 0));
    force->processParticle(&particle, true, 0.01f);
    expectVec3Near(particle.motion, Vec3(2, 1, 0));
}

TEST(PUSineForceAffectorTest, CopyCarriesPhaseAndFrequencies) {
    PUSineForceAffector* force = PUSineForceAffector::create();
    force->setForceVector(Vec3(1, 2, 3));
    force->setForceApplication(PUBaseForceAffector::Average);
    force->setFrequencyMin(2);
    force->setFrequencyMax(4);
    // Moves the phase from its starting value to 0 and draws a frequency between 2 and 4, so a
    // copy that merely kept its own initial phase would be noticed.
    force->preUpdate(0.01f);
    PUSineForceAffector* copy = PUSineForceAffector::create();
    force->copyAttributesTo(copy);
    expectVec3Near(copy->getForceVector(), Vec3(1, 2, 3));
    EXPECT_EQ(copy->getForceApplication(), PUBaseForceAffector::Average);
    EXPECT_EQ(copy->getAngle(), force->getAngle());
    EXPECT_EQ(copy->getFrequency(), force->getFrequency());
    EXPECT_EQ(copy->getFrequencyMin(), 2.0f);
    EXPECT_EQ(copy->getFrequencyMax(), 4.0f);
}

}  // namespace force_affector_tests
}  // namespace bolt
