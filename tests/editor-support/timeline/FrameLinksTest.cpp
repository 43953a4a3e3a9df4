// What a key frame points at: the node it writes into and the timeline it belongs to follow the
// timeline that holds it, and every such link, like a timeline's link to its action, reads null
// once its object is gone.

#include <gtest/gtest.h>

#include <functional>

#include "bolt/foundation/RefPtr.h"
#include "bolt/scene/sprites/Sprite.h"
#include "tests/editor-support/timeline/TimelineTestSupport.h"
#include "tests/scene/SceneTestSupport.h"

namespace studio {
namespace timeline {
namespace frame_links_test {

using timeline_test::frameAt;
using timeline_test::Journal;
using timeline_test::RecordingNode;

class FrameLinksTest : public bolt::scene_test::SceneGraphTest {};

// A frame moved from one timeline to another writes into the node of the one that holds it, never
// into the node of the one it left, which may be gone.
TEST_F(FrameLinksTest, AMovedFrameWritesIntoTheNodeOfItsNewTimeline) {
    Journal journal;
    bolt::RefPtr<PositionFrame> frame(frameAt<PositionFrame>(0));
    frame->setPosition(bolt::Vec2(3, 4));
    bolt::RefPtr<Timeline> from(Timeline::create());
    bolt::RefPtr<Timeline> to(Timeline::create());
    from->setNode(RecordingNode::create("a", &journal));
    from->addFrame(frame.get());
    EXPECT_NE(frame->getNode(), nullptr);

    from->removeFrame(frame.get());
    EXPECT_EQ(frame->getTimeline(), nullptr);
    EXPECT_EQ(frame->getNode(), nullptr);
    from.reset();
    bolt::scene_test::drainAutoreleasePool();

    // The new timeline has no node: entering the frame writes nothing.
    to->addFrame(frame.get());
    EXPECT_EQ(frame->getTimeline(), to.get());
    EXPECT_EQ(frame->getNode(), nullptr);
    to->gotoFrame(0);
    EXPECT_TRUE(journal.empty());
    // A timeline with a node gives it to the frames that join it.
    bolt::RefPtr<Timeline> third(Timeline::create());
    third->setNode(RecordingNode::create("b", &journal));
    third->addFrame(frame.get());
    third->gotoFrame(0);
    EXPECT_EQ(journal, (Journal{"b.position=3,4"}));

    // A timeline that goes lets its frames go too.
    third.reset();
    bolt::scene_test::drainAutoreleasePool();
    EXPECT_EQ(frame->getTimeline(), nullptr);
    EXPECT_EQ(frame->getNode(), nullptr);
}

// Links a script sets by hand: each held object points at one that only the pool keeps; once that
// one is gone the link reads null, and using the held object does nothing.
TEST_F(FrameLinksTest, LinksToObjectsThatWentReadNull) {
    struct Case {
        const char* name;
        std::function<void()> link;
        std::function<bool()> cleared;
        std::function<void()> use;
    };
    bolt::RefPtr<Frame> frame;
    bolt::RefPtr<Timeline> timeline;
    const Case cases[] = {
        {"a frame's node",
         [&] {
             frame = frameAt<PositionFrame>(0);
             frame->setNode(bolt::Node::create());
         },
         [&] { return frame->getNode() == nullptr; },
         [&] { frame->enterFrame(frame.get(), 0); }},
        {"a texture frame's sprite",
         [&] {
             frame = frameAt<TextureFrame>(0);
             frame->setNode(bolt::Sprite::create());
         },
         [&] { return frame->getNode() == nullptr; },
         [&] { frame->enterFrame(frame.get(), 0); }},
        {"a frame's timeline",
         [&] {
             frame = EventFrame::create();
             frame->setTimeline(Timeline::create());
         },
         [&] { return frame->getTimeline() == nullptr; },
         [&] { frame->fireFrameEvent(); }},
        {"a timeline's action",
         [&] {
             timeline = Timeline::create();
             timeline->addFrame(EventFrame::create());
             timeline->setActionTimeline(ActionTimeline::create());
             timeline->setNode(bolt::Node::create());
         },
         [&] { return timeline->getActionTimeline() == nullptr; },
         [&] {
             timeline->gotoFrame(0);
             timeline->stepToFrame(5);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.link();
        bolt::scene_test::drainAutoreleasePool();
        EXPECT_TRUE(c.cleared());
        c.use();
    }
}

}  // namespace frame_links_test
}  // namespace timeline
}  // namespace studio
