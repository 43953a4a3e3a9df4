#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/ui/widgets/Slider.h"
#include "tests/ui/widgets/WidgetTestSupport.h"

namespace bolt {
namespace slider_test {

using ui::Slider;
using ui::Widget;

const Color4B kBarGray(128, 128, 128, 255);

bool isRed(const Color4B& c) {
    return c.r > 200 && c.g < 50 && c.b < 50;
}
bool isGreen(const Color4B& c) {
    return c.g > 200 && c.r < 50 && c.b < 50;
}
bool isBarGray(const Color4B& c) {
    return std::abs(c.r - 128) <= 3 && std::abs(c.g - 128) <= 3 && std::abs(c.b - 128) <= 3;
}
// Red drawn through the luminance shader.
bool isRedInGray(const Color4B& c) {
    return std::abs(c.r - 54) <= 3 && std::abs(c.g - 54) <= 3 && std::abs(c.b - 54) <= 3;
}

// A 300 x 20 slider with its bottom-left corner at (200, 150): a gray bar, a green progress image
// of the same size and a 20 x 20 red ball. Touch, percent and event callbacks write one journal.
class SliderTest : public widget_test::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        if (HasFatalFailure()) return;
        bar = writeImage("bar.png", 300, 20, [](int, int) { return kBarGray; });
        progress = writeImage("progress.png", 300, 20, [](int, int) { return renderer_test::kGreen; });
        ball = writeImage("ball.png", 20, 20, [](int, int) { return renderer_test::kRed; });
    }

    Slider* placedSlider(Slider* slider) {
        slider->setAnchorPoint(Vec2::ZERO);
        slider->setPosition(Vec2(200, 150));
        slider->addTouchEventListener([this](Ref*, Widget::TouchEventType type) {
            static const char* const names[] = {"began", "moved", "ended", "canceled"};
            events += std::string(names[static_cast<int>(type)]) + " ";
        });
        slider->addClickEventListener([this](Ref*) { events += "click "; });
        slider->addEventListener([this](Ref* sender, Slider::EventType type) {
            EXPECT_EQ(type, Slider::EventType::PERCENT_CHANGED);
            events += "p" + std::to_string(static_cast<Slider*>(sender)->getPercent()) + " ";
        });
        slider->setEventCallback([this](Ref*, int type) { events += "e" + std::to_string(type) + " "; });
        scene->addChild(slider);
        render(scene);  // the first fitting sets the bar length
        return slider;
    }
    Slider* standard() {
        Slider* slider = Slider::create(bar, ball);
        slider->loadProgressBarTexture(progress);
        return placedSlider(slider);
    }
    int pixels(int left, int bottom, int right, int top, bool (*test)(const Color4B&)) {
        render(scene);
        return countPixels(left, bottom, right, top, test);
    }

    std::string bar, progress, ball;
    std::string events;
};

TEST_F(SliderTest, ADragFromTheBallReportsThePercentAtEveryStep) {
    Slider* slider = standard();
    EXPECT_EQ(slider->getDescription(), "Slider");
    EXPECT_EQ(slider->getContentSize(), Size(300, 20));

    began(1, 200, 160);  // on the ball, at 0 percent
    moved(1, 350, 160);
    moved(1, 350.5f, 165);  // the same percent is reported again
    ended(1, 350.5f, 165);
    EXPECT_EQ(events, "began p0 e0 p50 e0 p50 e0 ended click ");
    EXPECT_EQ(slider->getPercent(), 50);

    // The ball sits at 50 percent, the progress fills the bar up to it.
    EXPECT_EQ(pixels(340, 150, 359, 169, isRed), 20 * 20);
    EXPECT_EQ(pixels(200, 150, 339, 169, isGreen), 140 * 20);
    EXPECT_EQ(pixels(360, 150, 499, 169, isBarGray), 140 * 20);

    // A touch on the bar off the ball is not claimed.
    events.clear();
    tap(450, 160);
    EXPECT_EQ(events, "");
    EXPECT_EQ(slider->getPercent(), 50);
}

TEST_F(SliderTest, FingersFarOffTheBarOrABarOfNoLengthGiveTheEnds) {
    // Shares far beyond the integer range stay well defined.
    Slider* slider = standard();
    began(1, 200, 160);
    moved(1, 3.0e10f, 160);
    EXPECT_EQ(slider->getPercent(), 100);
    moved(1, -3.0e10f, 160);
    EXPECT_EQ(slider->getPercent(), 0);
    moved(1, 260.9f, 160);  // 60.9 / 300: truncated toward zero
    EXPECT_EQ(slider->getPercent(), 20);
    ended(1, 260.9f, 160);
    slider->removeFromParent();

    // No bar image: a bar length of 0 maps right of the start to 100, the rest to 0.
    Slider* bare = Slider::create();
    bare->loadSlidBallTextureNormal(ball);
    placedSlider(bare);
    began(1, 200, 150);
    EXPECT_EQ(bare->getPercent(), 0);
    moved(1, 250, 150);
    EXPECT_EQ(bare->getPercent(), 100);
    moved(1, 150, 150);
    EXPECT_EQ(bare->getPercent(), 0);
    ended(1, 150, 150);
}

