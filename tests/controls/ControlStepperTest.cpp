/*
 * Drives a real stepper with injected fingers and simulated frames, and checks its value, part
 * colours and event journal. A press marks a half, held time repeats the step, and the release
 * makes a step of its own and reports it. The fixture puts the stepper on the running scene, which
 * also starts the journal the tests compare with. Time passes just when a test runs the scheduler,
 * so a press without frames between its start and its end steps once.
 */
#include <gtest/gtest.h>

#include <string>

#include "bolt/controls/ControlStepper.h"
#include "bolt/director/Scheduler.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/text-and-drawing/Label.h"
#include "tests/controls/ControlTestSupport.h"

namespace bolt {
namespace control_test {

using extension::ControlStepper;

// Exact colours the stepper gives its labels and its pressed half. The disabled label colour marks
// a direction with no room left, as minus has at value 0 without wrapping.
const Color3B kEnabledLabel(55, 55, 55);
const Color3B kDisabledLabel(147, 147, 147);
const Color3B kPressed(166, 166, 166);

// A stepper of two 50 x 40 halves at (300, 200): minus over x 300 to 350, plus over 350 to 400.
class ControlStepperTest : public ControlTest {
protected:
    // The null check is written out because gtest's ASSERT macros return void and do not compile
    // in a function with a result. Callers assert on the pointer instead.
    ControlStepper* shownStepper() {
        const std::string half = solid("half.png", 50, 40, renderer_test::kWhite);
        ControlStepper* made = ControlStepper::create(Sprite::create(half), Sprite::create(half));
        EXPECT_NE(made, nullptr);
        if (made) show(made, 300, 200);
        return made;
    }
    // Runs the scheduler for the given time in 0.05 s frames.
    void hold(float seconds) {
        // The 0.001 s of slack absorbs float rounding in the summed t: 1.0 s is 20 frames, and a
        // sum just under 1.0 must not add a 21st.
        for (float t = 0.0f; t < seconds - 0.001f; t += 0.05f) director->getScheduler()->runFrame(0.05f);
    }
    static constexpr float kMinus = 325, kPlus = 375, kY = 220;
};

TEST_F(ControlStepperTest, TapsStepAndTheEndsClampOrWrap) {
    ControlStepper* stepper = shownStepper();
    ASSERT_NE(stepper, nullptr);
    EXPECT_TRUE(stepper->getContentSize().equalsWithin(Size(100, 40)));
    EXPECT_EQ(stepper->getMinusLabel()->getColor(), kDisabledLabel);

    // The press alone colours the half and journals nothing; value and event come with the
    // release.
    began(1, kPlus, kY);
    EXPECT_EQ(stepper->getPlusSprite()->getColor(), kPressed);
    EXPECT_EQ(events, "");
    ended(1, kPlus, kY);
    EXPECT_DOUBLE_EQ(stepper->getValue(), 1.0);
    EXPECT_EQ(events, "256 ");
    EXPECT_EQ(stepper->getMinusLabel()->getColor(), kEnabledLabel);
    EXPECT_EQ(stepper->getPlusSprite()->getColor(), Color3B::WHITE);

    // Starts from the maximum: the plus tap would make 101, is held at 100, and still reports once
    // although the value stays.
    stepper->setValue(100);
    events.clear();
    tap(kPlus, kY);
    EXPECT_DOUBLE_EQ(stepper->getValue(), 100.0);
    EXPECT_EQ(events, "256 ");
    EXPECT_EQ(stepper->getPlusLabel()->getColor(), kDisabledLabel);

    // With wrapping on, an end no longer blocks its direction, so the plus label is enabled again
    // at 100. Plus then goes from 100 to 0, and minus from 0 back to 100.
    stepper->setWraps(true);
    EXPECT_EQ(stepper->getPlusLabel()->getColor(), kEnabledLabel);
    tap(kPlus, kY);
    EXPECT_DOUBLE_EQ(stepper->getValue(), 0.0);
    tap(kMinus, kY);
    EXPECT_DOUBLE_EQ(stepper->getValue(), 100.0);
}

// Either sprite's setter takes nil (a script's call): taps still step, and without the minus
// sprite the whole control is plus.
TEST_F(ControlStepperTest, TapsStepWithTheSpritesTakenAway) {
    ControlStepper* stepper = shownStepper();
    ASSERT_NE(stepper, nullptr);
    // 50 is far from both ends, so clamping cannot hide a missing or reversed step.
    stepper->setValue(50);
    stepper->setPlusSprite(nullptr);
    tap(kPlus, kY);
    EXPECT_DOUBLE_EQ(stepper->getValue(), 51.0);
    tap(kMinus, kY);
    EXPECT_DOUBLE_EQ(stepper->getValue(), 50.0);
    stepper->setMinusSprite(nullptr);
    tap(kMinus, kY);
    EXPECT_DOUBLE_EQ(stepper->getValue(), 51.0);
}

TEST_F(ControlStepperTest, HoldingRepeatsSlowlyFirst) {
    ControlStepper* stepper = shownStepper();
    began(1, kPlus, kY);
    hold(1.0f);
    // Steps at 0.45 s and 0.90 s.
    EXPECT_DOUBLE_EQ(stepper->getValue(), 2.0);
    EXPECT_EQ(events, "256 256 ");
    // Now 2.5 s in total; the next repeat would come at 2.55 s, so six steps have run.
    hold(1.5f);
    // 1.35 s, 1.80 s, then every 0.15 s from 2.25 s: 2.25 and 2.40.
    EXPECT_DOUBLE_EQ(stepper->getValue(), 6.0);
    // The release adds its own step on top of the six repeats.
    ended(1, kPlus, kY);
    EXPECT_DOUBLE_EQ(stepper->getValue(), 7.0);
    // Released: no more steps.
    hold(1.0f);
    EXPECT_DOUBLE_EQ(stepper->getValue(), 7.0);
}

TEST_F(ControlStepperTest, SlidingOutStopsTheRepeatAndBackInRestartsIt) {
    ControlStepper* stepper = shownStepper();
    began(1, kPlus, kY);
    // Shorter than the 0.45 s before the first repeat, so nothing has stepped yet.
    hold(0.3f);
    // x 500 lies beyond the right edge at 400: the mark goes, and a further second of holding
    // steps nothing.
    moved(1, 500, kY);
    EXPECT_EQ(stepper->getTouchedPart(), ControlStepper::Part::None);
    EXPECT_EQ(stepper->getPlusSprite()->getColor(), Color3B::WHITE);
    hold(1.0f);
    EXPECT_DOUBLE_EQ(stepper->getValue(), 0.0);
    moved(1, kPlus, kY);
    // Coming back starts the wait afresh. Had the earlier 0.3 s counted, a step would come within
    // these 0.4 s; instead it comes in the next 0.1 s, when 0.45 s is passed.
    hold(0.4f);
    EXPECT_DOUBLE_EQ(stepper->getValue(), 0.0);
    hold(0.1f);
    EXPECT_DOUBLE_EQ(stepper->getValue(), 1.0);
    // A cancelled press steps no more.
    cancel(1);
    hold(1.0f);
    EXPECT_DOUBLE_EQ(stepper->getValue(), 1.0);
}

TEST_F(ControlStepperTest, PressingMinusAtTheMinimumMarksNothingButTheReleaseStillReports) {
    ControlStepper* stepper = shownStepper();
    // The value starts at 0 and wrapping is off, so minus has nowhere to go: no part is marked and
    // holding runs no repeat.
    began(1, kMinus, kY);
    EXPECT_EQ(stepper->getTouchedPart(), ControlStepper::Part::None);
    EXPECT_EQ(stepper->getMinusSprite()->getColor(), Color3B::WHITE);
    hold(1.0f);
    EXPECT_EQ(events, "");
    ended(1, kMinus, kY);
    EXPECT_DOUBLE_EQ(stepper->getValue(), 0.0);
    EXPECT_EQ(events, "256 ");

    events.clear();
    // The range already is 0 to 100, yet both setters report: callers get an event even when
    // neither the limits nor the value change.
    stepper->setMinimumValue(0);
    stepper->setMaximumValue(100);
    EXPECT_EQ(events, "256 256 ");
}

}  // namespace control_test
}  // namespace bolt
