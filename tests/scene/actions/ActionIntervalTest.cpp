/*
 * Checks how timed actions turn frame times into progress, and how Speed and Follow behave when
 * stepped the same way. The timing tests run actions on fixture nodes, step them with a frame
 * count and a time per frame, then compare the journal that Recorder fills, or the layer's
 * position, with what is expected. The journal is shared by the actions of a test, so it is
 * cleared between cases or filtered by name.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/scene/actions/Follow.h"
#include "bolt/scene/actions/Speed.h"
#include "tests/scene/actions/ActionTestSupport.h"

namespace bolt {
namespace action_interval_test {

using action_test::ActionFixture;
using action_test::Journal;
using action_test::Recorder;

using ActionIntervalTest = ActionFixture;

TEST_F(ActionIntervalTest, ProgressFromElapsedTime) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float duration;
        std::vector<float> dts;  // the first frame only starts the clock
        Journal expected;
        bool done;
    };
    // The numbers are elapsed time over duration: in the first case 0.7 is not counted, so the two
    // 0.5 steps give 0.5 and 1. A NaN duration reports 1 on the very first frame, with no 0 before
    // it, so such an action ends instead of running for ever.
    const Case cases[] = {
        {"counts from the second frame",
         1.0f,
         {0.7f, 0.5f, 0.5f},
         {"r:start", "r:0", "r:0.5", "r:1", "r:stop"},
         true},
        {"zero length: 0 then 1", 0.0f, {0.1f, 0.1f}, {"r:start", "r:0", "r:1", "r:stop"}, true},
        {"negative time clamps to 0", 1.0f, {0.1f, -0.5f}, {"r:start", "r:0", "r:0"}, false},
        {"overshoot clamps to 1", 1.0f, {0.1f, 3.0f}, {"r:start", "r:0", "r:1", "r:stop"}, true},
        {"NaN duration finishes", nan, {0.1f}, {"r:start", "r:1", "r:stop"}, true},
        {"NaN elapsed time finishes", 1.0f, {0.1f, nan}, {"r:start", "r:0", "r:1", "r:stop"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        Node* node = makeNode();
        auto* action = Recorder::create("r", c.duration, &journal);
        if (std::isnan(c.duration)) action->setDuration(c.duration);
        node->runAction(action);
        for (float dt : c.dts) frames(1, dt);
        EXPECT_EQ(journal, c.expected);
        EXPECT_EQ(node->getNumberOfRunningActions(), c.done ? 0 : 1);
        // The negative-time case is still running here and would write its lines into the next
        // case's journal.
        node->stopAllActions();
    }
    auto* zero = Recorder::create("r", 0.0f, &journal);
    // A zero length is kept as a tiny positive duration, so dividing by it stays defined.
    EXPECT_FLOAT_EQ(zero->getDuration(), 1.1920929e-7f);
}

TEST_F(ActionIntervalTest, SpeedScalesTheInnerActionsTime) {
    Node* node = makeNode();
    auto* fast = Speed::create(Recorder::create("fast", 1.0f, &journal), 2.0f);
    auto* frozen = Speed::create(Recorder::create("frozen", 1.0f, &journal), 0.0f);
    ASSERT_NE(fast, nullptr);
    node->runAction(fast);
    node->runAction(frozen);
    // With factor 2 each 0.25 counts as 0.5: the three frames give 0, 0.5 and 1, and fast is over
    // before the long frames begin.
    frames(3, 0.25f);
    frames(20, 1.0f);
    EXPECT_EQ(action_test::linesOf(journal, "fast:"),
              (Journal{"fast:start", "fast:0", "fast:0.5", "fast:1", "fast:stop"}));
    // Factor 0 never advances its action, so it never finishes.
    EXPECT_EQ(node->getNumberOfRunningActions(), 1);
    EXPECT_EQ(journal.back(), "frozen:0");

    // Reversing a Speed reverses the action inside it; Recorder marks its reversed copy with an
    // apostrophe.
    auto* reversed = dynamic_cast<Recorder*>(fast->reverse()->getInnerAction());
    ASSERT_NE(reversed, nullptr);
    EXPECT_EQ(reversed->name, "fast'");
    EXPECT_FLOAT_EQ(fast->clone()->getSpeed(), 2.0f);
    EXPECT_EQ(Speed::create(nullptr, 1.0f), nullptr);
}

TEST_F(ActionIntervalTest, BaseActionDefaults) {
    auto* extra = ExtraAction::create();
    ASSERT_NE(extra, nullptr);
    EXPECT_TRUE(extra->isDone());
    EXPECT_NE(extra->clone(), extra);
    EXPECT_NE(extra->reverse(), nullptr);
    EXPECT_EQ(extra->getTag(), Action::INVALID_TAG);
    extra->setTag(7);
    EXPECT_EQ(extra->getDescription(), "<Action | Tag = 7");

    // Stopping unbinds the target but keeps the original one.
    Node* node = makeNode();
    // Started by hand, so no manager steps it or lets go of its target.
    extra->startWithTarget(node);
    extra->stop();
    EXPECT_EQ(extra->getTarget(), nullptr);
    EXPECT_EQ(extra->getOriginalTarget(), node);
}

TEST_F(ActionIntervalTest, FollowKeepsTheFollowedNodeCentredWithinTheWorld) {
    const Size win = Director::getInstance()->getWinSize();
    Node* layer = makeNode();
    Node* hero = makeNode();
    hero->setPosition(150.0f, -20.0f);

    // No world: the followed node is kept in the middle of the screen.
    layer->runAction(Follow::create(hero));
    frames(1, 0.1f);
    // The layer moves against the hero: x 150 shifts it left by 150 from half the width, y -20
    // shifts it up by 20.
    EXPECT_FLOAT_EQ(layer->getPosition().x, win.width / 2 - 150.0f);
    EXPECT_FLOAT_EQ(layer->getPosition().y, win.height / 2 + 20.0f);
    layer->stopAllActions();

    // A world as large as the screen plus 100 each way: the view stops at its edges.
    layer->runAction(Follow::create(hero, Rect(0.0f, 0.0f, win.width + 100.0f, win.height + 100.0f)));
    // Unbounded, the layer would go to (-1000, 1000). The world allows x from -100 to 0 and y
    // likewise, so it stops at (-100, 0).
    hero->setPosition(win.width / 2 + 1000.0f, win.height / 2 - 1000.0f);
    frames(1, 0.1f);
    EXPECT_FLOAT_EQ(layer->getPosition().x, -100.0f);
    EXPECT_FLOAT_EQ(layer->getPosition().y, 0.0f);
    layer->stopAllActions();

    // A world smaller than the screen both ways: the layer is never moved.
    layer->setPosition(7.0f, 8.0f);
    layer->runAction(Follow::create(hero, Rect(0.0f, 0.0f, win.width - 10.0f, win.height - 10.0f)));
    frames(2, 0.1f);
    EXPECT_FLOAT_EQ(layer->getPosition().x, 7.0f);
    EXPECT_FLOAT_EQ(layer->getPosition().y, 8.0f);
    // Follow has no duration, so it keeps running even while it moves nothing.
    EXPECT_EQ(layer->getNumberOfRunningActions(), 1);

    // It ends once the followed node stops running.
    hero->onExit();
    // The end is noticed when the layer's action is stepped, so one more frame is needed after the
    // exit.
    frames(1, 0.1f);
    EXPECT_EQ(layer->getNumberOfRunningActions(), 0);
    EXPECT_EQ(Follow::create(nullptr), nullptr);
}

}  // namespace action_interval_test
}  // namespace bolt
