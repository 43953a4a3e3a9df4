/*
 * Runs observers inside techniques that are really updated, to check what unfolds over many
 * frames: expiry, observing until the first event, time since start, and clearing. A test
 * configures its observer, attaches a handler, adds the observer to a technique, starts the
 * technique and then steps it by 0.1 s. The expected values are counts over those steps, so they
 * depend on the emission rate, the lifetimes and the step length together.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "bolt/particle3d/core/PUDynamicAttribute.h"
#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/emitters/PUPointEmitter.h"
#include "bolt/particle3d/handlers/PUDoExpireEventHandler.h"
#include "bolt/particle3d/handlers/PUDoFreezeEventHandler.h"
#include "bolt/particle3d/observers/PUOnClearObserver.h"
#include "bolt/particle3d/observers/PUOnEmissionObserver.h"
#include "bolt/particle3d/observers/PUOnTimeObserver.h"
#include "tests/particle3d/support/puobserveSupport.h"

namespace bolt {
namespace observer_flow_tests {

using puobserve_test::PUObserveTest;
using puobserve_test::QuietEmitter;
using puobserve_test::RecordingHandler;

// Allocated with new and not released here. Each result goes straight to one emitter setter, so
// make a new one for each use.
PUDynamicAttribute* fixed(float value) {
    auto* attribute = new PUDynamicAttributeFixed();
    attribute->setValue(value);
    return attribute;
}

// A running technique with one point emitter of 10 particles a second that live 5 s, and the
// observer under test; updates of 0.1 s are driven by hand.
class PUObserverFlowTest : public PUObserveTest {
protected:
    void SetUp() override {
        PUObserveTest::SetUp();
        technique = PUParticleSystem3D::create();
        PUPointEmitter* emitter = PUPointEmitter::create();
        // At 0.1 s per update this comes to one new particle per update, the figure the counts
        // below build on.
        emitter->setEmissionRate(fixed(10.0f));
        emitter->setTimeToLive(fixed(5.0f));
        technique->addEmitter(emitter);
    }

    // The observer must be fully configured before this call. It joins the technique before the
    // start, so that the start reaches it as well.
    void start(PUObserver* observer, PUEventHandler* handler) {
        observer->addEventHandler(handler);
        technique->addObserver(observer);
        technique->startParticleSystem();
    }

    // Takes a snapshot of the active particles. The pointers belong to the pool and should not be
    // kept across an update, which may retire them.
    std::vector<PUParticle3D*> particles() {
        std::vector<PUParticle3D*> active;
        for (Particle3D* particle : technique->getParticlePool().getActiveParticleList()) {
            active.push_back(static_cast<PUParticle3D*>(particle));
        }
        return active;
    }

    PUParticleSystem3D* technique = nullptr;
};

TEST_F(PUObserverFlowTest, ExpireParticlesOlderThanOneSecond) {
    PUOnTimeObserver* observer = PUOnTimeObserver::create();
    observer->setThreshold(1.0f);
    start(observer, PUDoExpireEventHandler::create());
    // A particle is found older than 1 s in one update (its life left drops to 0 and below) and
    // retired when the next update reaches it.
    float oldestLiving = 0.0f;
    for (int update = 0; update < 40; ++update) {
        technique->update(0.1f);
        for (PUParticle3D* particle : particles()) {
            // An expired particle stays in the active list until the next update. With its life
            // left at 0 its computed age would be the full 5 s, which would spoil the maximum, so
            // it is skipped.
            if (particle->lifeLeft > 0.0f) {
                oldestLiving = std::max(oldestLiving, particle->lifeSpan - particle->lifeLeft);
            }
        }
    }
    // The lower bound catches particles that expire too early. The upper one leaves room for a
    // single step past 1 s plus rounding.
    EXPECT_GT(oldestLiving, 0.95f);
    EXPECT_LT(oldestLiving, 1.15f);
    // Ten a second for four seconds, but none kept past about 1.1 s.
    EXPECT_GE(particles().size(), 10u);
    // With one particle per update and a stay of about eleven updates, 10 to 13 are active.
    // Without the handler all 40 or so would still be there, since they live for 5 s.
    EXPECT_LE(particles().size(), 13u);
}

TEST_F(PUObserverFlowTest, ObserveUntilEventFreezesOnlyTheFirstEmittedParticleOfAStart) {
    PUOnEmissionObserver* observer = PUOnEmissionObserver::create();
    observer->setObserveUntilEvent(true);
    start(observer, PUDoFreezeEventHandler::create());
    for (int update = 0; update < 10; ++update) {
        technique->update(0.1f);
    }
    auto frozen = [this] {
        const auto all = particles();
        return std::count_if(all.begin(), all.end(), [](PUParticle3D* p) { return p->frozen; });
    };
    // Makes sure there are enough particles for a single frozen one to mean something.
    EXPECT_GT(particles().size(), 5u);
    EXPECT_EQ(frozen(), 1);

    technique->startParticleSystem();  // a restart returns the particles and observes again
    for (int update = 0; update < 10; ++update) {
        technique->update(0.1f);
    }
    // Still exactly one: the particle frozen earlier went back to the pool, and the observer froze
    // the first one of the new run. Had it not begun observing again, the count would be 0.
    EXPECT_EQ(frozen(), 1);
}

TEST_F(PUObserverFlowTest, TimeSinceStartFiresInATechniqueWithoutParticles) {
    PUParticleSystem3D* empty = PUParticleSystem3D::create();
    empty->addEmitter(QuietEmitter::create("quiet"));
    PUOnTimeObserver* observer = PUOnTimeObserver::create();
    // Compares the time since the system started instead of a particle's age, so the condition can
    // hold with no particle at all.
    observer->setSinceStartSystem(true);
    // Halfway between the steps 1.9 and 2.0, so rounding in the repeated sum of 0.1 cannot move
    // the first firing to another update.
    observer->setThreshold(1.95f);
    RecordingHandler* handler = RecordingHandler::create();
    observer->addEventHandler(handler);
    empty->addObserver(observer);
    empty->startParticleSystem();
    for (int update = 0; update < 25; ++update) {
        empty->update(0.1f);
    }
    // Past 1.95 s from the 21st update on (the time counts the updates before each one), with no particle.
    EXPECT_EQ(handler->calls, 5);
    EXPECT_EQ(handler->lastParticle, nullptr);

    // From here the observer stops after its first event. The same 25 updates therefore add one
    // call to the 5 already counted, where they added five before.
    observer->setObserveUntilEvent(true);
    empty->startParticleSystem();
    for (int update = 0; update < 25; ++update) {
        empty->update(0.1f);
    }
    EXPECT_EQ(handler->calls, 6);
}

TEST_F(PUObserverFlowTest, ClearObserverRunsOnceWhenTheLastParticleIsGone) {
    PUOnClearObserver* observer = PUOnClearObserver::create();
    RecordingHandler* handler = RecordingHandler::create();
    // Replaces the 5 s set by the fixture, so that particles die during the test. New ones arrive
    // every 0.1 s and live for 0.25 s, so the technique does not run empty while the emitter is
    // on.
    technique->getEmitters().front()->setTimeToLive(fixed(0.25f));
    start(observer, handler);
    for (int update = 0; update < 5; ++update) {
        technique->update(0.1f);
    }
    EXPECT_EQ(handler->calls, 0);
    // With no new particles, the last ones die within about three updates. The remaining updates
    // run on an empty technique and must not fire again.
    technique->getEmitters().front()->setEnabled(false);
    for (int update = 0; update < 10; ++update) {
        technique->update(0.1f);
    }
    EXPECT_TRUE(particles().empty());
    EXPECT_EQ(handler->calls, 1);
    EXPECT_EQ(handler->lastParticle, nullptr);
}

}  // namespace observer_flow_tests
}  // namespace bolt
