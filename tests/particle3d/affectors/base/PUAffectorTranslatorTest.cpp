/*
 * Checks the path from particle script text to configured affectors, and the registry that the
 * type names are looked up in. The script tests parse a snippet into a technique, fetch affectors
 * by index and concrete class, and read the properties back through getters. Indexes count the
 * affectors that were really added, so rejected blocks leave no gap. The registry tests skip the
 * parser and ask the singleton for translators and new affectors by name, including names that
 * have to be refused.
 */
#include <gtest/gtest.h>

#include "bolt/particle3d/affectors/PUAffectorRegistry.h"
#include "bolt/particle3d/affectors/colliders/PUBoxCollider.h"
#include "bolt/particle3d/affectors/colliders/PUColliderTranslators.h"
#include "bolt/particle3d/affectors/colliders/PUInterParticleCollider.h"
#include "bolt/particle3d/affectors/colliders/PUPlaneCollider.h"
#include "bolt/particle3d/affectors/colliders/PUSphereCollider.h"
#include "bolt/particle3d/affectors/colour/PUColorAffector.h"
#include "bolt/particle3d/affectors/colour/PUColorAffectorTranslator.h"
#include "bolt/particle3d/affectors/colour/PUScaleAffector.h"
#include "bolt/particle3d/affectors/colour/PUScaleAffectorTranslator.h"
#include "bolt/particle3d/affectors/colour/PUScaleVelocityAffector.h"
#include "bolt/particle3d/affectors/colour/PUScaleVelocityAffectorTranslator.h"
#include "bolt/particle3d/affectors/flocking/PUAlignAffector.h"
#include "bolt/particle3d/affectors/flocking/PUAlignAffectorTranslator.h"
#include "bolt/particle3d/affectors/flocking/PUCollisionAvoidanceAffector.h"
#include "bolt/particle3d/affectors/flocking/PUCollisionAvoidanceAffectorTranslator.h"
#include "bolt/particle3d/affectors/flocking/PUFlockCenteringAffector.h"
#include "bolt/particle3d/affectors/flocking/PUFlockCenteringAffectorTranslator.h"
#include "bolt/particle3d/affectors/flocking/PUVelocityMatchingAffector.h"
#include "bolt/particle3d/affectors/flocking/PUVelocityMatchingAffectorTranslator.h"
#include "bolt/particle3d/affectors/follower/PUParticleFollower.h"
#include "bolt/particle3d/affectors/follower/PUParticleFollowerTranslator.h"
#include "bolt/particle3d/affectors/follower/PUPathFollower.h"
#include "bolt/particle3d/affectors/follower/PUPathFollowerTranslator.h"
#include "bolt/particle3d/affectors/forces/PUForceFieldAffector.h"
#include "bolt/particle3d/affectors/forces/PUForceTranslators.h"
#include "bolt/particle3d/affectors/forces/PULinearForceAffector.h"
#include "bolt/particle3d/affectors/forces/PUSineForceAffector.h"
#include "bolt/particle3d/affectors/motion/PUGravityAffector.h"
#include "bolt/particle3d/affectors/motion/PUGravityAffectorTranslator.h"
#include "bolt/particle3d/affectors/motion/PUJetAffector.h"
#include "bolt/particle3d/affectors/motion/PUJetAffectorTranslator.h"
#include "bolt/particle3d/affectors/motion/PULineAffector.h"
#include "bolt/particle3d/affectors/motion/PULineAffectorTranslator.h"
#include "bolt/particle3d/affectors/motion/PURandomiser.h"
#include "bolt/particle3d/affectors/motion/PURandomiserTranslator.h"
#include "bolt/particle3d/affectors/motion/PUVortexAffector.h"
#include "bolt/particle3d/affectors/motion/PUVortexAffectorTranslator.h"
#include "bolt/particle3d/affectors/rotation/PUGeometryRotator.h"
#include "bolt/particle3d/affectors/rotation/PUGeometryRotatorTranslator.h"
#include "bolt/particle3d/affectors/rotation/PUTextureAnimator.h"
#include "bolt/particle3d/affectors/rotation/PUTextureAnimatorTranslator.h"
#include "bolt/particle3d/affectors/rotation/PUTextureRotator.h"
#include "bolt/particle3d/affectors/rotation/PUTextureRotatorTranslator.h"
#include "tests/particle3d/support/puaffectSupport.h"

