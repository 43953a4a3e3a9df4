#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>

#include "bolt/3d/animation/Animate3D.h"
#include "bolt/3d/animation/Skeleton3D.h"
#include "bolt/3d/sprite/Sprite3D.h"
#include "bolt/director/Director.h"
#include "bolt/scene/nodes/Scene.h"
#include "sim/Clock.h"
#include "tests/3d/model/ModelWriter.h"
#include "tests/renderer/RendererTestSupport.h"
#include "tests/scene/SceneTestSupport.h"

namespace bolt {
namespace animate3d_tests {

// An animation of a given length without curves, made without a model file.
class BareAnimation : public Animation3D {
public:
    static BareAnimation* create(float duration) {
        auto* animation = new (std::nothrow) BareAnimation();
        if (!animation) return nullptr;
        animation->_duration = duration;
        animation->autorelease();
        return animation;
    }
};

TEST(Animate3DSettingsTest, RangesSpeedsAndWeights) {
    BareAnimation* animation = BareAnimation::create(2.0f);

    Animate3D* cut = Animate3D::create(animation, 1.5f, 1.0f);  // only 0.5 s remain after 1.5 s
    EXPECT_FLOAT_EQ(cut->getDuration(), 0.5f);
    EXPECT_FLOAT_EQ(cut->getOriginInterval(), 0.5f);

    Animate3D* frames = Animate3D::createWithFrames(animation, 10, 40);  // 30 frames a second
    EXPECT_FLOAT_EQ(frames->getDuration(), 1.0f);
    Animate3D* lateFrames = Animate3D::createWithFrames(animation, 45, 90);  // 1.5 s, cut to 0.5 s
    EXPECT_FLOAT_EQ(lateFrames->getDuration(), 0.5f);
    // Frame numbers at the ends of the int range: their difference is taken without overflowing.
    Animate3D* wide = Animate3D::createWithFrames(animation, std::numeric_limits<int>::min(), 0);
    if (wide) EXPECT_GE(wide->getDuration(), 0.0f);

    Animate3D* whole = Animate3D::create(animation);
    EXPECT_FLOAT_EQ(whole->getDuration(), 2.0f);
    whole->setSpeed(-2.0f);
    EXPECT_FLOAT_EQ(whole->getSpeed(), -2.0f);
    EXPECT_FLOAT_EQ(whole->getDuration(), 1.0f);
    Animate3D* reversed = whole->reverse();
    EXPECT_FLOAT_EQ(reversed->getSpeed(), 2.0f);
    EXPECT_FLOAT_EQ(reversed->getDuration(), 1.0f);
    whole->setSpeed(0.0f);
    EXPECT_EQ(whole->getDuration(), std::numeric_limits<float>::infinity());

    whole->setWeight(-0.5f);
    EXPECT_FLOAT_EQ(whole->getWeight(), 0.5f);
    const float before = Animate3D::getTransitionTime();
    Animate3D::setTransitionTime(-1.0f);
    EXPECT_FLOAT_EQ(Animate3D::getTransitionTime(), before);

    EXPECT_EQ(Animate3D::create(nullptr), nullptr);
    scene_test::drainAutoreleasePool();
}

// Actions played by the real director and action manager, frame by frame on a virtual clock.
class Animate3DTest : public renderer_test::RenderingTest {
protected:
    static constexpr double kFrame = 0.02;

    void SetUp() override {
        ASSERT_NE(scene_test::director(), nullptr);
        RenderingTest::SetUp();
        if (HasFatalFailure()) return;
        installSceneGraphHooks();
        Animate3D::setTransitionTime(0.1f);
        Scene* scene = Scene::create();
        target = Node::create();
        scene->addChild(target);
        director->runWithScene(scene);
        frame();
    }
    void TearDown() override {
        Animate3D::setTransitionTime(0.1f);
        RenderingTest::TearDown();
    }

    void frame(double seconds = kFrame) {
        clock.advance(seconds);
        director->drawScene();
    }

