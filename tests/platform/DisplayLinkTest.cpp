/*
 * Checks the simulated display link, then BTDirectorCaller, which uses such a link to run Director
 * frames. The link tests each use a run loop of their own, while the caller tests use the main
 * loop and the shared singletons. Time is virtual and moves as a loop is run, so ticks can be
 * counted exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/foundation/Log.h"
#include "bolt/platform/ios/BTDirectorCaller.h"
#include "sim/Clock.h"
#include "sim/DisplayLink.h"
#include "sim/RunLoop.h"
#include "tests/platform/PlatformTestSupport.h"

namespace bolt {
namespace display_link_test {

// ---- the frame clock ----

TEST(DisplayLinkTest, TicksEveryFrameIntervalOnTheVirtualClock) {
    struct Case {
        int frameInterval;
        int ticksInOneSecond;
    };
    // Ticks per second are 60 divided by the frame interval, so an interval of 15 gives 4.
    for (const Case& c : {Case{1, 60}, Case{2, 30}, Case{15, 4}, Case{30, 2}, Case{60, 1}}) {
        SCOPED_TRACE(c.frameInterval);
        sim::ScopedVirtualClock clock(10.0);
        sim::RunLoop loop;
        std::vector<double> stamps;
        sim::DisplayLink link([&](sim::DisplayLink& sender) { stamps.push_back(sender.timestamp()); });
        ASSERT_TRUE(link.setFrameInterval(c.frameInterval));
        ASSERT_TRUE(link.addToRunLoop(loop));
        // The extra 1e-9 lets the tick due at exactly one second count even if summed
        // floating-point times land slightly past it.
        loop.runFor(1.0 + 1e-9);
        ASSERT_EQ(static_cast<int>(stamps.size()), c.ticksInOneSecond);
        // The first tick comes one full interval after the link is added, not at once: interval 30
        // first fires at 10.5.
        EXPECT_NEAR(stamps.front(), 10.0 + c.frameInterval / 60.0, 1e-9);
        for (std::size_t i = 1; i < stamps.size(); ++i)
            EXPECT_NEAR(stamps[i] - stamps[i - 1], c.frameInterval / 60.0, 1e-9);
    }
}

TEST(DisplayLinkTest, RefusesBadIntervalsAndASecondLoop) {
    sim::ScopedVirtualClock clock;
    sim::RunLoop loop, other;
    sim::DisplayLink link([](sim::DisplayLink&) {});
    EXPECT_FALSE(link.setFrameInterval(0));
    EXPECT_FALSE(link.setFrameInterval(-3));
    // A refused interval leaves the earlier value, here the default of 1, in place.
    EXPECT_EQ(link.frameInterval(), 1);
    EXPECT_TRUE(link.addToRunLoop(loop));
    // A link already in a loop refuses even the same loop again, so it never holds two timers.
    EXPECT_FALSE(link.addToRunLoop(loop));
    EXPECT_FALSE(link.addToRunLoop(other));
    EXPECT_EQ(loop.timerCount(), 1u);
    EXPECT_EQ(other.timerCount(), 0u);
}

TEST(DisplayLinkTest, ChangingTheIntervalOfARunningLinkTakesEffectAtOnce) {
    sim::ScopedVirtualClock clock;
    sim::RunLoop loop;
    int ticks = 0;
    sim::DisplayLink link([&](sim::DisplayLink&) { ++ticks; });
    link.addToRunLoop(loop);
    loop.runFor(0.1 + 1e-9);
    EXPECT_EQ(ticks, 6);
    link.setFrameInterval(30);
    loop.runFor(1.0 + 1e-9);
    // Six ticks in the first 0.1 s, then two more at half-second steps. Had the old interval
    // stayed, the count would be 66.
    EXPECT_EQ(ticks, 8);
}

TEST(DisplayLinkTest, ATargetMayInvalidateOrDeleteItsLinkWhileTicking) {
    sim::ScopedVirtualClock clock;
    sim::RunLoop loop;
    int invalidatedTicks = 0;
    sim::DisplayLink invalidating([&](sim::DisplayLink& sender) {
        ++invalidatedTicks;
        sender.invalidate();
    });
    invalidating.addToRunLoop(loop);

    int deletedTicks = 0;
    std::unique_ptr<sim::DisplayLink> owned;
    // The reset destroys the link together with this callback, so it comes last and nothing
    // captured is touched after it.
    owned.reset(new sim::DisplayLink([&](sim::DisplayLink&) {
        ++deletedTicks;
        owned.reset();
    }));
    owned->addToRunLoop(loop);

    // Enough time for 30 ticks, so a single tick each shows that both timers really left the loop.
    loop.runFor(0.5);
    EXPECT_EQ(invalidatedTicks, 1);
    EXPECT_FALSE(invalidating.isInRunLoop());
    EXPECT_EQ(deletedTicks, 1);
    EXPECT_EQ(owned, nullptr);
    EXPECT_EQ(loop.timerCount(), 0u);
}

// ---- the director caller ----

class DirectorCallerTest : public platform_test::PlatformTest {};

TEST_F(DirectorCallerTest, AnimationIntervalsBecomeWholeRefreshesAndAlwaysRestartTheLink) {
    struct Case {
        double seconds;
        int interval;
        bool logged;
    };
    for (const Case& c : {Case{1.0 / 60, 1, false}, Case{1.0 / 30, 2, false}, Case{0.25, 15, false},
                          Case{0.5, 30, false}, Case{1.0 / 120, 1, true}, Case{0.0, 1, true}}) {
        SCOPED_TRACE(c.seconds);
        // Starts each case with a fresh caller that has no link, so the link found below can only
        // come from setAnimationInterval().
        BTDirectorCaller::destroy();
        BTDirectorCaller* caller = BTDirectorCaller::sharedDirectorCaller();
        ASSERT_EQ(caller->displayLink(), nullptr);
        LogCapture log;
        caller->setAnimationInterval(c.seconds);
        // The interval is the seconds times 60 refreshes: 0.25 s gives 15. Anything under one
        // refresh, such as 1/120 s or 0, becomes 1 and is logged.
        EXPECT_EQ(caller->interval(), c.interval);
        ASSERT_NE(caller->displayLink(), nullptr);
        EXPECT_EQ(caller->displayLink()->frameInterval(), c.interval);
        EXPECT_TRUE(caller->displayLink()->isInRunLoop());
        EXPECT_EQ(log.contains("shorter than one refresh"), c.logged);
    }
}

TEST_F(DirectorCallerTest, EachTickRunsOneDirectorFrameAtTheLinkRate) {
    Director* director = Director::getInstance();
    director->startAnimation();
    BTDirectorCaller* caller = BTDirectorCaller::sharedDirectorCaller();
    caller->setAnimationInterval(1.0 / 60);
    // The Director's frame count runs on across tests, so only differences from this value are
    // checked.
    const unsigned int before = director->getTotalFrames();
    sim::RunLoop::main().runFor(0.5 + 1e-9);
    EXPECT_EQ(director->getTotalFrames() - before, 30u);

    // A new rate replaces the link at once.
    caller->setAnimationInterval(0.25);
    sim::RunLoop::main().runFor(1.0 + 1e-9);
    // The 30 frames from before plus 4 at a quarter second each.
    EXPECT_EQ(director->getTotalFrames() - before, 34u);

    // A stopped animation keeps the link firing, but nothing is drawn.
    director->stopAnimation();
    sim::RunLoop::main().runFor(1.0);
    EXPECT_EQ(director->getTotalFrames() - before, 34u);
    EXPECT_NE(caller->displayLink(), nullptr);
}

TEST_F(DirectorCallerTest, StartingTwiceLeavesOneLinkAndStoppingOrDestroyingLeavesNone) {
    // Other timers may already be on the main loop, so counts are taken relative to this one.
    const std::size_t timersBefore = sim::RunLoop::main().timerCount();
    BTDirectorCaller* caller = BTDirectorCaller::sharedDirectorCaller();
    caller->startMainLoop();
    caller->startMainLoop();
    EXPECT_EQ(sim::RunLoop::main().timerCount(), timersBefore + 1);
    caller->stopMainLoop();
    EXPECT_EQ(caller->displayLink(), nullptr);
    EXPECT_EQ(sim::RunLoop::main().timerCount(), timersBefore);

    caller->startMainLoop();
    // Destroyed while running: the link's timer must leave the loop with the caller.
    BTDirectorCaller::destroy();
    EXPECT_EQ(sim::RunLoop::main().timerCount(), timersBefore);
    // A fresh caller is made on the next use, stopped.
    EXPECT_EQ(BTDirectorCaller::sharedDirectorCaller()->displayLink(), nullptr);
}

}  // namespace display_link_test
}  // namespace bolt
