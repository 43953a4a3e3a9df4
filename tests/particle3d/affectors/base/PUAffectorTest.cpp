/*
 * Pins down the behaviour that affectors inherit from PUAffector, using a counting subclass that
 * does no work of its own. Particles go in through processParticle, and the counters show which
 * hooks were reached and in what order relative to the emitter exclusion test. The remaining tests
 * call the life weighting, the derived position and the attribute copy directly. Objects come from
 * static create functions that autorelease them, so the tests hold plain pointers and never delete
 * them.
 */
#include <gtest/gtest.h>

#include <string>

#include "bolt/foundation/math/Quaternion.h"
#include "bolt/particle3d/affectors/PUAffector.h"
#include "bolt/particle3d/core/PUParticleSystem3D.h"
#include "bolt/particle3d/emitters/PUEmitter.h"
#include "tests/particle3d/support/puaffectSupport.h"

namespace bolt {
namespace affector_base_tests {

using puaffect_test::expectVec3Near;

// Counts what reaches the overridable hooks through the technique's entry point.
class CountingAffector : public PUAffector {
public:
    // Autorelease hands the initial reference to the pool, so a caller that needs the object
    // beyond the pool's next drain has to retain it.
    static CountingAffector* create() {
        auto* affector = new CountingAffector();
        affector->autorelease();
        return affector;
    }
    void affectParticle(PUParticle3D* /*particle*/, float /*deltaTime*/) override { ++affected; }
    void onFirstParticle(PUParticle3D* /*particle*/, float /*deltaTime*/) override { ++firsts; }

    // The counters start at zero per instance and are never reset, so expectations within a test
    // are running totals.
    int affected = 0;
    int firsts = 0;
};

// Only its name matters to the affectors.
class NamedEmitter : public PUEmitter {
public:
    static NamedEmitter* create(const std::string& name) {
        auto* emitter = new NamedEmitter();
        emitter->setName(name);
        emitter->autorelease();
        return emitter;
    }
    // Carries over the name alone; other emitter state starts fresh in the clone.
    PUEmitter* clone() override { return create(getName()); }
};

TEST(PUAffectorTest, ExcludedEmittersAreSkippedAfterTheFirstParticleHook) {
    CountingAffector* affector = CountingAffector::create();
    affector->addExcludedEmitter("e1");
    affector->addExcludedEmitter("e2");
    // A repeated name is dropped and the first insertion order is kept, so three calls leave two
    // entries.
    affector->addExcludedEmitter("e1");
    ASSERT_EQ(affector->getExcludedEmitters(), (std::vector<std::string>{"e1", "e2"}));

    PUEmitter* excluded = NamedEmitter::create("e2");
    PUEmitter* other = NamedEmitter::create("e");  // a prefix of an excluded name is not excluded
    // fromNobody is given no emitter, which covers particles that cannot match an excluded name.
    PUParticle3D fromExcluded, fromOther, fromNobody;
    fromExcluded.emittedBy = excluded;
    fromOther.emittedBy = other;

    affector->processParticle(&fromExcluded, true, 0.1f);
    EXPECT_EQ(affector->firsts, 1);  // the first-particle hook runs before the exclusion test
    EXPECT_EQ(affector->affected, 0);
    affector->processParticle(&fromOther, false, 0.1f);
    affector->processParticle(&fromNobody, false, 0.1f);
    EXPECT_EQ(affector->firsts, 1);
    // The two hits are fromOther and fromNobody; the particle from e2 added nothing.
    EXPECT_EQ(affector->affected, 2);
}

TEST(PUAffectorTest, SpecialisationWeighsByLife) {
    struct Case {
        PUAffector::AffectSpecialisation specialisation;
        float lifeFraction;
        float expected;
    };
    const Case cases[] = {
        {PUAffector::SpecialDefault, 0.5f, 1.0f},     {PUAffector::SpecialTtlIncrease, 0.0f, 0.0f},
        {PUAffector::SpecialTtlIncrease, 0.5f, 0.5f}, {PUAffector::SpecialTtlDecrease, 0.0f, 1.0f},
        {PUAffector::SpecialTtlDecrease, 0.25f, 0.75f},
    };
    CountingAffector* affector = CountingAffector::create();
    for (const Case& c : cases) {
        PUParticle3D particle;
        particle.lifeFraction = c.lifeFraction;
        affector->setAffectSpecialisation(c.specialisation);
        EXPECT_FLOAT_EQ(affector->specialisationFactor(&particle), c.expected) << c.specialisation;
        // Without a particle there is no life to weigh by, so the factor is neutral whichever mode
        // is set.
        EXPECT_FLOAT_EQ(affector->specialisationFactor(nullptr), 1.0f);
    }
}

TEST(PUAffectorTest, DerivedPositionFollowsTheTechniqueScaleAndOrientation) {
    CountingAffector* affector = CountingAffector::create();
    affector->setPosition(Vec3(1, 0, 0));
    expectVec3Near(affector->getDerivedPosition(), Vec3(1, 0, 0));  // no technique: the position

    PUParticleSystem3D* technique = PUParticleSystem3D::create();
    technique->setPosition3D(Vec3(10, 0, 0));
    technique->setRotationQuat(Quaternion(Vec3(0, 0, 1), 1.5707963f));
    technique->addAffector(affector);
    affector->onRescaled(Vec3(2, 2, 2));
    EXPECT_EQ(affector->getParticleSystem(), technique);
    // The local position is scaled, then rotated, then moved: (1, 0, 0) times 2 is (2, 0, 0), a
    // quarter turn about z makes it (0, 2, 0), and adding the technique's (10, 0, 0) gives (10, 2,
    // 0).
    expectVec3Near(affector->getDerivedPosition(), Vec3(10, 2, 0));
}

// Copies keep the name, enabled flag, technique, scale and specialisation; position, mass, type
// name and exclusions stay the copy's own.
TEST(PUAffectorTest, CopyDropsPositionMassTypeAndExclusions) {
    PUParticleSystem3D* technique = PUParticleSystem3D::create();
    CountingAffector* source = CountingAffector::create();
    technique->addAffector(source);
    source->setName("g1");
    source->setEnabled(false);
    source->onRescaled(Vec3(3, 3, 3));
    source->setAffectSpecialisation(PUAffector::SpecialTtlDecrease);
    source->setPosition(Vec3(1, 2, 3));
    source->setMass(4);
    source->setTypeName("Gravity");
    source->addExcludedEmitter("e1");

    // The copy never goes through addAffector, so the technique it reports below can come only
    // from copyAttributesTo. Being new, it also shows the defaults of whatever is not copied, such
    // as a mass of 1.
    CountingAffector* copy = CountingAffector::create();
    source->copyAttributesTo(copy);
    EXPECT_EQ(copy->getName(), "g1");
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_EQ(copy->getParticleSystem(), technique);
    expectVec3Near(copy->getScale(), Vec3(3, 3, 3));
    EXPECT_EQ(copy->getAffectSpecialisation(), PUAffector::SpecialTtlDecrease);
    expectVec3Near(copy->getPosition(), Vec3(0, 0, 0));
    EXPECT_EQ(copy->getMass(), 1.0f);
    EXPECT_EQ(copy->getTypeName(), "");
    EXPECT_TRUE(copy->getExcludedEmitters().empty());
}

}  // namespace affector_base_tests
}  // namespace bolt
