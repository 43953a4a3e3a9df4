/*
 * Checks what key frames write to a node when a timeline or a direct enterFrame() call drives
 * them. Frames are built with their values, put in a timeline and bound to a node that appends
 * each property write to a Journal, so expected behaviour reads as an ordered list of strings. The
 * node has to be set before the timeline is moved, since an unbound frame writes nothing. Journals
 * are cleared between moves to tell the writes of one jump from those of the next. Cloning,
 * property copying and mode-dependent setters are checked on the frames directly, mostly without a
 * timeline.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/scene/sprites/SpriteFrame.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"
#include "tests/editor-support/timeline/TimelineTestSupport.h"
#include "tests/scene/SceneTestSupport.h"

namespace studio {
namespace timeline {
namespace frame_test {

using timeline_test::frameAt;
using timeline_test::Journal;
using timeline_test::RecordingNode;
using timeline_test::timelineOf;

class FrameTest : public bolt::scene_test::SceneGraphTest {};

// Two key frames at 0 and 10 of one kind, driven through a timeline: what the node is told on
// entering frame 0, at frame 5 (half-way), and on entering frame 10. A jump enters the key frame and
// then applies it at percent 0, so a tweening kind with a change ahead writes its value twice.
struct KindCase {
    const char* name;
    std::function<Frame*(unsigned int index, int which)> make;  // which: 0 the first frame, 1 the second
    Journal atStart;
    Journal halfWay;
    Journal atEnd;
};

// The three jumps use different paths. Frame 0 is entered and applied, frame 5 stays in the same
// segment and is only applied at percent 0.5, and frame 10 is entered as the last key frame, with
// itself as its next. Kinds that do not tween (visible, anchor point, z order) therefore have an
// empty list for half-way.
TEST_F(FrameTest, EveryKindEntersAndTweensItsProperty) {
    const KindCase cases[] = {
        {"visible",
         [](unsigned i, int w) {
             auto* f = frameAt<VisibleFrame>(i);
             f->setVisible(w == 1);
             return f;
         },
         {"n.visible=false"},
         {},
         {"n.visible=true"}},
        {"rotation",
         [](unsigned i, int w) {
             auto* f = frameAt<RotationFrame>(i);
             // Half-way the change of 20 is scaled by 0.5 and added to the start: 10 + 20 * 0.5 =
             // 20.
             f->setRotation(w == 0 ? 10.0f : 30.0f);
             return f;
         },
         {"n.rotation=10", "n.rotation=10"},
         {"n.rotation=20"},
         {"n.rotation=30"}},
        {"skew",
         [](unsigned i, int w) {
             auto* f = frameAt<SkewFrame>(i);
             f->setSkewX(w == 0 ? 0.0f : 10.0f);
             // Y is the same in both frames on purpose: a change in X alone is enough for both
             // axes to be written, so skewY=4 still appears half-way.
             f->setSkewY(w == 0 ? 4.0f : 4.0f);
             return f;
         },
         {"n.skewX=0", "n.skewY=4", "n.skewX=0", "n.skewY=4"},
         {"n.skewX=5", "n.skewY=4"},
         {"n.skewX=10", "n.skewY=4"}},
        {"rotation skew",
         [](unsigned i, int w) {
             auto* f = frameAt<RotationSkewFrame>(i);
             // X and Y move in opposite directions, so an axis mix-up or a lost sign would show in
             // the half-way values -10 and 10.
             f->setSkewX(w == 0 ? 0.0f : -20.0f);
             f->setSkewY(w == 0 ? 0.0f : 20.0f);
             return f;
         },
         {"n.rotationSkewX=0", "n.rotationSkewY=0", "n.rotationSkewX=0", "n.rotationSkewY=0"},
         {"n.rotationSkewX=-10", "n.rotationSkewY=10"},
         {"n.rotationSkewX=-20", "n.rotationSkewY=20"}},
        {"position",
         [](unsigned i, int w) {
             auto* f = frameAt<PositionFrame>(i);
             f->setPosition(w == 0 ? bolt::Vec2(0, 100) : bolt::Vec2(50, 0));
             return f;
         },
         {"n.position=0,100", "n.position=0,100"},
         {"n.position=25,50"},
         {"n.position=50,0"}},
        {"scale",
         [](unsigned i, int w) {
             auto* f = frameAt<ScaleFrame>(i);
             // The first frame keeps its initial scale, which the expected start values show to be
             // 1 on both axes; half-way to 3 is 2.
             if (w == 1) f->setScale(3.0f);
             return f;
         },
         {"n.scaleX=1", "n.scaleY=1", "n.scaleX=1", "n.scaleY=1"},
         {"n.scaleX=2", "n.scaleY=2"},
         {"n.scaleX=3", "n.scaleY=3"}},
        {"anchor point",
         [](unsigned i, int w) {
             auto* f = frameAt<AnchorPointFrame>(i);
             if (w == 1) f->setAnchorPoint(bolt::Vec2(0, 1));
             return f;
         },
         {"n.anchor=0.5,0.5"},
         {},
         {"n.anchor=0,1"}},
        {"colour",
         [](unsigned i, int w) {
             auto* f = frameAt<ColorFrame>(i);
             // One channel falls, one rises and one stays: 250 - 240 * 0.5 = 130, 0 + 255 * 0.5 =
             // 127.5 cut to 127, and 100 unchanged.
             f->setColor(w == 0 ? bolt::Color3B(250, 0, 100) : bolt::Color3B(10, 255, 100));
             return f;
         },
         {"n.color=250,0,100", "n.color=250,0,100"},
         {"n.color=130,127,100"},
         {"n.color=10,255,100"}},
        {"alpha",
         [](unsigned i, int w) {
             auto* f = frameAt<AlphaFrame>(i);
             // Half-way is 255 - 127.5 = 127.5, cut to 127. Frame 10 writes twice, unlike the
             // other tweening kinds, because alpha is also written when the last frame is applied
             // towards itself with no change.
             f->setAlpha(w == 0 ? 255 : 0);
             return f;
         },
         {"n.opacity=255", "n.opacity=255"},
         {"n.opacity=127"},
         {"n.opacity=0", "n.opacity=0"}},
        {"z order",
         [](unsigned i, int w) {
             auto* f = frameAt<ZOrderFrame>(i);
             f->setZOrder(w == 0 ? -3 : 7);
             return f;
         },
         {"n.z=-3"},
         {},
         {"n.z=7"}},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Journal, node and timeline are new for each kind, so no current key frame or earlier
        // write carries over and the first jump really enters frame 0.
        Journal journal;
        RecordingNode* node = RecordingNode::create("n", &journal);
        Timeline* timeline = timelineOf(1, {c.make(0, 0), c.make(10, 1)});
        timeline->setNode(node);

        timeline->gotoFrame(0);
        EXPECT_EQ(journal, c.atStart);
        journal.clear();
        timeline->gotoFrame(5);
        EXPECT_EQ(journal, c.halfWay);
        journal.clear();
        timeline->gotoFrame(10);
        EXPECT_EQ(journal, c.atEnd);
    }
}

TEST_F(FrameTest, AFrameWithoutTweenOnlyWritesItsOwnValue) {
    Journal journal;
    RecordingNode* node = RecordingNode::create("n", &journal);
    // The flag that counts is that of the frame being left: the one ahead keeps the helper's
    // default and has a different position, yet nothing is interpolated.
    auto* from = frameAt<PositionFrame>(0, false);
    auto* to = frameAt<PositionFrame>(10);
    to->setPosition(bolt::Vec2(10, 10));
    Timeline* timeline = timelineOf(1, {from, to});
    timeline->setNode(node);
    // Stops at 9, because reaching 10 would enter the second frame and write its own value. Step 0
    // enters the first frame, and steps 1 to 9 apply it without a write.
    for (int frame = 0; frame < 10; ++frame) timeline->stepToFrame(frame);
    EXPECT_EQ(journal, (Journal{"n.position=0,0"}));
}

// Channels are truncated toward zero; alpha is written on every apply, even without a change.
TEST_F(FrameTest, ColourTruncatesAndAlphaAlwaysWrites) {
    Journal journal;
    RecordingNode* node = RecordingNode::create("n", &journal);

    auto* red = frameAt<ColorFrame>(0);
    red->setColor(bolt::Color3B(250, 0, 0));
    auto* black = frameAt<ColorFrame>(1000);
    black->setColor(bolt::Color3B(0, 0, 0));
    Timeline* colours = timelineOf(1, {red, black});
    colours->setNode(node);
    // At percent 0.999 red is 250 - 249.75 = 0.25, which becomes 0. Truncating the change before
    // adding it would give 250 - 249 = 1, so the cut has to come after the sum.
    colours->gotoFrame(999);
    EXPECT_EQ(journal, (Journal{"n.color=250,0,0", "n.color=0,0,0"}));

    journal.clear();
    auto* alpha = frameAt<AlphaFrame>(0);
    alpha->setAlpha(200);
    auto* same = frameAt<AlphaFrame>(10);
    same->setAlpha(200);
    Timeline* alphas = timelineOf(2, {alpha, same});
    alphas->setNode(node);
    // Accounts for two of the four writes, one on entering and one on applying at percent 0; each
    // later step adds one more.
    alphas->gotoFrame(0);
    alphas->stepToFrame(3);
    alphas->stepToFrame(6);
    EXPECT_EQ(journal, (Journal{"n.opacity=200", "n.opacity=200", "n.opacity=200", "n.opacity=200"}));
}

TEST_F(FrameTest, LastKeyFrameTweensTowardsItselfAndWritesNothingMore) {
    Journal journal;
    RecordingNode* node = RecordingNode::create("n", &journal);
    auto* only = frameAt<RotationFrame>(0);
    only->setRotation(45.0f);
    Timeline* timeline = timelineOf(1, {only});
    timeline->setNode(node);
    timeline->gotoFrame(0);
    // There is no later key frame, so the difference to the next one is zero and applying skips
    // the write; the single line comes from entering.
    timeline->stepToFrame(7);
    EXPECT_EQ(journal, (Journal{"n.rotation=45"}));
}

TEST_F(FrameTest, ClonesCopyValuesIndexAndTweenButNoNodeOrTimeline) {
    Journal journal;
    RecordingNode* node = RecordingNode::create("n", &journal);
    auto* source = frameAt<ColorFrame>(12, false);
    source->setColor(bolt::Color3B(1, 2, 3));
    Timeline* timeline = timelineOf(1, {source});
    timeline->setNode(node);

    // clone() returns the base type, so the cast also proves that the copy has the concrete kind
    // of its source.
    auto* copy = dynamic_cast<ColorFrame*>(source->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getFrameIndex(), 12u);
    EXPECT_FALSE(copy->isTween());
    EXPECT_EQ(copy->getColor(), bolt::Color3B(1, 2, 3));
    // The source is bound to both at this point, so null here means the links are left out of the
    // copy; a clone gets them when it joins a timeline.
    EXPECT_EQ(copy->getNode(), nullptr);
    EXPECT_EQ(copy->getTimeline(), nullptr);
    copy->setColor(bolt::Color3B(9, 9, 9));
    EXPECT_EQ(source->getColor(), bolt::Color3B(1, 2, 3));

    auto* event = EventFrame::create();
    event->setEvent("hit");
    auto* eventCopy = dynamic_cast<EventFrame*>(event->clone());
    ASSERT_NE(eventCopy, nullptr);
    EXPECT_EQ(eventCopy->getEvent(), "hit");
    EXPECT_TRUE(eventCopy->isEnterWhenPassed());
    // Construction alone leaves the flag off and init() turns it on. An event frame made without
    // init() would not ask to be entered when a step passes over it.
    EventFrame plain;
    EXPECT_FALSE(plain.isEnterWhenPassed());
    plain.init();
    EXPECT_TRUE(plain.isEnterWhenPassed());
}

// Scripts call it with nil, or with a frame they released (which reaches C++ as null).
TEST_F(FrameTest, CopyingThePropertiesOfNoFrameChangesNothing) {
    auto* frame = frameAt<ColorFrame>(12, false);
    frame->copyFrameProperties(nullptr);
    EXPECT_EQ(frame->getFrameIndex(), 12u);
    EXPECT_FALSE(frame->isTween());
    // The argument may be of another kind: only properties common to all frames are taken, here
    // the index and the tween flag.
    frame->copyFrameProperties(frameAt<AlphaFrame>(3, true));
    EXPECT_EQ(frame->getFrameIndex(), 3u);
    EXPECT_TRUE(frame->isTween());
}

// Scripts reach these setters: a call its mode does not allow is logged and changes nothing,
// rather than an exception crossing into the script host.
TEST_F(FrameTest, InnerActionSettersThatConflictWithTheModeAreLoggedAndIgnored) {
    // Has to exist before the rejected call below, whose message it is asked for.
    bolt::LogCapture log;
    auto* frame = InnerActionFrame::create();
    // A new frame starts in range mode, where the start and end setters are accepted and the name
    // setter is refused.
    EXPECT_TRUE(frame->setStartFrameIndex(3));
    EXPECT_TRUE(frame->setEndFrameIndex(9));
    EXPECT_FALSE(frame->setAnimationName("walk"));
    EXPECT_EQ(frame->getAnimationName(), "");
    EXPECT_TRUE(log.contains("animation name is ignored"));

    // Switching modes does not clear the values of the other mode: the range 3 to 9 survives both
    // the switch and the refused setters.
    frame->setEnterWithName(true);
    EXPECT_TRUE(frame->setAnimationName("walk"));
    EXPECT_FALSE(frame->setStartFrameIndex(5));
    EXPECT_FALSE(frame->setEndFrameIndex(6));
    EXPECT_EQ(frame->getStartFrameIndex(), 3);
    EXPECT_EQ(frame->getEndFrameIndex(), 9);

    auto* named = dynamic_cast<InnerActionFrame*>(frame->clone());
    ASSERT_NE(named, nullptr);
    EXPECT_TRUE(named->isEnterWithName());
    EXPECT_EQ(named->getAnimationName(), "walk");
    // Cloning is checked once per mode, since each mode uses different values: the name above, the
    // range here.
    frame->setEnterWithName(false);
    auto* ranged = dynamic_cast<InnerActionFrame*>(frame->clone());
    EXPECT_EQ(ranged->getStartFrameIndex(), 3);
    EXPECT_EQ(ranged->getEndFrameIndex(), 9);
}

// A sprite that records what a texture frame asks of it instead of loading images.
class RecordingSprite : public bolt::Sprite {
public:
    static RecordingSprite* create(Journal* journal) {
        auto* sprite = new RecordingSprite();
        // Set before init(), so that an override reached during initialisation would not write
        // through a null pointer.
        sprite->journal = journal;
        sprite->init();
        sprite->autorelease();
        return sprite;
    }
    // Does not call the base, so no file has to exist under the name. The using declaration keeps
    // the base overloads that this override would otherwise hide.
    void setTexture(const std::string& filename) override { journal->push_back("texture=" + filename); }
    using bolt::Sprite::setTexture;
    // Records the call and still passes it on, so the sprite really takes the frame.
    void setSpriteFrame(bolt::SpriteFrame* frame) override {
        journal->push_back("spriteFrame");
        bolt::Sprite::setSpriteFrame(frame);
    }
    using bolt::Sprite::setSpriteFrame;

    // Borrowed from the test; it has to outlive every call to the overridden setters.
    Journal* journal = nullptr;
};

TEST_F(FrameTest, TextureFrameUsesACachedSpriteFrameOrElseLoadsTheNameAsAFile) {
    Journal journal;
    auto* unknown = frameAt<TextureFrame>(0);
    unknown->setTextureName("no-such-frame.png");
    auto* plainNode = RecordingNode::create("n", &journal);
    unknown->setNode(plainNode);
    // Entered directly, with the frame standing in as its own next. The node is not a sprite, so
    // there is nothing to set a texture on and the call has no effect.
    unknown->enterFrame(unknown, 0);
    EXPECT_TRUE(journal.empty());

    RecordingSprite* sprite = RecordingSprite::create(&journal);
    unknown->setNode(sprite);
    unknown->enterFrame(unknown, 0);
    EXPECT_EQ(journal, (Journal{"texture=no-such-frame.png"}));

    journal.clear();
    // The lookup goes by name, so a frame without a texture is enough to make the name known.
    bolt::SpriteFrameCache::getInstance()->addSpriteFrame(
        bolt::SpriteFrame::createWithTexture(nullptr, bolt::Rect(0, 0, 4, 4)), "timeline-test-frame");
    auto* known = frameAt<TextureFrame>(0);
    known->setTextureName("timeline-test-frame");
    known->setNode(sprite);
    known->enterFrame(known, 0);
    EXPECT_EQ(journal, (Journal{"spriteFrame"}));
    // The cache is a shared instance that outlasts the test, so the entry is taken out again to
    // keep it from other tests.
    bolt::SpriteFrameCache::getInstance()->removeSpriteFrameByName("timeline-test-frame");
}

}  // namespace frame_test
}  // namespace timeline
}  // namespace studio
