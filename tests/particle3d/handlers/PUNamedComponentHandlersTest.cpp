/*
 * Tests the handlers that act on something other than a particle: a component found by name, or
 * the parent system. The fixture builds a container with two techniques, and the tests call
 * handle() directly, passing the technique the handler is meant to run for. A lookup covers that
 * technique and, through its parent, the sibling techniques, so most cases name a target in the
 * other technique. Results are read from the enabled flags, the system states and the log of a
 * recording affector.
 */
#include <gtest/gtest.h>

#include "bolt/particle3d/affectors/PUAffector.h"
#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/emitters/PUEmitter.h"
#include "bolt/particle3d/handlers/PUDoAffectorEventHandler.h"
#include "bolt/particle3d/handlers/PUDoEnableComponentEventHandler.h"
#include "bolt/particle3d/handlers/PUDoStopSystemEventHandler.h"
#include "bolt/particle3d/observers/PUOnExpireObserver.h"
#include "tests/particle3d/support/puobserveSupport.h"

namespace bolt {
namespace named_component_tests {

using puobserve_test::PUObserveTest;
using puobserve_test::QuietEmitter;
using EnableComponent = PUDoEnableComponentEventHandler;

// Logs the hooks a handler calls on it.
class LoggingAffector : public PUAffector {
public:
    // The object is autoreleased, so a caller that needs it for longer has to give it to an owner,
    // as SetUp does with addAffector().
    static LoggingAffector* create(const std::string& name) {
        auto* affector = new LoggingAffector();
        affector->setName(name);
        affector->autorelease();
        return affector;
    }
    // Each hook appends its word with a trailing space, so the log shows both which hooks ran and
    // in which order. None of them looks at the enabled flag, which leaves that decision to the
    // caller.
    void preUpdate(float) override { log += "pre "; }
    void affectParticle(PUParticle3D*, float) override { log += "affect "; }
    void postUpdate(float) override { log += "post "; }
    std::string log;
};

// A container with the techniques "near" (emitter "spray", observer "watch") and "far" (emitter
// "sparks", affector "wind"); the handlers run for "near".
class PUNamedComponentHandlersTest : public PUObserveTest {
protected:
    void SetUp() override {
        PUObserveTest::SetUp();
        container = PUParticleSystem3D::create();
        nearTechnique = addTechnique("near", "spray");
        farTechnique = addTechnique("far", "sparks");
        watch = PUOnExpireObserver::create();
        watch->setName("watch");
        nearTechnique->addObserver(watch);
        wind = LoggingAffector::create("wind");
        farTechnique->addAffector(wind);
    }

    // Builds one technique under the container. The parent link and the child entry are set
    // separately; without the parent link a handler running for this technique could not reach its
    // sibling.
    PUParticleSystem3D* addTechnique(const char* name, const char* emitterName) {
        PUParticleSystem3D* technique = PUParticleSystem3D::create();
        technique->setName(name);
        technique->setParentParticleSystem(container);
        container->addChild(technique);
        technique->addEmitter(QuietEmitter::create(emitterName));
        return technique;
    }

    // Runs a new handler once to disable the named component. With no technique given it runs for
    // "near". The flag must be set explicitly because a new handler enables its target, and the
    // particle is null because the target is found by name alone.
    void switchOff(int componentType, const char* name, PUParticleSystem3D* technique = nullptr) {
        EnableComponent* handler = EnableComponent::create();
        handler->setComponentType(componentType);
        handler->setComponentName(name);
        handler->setComponentEnabled(false);
        handler->handle(technique != nullptr ? technique : nearTechnique, nullptr, 0.1f);
    }

