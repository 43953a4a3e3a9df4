#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/editor-support/timeline/TimelineTestSupport.h"
#include "tests/scene/SceneTestSupport.h"

namespace studio {
namespace timeline {
namespace timeline_walk_test {

using timeline_test::Journal;
using timeline_test::number;

// A key frame that journals how the timeline drives it: "enter <index> next <index> at <current>",
// "apply <index> <percent>".
class ProbeFrame : public Frame {
public:
    static ProbeFrame* create(unsigned int index, Journal* journal, bool enterWhenPassed = false) {
        auto* frame = new ProbeFrame();
        frame->setFrameIndex(index);
        frame->_journal = journal;
        frame->_enterWhenPassed = enterWhenPassed;
        frame->autorelease();
        return frame;
    }
    void enterFrame(Frame* next, int current) override {
        _journal->push_back("enter " + number(_frameIndex) + " next " + number(next->getFrameIndex()) +
                            " at " + number(current));
    }
    void apply(float percent) override {
        _journal->push_back("apply " + number(_frameIndex) + " " + number(percent));
    }
    Frame* clone() const override {
        ProbeFrame* copy = create(_frameIndex, _journal, _enterWhenPassed);
        copy->copyFrameProperties(this);
        return copy;
    }

private:
    Journal* _journal = nullptr;
};

class TimelineTest : public bolt::scene_test::SceneGraphTest {
protected:
    Timeline* probes(std::initializer_list<unsigned int> indices, unsigned int passedIndex = ~0u) {
        Timeline* timeline = Timeline::create();
        for (unsigned int index : indices)
            timeline->addFrame(ProbeFrame::create(index, &journal, index == passedIndex));
        return timeline;
    }
    Journal journal;
};

TEST_F(TimelineTest, JumpsFindTheKeyFrameAndTheFractionTowardsTheNext) {
    Timeline* timeline = probes({0, 10, 20});
    timeline->gotoFrame(15);
    EXPECT_EQ(journal, (Journal{"enter 10 next 20 at 15", "apply 10 0.5"}));
    journal.clear();
    timeline->gotoFrame(25);
    EXPECT_EQ(journal, (Journal{"enter 20 next 20 at 25", "apply 20 0"}));
    journal.clear();
    // Back inside the segment of frame 10 after being at 20: entered again.
    timeline->gotoFrame(12);
    EXPECT_EQ(journal, (Journal{"enter 10 next 20 at 12", "apply 10 0.2"}));
    journal.clear();
    // Same segment: only applied.
    timeline->gotoFrame(18);
    EXPECT_EQ(journal, (Journal{"apply 10 0.8"}));

    journal.clear();
    Timeline* late = probes({5, 10});
    late->gotoFrame(2);
    EXPECT_EQ(journal, (Journal{"enter 5 next 5 at 2", "apply 5 0.4"}));
}

TEST_F(TimelineTest, FirstFrameIsEnteredAnewWhenPlaybackComesBackBeforeIt) {
    Timeline* timeline = probes({5, 10});
    timeline->gotoFrame(7);  // current key frame 5
    journal.clear();
    timeline->gotoFrame(1);  // before the first frame: entered anew although it is current
    EXPECT_EQ(journal, (Journal{"enter 5 next 5 at 1", "apply 5 0.2"}));
    journal.clear();
    timeline->gotoFrame(6);  // back at its own segment from before it: entered anew again
    EXPECT_EQ(journal, (Journal{"enter 5 next 10 at 6", "apply 5 0.2"}));
}

TEST_F(TimelineTest, StepsWalkForwardAndEnterPassedFramesThatAskForIt) {
    Timeline* timeline = probes({0, 10, 20}, /*passedIndex=*/10);
    timeline->gotoFrame(0);
    journal.clear();
    timeline->stepToFrame(25);
    EXPECT_EQ(journal, (Journal{"enter 10 next 20 at 10", "enter 20 next 20 at 25", "apply 20 0"}));

    journal.clear();
    Timeline* quiet = probes({0, 10, 20});
    quiet->gotoFrame(0);
    journal.clear();
    quiet->stepToFrame(12);
    quiet->stepToFrame(14);
    EXPECT_EQ(journal, (Journal{"enter 10 next 20 at 12", "apply 10 0.2", "apply 10 0.4"}));
    journal.clear();
    // At the last key frame further steps only apply.
    quiet->stepToFrame(20);
    quiet->stepToFrame(30);
    EXPECT_EQ(journal, (Journal{"enter 20 next 20 at 20", "apply 20 0", "apply 20 0"}));
}

// The list's reference to a removed frame may be its last one.
TEST_F(TimelineTest, RemovingTheCurrentFrameLeavesNoDanglingKeyFrame) {
    Timeline* timeline = probes({0, 10, 20});
    timeline->retain();
    bolt::scene_test::drainAutoreleasePool();
    timeline->gotoFrame(12);
    timeline->removeFrame(timeline->getFrames().at(1));
    journal.clear();
    timeline->stepToFrame(13);  // inside the old segment: nothing current is left to apply
    timeline->gotoFrame(25);
    EXPECT_EQ(journal, (Journal{"enter 20 next 20 at 25", "apply 20 0"}));
    timeline->release();
}

TEST_F(TimelineTest, CloneHasItsOwnFramesTheTagAndNoNodeOrPosition) {
    Journal nodeJournal;
    Timeline* timeline = probes({0, 10});
    timeline->setActionTag(42);
    timeline->setNode(timeline_test::RecordingNode::create("n", &nodeJournal));
    timeline->gotoFrame(5);
    Timeline* copy = timeline->clone();
    ASSERT_EQ(copy->getFrames().size(), 2);
    EXPECT_EQ(copy->getActionTag(), 42);
    EXPECT_EQ(copy->getNode(), nullptr);
    for (ssize_t i = 0; i < 2; ++i) {
        EXPECT_NE(copy->getFrames().at(i), timeline->getFrames().at(i));
        EXPECT_EQ(copy->getFrames().at(i)->getTimeline(), copy);
        EXPECT_EQ(copy->getFrames().at(i)->getNode(), nullptr);
    }
    journal.clear();
    copy->stepToFrame(5);  // starts from the beginning: frame 0 is entered
    EXPECT_EQ(journal, (Journal{"enter 0 next 10 at 5", "apply 0 0.5"}));
}

}  // namespace timeline_walk_test
}  // namespace timeline
}  // namespace studio
