/*
 * Checks the actions built from single keyframes: move, scale, rotate, tint and fade. A frame
 * makes its basic action for a given duration and wraps it in the ease that its easing type
 * selects. Some tests inspect the classes of the result, others run the action on a node to a
 * given point and read the node's properties. Rotation also depends on the frame before it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <typeinfo>
#include <vector>

#include "bolt/editor-support/actions/ActionFrame.h"
#include "bolt/scene/actions/ActionEase.h"
#include "bolt/scene/actions/ActionTransformMove.h"
#include "tests/editor-support/actions/UiActionTestSupport.h"
#include "tests/scene/SceneTestSupport.h"

namespace studio {
namespace action_frame_test {

using ui_action_test::applyOnce;

class ActionFrameTest : public bolt::scene_test::SceneGraphTest {};

// Makes a frame that moves to (x, 0). With x = 100 the position reached can be read as a
// percentage of the way.
ActionMoveFrame* moveTo(float x, int easingType, const std::vector<float>& parameters = {}) {
    ActionMoveFrame* frame = ActionMoveFrame::create();
    frame->setPosition(bolt::Vec2(x, 0));
    frame->setEasingType(easingType);
    frame->setEasingParameter(parameters);
    return frame;
}

TEST_F(ActionFrameTest, TheEasingTypeChoosesTheEaseAroundTheAction) {
    struct Case {
        int easingType;
        // A reference, because `std::type_info` objects cannot be copied.
        const std::type_info& wrapper;
    };
    // Types 0, 31 and -2 lie outside the known range and leave the move bare. The rows from 1 to
    // 30 fit groups of three in the order in, out, in-out: for 26, (26 - 1) % 3 = 1, an "out"
    // ease, and for 30 the remainder is 2, an "in-out" one.
    const Case cases[] = {
        {0, typeid(bolt::MoveTo)},
        {31, typeid(bolt::MoveTo)},
        {-2, typeid(bolt::MoveTo)},
        {1, typeid(bolt::EaseSineIn)},
        {6, typeid(bolt::EaseQuadraticActionInOut)},
        {7, typeid(bolt::EaseCubicActionIn)},
        {16, typeid(bolt::EaseExponentialIn)},
        {21, typeid(bolt::EaseCircleActionInOut)},
        {22, typeid(bolt::EaseElasticIn)},
        {26, typeid(bolt::EaseBackOut)},
        {30, typeid(bolt::EaseBounceInOut)},
        {-1, typeid(bolt::EaseBezierAction)},
    };
    for (const Case& c : cases) {
        bolt::ActionInterval* action = moveTo(100, c.easingType)->getAction(2.0f);
        ASSERT_NE(action, nullptr) << c.easingType;
        // `typeid` on the dereferenced pointer gives the exact class at run time, so neither a
        // base class nor a derived one would match.
        EXPECT_EQ(typeid(*action), c.wrapper) << c.easingType;
        EXPECT_FLOAT_EQ(action->getDuration(), 2.0f) << c.easingType;
        // The cast gives null for the bare moves, which have no inner action to look at.
        if (auto* ease = dynamic_cast<bolt::ActionEase*>(action)) {
            bolt::ActionInterval* inner = ease->getInnerAction();
            EXPECT_EQ(typeid(*inner), typeid(bolt::MoveTo)) << c.easingType;
        }
    }
}

// The custom curve needs four values from the file: a frame with fewer moves linearly instead of
// reading past its list, and values beyond the fourth are not part of the curve.
TEST_F(ActionFrameTest, TheCustomCurveTakesFourParametersOrRunsStraight) {
    struct Case {
        std::vector<float> parameters;
        float xAtHalf;
    };
    // Bezier (0, 0.9, 1, 1) at one half: 0.375 * 0.9 + 0.375 + 0.125 = 0.8375.
    const Case cases[] = {
        {{}, 50.0f},
        {{0.0f, 0.9f, 1.0f}, 50.0f},
        {{0.0f, 0.9f, 1.0f, 1.0f}, 83.75f},
        {{0.0f, 0.9f, 1.0f, 1.0f, 7.0f}, 83.75f},
    };
    for (const Case& c : cases) {
        // At half time the straight move is at 50, and the curve puts it at 100 * 0.8375 = 83.75.
        // Three values must behave like none, and the 7 in the last case would shift the result if
        // it were used.
        applyOnce(moveTo(100, kCustomEasing, c.parameters)->getAction(1.0f), 0.5f, [&](bolt::Node* node) {
            EXPECT_NEAR(node->getPosition().x, c.xAtHalf, 1e-3f) << c.parameters.size() << " parameters";
        });
    }
}

TEST_F(ActionFrameTest, ARotationAfterAnotherTurnsByTheDifferenceOtherwiseToTheAngle) {
    ActionRotationFrame* previous = ActionRotationFrame::create();
    previous->setRotation(30);
    ActionRotationFrame* frame = ActionRotationFrame::create();
    frame->setRotation(90);

    // With a previous frame the action is relative: 90 - 30 = 60, so the node ends at 60, not at
    // 90.
    applyOnce(frame->getAction(1.0f, previous), 1.0f,
              [](bolt::Node* node) { EXPECT_FLOAT_EQ(node->getRotation(), 60.0f); });
    applyOnce(frame->getAction(1.0f), 1.0f,
              [](bolt::Node* node) { EXPECT_FLOAT_EQ(node->getRotation(), 90.0f); });
    // A null previous frame counts as none, and the turn goes to the frame's own angle.
    applyOnce(frame->getAction(1.0f, nullptr), 1.0f,
              [](bolt::Node* node) { EXPECT_FLOAT_EQ(node->getRotation(), 90.0f); });
}

// The opacity keeps any int the file gives; the fade goes to its low 8 bits.
TEST_F(ActionFrameTest, AFadeKeepsItsOpacityAndFadesToTheLowByte) {
    struct Case {
        int opacity;
        uint8_t faded;
    };
    // 300 is 256 + 44, so 44 remains. The low byte of -1 and of `INT_MAX` has all bits set, giving
    // 255, while that of `INT_MIN` is 0.
    for (const Case& c : {Case{300, 44}, Case{-1, 255}, Case{INT_MAX, 255}, Case{INT_MIN, 0}}) {
        ActionFadeFrame* frame = ActionFadeFrame::create();
        frame->setOpacity(c.opacity);
        // The getter returns the full int: the cut to 8 bits happens when the action is made, not
        // when the value is stored.
        EXPECT_EQ(frame->getOpacity(), c.opacity);
        applyOnce(frame->getAction(1.0f), 1.0f,
                  [&](bolt::Node* node) { EXPECT_EQ(node->getOpacity(), c.faded) << c.opacity; });
    }
}

TEST_F(ActionFrameTest, KindsStartAtTheirNeutralValuesAndTheBaseMakesNoAction) {
    EXPECT_EQ(ActionMoveFrame::create()->getFrameType(), kKeyframeMove);
    ActionScaleFrame* scale = ActionScaleFrame::create();
    EXPECT_EQ(scale->getFrameType(), kKeyframeScale);
    EXPECT_EQ(scale->getScaleX(), 1.0f);
    EXPECT_EQ(scale->getScaleY(), 1.0f);
    EXPECT_EQ(ActionRotationFrame::create()->getFrameType(), kKeyframeRotate);
    ActionTintFrame* tint = ActionTintFrame::create();
    EXPECT_EQ(tint->getFrameType(), kKeyframeTint);
    EXPECT_EQ(tint->getColor(), bolt::Color3B(255, 255, 255));
    ActionFadeFrame* fade = ActionFadeFrame::create();
    EXPECT_EQ(fade->getFrameType(), kKeyframeFade);
    EXPECT_EQ(fade->getOpacity(), 255);

    // Made with `new` rather than `create()`, so this test holds the reference and releases it at
    // the end.
    ActionFrame* base = new ActionFrame();
    EXPECT_EQ(base->getAction(1.0f), nullptr);
    EXPECT_EQ(base->getAction(1.0f, tint), nullptr);
    // Wrapping a missing action gives null again instead of an ease around nothing.
    EXPECT_EQ(base->wrapWithEasing(nullptr), nullptr);
    base->release();
}

TEST_F(ActionFrameTest, TintAndScaleActionsGoToTheFrameValues) {
    ActionTintFrame* tint = ActionTintFrame::create();
    tint->setColor(bolt::Color3B(10, 20, 30));
    applyOnce(tint->getAction(1.0f), 1.0f,
              [](bolt::Node* node) { EXPECT_EQ(node->getColor(), bolt::Color3B(10, 20, 30)); });

    ActionScaleFrame* scale = ActionScaleFrame::create();
    scale->setScaleX(2.0f);
    scale->setScaleY(3.0f);
    // An ease changes the pace on the way, not the goal, so at full time the scales are still
    // exactly 2 and 3.
    scale->setEasingType(4);
    applyOnce(scale->getAction(1.0f), 1.0f, [](bolt::Node* node) {
        EXPECT_FLOAT_EQ(node->getScaleX(), 2.0f);
        EXPECT_FLOAT_EQ(node->getScaleY(), 3.0f);
    });
}

}  // namespace action_frame_test
}  // namespace studio
