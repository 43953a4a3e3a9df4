#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "bolt/foundation/WeakRef.h"
#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/emitters/PUEmitter.h"
#include "bolt/particle3d/handlers/PUDoPlacementParticleEventHandler.h"
#include "bolt/particle3d/observers/PUOnExpireObserver.h"
#include "tests/particle3d/support/puobserveSupport.h"

namespace bolt {
namespace placement_handler_tests {

using puobserve_test::PUObserveTest;
using puobserve_test::QuietEmitter;
using Placement = PUDoPlacementParticleEventHandler;

std::vector<PUParticle3D*> activeParticles(PUParticleSystem3D* technique) {
    std::vector<PUParticle3D*> particles;
    for (Particle3D* particle : technique->getParticlePool().getActiveParticleList()) {
        particles.push_back(static_cast<PUParticle3D*>(particle));
    }
    return particles;
}

// A container with two techniques, "near" and "far"; "far" holds the emitter "sparks" at (1, 0, 0),
// "near" holds "spray" at (0, 2, 0). Both are prepared, so their pools hold particles. The container
// outlives the autoreleased objects, so that handlers die with their technique, as in an effect.
class PUDoPlacementParticleEventHandlerTest : public PUObserveTest {
protected:
    void SetUp() override {
        PUObserveTest::SetUp();
        container = PUParticleSystem3D::create();
        container->retain();
        nearTechnique = addTechnique("near", "spray", Vec3(0.0f, 2.0f, 0.0f));
        farTechnique = addTechnique("far", "sparks", Vec3(1.0f, 0.0f, 0.0f));
        base.position = Vec3(5.0f, 6.0f, 7.0f);
        base.width = 0.0f;
        base.height = 3.0f;
        base.mass = 4.0f;
        base.orientation = Quaternion(0.0f, 0.0f, 1.0f, 0.0f);
    }

    void TearDown() override {
        PUObserveTest::TearDown();
        if (container) container->release();
    }

    PUParticleSystem3D* addTechnique(const char* name, const char* emitterName, const Vec3& at) {
        PUParticleSystem3D* technique = PUParticleSystem3D::create();
        technique->setName(name);
        technique->setParentParticleSystem(container);
        container->addChild(technique);
        QuietEmitter* emitter = QuietEmitter::create(emitterName);
        emitter->setPosition(at);
        technique->addEmitter(emitter);
        technique->startParticleSystem();
        technique->forceUpdate(0.0f);  // prepares the pools
        return technique;
    }

    // A handler of an observer of the technique it handles events for ("near" unless given).
    Placement* handler(const char* emitterName, unsigned count = 1, PUParticleSystem3D* owner = nullptr) {
        Placement* placement = Placement::create();
        placement->setForceEmitterName(emitterName);
        placement->setNumberOfParticles(count);
        PUObserver* observer = PUOnExpireObserver::create();
        observer->addEventHandler(placement);
        (owner != nullptr ? owner : nearTechnique)->addObserver(observer);
        return placement;
    }

