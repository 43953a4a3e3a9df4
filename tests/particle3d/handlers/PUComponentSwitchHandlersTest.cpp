/*
 * Checks the handler that switches a named component on or off and the one that stops a whole
 * particle system. Handlers are called directly with a technique and no particle. The switch looks
 * its target up by type and name, in the given technique and, through the parent system, in its
 * siblings; the stop acts on the parent. Systems without a parent show what remains when that link
 * is absent.
 */
#include <gtest/gtest.h>

#include "bolt/particle3d/emitters/PUEmitter.h"
#include "bolt/particle3d/handlers/PUDoEnableComponentEventHandler.h"
#include "bolt/particle3d/handlers/PUDoStopSystemEventHandler.h"
#include "bolt/particle3d/observers/PUOnExpireObserver.h"
#include "tests/particle3d/support/puobserveSupport.h"

namespace bolt {
namespace component_switch_tests {

using puobserve_test::PUObserveTest;
using EnableComponent = PUDoEnableComponentEventHandler;

// A bare emitter that adds nothing but a name to look it up by. Its clone goes through create as
// well, so a copy carries the name and no other setting.
class NamedEmitter : public PUEmitter {
public:
    static NamedEmitter* create(const std::string& name) {
        auto* emitter = new NamedEmitter();
        emitter->setName(name);
        // The caller gets no ownership: the emitter must be added to a technique or retained
        // before the pool is drained.
        emitter->autorelease();
        return emitter;
    }
    PUEmitter* clone() override { return create(getName()); }
};

// A container with the techniques "near" (emitter "spray", observer "watch") and "far" (emitter
// "sparks"); the handlers run for "near".
class PUComponentSwitchHandlersTest : public PUObserveTest {
protected:
    void SetUp() override {
        PUObserveTest::SetUp();
        container = PUParticleSystem3D::create();
        nearTechnique = addTechnique("near", "spray");
        farTechnique = addTechnique("far", "sparks");
        watch = PUOnExpireObserver::create();
        watch->setName("watch");
        nearTechnique->addObserver(watch);
    }

    PUParticleSystem3D* addTechnique(const char* name, const char* emitterName) {
        PUParticleSystem3D* technique = PUParticleSystem3D::create();
        technique->setName(name);
        // The parent link is what leads a handler from one technique to its siblings and to the
        // system to stop, so it is set besides adding the child.
        technique->setParentParticleSystem(container);
        container->addChild(technique);
        technique->addEmitter(NamedEmitter::create(emitterName));
        return technique;
    }

    // The technique argument selects where the handler runs, not what it switches; null means
    // "near". A new handler is made per call, so no earlier lookup can influence the next.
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
};

TEST_F(PUComponentSwitchHandlersTest, EnableComponentFindsItsTargetInTheTechniqueOrASibling) {
    // Run for "near", whose only emitter is "spray", so the match has to come from the sibling.
    switchOff(EnableComponent::COMPONENT_EMITTER, "sparks");
    EXPECT_FALSE(farTechnique->getEmitter("sparks")->isEnabled());
    EXPECT_TRUE(nearTechnique->getEmitter("spray")->isEnabled());

    // An unknown name must be ignored, not fall back to some other emitter.
    switchOff(EnableComponent::COMPONENT_EMITTER, "smoke");  // exists nowhere
    EXPECT_TRUE(nearTechnique->getEmitter("spray")->isEnabled());

    // The first switch of an observer's life also fixes what every start restores.
    switchOff(EnableComponent::COMPONENT_OBSERVER, "watch", farTechnique);
    // The handler ran for "far" while the observer belongs to "near", so the search works in both
    // directions.
    EXPECT_FALSE(watch->isEnabled());
    watch->onSystemStart();
    EXPECT_FALSE(watch->isEnabled());

    switchOff(EnableComponent::COMPONENT_TECHNIQUE, "near");
    EXPECT_FALSE(nearTechnique->isEnabled());
    // Only the technique with the matching name changes; its sibling stays on.
    EXPECT_TRUE(farTechnique->isEnabled());

    // Without a parent system, techniques are not searched; components of the own technique still are.
    PUParticleSystem3D* lone = PUParticleSystem3D::create();
    lone->setName("lone");
    lone->addEmitter(NamedEmitter::create("alone"));
    switchOff(EnableComponent::COMPONENT_TECHNIQUE, "lone", lone);
    EXPECT_TRUE(lone->isEnabled());
    switchOff(EnableComponent::COMPONENT_EMITTER, "alone", lone);
    EXPECT_FALSE(lone->getEmitter("alone")->isEnabled());
}

TEST_F(PUComponentSwitchHandlersTest, StopSystemStopsTheParentOnly) {
    // Started first, so that the STOP state checked at the end can only come from the handler.
    container->startParticleSystem();
    PUDoStopSystemEventHandler* stop = PUDoStopSystemEventHandler::create();
    PUParticleSystem3D* lone = PUParticleSystem3D::create();
    lone->startParticleSystem();
    // There is no parent to stop, and the handler must not stop the technique it was given in its
    // place.
    stop->handle(lone, nullptr, 0.1f);
    EXPECT_EQ(lone->getStateEnum(), ParticleSystem3D::State::RUNNING);

    stop->handle(nearTechnique, nullptr, 0.1f);
    EXPECT_EQ(container->getStateEnum(), ParticleSystem3D::State::STOP);
    // Stopping the container reaches its children, including the technique the handler was not
    // called for.
    EXPECT_EQ(farTechnique->getStateEnum(), ParticleSystem3D::State::STOP);
}

}  // namespace component_switch_tests
}  // namespace bolt