    Node* target = nullptr;
    sim::ScopedVirtualClock clock{1000.0};
};

TEST_F(Animate3DTest, CrossFadeMovesTheWeightsOverTheTransitionTime) {
    BareAnimation* animation = BareAnimation::create(2.0f);
    Animate3D* a = Animate3D::create(animation);
    Animate3D* b = Animate3D::create(animation);
    a->retain();
    b->retain();
    target->runAction(a);
    frame();
    frame();
    EXPECT_EQ(Animate3D::getRunningAction(target), a);
    EXPECT_EQ(a->getPhase(), Animate3DPhase::Running);

    target->runAction(a);  // already the running entry: nothing changes
    EXPECT_EQ(a->getPhase(), Animate3DPhase::Running);
    EXPECT_FLOAT_EQ(a->getWeight(), 1.0f);

    target->runAction(b);
    EXPECT_EQ(a->getPhase(), Animate3DPhase::FadingOut);
    EXPECT_EQ(b->getPhase(), Animate3DPhase::FadingIn);
    EXPECT_FLOAT_EQ(b->getWeight(), 0.0f);
    EXPECT_EQ(Animate3D::getRunningAction(target), a);  // until b has faded in
    EXPECT_EQ(Animate3D::getFadingInAction(target), b);
    EXPECT_EQ(Animate3D::getFadingOutAction(target), a);

    // Each frame in which a fade advances moves the weight by frame / transition time, so each
    // fade takes five 0.02 s frames (and at most a last step of float rounding).
    const float stepOfWeight = static_cast<float>(kFrame / 0.1);
    float lastA = a->getWeight();
    float lastB = b->getWeight();
    int fadeFramesA = 0;
    int fadeFramesB = 0;
    for (int i = 0; i < 12; ++i) {
        frame();
        const float fallA = lastA - a->getWeight();
        const float riseB = b->getWeight() - lastB;
        EXPECT_GE(fallA, 0.0f) << "frame " << i;
        EXPECT_GE(riseB, 0.0f) << "frame " << i;
        if (fallA > 1e-3f) {
            ++fadeFramesA;
            EXPECT_NEAR(fallA, stepOfWeight, 1e-3f) << "frame " << i;
        }
        if (riseB > 1e-3f) {
            ++fadeFramesB;
            EXPECT_NEAR(riseB, stepOfWeight, 1e-3f) << "frame " << i;
        }
        lastA = a->getWeight();
        lastB = b->getWeight();
    }
    EXPECT_EQ(fadeFramesA, 5);
    EXPECT_EQ(fadeFramesB, 5);
    EXPECT_FLOAT_EQ(a->getWeight(), 0.0f);
    EXPECT_FLOAT_EQ(b->getWeight(), 1.0f);
    EXPECT_EQ(b->getPhase(), Animate3DPhase::Running);
    EXPECT_EQ(Animate3D::getRunningAction(target), b);
    EXPECT_EQ(Animate3D::getFadingInAction(target), nullptr);
    EXPECT_EQ(Animate3D::getFadingOutAction(target), nullptr);
    EXPECT_FALSE(a->isDone());  // a plays on, at weight 0, until its own end

    // Taken off the node without being stopped, an action leaves its entry until it dies.
    target->stopAllActions();
    a->release();
    b->release();
    scene_test::drainAutoreleasePool();
    EXPECT_EQ(Animate3D::getRunningAction(target), nullptr);
}

TEST_F(Animate3DTest, WithoutTransitionTimeTheNewActionTakesOverAtOnce) {
    Animate3D::setTransitionTime(0.0f);
    BareAnimation* animation = BareAnimation::create(1.0f);
    Animate3D* a = Animate3D::create(animation);
    Animate3D* b = Animate3D::create(animation);
    target->runAction(a);
    frame();
    target->runAction(b);
    EXPECT_EQ(Animate3D::getRunningAction(target), b);
    EXPECT_EQ(a->getPhase(), Animate3DPhase::Running);  // the old one keeps playing as it was
    EXPECT_FLOAT_EQ(a->getWeight(), 1.0f);
    EXPECT_EQ(Animate3D::getFadingOutAction(target), nullptr);
    target->stopAllActions();
}

// An action that fades out and then ends while its successor is still fading in stands in the
// running map no longer: the next action started on the sprite must not reach it.
TEST_F(Animate3DTest, AnActionThatEndsWhileOutgoingLeavesNoEntryBehind) {
    Animate3D::setTransitionTime(0.5f);
    Animate3D* shortOne = Animate3D::create(BareAnimation::create(0.1f));
    target->runAction(shortOne);
    frame();
    Animate3D* slowFade = Animate3D::create(BareAnimation::create(2.0f));
    target->runAction(slowFade);
    for (int i = 0; i < 10; ++i) frame();  // the short one ends and is freed; the fade goes on
    scene_test::drainAutoreleasePool();
    EXPECT_EQ(slowFade->getPhase(), Animate3DPhase::FadingIn);
    EXPECT_EQ(Animate3D::getRunningAction(target), nullptr);

    Animate3D* next = Animate3D::create(BareAnimation::create(1.0f));
    target->runAction(next);
    EXPECT_EQ(Animate3D::getRunningAction(target), next);
    target->stopAllActions();
}

// The fixture writer's skinned arm: bones bone0 > bone1 > bone2 and the one-second animation
// "wave", in which bone1 turns a quarter about z and back (keys at 0, 0.5 and 1) and bone2 moves
// up by 0.1 and stretches to twice its width in x (keys at 0 and 1).
class Animate3DOnSpriteTest : public Animate3DTest {
protected:
    void SetUp() override {
        Animate3DTest::SetUp();
        if (HasFatalFailure()) return;
        char pattern[] = "/tmp/bolt-animate3d-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
        path = dir + "/arm.c3b";
        std::ofstream(path, std::ios::binary) << model_writer::writeC3b(model_writer::skinnedArm());
        arm = Sprite3D::create(path);
        ASSERT_NE(arm, nullptr);
        ASSERT_NE(arm->getSkeleton(), nullptr);
        target->addChild(arm);
        wave = Animation3D::create(path, "wave");
        ASSERT_NE(wave, nullptr);
    }
    void TearDown() override {
        if (arm) arm->stopAllActions();
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
        Animate3DTest::TearDown();
    }

