#include <gtest/gtest.h>

#include <string>

#include "bolt/controls/ControlSlider.h"
#include "bolt/scene/sprites/Sprite.h"
#include "tests/controls/ControlTestSupport.h"

namespace bolt {
namespace control_test {

using extension::ControlSlider;

// A slider with a 200 x 20 blue track, a green bar and a 20 x 30 red thumb, its track's left end at
// (100, 300) of the scene.
class ControlSliderTest : public ControlTest {
protected:
    ControlSlider* shownSlider() {
        ControlSlider* made = ControlSlider::create(solid("track.png", 200, 20, renderer_test::kBlue),
                                                    solid("bar.png", 200, 20, renderer_test::kGreen),
                                                    solid("thumb.png", 20, 30, renderer_test::kRed));
        EXPECT_NE(made, nullptr);
        if (made) show(made, 100, 285);
        return made;
    }
    // World point of a track position (0 to 200).
    static Vec2 track(float x) { return Vec2(100 + x, 300); }
};

TEST_F(ControlSliderTest, DraggingMapsTheTrackOntoTheRangeThenTheAllowedRange) {
    ControlSlider* slider = shownSlider();
    ASSERT_NE(slider, nullptr);
    EXPECT_TRUE(slider->getContentSize().equalsWithin(Size(200, 30)));
    EXPECT_FLOAT_EQ(slider->getValue(), 0.0f);

    began(1, track(100).x, track(100).y);
    EXPECT_NEAR(slider->getValue(), 0.5f, 1e-4);
    EXPECT_TRUE(slider->isSelected());
    EXPECT_FALSE(slider->getThumbSprite()->isVisible());
    EXPECT_TRUE(slider->getSelectedThumbSprite()->isVisible());
    moved(1, track(400).x, track(400).y);
    EXPECT_FLOAT_EQ(slider->getValue(), 1.0f);
    ended(1, track(400).x, track(400).y);
    EXPECT_FALSE(slider->isSelected());
    EXPECT_TRUE(slider->getThumbSprite()->isVisible());
    // Began, moved, and the end settling on the thumb's place.
    EXPECT_EQ(events, "256 256 256 ");

    slider->setMaximumAllowedValue(0.8f);
    slider->setMinimumAllowedValue(0.25f);
    // Left of the track (within half a thumb) holds x at the track's start.
    began(1, track(-5).x, track(-5).y + 10);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.25f);
    moved(1, track(260).x, track(260).y);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.8f);
    EXPECT_FLOAT_EQ(slider->getThumbSprite()->getPosition().x, 160.0f);
    // A cancelled drag ends the drag as a release would.
    cancel(1);
    EXPECT_FALSE(slider->isSelected());
    EXPECT_TRUE(slider->getThumbSprite()->isVisible());
}

TEST_F(ControlSliderTest, RangeChangesMoveTheOtherEndAndTheValue) {
    struct Case {
        bool setMinimum;
        float to;
        float minimum, maximum, value, allowed;
    };
    const Case cases[] = {
        {true, 5, 5, 6, 5, 5},
        {false, -3, -4, -3, -3, -3},
        {true, -2, -2, 1, 0, -2},
        {false, 4, 0, 4, 0, 4},
        // v + 1 rounds back to v: an empty range, drawn from its start.
        {true, 1e30f, 1e30f, 1e30f, 1e30f, 1e30f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.to));
        ControlSlider* slider = shownSlider();
        events.clear();
        if (c.setMinimum)
            slider->setMinimumValue(c.to);
        else
            slider->setMaximumValue(c.to);
        EXPECT_FLOAT_EQ(slider->getMinimumValue(), c.minimum);
        EXPECT_FLOAT_EQ(slider->getMaximumValue(), c.maximum);
        EXPECT_FLOAT_EQ(slider->getValue(), c.value);
        EXPECT_FLOAT_EQ(c.setMinimum ? slider->getMinimumAllowedValue() : slider->getMaximumAllowedValue(),
                        c.allowed);
        EXPECT_EQ(events, "256 ");
        const float span = c.maximum - c.minimum;
        EXPECT_FLOAT_EQ(slider->getThumbSprite()->getPosition().x, span > 0 ? (c.value - c.minimum) / span * 200 : 0);
    }
}

