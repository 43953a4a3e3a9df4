/*
 * Checks how an animation adds up its delay units, gathers frames from files, textures and sprite
 * frames, clones itself, and counts references. The fixture writes one 32x16 image and loads it as
 * a texture, from which the tests cut 8x8 sprite frames. These frames are wrapped in steps, each
 * with a delay in units and a map of user values, and an animation holds a list of steps. The
 * clone and lifetime tests compare object identity and reference counts, so they depend on which
 * objects are shared and on the order of retain and release calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/scene/sprites/Animation.h"
#include "bolt/scene/sprites/SpriteFrame.h"
#include "tests/scene/SpriteFrameTestSupport.h"

namespace bolt {
namespace animation_tests {

class AnimationTest : public sprite_frame_test::FrameFilesTest {
protected:
    void SetUp() override {
        FrameFilesTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the fixture would go on to write its image after a failed setup.
        if (HasFatalFailure()) return;
        writePng("walk.png", 32, 16);
        texture = textureOf("walk.png");
        ASSERT_NE(texture, nullptr);
    }
    // With frames 8 wide in a 32-wide texture, x may be 0, 8, 16 or 24 for a frame that lies fully
    // inside.
    SpriteFrame* frameAt(float x) { return SpriteFrame::createWithTexture(texture, Rect(x, 0, 8, 8)); }

    Texture2D* texture = nullptr;
};

TEST_F(AnimationTest, TotalUnitsLoopsAndDurationFollowHowTheAnimationWasMade) {
    Animation* plain = Animation::create();
    EXPECT_EQ(plain->getLoops(), 1u);
    EXPECT_EQ(plain->getDelayPerUnit(), 0.0f);
    EXPECT_TRUE(plain->getFrames().empty());
    EXPECT_FALSE(plain->getRestoreOriginalFrame());

    // Each bare sprite frame becomes a step of one unit, so three frames make 3 units, and at 0.1
    // per unit the duration is 0.3.
    Animation* fromSprites = Animation::createWithSpriteFrames({frameAt(0), frameAt(8), frameAt(16)}, 0.1f);
    EXPECT_EQ(fromSprites->getTotalDelayUnits(), 3.0f);
    EXPECT_EQ(fromSprites->getLoops(), 1u);
    EXPECT_EQ(fromSprites->getDuration(), 0.3f);
    for (AnimationFrame* frame : fromSprites->getFrames()) {
        EXPECT_EQ(frame->getDelayUnits(), 1.0f);
        EXPECT_TRUE(frame->getUserInfo().empty());
    }

    Vector<AnimationFrame*> steps{AnimationFrame::create(frameAt(0), 1.0f, ValueMap()),
                                  AnimationFrame::create(frameAt(8), 2.0f, ValueMap()),
                                  AnimationFrame::create(frameAt(16), 0.5f, ValueMap())};
    // The units are 1 + 2 + 0.5 = 3.5, and 3.5 * 0.2 gives 0.7. The four loops do not enter the
    // duration.
    Animation* fromSteps = Animation::create(steps, 0.2f, 4);
    EXPECT_EQ(fromSteps->getTotalDelayUnits(), 3.5f);
    EXPECT_FLOAT_EQ(fromSteps->getDuration(), 0.7f);
    EXPECT_EQ(fromSteps->getLoops(), 4u);
    // The steps themselves are kept, not copies.
    EXPECT_EQ(fromSteps->getFrames().at(1), steps.at(1));

    // A frame added later also counts as one unit, taking 3.5 to 4.5.
    fromSteps->addSpriteFrame(frameAt(24));
    EXPECT_EQ(fromSteps->getTotalDelayUnits(), 4.5f);
    // Replacing the frames leaves the total as it was.
    fromSteps->setFrames(Vector<AnimationFrame*>{steps.at(0)});
    EXPECT_EQ(fromSteps->getFrames().size(), 1);
    EXPECT_EQ(fromSteps->getTotalDelayUnits(), 4.5f);
}

TEST_F(AnimationTest, FramesFromFilesAndTexturesCoverWhatTheyAreGiven) {
    Animation* animation = Animation::create();
    animation->addSpriteFrameWithFile("walk.png");
    animation->addSpriteFrameWithTexture(texture, Rect(8, 4, 8, 4));
    {
        LogCapture log;
        animation->addSpriteFrameWithFile("missing.png");
        EXPECT_TRUE(log.contains("could not be loaded"));
    }
    // Three adds were made, but the file that failed to load left neither a frame nor a delay
    // unit.
    ASSERT_EQ(animation->getFrames().size(), 2);
    EXPECT_EQ(animation->getTotalDelayUnits(), 2.0f);
    SpriteFrame* whole = animation->getFrames().at(0)->getSpriteFrame();
    EXPECT_EQ(whole->getTexture(), texture);
    EXPECT_TRUE(whole->getRect().equalsWithin(Rect(0, 0, 32, 16)));
    EXPECT_TRUE(animation->getFrames().at(1)->getSpriteFrame()->getRect().equalsWithin(Rect(8, 4, 8, 4)));
}

TEST_F(AnimationTest, AnAnimationCloneSharesItsStepsAndAStepCloneCopiesItsFrame) {
    ValueMap info;
    info["sound"] = Value("step.wav");
    Vector<AnimationFrame*> steps{AnimationFrame::create(frameAt(0), 1.0f, info),
                                  AnimationFrame::create(frameAt(8), 2.0f, ValueMap())};
    Animation* original = Animation::create(steps, 0.25f, 3);
    original->setRestoreOriginalFrame(true);

    Animation* copy = original->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, original);
    EXPECT_EQ(copy->getDelayPerUnit(), 0.25f);
    EXPECT_EQ(copy->getLoops(), 3u);
    EXPECT_TRUE(copy->getRestoreOriginalFrame());
    EXPECT_EQ(copy->getTotalDelayUnits(), 3.0f);
    // Written through the copy and read through the original, which works only because both lists
    // hold the same step.
    copy->getFrames().at(0)->setDelayUnits(5.0f);
    EXPECT_EQ(original->getFrames().at(0)->getDelayUnits(), 5.0f);

    // This is the step changed through the copy above, so its clone carries 5 units and not the 1
    // it was created with.
    AnimationFrame* step = steps.at(0);
    AnimationFrame* stepCopy = step->clone();
    ASSERT_NE(stepCopy, nullptr);
    EXPECT_NE(stepCopy->getSpriteFrame(), step->getSpriteFrame());
    EXPECT_TRUE(stepCopy->getSpriteFrame()->getRect().equalsWithin(step->getSpriteFrame()->getRect()));
    EXPECT_EQ(stepCopy->getSpriteFrame()->getTexture(), texture);
    EXPECT_EQ(stepCopy->getDelayUnits(), 5.0f);
    EXPECT_EQ(stepCopy->getUserInfo().at("sound").asString(), "step.wav");
    // Changing the clone's map must not reach the step it came from, so the map has to be copied.
    stepCopy->getUserInfo()["sound"] = Value("other.wav");
    EXPECT_EQ(step->getUserInfo().at("sound").asString(), "step.wav");
}

TEST_F(AnimationTest, StepsHoldTheirSpriteFramesAndAnimationsHoldTheirSteps) {
    SpriteFrame* first = frameAt(0);
    SpriteFrame* second = frameAt(8);
    // The test takes its own references before the pool is cleared below, so that the counts
    // afterwards show only real holders.
    first->retain();
    second->retain();
    AnimationFrame* step = AnimationFrame::create(first, 1.0f, ValueMap());
    step->retain();
    Animation* animation = Animation::create(Vector<AnimationFrame*>{step}, 0.1f);
    animation->retain();
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    // One reference is the test's and one the step's; likewise the step is held by the test and
    // the animation.
    EXPECT_EQ(first->getReferenceCount(), 2u);
    EXPECT_EQ(step->getReferenceCount(), 2u);

    // Swapping the frame drops the reference to the old one and takes one on the new.
    step->setSpriteFrame(second);
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(second->getReferenceCount(), 2u);
    // This was the last reference to the animation, so its destruction also lets go of the step.
    animation->release();
    EXPECT_EQ(step->getReferenceCount(), 1u);
    step->release();
    EXPECT_EQ(second->getReferenceCount(), 1u);
    first->release();
    second->release();

    LogCapture log;
    // A null sprite frame yields no step, and adding one to an animation leaves its list and its
    // total untouched.
    EXPECT_EQ(AnimationFrame::create(nullptr, 1.0f, ValueMap()), nullptr);
    Animation* empty = Animation::create();
    empty->addSpriteFrame(nullptr);
    EXPECT_TRUE(empty->getFrames().empty());
    EXPECT_EQ(empty->getTotalDelayUnits(), 0.0f);
    EXPECT_TRUE(log.contains("no sprite frame"));
}

}  // namespace animation_tests
}  // namespace bolt