    Bone3D* bone(const char* name) const { return arm->getSkeleton()->getBoneByName(name); }
    static Vec3 translationOf(const Mat4& m) { return Vec3(m.m[12], m.m[13], m.m[14]); }

    std::string dir;
    std::string path;
    Sprite3D* arm = nullptr;
    Animation3D* wave = nullptr;
};

TEST_F(Animate3DOnSpriteTest, FramesPlayTheCurvesIntoTheBones) {
    EXPECT_FLOAT_EQ(wave->getDuration(), 1.0f);
    arm->runAction(Animate3D::create(wave));
    frame();     // the first step, at time 0
    frame(0.5);  // half-way: bone1 at its quarter turn, bone2 half-way up
    arm->getSkeleton()->updateBoneMatrix();

    const Mat4& turned = bone("bone1")->getLocalMatrix();
    EXPECT_NEAR(turned.m[0], 0.0f, 1e-4f);  // x turned onto y
    EXPECT_NEAR(turned.m[1], 1.0f, 1e-4f);
    const Mat4& moved = bone("bone2")->getLocalMatrix();
    EXPECT_NEAR(moved.m[13], 1.0f / 3.0f + 0.05f, 1e-4f);
    EXPECT_NEAR(moved.m[0], 1.5f, 1e-4f);
}

TEST_F(Animate3DOnSpriteTest, AReversedActionReadsTheCurvesBackwardsAndWeightZeroDepositsNothing) {
    Animate3D* play = Animate3D::create(wave);
    play->retain();
    play->startWithTarget(arm);
    play->setSpeed(-1.0f);
    play->update(0.25f);  // curve time 1 - 0.25
    arm->getSkeleton()->updateBoneMatrix();
    EXPECT_NEAR(bone("bone2")->getLocalMatrix().m[13], 1.0f / 3.0f + 0.075f, 1e-4f);

    play->setWeight(0.0f);
    play->update(0.5f);
    EXPECT_EQ(bone("bone1")->getBlendEntryCount(), 0u);
    EXPECT_EQ(bone("bone2")->getBlendEntryCount(), 0u);
    play->setWeight(1.0f);
    play->update(0.5f);
    EXPECT_EQ(bone("bone1")->getBlendEntryCount(), 1u);
    EXPECT_EQ(bone("bone0")->getBlendEntryCount(), 0u);  // not in the animation

    play->stop();
    EXPECT_EQ(Animate3D::getRunningAction(arm), nullptr);
    play->release();
}

// A script re-initialises the sprite while its animation plays: the old skeleton and its bones go,
// and the action drives the new ones.
TEST_F(Animate3DOnSpriteTest, ASpriteReinitialisedWhileItsActionRunsHasItsNewBonesAnimated) {
    arm->runAction(Animate3D::create(wave));
    frame();
    frame(0.1);
    ASSERT_TRUE(arm->initWithFile(path));
    scene_test::drainAutoreleasePool();  // the old skeleton is gone with its bones
    frame(0.4);  // half-way
    arm->getSkeleton()->updateBoneMatrix();
    EXPECT_NEAR(bone("bone1")->getLocalMatrix().m[1], 1.0f, 1e-4f);
}

// The action manager decides whether one action may run on two sprites at once; whatever it
// decides, an action started on a second sprite stands in no map of the first one, which would
// otherwise hand it out after it is freed.
TEST_F(Animate3DOnSpriteTest, AnActionStartedOnAnotherSpriteLeavesNoEntryOnTheFirst) {
    Sprite3D* other = Sprite3D::create(path);
    target->addChild(other);
    Animate3D* shared = Animate3D::create(wave);
    shared->retain();
    shared->startWithTarget(arm);
    shared->startWithTarget(other);
    EXPECT_EQ(Animate3D::getRunningAction(arm), nullptr);
    EXPECT_EQ(Animate3D::getRunningAction(other), shared);
    shared->stop();
    EXPECT_EQ(Animate3D::getRunningAction(other), nullptr);
    shared->release();
}

}  // namespace animate3d_tests
}  // namespace bolt
