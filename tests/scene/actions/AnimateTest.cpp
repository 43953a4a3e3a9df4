/*
 * Checks which sprite frame an Animate shows at a given progress, when it announces frames, and
 * what it does on stop, reverse, clone and unusual input. Most tests call startWithTarget, update
 * and stop by hand, so progress is exact and no clock is involved; the last one goes through an
 * ActionManager because it concerns the action's lifetime. The fixture cuts one texture into four
 * frames plus a smaller original, and shown() turns the sprite's state into an index that tests
 * compare. Announcements arrive through a custom event listener, which teardown removes.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/director/events/EventCustom.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/director/events/EventListenerCustom.h"
#include "bolt/foundation/Log.h"
#include "bolt/scene/actions/ActionAnimate.h"
#include "bolt/scene/actions/ActionManager.h"
#include "bolt/scene/sprites/Animation.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/scene/sprites/SpriteFrame.h"
#include "tests/scene/SpriteFrameTestSupport.h"

namespace bolt {
namespace animate_tests {

class AnimateTest : public sprite_frame_test::FrameFilesTest {
protected:
    void SetUp() override {
        FrameFilesTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked before the texture is made.
        if (HasFatalFailure()) return;
        writePng("walk.png", 64, 16);
        texture = textureOf("walk.png");
        ASSERT_NE(texture, nullptr);
        for (int i = 0; i < 4; ++i) {
            // The frames start at x = 0, 16, 32 and 48 and fill the 64-pixel width exactly.
            SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(16.0f * i, 0, 16, 16));
            frame->retain();
            spriteFrames.push_back(frame);
        }
        // Shares its corner with frame 0 and differs only in size, which is enough for shown() to
        // tell them apart.
        original = SpriteFrame::createWithTexture(texture, Rect(0, 0, 4, 4));
        original->retain();
        sprite = Sprite::createWithSpriteFrame(original);
        ASSERT_NE(sprite, nullptr);
        sprite->retain();
    }
    void TearDown() override {
        // Teardown also runs after a SetUp that stopped halfway, hence the null checks. The
        // listener goes first because its callback refers to locals of the finished test body, and
        // the base teardown comes last because the director is still needed here.
        if (listener) director->getEventDispatcher()->removeEventListener(listener);
        if (sprite) sprite->release();
        if (original) original->release();
        for (SpriteFrame* frame : spriteFrames) frame->release();
        FrameFilesTest::TearDown();
    }

    // Steps over the first frames with the given delay units, with user info where it is given.
    Animation* animationOf(const std::vector<float>& units, float delayPerUnit, unsigned int loops,
                           const std::vector<ValueMap>& infos = {}) {
        // There may be at most four units, since each one indexes spriteFrames. The infos list may
        // be shorter than units; steps beyond its end get an empty map.
        Vector<AnimationFrame*> steps;
        for (std::size_t i = 0; i < units.size(); ++i) {
            steps.pushBack(
                AnimationFrame::create(spriteFrames[i], units[i], i < infos.size() ? infos[i] : ValueMap()));
        }
        return Animation::create(steps, delayPerUnit, loops);
    }

    // Index of the frame the sprite shows; -1 for the original, -2 for anything else.
    int shown() const {
        for (std::size_t i = 0; i < spriteFrames.size(); ++i) {
            if (sprite->isFrameDisplayed(spriteFrames[i])) return static_cast<int>(i);
        }
        return sprite->isFrameDisplayed(original) ? -1 : -2;
    }

    void listen(std::vector<std::string>* heard) {
        // The fixture remembers a single listener, so a test may register only one. The callback
        // reads the "mark" entry, so each announced frame must carry it.
        listener = director->getEventDispatcher()->addCustomEventListener(
            Animate::FRAME_DISPLAYED_NOTIFICATION, [this, heard](EventCustom* event) {
                auto* info = static_cast<AnimationFrameDisplayedInfo*>(event->getUserPointer());
                heard->push_back((info->target == sprite ? "sprite:" : "other:") +
                                 info->userInfo->at("mark").asString());
            });
    }

    // Not retained here, unlike the frames, the original and the sprite.
    Texture2D* texture = nullptr;
    std::vector<SpriteFrame*> spriteFrames;
    SpriteFrame* original = nullptr;
    Sprite* sprite = nullptr;
    EventListenerCustom* listener = nullptr;
};

TEST_F(AnimateTest, EachFrameShowsFromItsShareOfTheLoop) {
    // Units 1, 1, 2: the frames start at 0, 0.25 and 0.5 of the loop.
    Animate* animate = Animate::create(animationOf({1, 1, 2}, 0.5f, 1));
    ASSERT_NE(animate, nullptr);
    // Four units of 0.5 s in one loop make 2 s.
    EXPECT_FLOAT_EQ(animate->getDuration(), 2.0f);
    animate->startWithTarget(sprite);
    // Starting alone changes nothing on the sprite; the first frame appears with the first update.
    EXPECT_EQ(shown(), -1);
    const std::vector<std::pair<float, int>> steps = {{0.0f, 0}, {0.24f, 0}, {0.25f, 1}, {0.49f, 1},
                                                      {0.5f, 2}, {0.9f, 2},  {1.0f, 2}};
    for (const auto& step : steps) {
        animate->update(step.first);
        EXPECT_EQ(shown(), step.second) << "t = " << step.first;
    }
}

TEST_F(AnimateTest, WithTwoLoopsTheFramesStartOverHalfwayThrough) {
    Animate* animate = Animate::create(animationOf({1, 1, 2}, 0.5f, 2));
    EXPECT_FLOAT_EQ(animate->getDuration(), 4.0f);
    animate->startWithTarget(sprite);
    // Progress is doubled and its whole part dropped to get the place in the loop: 0.625 becomes
    // 1.25, so 0.25 of the second loop, where frame 1 starts. At 1.0 the last frame stays instead
    // of a third loop beginning.
    const std::vector<std::pair<float, int>> steps = {{0.0f, 0}, {0.125f, 1}, {0.25f, 2}, {0.49f, 2},
                                                      {0.5f, 0}, {0.625f, 1}, {0.8f, 2},  {1.0f, 2}};
    for (const auto& step : steps) {
        animate->update(step.first);
        EXPECT_EQ(shown(), step.second) << "t = " << step.first;
    }
}

TEST_F(AnimateTest, StopGivesTheOriginalFrameBackOnlyWhenTheAnimationAsksForIt) {
    for (bool restore : {true, false}) {
        SCOPED_TRACE(restore ? "restoring" : "keeping the last frame");
        // Puts both passes on the same footing, whatever the previous one left on the sprite.
        sprite->setSpriteFrame(original);
        Animation* animation = animationOf({1, 1}, 0.1f, 1);
        animation->setRestoreOriginalFrame(restore);
        Animate* animate = Animate::create(animation);
        animate->startWithTarget(sprite);
        animate->update(1.0f);
        EXPECT_EQ(shown(), 1);
        animate->stop();
        EXPECT_EQ(shown(), restore ? -1 : 1);
    }
}

TEST_F(AnimateTest, FramesWithUserInfoAreAnnouncedOncePerLoop) {
    std::vector<std::string> heard;
    listen(&heard);
    ValueMap mark;
    mark["mark"] = Value("step");
    Animate* animate = Animate::create(animationOf({1, 1, 1}, 0.1f, 2, {ValueMap(), mark}));
    animate->startWithTarget(sprite);
    // Only the middle frame has user info. With three equal steps and two loops it starts at t =
    // 1/6 and 2/3, so 0.2 and 0.7 announce it, while 0.3 falls within the same showing and adds
    // nothing.
    for (float t : {0.0f, 0.2f, 0.3f, 0.4f, 0.45f, 0.55f, 0.7f, 0.9f, 1.0f}) animate->update(t);
    EXPECT_EQ(heard, (std::vector<std::string>{"sprite:step", "sprite:step"}));

    // A late update that skips over several frames still shows and announces each in turn.
    heard.clear();
    // Starting again must reset the progress of the finished run, or the frame would not be
    // announced anew.
    animate->startWithTarget(sprite);
    animate->update(0.0f);
    // 0.49 is 0.98 of the first loop, so this one update passes both frame 1 and frame 2.
    animate->update(0.49f);
    EXPECT_EQ(heard, std::vector<std::string>{"sprite:step"});
    EXPECT_EQ(shown(), 2);
}

TEST_F(AnimateTest, ReverseAndCloneKeepTheTimingAndTheRestoreFlag) {
    Animation* animation = animationOf({1, 3}, 0.25f, 2);
    animation->setRestoreOriginalFrame(true);
    Animate* animate = Animate::create(animation);

    Animate* reversed = animate->reverse();
    ASSERT_NE(reversed, nullptr);
    Animation* backwards = reversed->getAnimation();
    ASSERT_EQ(backwards->getFrames().size(), 2);
    EXPECT_EQ(backwards->getFrames().at(0)->getDelayUnits(), 3.0f);
    // Clones of the frames, not the frames themselves.
    EXPECT_NE(backwards->getFrames().at(0), animation->getFrames().at(1));
    // The reversed step holds a clone, so the picture is identified by its rectangle, which
    // differs for each of the four frames.
    EXPECT_TRUE(
        backwards->getFrames().at(0)->getSpriteFrame()->getRect().equalsWithin(spriteFrames[1]->getRect()));
    EXPECT_EQ(backwards->getLoops(), 2u);
    EXPECT_EQ(backwards->getDelayPerUnit(), 0.25f);
    EXPECT_TRUE(backwards->getRestoreOriginalFrame());
    EXPECT_FLOAT_EQ(reversed->getDuration(), animate->getDuration());
    reversed->startWithTarget(sprite);
    reversed->update(0.0f);
    EXPECT_EQ(shown(), 1);

    Animate* copy = animate->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getAnimation(), animation);
    EXPECT_FLOAT_EQ(copy->getDuration(), animate->getDuration());
    EXPECT_TRUE(copy->getAnimation()->getRestoreOriginalFrame());
}

TEST_F(AnimateTest, AnimationsWithoutTimeStillShowTheirFrames) {
    // No delay: the loop lasts no time, and the frames still come in order rather than never.
    Animation* instant =
        Animation::createWithSpriteFrames({spriteFrames[0], spriteFrames[1], spriteFrames[2]});
    Animate* animate = Animate::create(instant);
    // The action has a tiny positive length in place of zero.
    EXPECT_EQ(animate->getDuration(), FLT_EPSILON);
    animate->startWithTarget(sprite);
    animate->update(0.0f);
    EXPECT_EQ(shown(), 0);
    animate->update(1.0f);
    EXPECT_EQ(shown(), 2);

    // No units at all: every frame is due at once.
    Animate* unitless = Animate::create(animationOf({0, 0}, 0.5f, 1));
    unitless->startWithTarget(sprite);
    unitless->update(0.0f);
    // With a total of zero units there are no shares to divide; both frames are shown at t = 0 and
    // the later one remains.
    EXPECT_EQ(shown(), 1);
}

TEST_F(AnimateTest, MisuseIsRefusedOrHarmless) {
    LogCapture log;
    EXPECT_EQ(Animate::create(nullptr), nullptr);
    EXPECT_TRUE(log.contains("no animation"));

    // Frames added after creation have no time in the loop: they are never shown.
    Animation* animation = animationOf({1, 1}, 0.1f, 1);
    Animate* animate = Animate::create(animation);
    // Had the late frame been given a place, shown() would return 3 after the update to 1.0.
    animation->addSpriteFrame(spriteFrames[3]);
    animate->startWithTarget(sprite);
    animate->update(1.0f);
    EXPECT_EQ(shown(), 1);

    // A target that is not a sprite keeps its looks; nothing breaks.
    Node* node = Node::create();
    Animate* onNode = Animate::create(animationOf({1, 1}, 0.1f, 1));
    onNode->startWithTarget(node);
    onNode->update(0.5f);
    onNode->update(1.0f);
    onNode->stop();
    EXPECT_TRUE(log.contains("not a sprite"));

    // A time from a script outside the loop (negative, NaN, past every loop count) shows the
    // first frame or none; it never reaches a whole-number conversion unchecked.
    Animate* stepped = Animate::create(animationOf({1, 1}, 0.1f, 2));
    stepped->startWithTarget(sprite);
    for (float t : {-1.0f, -1e30f, std::nanf(""), 1e-30f}) stepped->update(t);
    // The sprite still showed frame 1 from the earlier animation, so 0 proves that one of these
    // updates displayed the first frame.
    EXPECT_EQ(shown(), 0);
}

// The listener stops the action from inside the action's own update, so the action must survive
// until that call returns. All three frames carry a mark, and the five updates cover 0.5 s of a
// 0.3 s animation; a count of 1 thus shows that nothing ran on after the stop.
TEST_F(AnimateTest, AListenerMayStopTheActionWhileItIsAnnounced) {
    auto* manager = new ActionManager();
    sprite->setActionManager(manager);
    // The sprite has to be running, or its action would be added paused.
    sprite->onEnter();
    ValueMap mark;
    mark["mark"] = Value("stop");
    int announcements = 0;
    listener = director->getEventDispatcher()->addCustomEventListener(Animate::FRAME_DISPLAYED_NOTIFICATION,
                                                                      [&](EventCustom*) {
                                                                          ++announcements;
                                                                          sprite->stopAllActions();
                                                                      });
    sprite->runAction(Animate::create(animationOf({1, 1, 1}, 0.1f, 1, {mark, mark, mark})));
    // The fixture's own references keep the sprite and its frames alive through this.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();  // the manager holds the only reference
    for (int i = 0; i < 5; ++i) manager->update(0.1f);
    EXPECT_EQ(announcements, 1);
    EXPECT_EQ(shown(), 0);
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0);
    // The sprite outlives this manager until teardown, so it is detached before the manager is
    // released.
    sprite->onExit();
    sprite->setActionManager(nullptr);
    manager->release();
}

}  // namespace animate_tests
}  // namespace bolt
