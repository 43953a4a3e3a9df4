#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/editor-support/timeline/ActionTimelineNode.h"
#include "tests/editor-support/timeline/TimelineTestSupport.h"
#include "tests/scene/actions/ActionTestSupport.h"

namespace studio {
namespace timeline {
namespace action_timeline_test {

using timeline_test::frameAt;
using timeline_test::Journal;
using timeline_test::number;
using timeline_test::RecordingNode;
using timeline_test::timelineOf;

// A shade over one frame per tick: the clock sums single-precision deltas, and a sum that falls a
// hair short of a whole frame would truncate to the frame before.
constexpr float kTick = 1.01f / 60.0f;

// A root with two children tagged 1 and 2, and an action of 60 frames whose timelines move the
// node tagged 1 along x (0 at frame 0 to 60 at frame 60) and raise events at frames 5 and 10 on
// the node tagged 2. Everything the nodes are told and every callback goes into one journal.
class ActionTimelineTest : public bolt::action_test::ActionFixture {
protected:
    void SetUp() override {
        ActionFixture::SetUp();
        root = makeNode();
        mover = RecordingNode::create("mover", &journal, 1);
        marker = RecordingNode::create("marker", &journal, 2);
        root->addChild(mover);
        root->addChild(marker);
        action = makeAction();
    }

    ActionTimeline* makeAction() {
        ActionTimeline* made = ActionTimeline::create();
        made->setDuration(60);
        auto* start = frameAt<PositionFrame>(0);
        auto* end = frameAt<PositionFrame>(60);
        end->setPosition(bolt::Vec2(60, 0));
        made->addTimeline(timelineOf(1, {start, end}));
        auto* first = EventFrame::create();
        first->setFrameIndex(5);
        first->setEvent("five");
        auto* second = EventFrame::create();
        second->setFrameIndex(10);
        second->setEvent("ten");
        made->addTimeline(timelineOf(2, {first, second}));
        listen(made);
        return made;
    }

    void listen(ActionTimeline* target) {
        target->setFrameEventCallFunc([this](Frame* frame) {
            journal.push_back("event " + static_cast<EventFrame*>(frame)->getEvent());
        });
        target->setLastFrameCallFunc([this] { journal.push_back("last"); });
    }

    Journal linesOf(const std::string& prefix) const { return bolt::action_test::linesOf(journal, prefix); }