TEST_F(ControlSliderTest, TheThumbWidensTheHitBoxAndDisablingDimsIt) {
    ControlSlider* slider = shownSlider();
    // The box runs from x 100 to 300; half a thumb (10) further on either side is still the slider.
    began(1, 91, 300);
    EXPECT_EQ(events, "256 ");
    ended(1, 91, 300);
    events.clear();
    tap(89, 300);
    EXPECT_EQ(events, "");

    slider->setEnabled(false);
    EXPECT_EQ(slider->getThumbSprite()->getOpacity(), 128);
    tap(track(100).x, track(100).y);
    EXPECT_EQ(events, "");
    slider->setEnabled(true);
    EXPECT_EQ(slider->getThumbSprite()->getOpacity(), 255);
}

TEST_F(ControlSliderTest, TheBarCoversTheTrackLeftOfTheThumb) {
    ControlSlider* slider = shownSlider();
    slider->setValue(0.5f);
    slider->getThumbSprite()->setVisible(false);
    renderScene();
    label_test::PixelBox bar = findBox([](const Color4B& c) { return c.g > 200 && c.r < 50 && c.b < 50; });
    EXPECT_EQ(bar.left, 100);
    EXPECT_EQ(bar.width(), 100);
    EXPECT_EQ(renderer_test::pixel(250, 300), renderer_test::kBlue);
}

TEST_F(ControlSliderTest, MissingImagesGiveNoSlider) {
    const std::string track = solid("track.png", 200, 20, renderer_test::kBlue);
    EXPECT_EQ(ControlSlider::create(track, "no/bar.png", track), nullptr);
    EXPECT_EQ(ControlSlider::create(track, track, track, "no/selected.png"), nullptr);
    EXPECT_EQ(ControlSlider::create(Sprite::create(track), nullptr, Sprite::create(track)), nullptr);
}

// Each sprite setter takes nil (a script's call): a drag then works on what is left, and without a
// track every place is the start of the range.
TEST_F(ControlSliderTest, ADragWithTheSpritesTakenAwayKeepsTheValueInRange) {
    ControlSlider* slider = shownSlider();
    ASSERT_NE(slider, nullptr);
    slider->setThumbSprite(nullptr);
    slider->setSelectedThumbSprite(nullptr);
    began(1, track(100).x, track(100).y);
    EXPECT_NEAR(slider->getValue(), 0.5f, 1e-4);
    ended(1, track(100).x, track(100).y);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.0f);  // the end settles on a thumb that is not there
    EXPECT_FALSE(slider->isSelected());

    slider->setBackgroundSprite(nullptr);
    slider->setProgressSprite(nullptr);
    began(1, track(150).x, track(150).y);
    moved(1, track(180).x, track(180).y);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.0f);
    cancel(1);
    EXPECT_FALSE(slider->isSelected());
}

TEST_F(ControlSliderTest, AValueHandlerMayRemoveTheSliderAtTouchEnd) {
    ControlSlider* slider = shownSlider();
    ASSERT_NE(slider, nullptr);
    drainPool();
    const ssize_t shown = scene->getChildrenCount();
    Remover remover;
    remover.armed = false;
    slider->addTargetAction(&remover, Remover::removeAction(), ControlEvent::ValueChanged);
    began(1, track(50).x, track(50).y);
    moved(1, track(120).x, track(120).y);
    // The end settles the value on the thumb's place and sends it: that handler closes the slider.
    remover.armed = true;
    ended(1, track(120).x, track(120).y);
    EXPECT_EQ(remover.calls, 3);
    EXPECT_EQ(scene->getChildrenCount(), shown - 1);
}

}  // namespace control_test
}  // namespace bolt