    PUParticleSystem3D* container = nullptr;
    PUParticleSystem3D* nearTechnique = nullptr;
    PUParticleSystem3D* farTechnique = nullptr;
    PUParticle3D base;  // the observed particle
};

TEST_F(PUDoPlacementParticleEventHandlerTest, PlacesNewParticlesAtTheObservedOne) {
    Placement* placement = handler("spray", 2);
    placement->handle(nearTechnique, &base, 0.1f);
    EXPECT_EQ(placement->getEmitterTechnique(), nearTechnique);
    const std::vector<PUParticle3D*> placed = activeParticles(nearTechnique);
    ASSERT_EQ(placed.size(), 2u);
    for (PUParticle3D* particle : placed) {
        EXPECT_FLOAT_EQ(particle->position.x, 5.0f);
        EXPECT_FLOAT_EQ(particle->position.z, 7.0f);
        EXPECT_FLOAT_EQ(particle->emissionPosition.y, 6.0f);
        EXPECT_FLOAT_EQ(particle->mass, PUParticle3D::DEFAULT_MASS);  // not inherited by default
    }
    // The technique's own emissions are left where the emitter puts them.
    nearTechnique->forceEmission(nearTechnique->getEmitter("spray"), 1);
    const std::vector<PUParticle3D*> all = activeParticles(nearTechnique);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_FLOAT_EQ(all.back()->position.y, 2.0f);
}

TEST_F(PUDoPlacementParticleEventHandlerTest, EmitterOfASiblingPlacesIntoTheSiblingsPool) {
    Placement* placement = handler("sparks");
    placement->handle(nearTechnique, &base, 0.1f);
    EXPECT_EQ(placement->getEmitterTechnique(), farTechnique);
    EXPECT_TRUE(activeParticles(nearTechnique).empty());
    ASSERT_EQ(activeParticles(farTechnique).size(), 1u);
    EXPECT_FLOAT_EQ(activeParticles(farTechnique).front()->position.y, 6.0f);
    const auto& listeners = farTechnique->getListeners();
    EXPECT_NE(std::find(listeners.begin(), listeners.end(), static_cast<PUListener*>(placement)),
              listeners.end());

    // The other way round as well: handlers of the two techniques naming each other's emitters keep
    // neither technique alive, and both go with their container.
    Placement* backwards = handler("spray", 1, farTechnique);
    backwards->handle(farTechnique, &base, 0.1f);
    EXPECT_EQ(backwards->getEmitterTechnique(), nearTechnique);
    EXPECT_EQ(activeParticles(nearTechnique).size(), 1u);
    WeakRef<PUParticleSystem3D> nearLink(nearTechnique);
    WeakRef<PUParticleSystem3D> farLink(farTechnique);
    container->release();
    container = nullptr;
    scene_test::drainAutoreleasePool();
    EXPECT_EQ(nearLink.get(), nullptr);
    EXPECT_EQ(farLink.get(), nullptr);
}

TEST_F(PUDoPlacementParticleEventHandlerTest, AnEmitterThatWentAwayIsLookedForAgain) {
    Placement* placement = handler("sparks");
    placement->handle(nearTechnique, &base, 0.1f);
    ASSERT_EQ(activeParticles(farTechnique).size(), 1u);
    farTechnique->removeAllEmitter();
    scene_test::drainAutoreleasePool();  // the emitter is freed
    placement->handle(nearTechnique, &base, 0.1f);
    EXPECT_EQ(placement->getForceEmitter(), nullptr);
    EXPECT_EQ(activeParticles(farTechnique).size(), 1u);
    EXPECT_TRUE(farTechnique->getListeners().empty());

    farTechnique->addEmitter(QuietEmitter::create("sparks"));
    placement->handle(nearTechnique, &base, 0.1f);
    EXPECT_EQ(placement->getEmitterTechnique(), farTechnique);
    EXPECT_EQ(activeParticles(farTechnique).size(), 2u);
}

TEST_F(PUDoPlacementParticleEventHandlerTest, NothingToPlace) {
    // No particle (an observer firing outside the per-particle step): not even a search.
    Placement* noParticle = handler("spray");
    noParticle->handle(nearTechnique, nullptr, 0.1f);
    EXPECT_EQ(noParticle->getEmitterTechnique(), nullptr);

    // A count of 0 searches and listens, but emits nothing.
    Placement* none = handler("spray", 0);
    none->handle(nearTechnique, &base, 0.1f);
    EXPECT_EQ(none->getEmitterTechnique(), nearTechnique);
    EXPECT_TRUE(activeParticles(nearTechnique).empty());

    // An emitter that exists nowhere: the event is ignored and the next one searches again.
    Placement* missing = handler("smoke");
    missing->handle(nearTechnique, &base, 0.1f);
    EXPECT_EQ(missing->getEmitterTechnique(), nullptr);
    farTechnique->getEmitter("sparks")->setName("smoke");
    missing->handle(nearTechnique, &base, 0.1f);
    EXPECT_EQ(missing->getEmitterTechnique(), farTechnique);
    EXPECT_EQ(activeParticles(farTechnique).size(), 1u);
}

TEST_F(PUDoPlacementParticleEventHandlerTest, InheritedAttributesOnlyBetweenVisualParticles) {
    Placement* placement = handler("spray");
    placement->setInheritOrientation(true);
    placement->setInheritParticleWidth(true);
    placement->setInheritParticleHeight(true);
    placement->setInheritMass(true);

    placement->handle(nearTechnique, &base, 0.1f);
    ASSERT_EQ(activeParticles(nearTechnique).size(), 1u);
    PUParticle3D* visual = activeParticles(nearTechnique).front();
    EXPECT_FLOAT_EQ(visual->orientation.z, 1.0f);
    EXPECT_FLOAT_EQ(visual->height, 3.0f);
    EXPECT_FLOAT_EQ(visual->width, nearTechnique->getDefaultWidth());  // a base width of 0 is not inherited
    EXPECT_FLOAT_EQ(visual->mass, 4.0f);

    base.kind = PUParticle3D::EMITTER;
    placement->handle(nearTechnique, &base, 0.1f);
    ASSERT_EQ(activeParticles(nearTechnique).size(), 2u);
    PUParticle3D* fromEmitterParticle = activeParticles(nearTechnique).back();
    EXPECT_FLOAT_EQ(fromEmitterParticle->orientation.w, 1.0f);  // not copied from an emitter particle
    EXPECT_FLOAT_EQ(fromEmitterParticle->mass, 4.0f);           // mass is copied whatever the kinds
    EXPECT_FLOAT_EQ(fromEmitterParticle->position.x, 5.0f);
}

TEST_F(PUDoPlacementParticleEventHandlerTest, CopySearchesAgainAndTheHandlerLeavesItsTechnique) {
    auto* placement = new Placement();  // owned here alone, so that the release below destroys it
    placement->setForceEmitterName("sparks");
    placement->setNumberOfParticles(3);
    placement->setInheritColour(true);
    placement->handle(nearTechnique, &base, 0.1f);
    Placement* copy = Placement::create();
    placement->copyAttributesTo(copy);
    EXPECT_EQ(copy->getForceEmitterName(), "sparks");
    EXPECT_EQ(copy->getNumberOfParticles(), 3u);
    EXPECT_TRUE(copy->isInheritColour());
    EXPECT_EQ(copy->getEmitterTechnique(), nullptr);

    placement->release();  // gone: no technique keeps a listener pointer to it
    EXPECT_TRUE(farTechnique->getListeners().empty());
}

}  // namespace placement_handler_tests
}  // namespace bolt