TEST_F(SliderTest, SetPercentClampsAndMovesBallAndProgressSilently) {
    Slider* slider = standard();
    slider->setPercent(250);
    EXPECT_EQ(slider->getPercent(), 100);
    slider->setPercent(-3);
    EXPECT_EQ(slider->getPercent(), 0);
    slider->setPercent(40);
    EXPECT_EQ(events, "");
    // The ball centred at x = 120, the progress cut to 0.4 of its image: 120 points.
    EXPECT_EQ(pixels(310, 150, 329, 169, isRed), 20 * 20);
    EXPECT_EQ(pixels(200, 150, 309, 169, isGreen), 110 * 20);
    EXPECT_EQ(pixels(330, 150, 499, 169, isGreen), 0);
}

TEST_F(SliderTest, TheBallShowsPressAndDisabledLooksWhileTheBarKeepsItsOwn) {
    Slider* slider = standard();
    slider->setPercent(50);
    began(1, 350, 160);
    render(scene);
    // Zoomed by 0.1 at once: 22 points around the same centre.
    const label_test::PixelBox zoomed = findBox(isRed);
    EXPECT_EQ(zoomed.width(), 22);
    EXPECT_EQ(zoomed.height(), 22);
    ended(1, 350, 160);
    render(scene);
    EXPECT_EQ(findBox(isRed).width(), 20);

    slider->setBright(false);
    EXPECT_EQ(pixels(340, 150, 359, 169, isRedInGray), 20 * 20);
    EXPECT_EQ(pixels(200, 150, 339, 169, isGreen), 140 * 20);
    EXPECT_EQ(pixels(360, 150, 499, 169, isBarGray), 140 * 20);

    // A ball-disabled image is shown instead of the gray ball.
    slider->loadSlidBallTextureDisabled(progress);
    slider->setBright(false);
    EXPECT_EQ(pixels(340, 150, 359, 169, isRedInGray), 0);
    slider->setBright(true);
    EXPECT_EQ(pixels(340, 150, 359, 169, isRed), 20 * 20);
}

TEST_F(SliderTest, SlicedBarsTakeTheCustomSizeAndTheProgressItsShare) {
    Slider* slider = standard();
    EXPECT_TRUE(slider->isIgnoreContentAdaptWithSize());
    slider->setScale9Enabled(true);
    EXPECT_FALSE(slider->isIgnoreContentAdaptWithSize());
    slider->ignoreContentAdaptWithSize(true);  // no effect while sliced
    EXPECT_FALSE(slider->isIgnoreContentAdaptWithSize());
    slider->setCapInsets(Rect(5, 5, 400, 10));  // wider than the images: x and width are 0
    EXPECT_EQ(slider->getCapInsetsBarRenderer(), Rect(0, 5, 0, 10));
    EXPECT_EQ(slider->getCapInsetsProgressBarRebderer(), Rect(0, 5, 0, 10));

    slider->setContentSize(Size(200, 20));
    slider->setPercent(25);
    render(scene);
    slider->setPercent(25);  // after the fitting of the new size
    // The ball at 50, the sliced progress 50 points long, the bar 200.
    EXPECT_EQ(pixels(240, 150, 259, 169, isRed), 20 * 20);
    EXPECT_EQ(pixels(200, 150, 239, 169, isGreen), 40 * 20);
    EXPECT_EQ(pixels(260, 150, 399, 169, isGreen), 0);
    EXPECT_EQ(pixels(260, 150, 399, 169, isBarGray), 140 * 20);
    EXPECT_EQ(pixels(400, 150, 499, 169, isBarGray), 0);

    slider->setScale9Enabled(false);
    EXPECT_TRUE(slider->isIgnoreContentAdaptWithSize());
}

TEST_F(SliderTest, AFactoryMadeOrClonedSliderKeepsImagesPercentAndListeners) {
    auto* made = dynamic_cast<Slider*>(ObjectFactory::getInstance()->createObject("Slider"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getPercent(), 0);

    Slider* model = standard();
    model->setPercent(50);
    model->setZoomScale(0.4f);
    model->setScale9Enabled(true);
    model->setCapInsets(Rect(10, 5, 10, 10));
    auto* copy = dynamic_cast<Slider*>(model->clone());
    ASSERT_NE(copy, nullptr);
    model->removeFromParent();
    EXPECT_EQ(copy->getPercent(), 50);
    EXPECT_TRUE(copy->isScale9Enabled());
    EXPECT_FLOAT_EQ(copy->getZoomScale(), 0.1f);
    EXPECT_EQ(copy->getCapInsetsBarRenderer(), Rect::ZERO);

    scene->addChild(copy);
    render(scene);
    EXPECT_EQ(pixels(340, 150, 359, 169, isRed), 20 * 20);
    began(1, 350, 160);
    ended(1, 350, 160);
    EXPECT_EQ(events, "began p50 e0 ended click ");
}

TEST_F(SliderTest, ATouchCallbackThatTakesTheSliderAwayEndsThePress) {
    Slider* slider = standard();
    slider->addTouchEventListener([this, slider](Ref*, Widget::TouchEventType type) {
        events += "removed ";
        if (type == Widget::TouchEventType::BEGAN) slider->removeFromParent();
    });
    // The scene holds the only reference, as in a game: the removal frees the slider.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    began(1, 200, 160);  // on the ball
    moved(1, 300, 160);
    ended(1, 300, 160);
    // No percent event from a slider that is gone, and no more touches for it.
    EXPECT_EQ(events, "removed ");
}

}  // namespace slider_test
}  // namespace bolt