namespace bolt {
namespace affector_translator_tests {

using puaffect_test::affectorAt;
using puaffect_test::expectVec3Near;
using puaffect_test::techniqueFromScript;

// The first block is well formed and the second is not: its position has two numbers instead of
// three, its mass is a word, and its last two lines use an unknown specialisation and an
// upper-case TRUE. Both use the same type, so differences in the results come from the properties
// alone.
TEST(PUAffectorTranslatorTest, CommonPropertiesNameAndExclusions) {
    PUParticleSystem3D* technique = techniqueFromScript(R"(
        affector LinearForce g1 {
            exclude_emitter e1 e2 e1
            enabled false
            mass_affector 3.5
            position 1 2 3
            affect_specialisation special_ttl_increase
        }
        affector LinearForce {
            position 1 2
            mass_affector heavy
            affect_specialisation special_ttl_decrease
            affect_specialisation sideways
            enabled TRUE
        })");
    // A fatal assertion, because the indexed lookups below make sense only when both blocks
    // produced an affector.
    ASSERT_EQ(technique->getPUAffectors().size(), 2u);
    auto* first = affectorAt<PULinearForceAffector>(technique, 0);
    ASSERT_NE(first, nullptr);
    // The optional word after the type becomes the affector's name, while the type word itself is
    // kept separately as the type name.
    EXPECT_EQ(first->getName(), "g1");
    EXPECT_EQ(first->getTypeName(), "LinearForce");
    EXPECT_EQ(first->getParticleSystem(), technique);
    // The script lists e1 twice on one line; the duplicate is dropped here just as it is with
    // direct calls to addExcludedEmitter.
    EXPECT_EQ(first->getExcludedEmitters(), (std::vector<std::string>{"e1", "e2"}));
    EXPECT_FALSE(first->isEnabled());
    EXPECT_EQ(first->getMass(), 3.5f);
    expectVec3Near(first->getPosition(), Vec3(1, 2, 3));
    EXPECT_EQ(first->getAffectSpecialisation(), PUAffector::SpecialTtlIncrease);

    // Malformed values leave the defaults; an unknown word keeps the previous specialisation; any
    // word but "true" is false.
    auto* second = affectorAt<PULinearForceAffector>(technique, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getName(), "");
    expectVec3Near(second->getPosition(), Vec3(0, 0, 0));
    EXPECT_EQ(second->getMass(), 1.0f);
    EXPECT_EQ(second->getAffectSpecialisation(), PUAffector::SpecialTtlDecrease);
    EXPECT_FALSE(second->isEnabled());
}

// The limit applies to the affector's whole list and not to one property line. Of the 70 names e0
// to e69 the first 64 are kept, which ends at e63, and the name on the second exclude_emitter line
// is refused too because the list is already full.
TEST(PUAffectorTranslatorTest, ExcludedEmitterNamesAreCapped) {
    std::string names;
    for (int i = 0; i < 70; ++i) {
        // The leading space separates the names and also parts the first one from the keyword it
        // is appended to.
        names += " e" + std::to_string(i);
    }
    PUParticleSystem3D* technique =
        techniqueFromScript("affector LinearForce {\n exclude_emitter" + names + "\n exclude_emitter late\n}");
    auto* force = affectorAt<PULinearForceAffector>(technique, 0);
    ASSERT_NE(force, nullptr);
    // Fatal on a wrong size, so that front and back are not called on an empty list.
    ASSERT_EQ(force->getExcludedEmitters().size(), 64u);
    EXPECT_EQ(force->getExcludedEmitters().front(), "e0");
    EXPECT_EQ(force->getExcludedEmitters().back(), "e63");
}

// Five blocks are refused for different reasons: two types have a translator but no class to
// create, one is unknown, one differs in case, and one has no type at all. A refused block does
// not stop the parse, so the valid block at the end is still read.
TEST(PUAffectorTranslatorTest, AbstractAndUnknownTypesAddNothing) {
    PUParticleSystem3D* technique = techniqueFromScript(R"(
        affector Dummy01 { force_vector 1 2 3 }
        affector Dummy02 { friction 1 }
        affector Sparkle { enabled false }
        affector boxcollider { }
        affector { }
        affector BoxCollider inner { inner_collision true })");
    // The surviving block was written sixth but sits at index 0.
    ASSERT_EQ(technique->getPUAffectors().size(), 1u);
    auto* box = affectorAt<PUBoxCollider>(technique, 0);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getName(), "inner");
    EXPECT_TRUE(box->isInnerCollision());
}

// The registry pairs each type name with the translator and the class of that kind.
template <typename Affector, typename Translator>
void expectKind(const char* typeName) {
    // The checks use dynamic_cast, which yields null both for a missing entry and for an object of
    // an unrelated class, so one expectation covers both failures. A class derived from the
    // expected one would pass as well.
    PUAffectorRegistry* registry = PUAffectorRegistry::getInstance();
    EXPECT_NE(dynamic_cast<Translator*>(registry->getTranslator(typeName)), nullptr) << typeName;
    PUAffector* affector = registry->createAffector(typeName);
    EXPECT_NE(dynamic_cast<Affector*>(affector), nullptr) << typeName;
    // The expectation above is not fatal, so execution gets here even when the factory returned
    // null.
    if (affector) {
        // An affector loaded from a script does carry its type name, as the LinearForce test
        // shows, so that name is filled in outside the factory.
        EXPECT_EQ(affector->getTypeName(), "") << typeName;  // the registry does not name its products
    }
}

// A new affector type needs a line here with its exact script name, its class and its translator.
// Swapping two translators or two classes in the registry makes a cast fail and prints the type
// name concerned.
TEST(PUAffectorRegistryTest, TypeNamesMapToTranslatorsAndFactories) {
    expectKind<PUAlignAffector, PUAlignAffectorTranslator>("Align");
    expectKind<PUBoxCollider, PUBoxColliderTranslator>("BoxCollider");
    expectKind<PUCollisionAvoidanceAffector, PUCollisionAvoidanceAffectorTranslator>("CollisionAvoidance");
    // The script name uses the British spelling although the class is PUColorAffector; the
    // American spelling is among the refused names further down.
    expectKind<PUColorAffector, PUColorAffectorTranslator>("Colour");
    expectKind<PUFlockCenteringAffector, PUFlockCenteringAffectorTranslator>("FlockCentering");
    expectKind<PUForceFieldAffector, PUForceFieldAffectorTranslator>("ForceField");
    expectKind<PUGeometryRotator, PUGeometryRotatorTranslator>("GeometryRotator");
    expectKind<PUGravityAffector, PUGravityAffectorTranslator>("Gravity");
    // The class name has an extra Particle3D part that neither the script name nor the translator
    // has.
    expectKind<PUParticle3DInterParticleCollider, PUInterParticleColliderTranslator>("InterParticleCollider");
    expectKind<PUJetAffector, PUJetAffectorTranslator>("Jet");
    expectKind<PULineAffector, PULineAffectorTranslator>("Line");
    expectKind<PULinearForceAffector, PULinearForceAffectorTranslator>("LinearForce");
    expectKind<PUParticleFollower, PUParticleFollowerTranslator>("ParticleFollower");
    expectKind<PUPathFollower, PUPathFollowerTranslator>("PathFollower");
    expectKind<PUPlaneCollider, PUPlaneColliderTranslator>("PlaneCollider");
    expectKind<PURandomiser, PURandomiserTranslator>("Randomiser");
    expectKind<PUScaleAffector, PUScaleAffectorTranslator>("Scale");
    expectKind<PUScaleVelocityAffector, PUScaleVelocityAffectorTranslator>("ScaleVelocity");
    expectKind<PUSineForceAffector, PUSineForceAffectorTranslator>("SineForce");
    expectKind<PUSphereCollider, PUSphereColliderTranslator>("SphereCollider");
    expectKind<PUTextureAnimator, PUTextureAnimatorTranslator>("TextureAnimator");
    expectKind<PUTextureRotator, PUTextureRotatorTranslator>("TextureRotator");
    expectKind<PUVelocityMatchingAffector, PUVelocityMatchingAffectorTranslator>("VelocityMatching");
    expectKind<PUVortexAffector, PUVortexAffectorTranslator>("Vortex");

    PUAffectorRegistry* registry = PUAffectorRegistry::getInstance();
    // These two names lead to the translators for the properties shared by colliders and by
    // forces. They can be looked up, but creating an affector from them yields null, which is why
    // a script block of such a type adds nothing.
    EXPECT_NE(dynamic_cast<PUBaseColliderTranslator*>(registry->getTranslator("Dummy02")), nullptr);
    EXPECT_NE(dynamic_cast<PUBaseForceAffectorTranslator*>(registry->getTranslator("Dummy01")), nullptr);
    for (const char* name : {"Dummy01", "Dummy02"}) {
        EXPECT_EQ(registry->createAffector(name), nullptr) << name;
    }
    // Lookup is an exact match without trimming or case folding: a trailing space, a lower-case
    // form or another spelling finds neither a translator nor a factory. Both calls report this
    // with null, so callers have to test the result.
    for (const char* name : {"", "Color", "boxcollider", "BoxCollider "}) {
        EXPECT_EQ(registry->getTranslator(name), nullptr) << name;
        EXPECT_EQ(registry->createAffector(name), nullptr) << name;
    }
}

}  // namespace affector_translator_tests
}  // namespace bolt
