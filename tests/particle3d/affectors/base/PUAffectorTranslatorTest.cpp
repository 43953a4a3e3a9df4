#include <gtest/gtest.h>

#include "bolt/particle3d/affectors/PUAffectorRegistry.h"
#include "bolt/particle3d/affectors/colliders/PUBoxCollider.h"
#include "bolt/particle3d/affectors/forces/PULinearForceAffector.h"
#include "tests/particle3d/support/puaffectSupport.h"

namespace bolt {
namespace affector_translator_tests {

using puaffect_test::affectorAt;
using puaffect_test::expectVec3Near;
using puaffect_test::techniqueFromScript;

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
    ASSERT_EQ(technique->getPUAffectors().size(), 2u);
    auto* first = affectorAt<PULinearForceAffector>(technique, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getName(), "g1");
    EXPECT_EQ(first->getTypeName(), "LinearForce");
    EXPECT_EQ(first->getParticleSystem(), technique);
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

TEST(PUAffectorTranslatorTest, ExcludedEmitterNamesAreCapped) {
    std::string names;
    for (int i = 0; i < 70; ++i) {
        names += " e" + std::to_string(i);
    }
    PUParticleSystem3D* technique =
        techniqueFromScript("affector LinearForce {\n exclude_emitter" + names + "\n exclude_emitter late\n}");
    auto* force = affectorAt<PULinearForceAffector>(technique, 0);
    ASSERT_NE(force, nullptr);
    ASSERT_EQ(force->getExcludedEmitters().size(), 64u);
    EXPECT_EQ(force->getExcludedEmitters().front(), "e0");
    EXPECT_EQ(force->getExcludedEmitters().back(), "e63");
}

TEST(PUAffectorTranslatorTest, AbstractAndUnknownTypesAddNothing) {
    PUParticleSystem3D* technique = techniqueFromScript(R"(
        affector Dummy01 { force_vector 1 2 3 }
        affector Dummy02 { friction 1 }
        affector Sparkle { enabled false }
        affector boxcollider { }
        affector { }
        affector BoxCollider inner { inner_collision true })");
    ASSERT_EQ(technique->getPUAffectors().size(), 1u);
    auto* box = affectorAt<PUBoxCollider>(technique, 0);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getName(), "inner");
    EXPECT_TRUE(box->isInnerCollision());
}

TEST(PUAffectorRegistryTest, TypeNamesMapToTranslatorsAndFactories) {
    PUAffectorRegistry* registry = PUAffectorRegistry::getInstance();
    const char* concrete[] = {"BoxCollider", "SphereCollider", "PlaneCollider", "InterParticleCollider",
                              "LinearForce", "SineForce",      "ForceField"};
    for (const char* name : concrete) {
        EXPECT_NE(registry->getTranslator(name), nullptr) << name;
        PUAffector* affector = registry->createAffector(name);
        ASSERT_NE(affector, nullptr) << name;
        EXPECT_EQ(affector->getTypeName(), "") << name;  // the registry does not name its products
    }
    for (const char* name : {"Dummy01", "Dummy02"}) {
        EXPECT_NE(registry->getTranslator(name), nullptr) << name;
        EXPECT_EQ(registry->createAffector(name), nullptr) << name;
    }
    for (const char* name : {"", "Color", "boxcollider", "BoxCollider "}) {
        EXPECT_EQ(registry->getTranslator(name), nullptr) << name;
        EXPECT_EQ(registry->createAffector(name), nullptr) << name;
    }
}

}  // namespace affector_translator_tests
}  // namespace bolt