    PUParticleSystem3D* container = nullptr;
    PUParticleSystem3D* nearTechnique = nullptr;
    PUParticleSystem3D* farTechnique = nullptr;
    PUObserver* watch = nullptr;
    LoggingAffector* wind = nullptr;
};

TEST_F(PUNamedComponentHandlersTest, EnableComponentFindsItsTargetInTheTechniqueOrASibling) {
    // "near" has no emitter called "sparks", so the search has to go on to "far". The emitter of
    // the technique the handler runs for must not be switched off in its place.
    switchOff(EnableComponent::COMPONENT_EMITTER, "sparks");
    EXPECT_FALSE(farTechnique->getEmitter("sparks")->isEnabled());
    EXPECT_TRUE(nearTechnique->getEmitter("spray")->isEnabled());

    switchOff(EnableComponent::COMPONENT_AFFECTOR, "wind");
    EXPECT_FALSE(wind->isEnabled());

    // A failed lookup must do nothing, not fall back to some other emitter.
    switchOff(EnableComponent::COMPONENT_EMITTER, "smoke");  // exists nowhere
    EXPECT_TRUE(nearTechnique->getEmitter("spray")->isEnabled());

    // The first switch of an observer's life also fixes what every start restores.
    switchOff(EnableComponent::COMPONENT_OBSERVER, "watch", farTechnique);
    // This time the handler ran for "far" and the observer lives in "near", so siblings are
    // searched in both directions.
    EXPECT_FALSE(watch->isEnabled());
    watch->onSystemStart();
    EXPECT_FALSE(watch->isEnabled());

    // A technique can name itself: the search among the parent's techniques includes the one the
    // handler runs for.
    switchOff(EnableComponent::COMPONENT_TECHNIQUE, "near");
    EXPECT_FALSE(nearTechnique->isEnabled());
    EXPECT_TRUE(farTechnique->isEnabled());

    // Without a parent system, techniques are not searched; components of the own technique still are.
    PUParticleSystem3D* lone = PUParticleSystem3D::create();
    lone->setName("lone");
    lone->addEmitter(QuietEmitter::create("alone"));
    switchOff(EnableComponent::COMPONENT_TECHNIQUE, "lone", lone);
    EXPECT_TRUE(lone->isEnabled());
    switchOff(EnableComponent::COMPONENT_EMITTER, "alone", lone);
    EXPECT_FALSE(lone->getEmitter("alone")->isEnabled());
}

TEST_F(PUNamedComponentHandlersTest, StopSystemStopsTheParentOnly) {
    // Started first so that the STOP state read below is a change made by the handler.
    container->startParticleSystem();
    PUDoStopSystemEventHandler* stop = PUDoStopSystemEventHandler::create();
    PUParticleSystem3D* lone = PUParticleSystem3D::create();
    lone->startParticleSystem();
    stop->handle(lone, nullptr, 0.1f);
    // With no parent there is nothing to stop, and the handler must not stop its own technique
    // instead.
    EXPECT_EQ(lone->getStateEnum(), ParticleSystem3D::State::RUNNING);

    // Called for "near", the handler stops the container, and "far" stops along with it.
    stop->handle(nearTechnique, nullptr, 0.1f);
    EXPECT_EQ(container->getStateEnum(), ParticleSystem3D::State::STOP);
    EXPECT_EQ(farTechnique->getStateEnum(), ParticleSystem3D::State::STOP);
}

TEST_F(PUNamedComponentHandlersTest, AffectorHandlerAppliesASiblingsAffectorWhateverItsState) {
    struct Case {
        bool prePost;
        bool withParticle;
        const char* log;
    };
    // The two inputs act independently: prePost decides whether preUpdate and postUpdate run
    // around the call, and the particle decides whether affectParticle runs. With both false no
    // hook is called at all.
    const Case cases[] = {
        {false, true, "affect "},
        {true, true, "pre affect post "},
        {true, false, "pre post "},  // an observer firing without a particle
        {false, false, ""},
    };
    // Disabled for every row, yet the hooks still run: the handler applies the affector it names
    // without asking whether it is enabled.
    wind->setEnabled(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        // One affector serves all rows, so what the previous row logged must be removed first.
        wind->log.clear();
        PUDoAffectorEventHandler* handler = PUDoAffectorEventHandler::create();
        handler->setAffectorName("wind");
        handler->setPrePost(c.prePost);
        PUParticle3D particle;
        handler->handle(nearTechnique, c.withParticle ? &particle : nullptr, 0.1f);
        EXPECT_EQ(wind->log, c.log);
    }
    PUDoAffectorEventHandler* missing = PUDoAffectorEventHandler::create();
    missing->setAffectorName("gust");
    PUParticle3D particle;
    missing->handle(nearTechnique, &particle, 0.1f);  // nothing to find: nothing happens
}

}  // namespace named_component_tests
}  // namespace bolt
