/*
 * Checks the behaviour that observers share, through a stub whose condition holds at each test and
 * a handler that records its calls. A helper drives whole updates in the order preUpdate,
 * testAndHandle, postUpdate and reports which of them ran the handler, so interval, run-once and
 * enabling rules show up as lists of update numbers. Particle filtering and copying are driven by
 * direct calls instead, the copy being made on a registered observer kind because its twin comes
 * from the registry.
 */
#include <gtest/gtest.h>

#include <vector>

#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/handlers/PUDoScaleEventHandler.h"
#include "bolt/particle3d/handlers/PUEventHandlerRegistry.h"
#include "bolt/particle3d/observers/PUObserverRegistry.h"
#include "bolt/particle3d/observers/PUOnCountObserver.h"
#include "tests/particle3d/support/puobserveSupport.h"

namespace bolt {
namespace observer_base_tests {

using puobserve_test::PUObserveTest;
using puobserve_test::RecordingHandler;

// An observer whose condition always holds.
class AlwaysObserver : public PUObserver {
public:
    // The autorelease pool takes over the initial reference, so tests hold plain pointers and
    // delete nothing.
    static AlwaysObserver* create() {
        auto* observer = new AlwaysObserver();
        observer->autorelease();
        return observer;
    }
    bool checkCondition(PUParticle3D*, float) override {
        ++conditionTests;
        return true;
    }
    void onFirstParticle(PUParticle3D*, float) override { ++firstParticles; }
    int conditionTests = 0;
    int firstParticles = 0;
};

// Runs `updates` technique updates on an observer that fires outside the per-particle step and
// returns the 1-based updates in which the handler ran.
std::vector<int> firingUpdates(PUObserver* observer, RecordingHandler* handler, int updates, float dt) {
    std::vector<int> fired;
    for (int update = 1; update <= updates; ++update) {
        // Comparing call counts credits the update whichever of the three calls below ran the
        // handler, and lists it once even if the handler ran twice.
        const int before = handler->calls;
        observer->preUpdate(dt);
        // No particle is passed: the observer is tested once for the whole update.
        observer->testAndHandle(nullptr, dt);
        observer->postUpdate(dt);
        if (handler->calls != before) {
            fired.push_back(update);
        }
    }
    return fired;
}

class PUObserverTest : public PUObserveTest {
protected:
    AlwaysObserver* observer = AlwaysObserver::create();
    RecordingHandler* handler = RecordingHandler::create();
};

TEST_F(PUObserverTest, ObserveIntervalCountsDownInSinglePrecision) {
    observer->addEventHandler(handler);
    EXPECT_EQ(firingUpdates(observer, handler, 3, 0.1f), (std::vector<int>{1, 2, 3}));

    AlwaysObserver* interval = AlwaysObserver::create();
    RecordingHandler* intervalHandler = RecordingHandler::create();
    interval->addEventHandler(intervalHandler);
    interval->setObserveInterval(0.5f);
    // The first update observes and leaves 0.4 of the interval; updates 2 to 5 count that down to
    // zero and update 6 observes again, then 11 likewise.
    EXPECT_EQ(firingUpdates(interval, intervalHandler, 12, 0.1f), (std::vector<int>{1, 6, 11}));
}

TEST_F(PUObserverTest, ObserveUntilEventRunsTheHandlersOncePerStart) {
    observer->setObserveUntilEvent(true);
    // Without handlers nothing counts as executed, so the observer keeps testing.
    observer->runEventHandlers(nullptr, 0.1f);
    EXPECT_FALSE(observer->getEventHandlersExecuted());

    observer->addEventHandler(handler);
    EXPECT_EQ(firingUpdates(observer, handler, 3, 0.1f), (std::vector<int>{1}));
    // Starting clears the executed mark; without it the second run would return an empty list.
    observer->onSystemStart();
    EXPECT_EQ(firingUpdates(observer, handler, 3, 0.1f), (std::vector<int>{1}));
    EXPECT_EQ(handler->calls, 2);
}

TEST_F(PUObserverTest, FirstSetEnabledFixesTheValueEveryStartRestores) {
    // The first call also records false as the start value; the second changes just the current
    // state, which the start below then overwrites.
    observer->setEnabled(false);
    observer->setEnabled(true);
    observer->onSystemStart();
    EXPECT_FALSE(observer->isEnabled());

    // A disabled observer neither counts down nor tests.
    observer->addEventHandler(handler);
    EXPECT_TRUE(firingUpdates(observer, handler, 2, 0.1f).empty());

    AlwaysObserver* untouched = AlwaysObserver::create();
    untouched->onSystemStart();
    EXPECT_TRUE(untouched->isEnabled());
}

TEST_F(PUObserverTest, ParticleTypeFilterKeepsOtherKindsFromTheCondition) {
    observer->setParticleTypeToObserve(PUObserver::PARTICLE_TYPE_EMITTER);
    observer->addEventHandler(handler);
    PUParticle3D visual;
    PUParticle3D emitter;
    // The kind is set on this particle alone; the other keeps its default, which the filter does
    // not match.
    emitter.kind = PUParticle3D::EMITTER;
    observer->preUpdate(0.1f);
    observer->updateParticle(&visual, 0.1f, true);
    EXPECT_EQ(observer->firstParticles, 1);  // the first particle of the update, whatever its kind
    EXPECT_EQ(observer->conditionTests, 0);
    observer->updateParticle(&emitter, 0.1f, false);
    EXPECT_EQ(observer->firstParticles, 1);
    EXPECT_EQ(observer->conditionTests, 1);
    EXPECT_EQ(handler->lastParticle, &emitter);
}

TEST_F(PUObserverTest, CopyTakesSettingsStateAndTwinsOfTypedHandlers) {
    PUOnCountObserver* source = PUOnCountObserver::create();
    source->setName("counter");
    source->setObserveInterval(0.5f);
    source->setObserveUntilEvent(true);
    source->setParticleTypeToObserve(PUObserver::PARTICLE_TYPE_EMITTER);
    source->setThreshold(7);
    source->setComparison(PUComparisonOperator::EQUALS);
    source->preUpdate(0.1f);  // remainder 0.4 after the first observing update
    // Disabling has to follow preUpdate, since a disabled observer does not count down and there
    // would be no remainder to copy.
    source->setEnabled(false);
    auto* scale = static_cast<PUDoScaleEventHandler*>(
        PUEventHandlerRegistry::getInstance()->createEventHandler("DoScale"));
    // Copying needs this type name to make the twin; a handler without one is left out, as the
    // next one shows.
    scale->setEventHandlerType("DoScale");
    scale->setScaleFraction(0.75f);
    source->addEventHandler(scale);
    source->addEventHandler(handler);  // made in code, without a type: not copied
    source->onRescaled(Vec3(2.0f, 2.0f, 2.0f));

    auto* copy =
        static_cast<PUOnCountObserver*>(PUObserverRegistry::getInstance()->createObserver("OnCount"));
    source->copyAttributesTo(copy);
    EXPECT_EQ(copy->getName(), "counter");
    EXPECT_TRUE(copy->getObserveUntilEvent());
    EXPECT_EQ(copy->getParticleTypeToObserve(), PUObserver::PARTICLE_TYPE_EMITTER);
    EXPECT_EQ(copy->getThreshold(), 7u);
    EXPECT_EQ(copy->getComparison(), PUComparisonOperator::EQUALS);
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_FALSE(copy->isEnabledAtStart());
    EXPECT_FLOAT_EQ(copy->getScale().x, 2.0f);
    ASSERT_EQ(copy->getEventHandlers().size(), 1u);
    auto* twin = static_cast<PUDoScaleEventHandler*>(copy->getEventHandlers()[0]);
    // The copy has a separate handler that points back to the copy, so changing one observer's
    // handler leaves the other's alone.
    EXPECT_NE(twin, scale);
    EXPECT_EQ(twin->getObserver(), copy);
    EXPECT_EQ(twin->getEventHandlerType(), "DoScale");  // so that a copy of the copy has it too
    EXPECT_FLOAT_EQ(twin->getScaleFraction(), 0.75f);

    // The countdown continues where the source's stood: four more updates of 0.1 s, then one fires.
    copy->setEnabled(true);
    RecordingHandler* recorder = RecordingHandler::create();
    copy->addEventHandler(recorder);
    copy->setObserveUntilEvent(false);
    std::vector<int> fired;
    for (int update = 1; update <= 6; ++update) {
        // The copied 0.4 reaches zero after four updates, so the fifth is due. A countdown begun
        // anew would be due at updates 1 and 6 instead.
        copy->preUpdate(0.1f);
        if (copy->isIntervalDue()) fired.push_back(update);
    }
    EXPECT_EQ(fired, (std::vector<int>{5}));
}

}  // namespace observer_base_tests
}  // namespace bolt
