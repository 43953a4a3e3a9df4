/*
 * Drives ActionTween through the fixture's scheduler and action manager and checks what reaches
 * the target. A probe node implements the delegate and logs each value with its key, so a test can
 * compare the whole sequence of calls rather than only the last one. Probes join the fixture's
 * node list, which ties their release to its teardown. Further cases cover reversed and cloned
 * tweens, a target without the delegate and a duration of zero.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bolt/scene/actions/ActionTween.h"
#include "tests/scene/actions/ActionTestSupport.h"

namespace bolt {
namespace action_tween_test {

using action_test::ActionFixture;

// A node that records every value and key it is handed.
class TweenProbe : public Node, public ActionTweenDelegate {
public:
    static TweenProbe* create() {
        auto* probe = new TweenProbe();
        probe->init();
        probe->autorelease();
        return probe;
    }
    void updateTweenAction(float value, const std::string& key) override {
        received.emplace_back(value, key);
    }
    std::vector<std::pair<float, std::string>> received;
};

class ActionTweenTest : public ActionFixture {
protected:
    // Does for a probe what makeNode does for a plain node. The retain is paired with the release
    // that TearDown gives each entry of nodes, so neither the retain nor the push_back may be
    // dropped alone. Entering the node keeps its actions from being added paused.
    TweenProbe* makeProbe() {
        TweenProbe* probe = TweenProbe::create();
        probe->retain();
        probe->setActionManager(manager);
        probe->onEnter();
        nodes.push_back(probe);
        return probe;
    }
    // Runs the action over 1 s in two half-second frames after the frame that starts its clock.
    void runHalves(Node* node, Action* action) {
        node->runAction(action);
        // A frame of no length gives the update at 0, and the two halves give 0.5 and 1. A tween
        // from 10 to 30 therefore reports 10, 20 and 30.
        frames(1, 0.0f);
        frames(2, 0.5f);
    }
    static void expectValues(const TweenProbe* probe, const std::vector<float>& values,
                             const std::string& key) {
        // A fatal assertion leaves only this helper, before the loop could index past the shorter
        // list; the calling test carries on.
        ASSERT_EQ(probe->received.size(), values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            EXPECT_NEAR(probe->received[i].first, values[i], 1e-4f) << "update " << i;
            EXPECT_EQ(probe->received[i].second, key) << "update " << i;
        }
    }
};

TEST_F(ActionTweenTest, DelegateReceivesTheValueAndKeyAtEveryStepAndTheActionFinishes) {
    TweenProbe* probe = makeProbe();
    ActionTween* tween = ActionTween::create(1.0f, "zoom", 10.0f, 30.0f);
    ASSERT_NE(tween, nullptr);
    runHalves(probe, tween);
    expectValues(probe, {10.0f, 20.0f, 30.0f}, "zoom");
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(probe), 0);
    // The end value is handed over exactly, not as a rounding of from + delta.
    EXPECT_EQ(probe->received.back().first, 30.0f);
}

TEST_F(ActionTweenTest, ReverseAndCloneKeepTheKeyAndDuration) {
    ActionTween* tween = ActionTween::create(1.0f, "offset", 10.0f, 30.0f);
    ASSERT_NE(tween, nullptr);

    ActionTween* reversed = tween->reverse();
    ASSERT_NE(reversed, nullptr);
    EXPECT_NE(reversed, tween);
    EXPECT_EQ(reversed->getKey(), "offset");
    EXPECT_FLOAT_EQ(reversed->getDuration(), 1.0f);
    EXPECT_FLOAT_EQ(reversed->getFrom(), 30.0f);
    EXPECT_FLOAT_EQ(reversed->getTo(), 10.0f);
    TweenProbe* backwards = makeProbe();
    runHalves(backwards, reversed);
    expectValues(backwards, {30.0f, 20.0f, 10.0f}, "offset");

    ActionTween* copy = tween->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, tween);
    TweenProbe* forwards = makeProbe();
    runHalves(forwards, copy);
    expectValues(forwards, {10.0f, 20.0f, 30.0f}, "offset");

    // The original is untouched by its clone and reverse running and can still be run itself.
    TweenProbe* original = makeProbe();
    runHalves(original, tween);
    expectValues(original, {10.0f, 20.0f, 30.0f}, "offset");
}

TEST_F(ActionTweenTest, TargetWithoutTheDelegateIsLeftAloneAndTheActionStillEnds) {
    Node* plain = makeNode();
    // A position away from the origin would reveal a tween that wrote its values, 0 to 100, into
    // the node.
    plain->setPosition(3.0f, 4.0f);
    runHalves(plain, ActionTween::create(1.0f, "zoom", 0.0f, 100.0f));
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(plain), 0);
    EXPECT_FLOAT_EQ(plain->getPositionX(), 3.0f);
    EXPECT_FLOAT_EQ(plain->getPositionY(), 4.0f);
}

TEST_F(ActionTweenTest, ZeroDurationJumpsToTheEndValue) {
    TweenProbe* probe = makeProbe();
    ActionTween* tween = ActionTween::create(0.0f, "k", -5.0f, 5.0f);
    ASSERT_NE(tween, nullptr);
    // The requested zero is replaced by a positive length.
    EXPECT_GT(tween->getDuration(), 0.0f);
    probe->runAction(tween);
    // Two frames are run in case the first only starts the clock. Just the last value is checked,
    // so an earlier report of the start value is allowed.
    frames(2, 1.0f / 60.0f);
    ASSERT_FALSE(probe->received.empty());
    EXPECT_FLOAT_EQ(probe->received.back().first, 5.0f);
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(probe), 0);
}

}  // namespace action_tween_test
}  // namespace bolt
