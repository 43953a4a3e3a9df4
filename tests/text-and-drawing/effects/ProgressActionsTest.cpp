/*
 * Runs percentage actions on a progress timer by hand and compares the timer's percentage with
 * values worked out for given moments. A timer is made at a chosen percentage, an action is
 * started on it and stepped through a list of samples, and the percentage is read back after each
 * one. The order matters: starting binds the action to a target, and a first step of zero must
 * come before any step that carries time. The other tests cover cloning, reversing, and a target
 * of another node type.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "bolt/scene/sprites/Sprite.h"
#include "bolt/text-and-drawing/effects/ProgressActions.h"
#include "bolt/text-and-drawing/effects/ProgressTimer.h"
#include "tests/text-and-drawing/effects/EffectsTestSupport.h"

namespace bolt {
namespace progress_actions_test {

using effects_test::EffectsTest;

// (seconds since the action started, expected percentage)
using Samples = std::vector<std::pair<float, float>>;

class ProgressActionsTest : public EffectsTest {
protected:
    // A helper that returns a value cannot use ASSERT, so a failed create is recorded and null
    // goes back to the caller.
    ProgressTimer* makeTimer(float percentage) {
        ProgressTimer* timer = ProgressTimer::create(Sprite::createWithTexture(white));
        EXPECT_NE(timer, nullptr);
        if (timer) timer->setPercentage(percentage);
        return timer;
    }
    // Drives the action through its life cycle as the action manager would: the first step only
    // starts the clock, later steps add their time. Checks the percentage at each sample time.
    static void runAndCheck(ActionInterval* action, ProgressTimer* timer, const Samples& samples) {
        ASSERT_NE(action, nullptr);
        action->startWithTarget(timer);
        action->step(0.0f);
        float now = 0.0f;
        for (const auto& sample : samples) {
            // Sample times count from the start and must ascend, while step takes a difference:
            // 0.25, 0.75 and 1.0 become steps of 0.25, 0.5 and 0.25. A sample at 0 needs no step,
            // as the zero step above already applied the start value.
            if (sample.first > now) action->step(sample.first - now);
            now = sample.first;
            EXPECT_NEAR(timer->getPercentage(), sample.second, 1e-3f) << "at " << sample.first << " s";
        }
    }
};

TEST_F(ProgressActionsTest, ProgressToRunsFromTheCurrentPercentage) {
    struct Case {
        const char* name;
        float start, to;
        Samples samples;
    };
    // The expected values are linear between start and end. Downwards, 80 to 20 at 0.25 s gives 80
    // - 60 * 0.25 = 65. From 50 to 150 the value passes 100 at 0.5 s, and the timer holds 100 from
    // there on.
    const Case cases[] = {
        {"40 to 100", 40.0f, 100.0f, {{0.0f, 40.0f}, {0.5f, 70.0f}, {1.0f, 100.0f}}},
        {"already at 100 holds", 100.0f, 100.0f, {{0.0f, 100.0f}, {0.5f, 100.0f}, {1.0f, 100.0f}}},
        {"downwards", 80.0f, 20.0f, {{0.25f, 65.0f}, {0.75f, 35.0f}, {1.0f, 20.0f}}},
        {"beyond 100 is clamped", 50.0f, 150.0f, {{0.25f, 75.0f}, {0.5f, 100.0f}, {1.0f, 100.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgressTimer* timer = makeTimer(c.start);
        ProgressTo* action = ProgressTo::create(1.0f, c.to);
        runAndCheck(action, timer, c.samples);
        EXPECT_TRUE(action->isDone());
    }

    // The same action run again starts from wherever the timer is then.
    ProgressTimer* timer = makeTimer(40.0f);
    ProgressTo* action = ProgressTo::create(1.0f, 100.0f);
    runAndCheck(action, timer, {{1.0f, 100.0f}});
    runAndCheck(action, timer, {{0.0f, 100.0f}, {0.5f, 100.0f}, {1.0f, 100.0f}});
    timer->setPercentage(0.0f);
    // From 0 the halfway value is 50; a start of 40 kept from the first run would give 70 here.
    runAndCheck(action, timer, {{0.5f, 50.0f}, {1.0f, 100.0f}});
}

TEST_F(ProgressActionsTest, ProgressFromToIgnoresTheCurrentPercentageAndReverses) {
    // 60 is neither end of the run, so the sample of 0 at time 0 shows that the action's own start
    // replaced it.
    ProgressTimer* timer = makeTimer(60.0f);
    ProgressFromTo* action = ProgressFromTo::create(2.0f, 0.0f, 100.0f);
    runAndCheck(action, timer, {{0.0f, 0.0f}, {0.5f, 25.0f}, {1.0f, 50.0f}, {2.0f, 100.0f}});
    EXPECT_TRUE(action->isDone());

    ProgressFromTo* reversed = action->reverse();
    ASSERT_NE(reversed, nullptr);
    EXPECT_NE(reversed, action);
    EXPECT_FLOAT_EQ(reversed->getDuration(), 2.0f);
    runAndCheck(reversed, timer, {{0.0f, 100.0f}, {1.0f, 50.0f}, {2.0f, 0.0f}});

    // Reversing twice comes back to the original run.
    runAndCheck(reversed->reverse(), makeTimer(30.0f), {{0.0f, 0.0f}, {1.5f, 75.0f}, {2.0f, 100.0f}});
}

TEST_F(ProgressActionsTest, ClonesAreIndependentCopiesAndProgressToHasNoReverse) {
    ProgressTo* to = ProgressTo::create(1.0f, 80.0f);
    // A ProgressTo is given only its end and takes its start from the target, so callers must
    // expect null here.
    EXPECT_EQ(to->reverse(), nullptr);
    ProgressTo* toCopy = to->clone();
    ASSERT_NE(toCopy, nullptr);
    EXPECT_NE(toCopy, to);
    EXPECT_FLOAT_EQ(toCopy->getDuration(), 1.0f);
    // The clone reads its own start percentage from its own target.
    ProgressTimer* first = makeTimer(20.0f);
    ProgressTimer* second = makeTimer(60.0f);
    // Both are started before either moves, so a start value shared between them would show.
    // Halfway to 80, the first goes from 20 to 50 and the second from 60 to 70.
    to->startWithTarget(first);
    toCopy->startWithTarget(second);
    to->step(0.0f);
    toCopy->step(0.0f);
    to->step(0.5f);
    toCopy->step(0.5f);
    EXPECT_NEAR(first->getPercentage(), 50.0f, 1e-3f);
    EXPECT_NEAR(second->getPercentage(), 70.0f, 1e-3f);

    ProgressFromTo* fromTo = ProgressFromTo::create(1.0f, 10.0f, 90.0f);
    ProgressFromTo* fromToCopy = fromTo->clone();
    ASSERT_NE(fromToCopy, nullptr);
    EXPECT_NE(fromToCopy, fromTo);
    runAndCheck(fromToCopy, makeTimer(0.0f), {{0.0f, 10.0f}, {0.5f, 50.0f}, {1.0f, 90.0f}});
}

TEST_F(ProgressActionsTest, ATargetThatIsNotAProgressTimerIsLeftAlone) {
    Sprite* sprite = Sprite::createWithTexture(white);
    ASSERT_NE(sprite, nullptr);
    // Values other than the defaults, so that a reset would be noticed as well as a change.
    sprite->setOpacity(200);
    sprite->setPosition(5.0f, 6.0f);
    ActionInterval* actions[] = {ProgressTo::create(1.0f, 100.0f),
                                 ProgressFromTo::create(1.0f, 0.0f, 100.0f)};
    // The action must still run its full time and report that it is done, even though it has
    // nothing to change.
    for (ActionInterval* action : actions) {
        action->startWithTarget(sprite);
        action->step(0.0f);
        action->step(0.5f);
        action->step(0.5f);
        EXPECT_TRUE(action->isDone());
    }
    EXPECT_EQ(sprite->getOpacity(), 200);
    EXPECT_FLOAT_EQ(sprite->getPositionX(), 5.0f);
    EXPECT_FLOAT_EQ(sprite->getPositionY(), 6.0f);
}

}  // namespace progress_actions_test
}  // namespace bolt
