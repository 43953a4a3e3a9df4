/*
 * Runs small particle scripts through the support helper and checks which settings the force
 * affectors hold afterwards. Each test gets a technique from techniqueFromScript, picks affectors
 * by their position in the script and reads their getters. Good and malformed values share a
 * script, which shows that a refused value leaves the default in place and does not cost the
 * affector its slot in the list.
 */
#include <gtest/gtest.h>

#include "bolt/particle3d/affectors/forces/PUForceFieldAffector.h"
#include "bolt/particle3d/affectors/forces/PULinearForceAffector.h"
#include "bolt/particle3d/affectors/forces/PUSineForceAffector.h"
#include "tests/particle3d/support/puaffectSupport.h"

namespace bolt {
namespace force_translator_tests {

using puaffect_test::affectorAt;
using puaffect_test::expectVec3Near;
using puaffect_test::techniqueFromScript;

// The short and the prefixed spelling of a keyword must work in both kinds, so the script mixes
// them: force_aff_vector with force_application for the linear force, force_vector with
// force_aff_application for the sine force.
TEST(PUForceTranslatorTest, ForceKeywordsInBothKinds) {
    PUParticleSystem3D* technique = techniqueFromScript(R"(
        affector LinearForce {
            force_aff_vector 0 -10 0
            force_application average
        }
        affector SineForce {
            force_vector 1 0 0
            force_aff_application add
            max_frequency 3
            sinef_aff_frequency_min 5
        }
        affector LinearForce {
            force_application push
            force_vector 1 2
            min_frequency 4
        })");
    ASSERT_EQ(technique->getPUAffectors().size(), 3u);
    auto* linear = affectorAt<PULinearForceAffector>(technique, 0);
    ASSERT_NE(linear, nullptr);
    expectVec3Near(linear->getForceVector(), Vec3(0, -10, 0));
    EXPECT_EQ(linear->getForceApplication(), PUBaseForceAffector::Average);

    auto* sine = affectorAt<PUSineForceAffector>(technique, 1);
    ASSERT_NE(sine, nullptr);
    expectVec3Near(sine->getForceVector(), Vec3(1, 0, 0));
    EXPECT_EQ(sine->getForceApplication(), PUBaseForceAffector::Add);
    // Limits are stored as written, even with the minimum of 5 above the maximum of 3, and the
    // current frequency ends at the minimum.
    EXPECT_EQ(sine->getFrequencyMax(), 3.0f);
    EXPECT_EQ(sine->getFrequencyMin(), 5.0f);
    EXPECT_EQ(sine->getFrequency(), 5.0f);

    // An unknown application word and a vector of two numbers are both refused, so Add and the
    // zero vector remain. The affector itself is still made.
    auto* rejected = affectorAt<PULinearForceAffector>(technique, 2);
    ASSERT_NE(rejected, nullptr);
    EXPECT_EQ(rejected->getForceApplication(), PUBaseForceAffector::Add);
    expectVec3Near(rejected->getForceVector(), Vec3(0, 0, 0));
}

TEST(PUForceTranslatorTest, ForceFieldKeywordsAreStoredWithoutBuilding) {
    PUParticleSystem3D* technique = techniqueFromScript(R"(
        affector ForceField {
            forcefield_type realtime
            delta 0.25
            force 50
            octaves 65539
            frequency 2
            amplitude 3
            persistence 0.5
            forcefield_size 8
            worldsize 100 200 300
            ignore_negative_x true
            ignore_negative_z true
            movement 10 0 0
            movement_frequency 4
        }
        affector ForceField {
            octaves 4000
        }
        affector ForceField {
            forcefield_type grid
            worldsize 1 2
            octaves many
        })");
    ASSERT_EQ(technique->getPUAffectors().size(), 3u);
    auto* field = affectorAt<PUForceFieldAffector>(technique, 0);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getDelta(), 0.25f);
    EXPECT_EQ(field->getForce(), 50.0f);
    // 65539 is 65536 + 3, so the low 16 bits hold 3.
    EXPECT_EQ(field->getOctaves(), 3);  // kept to 16 bits
    EXPECT_EQ(field->getFrequency(), 2.0);
    EXPECT_EQ(field->getAmplitude(), 3.0);
    EXPECT_EQ(field->getPersistence(), 0.5);
    EXPECT_EQ(field->getForceFieldSize(), 8u);
    expectVec3Near(field->getWorldSize(), Vec3(100, 200, 300));
    EXPECT_TRUE(field->getIgnoreNegativeX());
    // The script leaves out the y keyword, so this also shows that the three axis flags are set
    // independently.
    EXPECT_FALSE(field->getIgnoreNegativeY());
    EXPECT_TRUE(field->getIgnoreNegativeZ());
    expectVec3Near(field->getMovement(), Vec3(10, 0, 0));
    EXPECT_EQ(field->getMovementFrequency(), 4.0f);
    EXPECT_TRUE(field->isMovementSet());
    EXPECT_FALSE(field->isSuppressGeneration());
    // Translation only stores: the field itself has neither a calculation nor the new settings.
    EXPECT_EQ(field->getForceField().getCalculation(), nullptr);
    // The 2 here against the 3 on the affector is what proves that nothing was passed on.
    EXPECT_EQ(field->getForceField().getOctaves(), 2);

    // A script cannot make every particle cost thousands of noise octaves.
    auto* costly = affectorAt<PUForceFieldAffector>(technique, 1);
    ASSERT_NE(costly, nullptr);
    // 4000 fits in 16 bits, so it is the cap and not the wrap that brings it to 32.
    EXPECT_EQ(costly->getOctaves(), 32);

    // An unknown type, a size of two numbers and a word for a count each leave the default behind.
    auto* rejected = affectorAt<PUForceFieldAffector>(technique, 2);
    ASSERT_NE(rejected, nullptr);
    EXPECT_EQ(rejected->getForceFieldType(), PUForceField::RealTime);
    expectVec3Near(rejected->getWorldSize(), PUForceFieldAffector::kDefaultWorldSize);
    EXPECT_EQ(rejected->getOctaves(), 2);
    EXPECT_FALSE(rejected->isSuppressGeneration());
}

}  // namespace force_translator_tests
}  // namespace bolt
