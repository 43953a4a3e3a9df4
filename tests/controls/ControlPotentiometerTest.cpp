/*
 * Turns a knob with simulated finger drags and checks the value, the progress, the thumb and the
 * events that follow. clock() places a finger by its angle round the knob, and turn() strings such
 * points into a press, a drag and a release. The knob adds the angle swept to the value it already
 * has, so each turn starts from the result of the one before and their order within a test
 * matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "bolt/controls/ControlPotentiometer.h"
#include "bolt/director/events/Touch.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/text-and-drawing/effects/ProgressTimer.h"
#include "tests/controls/ControlTestSupport.h"

namespace bolt {
namespace control_test {

using extension::ControlPotentiometer;

// A knob of an 80 x 80 track centred on its origin at (400, 300): touches count within 40 of it.
class ControlPotentiometerTest : public ControlTest {
protected:
    ControlPotentiometer* shownKnob() {
        ControlPotentiometer* made =
            ControlPotentiometer::create(solid("track.png", 80, 80, renderer_test::kBlue),
                                         solid("progress.png", 80, 80, renderer_test::kGreen),
                                         solid("thumb.png", 10, 30, renderer_test::kRed));
        EXPECT_NE(made, nullptr);
        // EXPECT does not stop the helper, and a function that returns a value cannot use ASSERT,
        // so a missing knob goes back as null for the caller to check.
        if (made) show(made, 400, 300);
        return made;
    }
    // The point at the given clock angle (degrees clockwise from 12 o'clock) and distance from the
    // knob's centre.
    static Vec2 clock(float degrees, float distance = 30) {
        const float radians = degrees * 3.14159265f / 180.0f;
        // Sine gives x and cosine y because the angle starts at 12 o'clock and runs clockwise: 0
        // is (400, 330), 90 is (430, 300) and 180 is (400, 270).
        return Vec2(400 + distance * std::sin(radians), 300 + distance * std::cos(radians));
    }
    // Drags in steps of 15 degrees, which leaves no doubt about the way round: turn(0, 90) moves
    // to 15, 30 and so on up to 90. The span should be a multiple of 15, otherwise the last move
    // stops short of toDegrees.
    void turn(float fromDegrees, float toDegrees) {
        began(1, clock(fromDegrees).x, clock(fromDegrees).y);
        const float step = toDegrees > fromDegrees ? 15.0f : -15.0f;
        for (float d = fromDegrees + step; step > 0 ? d <= toDegrees : d >= toDegrees; d += step)
            moved(1, clock(d).x, clock(d).y);
        ended(1, clock(toDegrees).x, clock(toDegrees).y);
    }
};

TEST_F(ControlPotentiometerTest, TheValueDrivesTheProgressAndTheThumb) {
    ControlPotentiometer* knob = shownKnob();
    ASSERT_NE(knob, nullptr);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.0f);
    EXPECT_FLOAT_EQ(knob->getProgressTimer()->getPercentage(), 0.0f);
    EXPECT_FLOAT_EQ(knob->getThumbSprite()->getRotation(), 0.0f);
    knob->setValue(0.25f);
    EXPECT_FLOAT_EQ(knob->getProgressTimer()->getPercentage(), 25.0f);
    EXPECT_FLOAT_EQ(knob->getThumbSprite()->getRotation(), 90.0f);
    knob->setValue(3.0f);
    EXPECT_FLOAT_EQ(knob->getValue(), 1.0f);
    EXPECT_EQ(events, "256 256 ");

    knob->setMinimumValue(0.5f);
    EXPECT_FLOAT_EQ(knob->getValue(), 1.0f);
    // The value 1 is now above the range and goes to the minimum, 0.5, not to the new maximum.
    knob->setMaximumValue(0.75f);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.5f);
    // 0.25 is below the minimum of 0.5, so the minimum moves to 0.25 - 1 = -0.75 and the value
    // goes there too.
    knob->setMaximumValue(0.25f);
    EXPECT_FLOAT_EQ(knob->getMinimumValue(), -0.75f);
    EXPECT_FLOAT_EQ(knob->getValue(), -0.75f);
    // v + 1 rounds back to v: an empty range, shown from its start.
    knob->setMinimumValue(1e30f);
    EXPECT_FLOAT_EQ(knob->getValue(), 1e30f);
    // With minimum and maximum equal, the value's share of the range would be 0 / 0; it has to
    // come out as 0.
    EXPECT_FLOAT_EQ(knob->getProgressTimer()->getPercentage(), 0.0f);
    EXPECT_FLOAT_EQ(knob->getThumbSprite()->getRotation(), 0.0f);
}

TEST_F(ControlPotentiometerTest, TurningClockwiseAddsTheSweptShareOfTheRange) {
    ControlPotentiometer* knob = shownKnob();
    began(1, clock(0).x, clock(0).y);
    EXPECT_TRUE(knob->isSelected());
    EXPECT_EQ(knob->getThumbSprite()->getColor(), Color3B(166, 166, 166));
    ended(1, clock(0).x, clock(0).y);
    EXPECT_FALSE(knob->isSelected());
    EXPECT_EQ(knob->getThumbSprite()->getColor(), Color3B::WHITE);

    turn(0, 90);
    EXPECT_NEAR(knob->getValue(), 0.25f, 1e-3);
    // Across 6 o'clock the swept angle does not jump by a turn.
    turn(135, 225);
    // The knob stood at 0.25 and was gripped at 135 degrees without jumping there; only the 90
    // degrees swept count: 0.25 + 90 / 360 = 0.5.
    EXPECT_NEAR(knob->getValue(), 0.5f, 1e-3);
    turn(225, 135);
    EXPECT_NEAR(knob->getValue(), 0.25f, 1e-3);
    // Past the ends the value is held.
    turn(0, -90);
    EXPECT_NEAR(knob->getValue(), 0.0f, 1e-3);
}

// Each part's setter takes nil (a script's call): the knob turns about where its parts were.
TEST_F(ControlPotentiometerTest, AKnobWithoutItsTimerAndThumbStillTurns) {
    ControlPotentiometer* knob = shownKnob();
    ASSERT_NE(knob, nullptr);
    knob->setProgressTimer(nullptr);
    turn(0, 90);
    EXPECT_NEAR(knob->getValue(), 0.25f, 1e-3);
    knob->setThumbSprite(nullptr);
    turn(90, 180);
    EXPECT_NEAR(knob->getValue(), 0.5f, 1e-3);
    knob->setValue(0.75f);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.75f);
    EXPECT_FALSE(knob->isSelected());
}

TEST_F(ControlPotentiometerTest, TouchesCountStrictlyInsideTheCircleWhileEnabled) {
    ControlPotentiometer* knob = shownKnob();
    // Exactly on the circle is outside (a knob at the origin keeps the point exact).
    ControlPotentiometer* atOrigin = ControlPotentiometer::create(
        solid("track.png", 80, 80, renderer_test::kBlue), solid("progress.png", 80, 80, renderer_test::kGreen),
        solid("thumb.png", 10, 30, renderer_test::kRed));
    Touch touch;
    // Touch y runs down from the top, so winSize.height is world height 0 and this touch is
    // exactly 40 from the knob.
    touch.setTouchInfo(0, 40, winSize.height);
    EXPECT_FALSE(atOrigin->isTouchInside(&touch));
    touch.setTouchInfo(0, 39.9f, winSize.height);
    EXPECT_TRUE(atOrigin->isTouchInside(&touch));

    began(1, 441, 300);
    EXPECT_FALSE(knob->isSelected());
    ended(1, 441, 300);
    began(1, 439, 300);
    EXPECT_TRUE(knob->isSelected());
    cancel(1);
    EXPECT_FALSE(knob->isSelected());

    knob->setEnabled(false);
    EXPECT_EQ(knob->getThumbSprite()->getOpacity(), 128);
    // Only 10 from the centre, so it is the disabled state and not the circle that turns this
    // touch away.
    began(1, 400, 310);
    EXPECT_FALSE(knob->isSelected());
    ended(1, 400, 310);
}

TEST_F(ControlPotentiometerTest, AMissingImageGivesNoKnob) {
    const std::string image = solid("track.png", 80, 80, renderer_test::kBlue);
    EXPECT_EQ(ControlPotentiometer::create(image, "no/progress.png", image), nullptr);
    EXPECT_EQ(ControlPotentiometer::create(image, image, "no/thumb.png"), nullptr);
}

TEST_F(ControlPotentiometerTest, AValueHandlerMayRemoveTheKnobMidTurn) {
    ControlPotentiometer* knob = shownKnob();
    ASSERT_NE(knob, nullptr);
    // Leaves the scene holding the knob, so that its removal by the handler really frees it during
    // the move.
    drainPool();
    const ssize_t shown = scene->getChildrenCount();
    Remover remover;
    knob->addTargetAction(&remover, Remover::removeAction(), ControlEvent::ValueChanged);
    began(1, clock(0).x, clock(0).y);
    // The press alone does not change the value; these 30 degrees do, and the handler then removes
    // the knob, which must not be used from here on.
    moved(1, clock(30).x, clock(30).y);
    EXPECT_EQ(remover.calls, 1);
    EXPECT_EQ(scene->getChildrenCount(), shown - 1);
    ended(1, clock(30).x, clock(30).y);
    EXPECT_EQ(remover.calls, 1);
}

}  // namespace control_test
}  // namespace bolt
