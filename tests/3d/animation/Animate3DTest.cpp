#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <new>

#include "bolt/3d/animation/Animate3D.h"
#include "bolt/director/Director.h"
#include "bolt/scene/nodes/Scene.h"
#include "sim/Clock.h"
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

}  // namespace animate3d_tests
}  // namespace bolt
