/*
 * Exercises an on/off switch through touches, setter calls and rendered pixels. Two things are
 * followed side by side: the logical state, which changes at once, and the strip's x position,
 * which a tap moves by an action over several frames. A touch without movement toggles on release,
 * while a dragged one takes its state from the side where it ends. The shared journal shows how
 * often the change was reported.
 */
#include <gtest/gtest.h>

#include <string>

#include "bolt/controls/ControlSwitch.h"
#include "bolt/scene/sprites/Sprite.h"
#include "tests/controls/ControlTestSupport.h"

namespace bolt {
namespace control_test {

using extension::ControlState;
using extension::ControlSwitch;

// An 80 x 30 switch at (300, 200): a green "on" half and a blue "off" half of 60 x 30 each and a
// 30 x 30 red thumb, so the strip slides between 0 (on) and 15 - 60 = -45 (off).
class ControlSwitchTest : public ControlTest {
protected:
    ControlSwitch* shownSwitch() {
        // The sprites go in as mask, on half, off half, thumb. The mask's 80 x 30 is also the size
        // the control ends up with.
        ControlSwitch* made = ControlSwitch::create(sprite("mask.png", 80, 30, renderer_test::kWhite),
                                                    sprite("on.png", 60, 30, renderer_test::kGreen),
                                                    sprite("off.png", 60, 30, renderer_test::kBlue),
                                                    sprite("thumb.png", 30, 30, renderer_test::kRed));
        EXPECT_NE(made, nullptr);
        if (made) show(made, 300, 200);
        return made;
    }
    Sprite* sprite(const std::string& name, int width, int height, const Color4B& colour) {
        return Sprite::create(solid(name, width, height, colour));
    }
    // Reads 0 when on, -45 when off, and something between while the strip slides.
    float strip(ControlSwitch* control) { return control->getSwitchSprite()->getSliderXPosition(); }
};

TEST_F(ControlSwitchTest, ATapTogglesAndSlidesTheStrip) {
    ControlSwitch* control = shownSwitch();
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->isOn());
    EXPECT_TRUE(control->getContentSize().equalsWithin(Size(80, 30)));
    EXPECT_FLOAT_EQ(control->getSwitchSprite()->getOffPosition(), -45.0f);

    // The press lands on the switch's middle and darkens the thumb; the release in the same place
    // counts as a tap.
    began(1, 340, 215);
    EXPECT_EQ(control->getSwitchSprite()->getThumbSprite()->getColor(), Color3B(166, 166, 166));
    ended(1, 340, 215);
    EXPECT_FALSE(control->isOn());
    EXPECT_EQ(events, "256 ");
    EXPECT_EQ(control->getSwitchSprite()->getThumbSprite()->getColor(), Color3B::WHITE);
    // The state is already off, but after 0.1 s the strip is still under way. By 0.4 s in total it
    // has arrived at -45.
    runActions(0.1f);
    EXPECT_GT(strip(control), -45.0f);
    EXPECT_LT(strip(control), 0.0f);
    runActions(0.3f);
    EXPECT_FLOAT_EQ(strip(control), -45.0f);

    // A cancelled touch settles like an ended one.
    began(1, 340, 215);
    cancel(1);
    EXPECT_TRUE(control->isOn());
    EXPECT_EQ(events, "256 256 ");
}

TEST_F(ControlSwitchTest, ADragIsDecidedByTheReleaseSide) {
    struct Case {
        bool startOn;
        float releaseX;  // scene x; the switch's middle is at 340
        bool on;
    };
    // Both starting states appear with both release sides, so the outcome must come from the side
    // alone: 320 is left of 340 and gives off, 350 is right of it and gives on, even from off.
    const Case cases[] = {{true, 320, false}, {true, 360, true}, {false, 350, true}, {false, 330, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.releaseX));
        ControlSwitch* control = shownSwitch();
        control->setOn(c.startOn);
        // Setting the start state journals an event of its own, which must not be counted with the
        // drag's.
        events.clear();
        began(1, 340, 215);
        // Far beyond either end the strip is held there.
        moved(1, 500, 215);
        EXPECT_FLOAT_EQ(strip(control), 0.0f);
        moved(1, 100, 215);
        EXPECT_FLOAT_EQ(strip(control), -45.0f);
        EXPECT_TRUE(control->hasMoved());
        moved(1, c.releaseX, 215);
        ended(1, c.releaseX, 215);
        EXPECT_EQ(control->isOn(), c.on);
        // One report per drag, also where the state ends as it began, as with on released at 360.
        EXPECT_EQ(events, "256 ");
        // The next case puts its switch in the same place, and its touches must not meet this one
        // as well.
        control->removeFromParent();
    }
}

TEST_F(ControlSwitchTest, SettingAndDisablingKeepTheState) {
    ControlSwitch* control = shownSwitch();
    // A new switch is already on; setting the same state again still reports.
    control->setOn(true);
    EXPECT_EQ(events, "256 ");
    control->setOn(false);
    // No actions have been run since the call: here the setter has the strip at its end at once,
    // unlike a tap.
    EXPECT_FLOAT_EQ(strip(control), -45.0f);

    // Disabling keeps the state Normal, where a plain control changes to Disabled. It shows in the
    // halved opacity, and the tap below neither toggles nor reports.
    control->setEnabled(false);
    EXPECT_EQ(control->getState(), ControlState::Normal);
    EXPECT_EQ(control->getSwitchSprite()->getOpacity(), 128);
    tap(340, 215);
    EXPECT_FALSE(control->isOn());
    EXPECT_EQ(events, "256 256 ");
}

TEST_F(ControlSwitchTest, TheMaskClipsTheStrip) {
    ControlSwitch* control = shownSwitch();
    // The red thumb lies over the halves and could cover a sampled pixel.
    control->getSwitchSprite()->getThumbSprite()->setVisible(false);
    renderScene();
    // On: the green half fills the left of the mask; nothing is drawn past its right edge.
    EXPECT_EQ(renderer_test::pixel(310, 215), renderer_test::kGreen);
    // The mask ends at x 380, so 395 is 15 points outside it.
    EXPECT_EQ(renderer_test::pixel(395, 215), renderer_test::kBlack);
    control->setOn(false);
    renderScene();
    // Off, the blue half shows on the right. x 295 is 5 points left of the mask, on the side the
    // strip has moved towards, and must stay black.
    EXPECT_EQ(renderer_test::pixel(370, 215), renderer_test::kBlue);
    EXPECT_EQ(renderer_test::pixel(295, 215), renderer_test::kBlack);
}

TEST_F(ControlSwitchTest, AFaceThatCannotBeMadeGivesNoSwitch) {
    // One image can stand in for several parts because the creators are expected to refuse before
    // a switch comes out.
    Sprite* image = sprite("on.png", 60, 30, renderer_test::kGreen);
    EXPECT_EQ(ControlSwitch::create(nullptr, image, image, image), nullptr);
    EXPECT_EQ(extension::ControlSwitchSprite::create(nullptr, image, image, image, nullptr, nullptr), nullptr);
    // Here the mask is given and the thumb is the part that cannot be had: the path names an image
    // the test has not written.
    EXPECT_EQ(ControlSwitch::create(image, image, image, Sprite::create("no/thumb.png")), nullptr);
}

}  // namespace control_test
}  // namespace bolt