    bolt::Node* root = nullptr;
    RecordingNode* mover = nullptr;
    RecordingNode* marker = nullptr;
    ActionTimeline* action = nullptr;
};

TEST_F(ActionTimelineTest, RunningBindsTimelinesByTagAndTicksAdvanceFrames) {
    root->setTag(77);
    root->runAction(action);
    EXPECT_EQ(action->getTag(), 77);
    EXPECT_EQ(action->getTimelines().at(0)->getNode(), mover);
    EXPECT_EQ(action->getTimelines().at(1)->getNode(), marker);

    action->gotoFrameAndPlay(0, false);
    journal.clear();
    frames(30, kTick);
    EXPECT_EQ(action->getCurrentFrame(), 30);
    EXPECT_EQ(mover->getPosition().x, 30.0f);
    EXPECT_EQ(linesOf("event"), (Journal{"event five", "event ten"}));
}

// Events and the end of the range are reported from inside the tick that reaches them, in frame
// order, events before the end.
TEST_F(ActionTimelineTest, OneLongTickReportsPassedEventsInOrderThenTheEnd) {
    root->runAction(action);
    action->gotoFrameAndPlay(0, 12, false);
    journal.clear();
    frames(1, 13 * kTick);
    EXPECT_EQ(linesOf("event"), (Journal{"event five", "event ten"}));
    EXPECT_EQ(journal.back(), "last");
    EXPECT_FALSE(action->isPlaying());
}

TEST_F(ActionTimelineTest, ANonLoopingRangeStopsOnceAndStaysParkedAtItsEnd) {
    root->runAction(action);
    action->gotoFrameAndPlay(0, 30, false);
    journal.clear();
    frames(29, kTick);
    EXPECT_EQ(linesOf("last"), Journal{});
    frames(1, kTick);
    EXPECT_EQ(linesOf("last"), Journal{"last"});
    EXPECT_FALSE(action->isPlaying());
    EXPECT_GE(action->getCurrentFrame(), 30);
    const int parked = action->getCurrentFrame();
    frames(10, kTick);
    EXPECT_EQ(linesOf("last"), Journal{"last"});
    EXPECT_EQ(action->getCurrentFrame(), parked);

    // resume plays on from the parked time: the end is passed again on the next tick.
    action->resume();
    frames(1, kTick);
    EXPECT_EQ(linesOf("last"), (Journal{"last", "last"}));
}

TEST_F(ActionTimelineTest, ALoopingRangeRestartsInTheTickThatPassesItsEnd) {
    root->runAction(action);
    action->gotoFrameAndPlay(0, 12, true);
    journal.clear();
    frames(11, kTick);
    EXPECT_EQ(linesOf("last"), Journal{});
    frames(1, kTick);
    EXPECT_EQ(linesOf("last"), Journal{"last"});
    EXPECT_TRUE(action->isPlaying());
    EXPECT_EQ(action->getCurrentFrame(), 0);
    EXPECT_EQ(journal.back(), "mover.position=0,0");
    frames(12, kTick);
    EXPECT_EQ(linesOf("last"), (Journal{"last", "last"}));
    EXPECT_EQ(linesOf("event"), (Journal{"event five", "event ten", "event five", "event ten"}));
}

TEST_F(ActionTimelineTest, SpeedScalesTheClockAndZeroSpeedOrDurationStandsStill) {
    root->runAction(action);
    action->setTimeSpeed(2.0f);
    action->gotoFrameAndPlay(0, false);
    frames(10, kTick);
    EXPECT_EQ(action->getCurrentFrame(), 20);

    action->setTimeSpeed(0.0f);
    frames(10, kTick);
    EXPECT_EQ(action->getCurrentFrame(), 20);

    action->setTimeSpeed(1.0f);
    action->setDuration(0);
    frames(10, kTick);
    EXPECT_EQ(action->getCurrentFrame(), 20);
}

TEST_F(ActionTimelineTest, GotoFrameAndPauseShowsTheFrameAndResumeKeepsTheRange) {
    action->gotoFrameAndPause(5);  // not running on a tree: no node moves
    EXPECT_EQ(linesOf("mover"), Journal{});

    root->runAction(action);
    action->gotoFrameAndPlay(10);
    EXPECT_EQ(action->getStartFrame(), 10);
    EXPECT_EQ(action->getEndFrame(), 60);
    EXPECT_EQ(mover->getPosition().x, 10.0f);

    action->gotoFrameAndPause(5);
    EXPECT_FALSE(action->isPlaying());
    EXPECT_EQ(mover->getPosition().x, 5.0f);
    frames(5, kTick);
    EXPECT_EQ(mover->getPosition().x, 5.0f);
    action->resume();
    frames(5, kTick);
    EXPECT_EQ(action->getCurrentFrame(), 10);
    EXPECT_EQ(action->getEndFrame(), 60);
    EXPECT_EQ(mover->getPosition().x, 10.0f);
}

TEST_F(ActionTimelineTest, NamedRangesKeepTheFirstAndPlayByName) {
    action->addAnimationInfo(AnimationInfo("walk", 10, 20));
    action->addAnimationInfo(AnimationInfo("walk", 0, 5));
    EXPECT_EQ(action->getAnimationInfo("walk").startIndex, 10);
    action->play("run", true);  // unknown: nothing
    EXPECT_FALSE(action->isPlaying());
    action->play("walk", false);
    EXPECT_TRUE(action->isPlaying());
    EXPECT_EQ(action->getStartFrame(), 10);
    EXPECT_EQ(action->getEndFrame(), 20);
    action->setCurrentFrame(25);  // outside the range: ignored
    EXPECT_EQ(action->getCurrentFrame(), 10);
    action->removeAnimationInfo("walk");
    EXPECT_FALSE(action->IsAnimationInfoExists("walk"));
}

TEST_F(ActionTimelineTest, AClonePlaysOnItsOwnAndStartsStopped) {
    action->addAnimationInfo(AnimationInfo("walk", 10, 20));
    root->runAction(action);
    action->gotoFrameAndPlay(0, false);

    Journal otherJournal;
    bolt::Node* otherRoot = makeNode();
    RecordingNode* otherMover = RecordingNode::create("other", &otherJournal, 1);
    otherRoot->addChild(otherMover);
    ActionTimeline* copy = action->clone();
    EXPECT_FALSE(copy->isPlaying());
    EXPECT_EQ(copy->getDuration(), 60);
    EXPECT_TRUE(copy->IsAnimationInfoExists("walk"));
    ASSERT_EQ(copy->getTimelines().size(), 2);
    EXPECT_NE(copy->getTimelines().at(0), action->getTimelines().at(0));
    otherRoot->runAction(copy);
    copy->gotoFrameAndPlay(40, false);

    frames(10, kTick);
    EXPECT_EQ(mover->getPosition().x, 10.0f);
    EXPECT_EQ(otherMover->getPosition().x, 50.0f);
    EXPECT_EQ(action->getTimelines().at(0)->getNode(), mover);
}

TEST_F(ActionTimelineTest, ACallbackMayStopTheActionThatCallsIt) {
    root->runAction(action);
    bolt::scene_test::drainAutoreleasePool();  // the node's actions hold the only reference
    action->setFrameEventCallFunc([this](Frame*) {
        journal.push_back("stopping");
        root->stopAction(action);
    });
    action->setLastFrameCallFunc([this] { root->stopAllActions(); });
    action->gotoFrameAndPlay(0, 12, false);
    journal.clear();
    frames(1, 13 * kTick);  // the event stops the action; it finishes its tick unharmed
    EXPECT_EQ(linesOf("stopping"), (Journal{"stopping", "stopping"}));
    EXPECT_EQ(root->getNumberOfRunningActions(), 0);
}

// A script may take a node out of the tree (its last reference) while the action still drives it.
TEST_F(ActionTimelineTest, ANodeRemovedFromTheTreeWhileBoundIsNotWrittenAfterItIsGone) {
    root->runAction(action);
    action->gotoFrameAndPlay(0, false);
    bolt::scene_test::drainAutoreleasePool();  // the tree holds the only reference to the mover
    root->removeChild(mover, true);
    frames(3, kTick);
    EXPECT_EQ(action->getCurrentFrame(), 3);
    EXPECT_EQ(linesOf("mover.position").back(), "mover.position=3,0");
    root->stopAction(action);
}

TEST_F(ActionTimelineTest, TimelinesAreHeldOnceAndRemovedFromBothLists) {
    Timeline* extra = timelineOf(1, {frameAt<VisibleFrame>(0)});
    action->addTimeline(extra);
    action->addTimeline(extra);
    EXPECT_EQ(action->getTimelines().size(), 3);
    EXPECT_EQ(extra->getActionTimeline(), action);
    action->removeTimeline(extra);
    EXPECT_EQ(action->getTimelines().size(), 2);
    EXPECT_EQ(extra->getActionTimeline(), nullptr);
    root->runAction(action);
    EXPECT_EQ(extra->getNode(), nullptr);
}

TEST_F(ActionTimelineTest, InnerActionFramesDriveTheNestedTimelineWithinTheOuterLength) {
    // The nested layout: a node (tag 9 for the action manager, action tag 3 for the outer
    // timeline) that runs its own 40-frame action with a range "spin" of 0 to 30.
    RecordingNode* nested = RecordingNode::create("nested", &journal, 3);
    nested->setTag(9);
    nested->setActionManager(manager);
    root->addChild(nested);
    ActionTimeline* inner = ActionTimeline::create();
    inner->setDuration(40);
    inner->addTimeline(timelineOf(5, {frameAt<RotationFrame>(0)}));
    inner->addAnimationInfo(AnimationInfo("spin", 0, 30));
    nested->runAction(inner);
    EXPECT_EQ(inner->getTag(), 9);

    struct Case {
        int type;
        const char* name;  // null: by range 2..4
        unsigned int at;
        int start, end, current;
        bool playing, loop;
    };
    const Case cases[] = {
        {0, "spin", 50, 0, 10, 0, true, true},   // 60-frame outer action: 10 frames remain
        {1, "spin", 10, 0, 30, 0, true, false},  // the whole range fits
        {1, "-- ALL --", 0, 0, 40, 0, true, false},
        {1, "nothing", 0, 0, 0, 0, true, false},  // unknown name: the stored range (0..0)
        {0, nullptr, 0, 2, 4, 2, true, true},
        {2, nullptr, 0, 7, -1, 7, false, false},  // a single frame, paused; end unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "range");
        inner->gotoFrameAndPause(0);
        auto* frame = frameAt<InnerActionFrame>(c.at);
        frame->setInnerActionType(c.type);
        frame->setSingleFrameIndex(7);
        if (c.name != nullptr) {
            frame->setEnterWithName(true);
            frame->setAnimationName(c.name);
        } else {
            frame->setStartFrameIndex(2);
            frame->setEndFrameIndex(4);
        }
        ActionTimeline* outer = ActionTimeline::create();
        outer->setDuration(60);
        outer->addTimeline(timelineOf(3, {frame}));
        root->runAction(outer);
        outer->gotoFrame(c.at);
        EXPECT_EQ(inner->getStartFrame(), c.start);
        if (c.end >= 0) EXPECT_EQ(inner->getEndFrame(), c.end);
        EXPECT_EQ(inner->getCurrentFrame(), c.current);
        EXPECT_EQ(inner->isPlaying(), c.playing);
        root->stopAction(outer);
    }
    // The manager holds the nested node while it has actions, and the node holds its manager.
    nested->stopAllActions();
}

TEST_F(ActionTimelineTest, TheWrapperNodeAdoptsTheTreeAndKeepsTheAction) {
    auto* empty = ActionTimelineNode::create(nullptr, action);
    EXPECT_EQ(empty->getChildrenCount(), 0u);
    EXPECT_EQ(empty->getActionTimeline(), action);

    bolt::Node* parent = makeNode();
    bolt::Node* tree = bolt::Node::create();
    parent->addChild(tree);
    auto* wrapper = ActionTimelineNode::create(tree, action);
    EXPECT_EQ(tree->getParent(), wrapper);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    EXPECT_EQ(wrapper->getRoot(), tree);
}

// Neither link owns its target: a script can point them at objects it frees afterwards, and the
// node then answers null instead of the freed object.
TEST_F(ActionTimelineTest, TheWrapperNodeForgetsWhatDies) {
    auto* wrapper = ActionTimelineNode::create(nullptr, nullptr);
    wrapper->retain();
    ActionTimeline* other = ActionTimeline::create();
    other->retain();
    bolt::Node* elsewhere = bolt::Node::create();
    elsewhere->retain();
    wrapper->setActionTimeline(other);
    wrapper->setRoot(elsewhere);
    EXPECT_EQ(wrapper->getActionTimeline(), other);
    EXPECT_EQ(wrapper->getRoot(), elsewhere);
    bolt::scene_test::drainAutoreleasePool();
    other->release();
    elsewhere->release();
    EXPECT_EQ(wrapper->getActionTimeline(), nullptr);
    EXPECT_EQ(wrapper->getRoot(), nullptr);
    wrapper->release();
}

}  // namespace action_timeline_test
}  // namespace timeline
}  // namespace studio
