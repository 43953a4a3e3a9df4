/*
 * Checks how a loading bar turns its percent into a visible length, by counting pixels along the
 * bar's rows. The image is red on the left and blue on the right, so a count tells both how much
 * is shown and which end of the image it comes from. Plain bars cut the image, while sliced bars
 * are resized to their share of the custom length. Each count renders the scene first, so changes
 * made since the last draw are included.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bolt/foundation/ObjectFactory.h"
#include "bolt/ui/widgets/LoadingBar.h"
#include "tests/ui/widgets/WidgetTestSupport.h"

namespace bolt {
namespace loading_bar_test {

using ui::LoadingBar;

bool isRed(const Color4B& c) {
    return c.r > 200 && c.g < 50 && c.b < 50;
}
bool isBlue(const Color4B& c) {
    return c.b > 200 && c.r < 50 && c.g < 50;
}
// A brightness test that ignores hue: zero lit pixels means an empty stretch, and a full count
// means a filled one.
bool isLit(const Color4B& c) {
    return c.r > 60 || c.g > 60 || c.b > 60;
}

// Bars with their bottom-left corner at (200, 150) on the running scene, on a 200 x 20 image whose
// left half is red and right half blue.
class LoadingBarTest : public widget_test::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        if (HasFatalFailure()) return;
        image = writeImage("bar.png", 200, 20,
                           [](int x, int) { return x < 100 ? renderer_test::kRed : renderer_test::kBlue; });
        // Checked for null before the next line uses the result of the same call directly.
        ASSERT_NE(textures->addImage(image), nullptr);
        textures->addImage(image)->setAliasTexParameters();
    }

    LoadingBar* placedBar(LoadingBar* bar) {
        bar->setAnchorPoint(Vec2::ZERO);
        bar->setPosition(Vec2(200, 150));
        scene->addChild(bar);
        return bar;
    }
    // Pixels of the bar's row band (y 150..169) between two x values that pass the test.
    int rowPixels(int left, int right, bool (*test)(const Color4B&)) {
        // Rendering here lets a test change the percent or direction and count at once, with no
        // draw of its own.
        render(scene);
        return countPixels(left, 150, right, 169, test);
    }

    std::string image;
};

TEST_F(LoadingBarTest, PercentCutsTheImageFromTheLeftOrTheMirroredRightEnd) {
    LoadingBar* bar = placedBar(LoadingBar::create(image, 25));
    EXPECT_EQ(bar->getDescription(), "LoadingBar");
    EXPECT_EQ(bar->getContentSize(), Size(200, 20));
    EXPECT_FLOAT_EQ(bar->getPercent(), 25.0f);
    // 25 percent of 200: the left 50 points of the image, the rest empty.
    EXPECT_EQ(rowPixels(200, 249, isRed), 50 * 20);
    EXPECT_EQ(rowPixels(250, 449, isLit), 0);

    // 75 percent of 200 is 150 points: all 100 red ones, then 50 of the blue half.
    bar->setPercent(75);
    EXPECT_EQ(rowPixels(200, 299, isRed), 100 * 20);
    EXPECT_EQ(rowPixels(300, 349, isBlue), 50 * 20);
    EXPECT_EQ(rowPixels(350, 449, isLit), 0);

    // From the right: anchored at the bar's right end and mirrored.
    bar->setDirection(LoadingBar::FillDirection::RIGHT);
    EXPECT_EQ(bar->getDirection(), LoadingBar::FillDirection::RIGHT);
    // The empty quarter is now on the left, x 200 to 249. Mirroring puts the image's red start at
    // the right end, so red fills 300 to 399 and the 50 blue points lie to its left.
    EXPECT_EQ(rowPixels(200, 249, isLit), 0);
    EXPECT_EQ(rowPixels(250, 299, isBlue), 50 * 20);
    EXPECT_EQ(rowPixels(300, 399, isRed), 100 * 20);
    bar->setDirection(LoadingBar::FillDirection::LEFT);
    // Going back to the left must undo both the anchor and the mirroring, or red would not start
    // at x = 200.
    EXPECT_EQ(rowPixels(200, 299, isRed), 100 * 20);
}

TEST_F(LoadingBarTest, PercentIsClampedAndKeptUntilThereIsAnImage) {
    LoadingBar* bar = placedBar(LoadingBar::create());
    EXPECT_FLOAT_EQ(bar->getPercent(), 100.0f);
    bar->setPercent(150);
    EXPECT_FLOAT_EQ(bar->getPercent(), 100.0f);
    bar->setPercent(-5);
    EXPECT_FLOAT_EQ(bar->getPercent(), 0.0f);
    // NaN equals nothing, itself included, so this comparison would fail if NaN were stored as
    // given.
    bar->setPercent(NAN);
    EXPECT_FLOAT_EQ(bar->getPercent(), 0.0f);

    bar->setPercent(30);  // no image yet: only stored
    EXPECT_EQ(rowPixels(150, 450, isLit), 0);
    // Loading the image applies the stored 30 percent without another setPercent call: 0.3 * 200 =
    // 60 points.
    bar->loadTexture(image);
    EXPECT_EQ(rowPixels(200, 259, isRed), 60 * 20);
    EXPECT_EQ(rowPixels(260, 449, isLit), 0);

    // No image, a custom size: percent changes draw nothing and do not fail.
    LoadingBar* empty = LoadingBar::create();
    // With adaption off the bar has a length of its own even without an image, so the percent
    // change has a size to work on.
    empty->ignoreContentAdaptWithSize(false);
    empty->setContentSize(Size(100, 10));
    empty->setPosition(Vec2(600, 400));
    scene->addChild(empty);
    empty->setPercent(40);
    render(scene);
    EXPECT_FLOAT_EQ(empty->getPercent(), 40.0f);
    // The area spans 100 points to both sides of the position, enough for the 100-point bar
    // whatever its anchor point is.
    EXPECT_EQ(countPixels(500, 350, 700, 450, isLit), 0);
}

TEST_F(LoadingBarTest, SlicedTheBarIsItsShareOfTheCustomLength) {
    LoadingBar* bar = placedBar(LoadingBar::create(image, 25));
    bar->setScale9Enabled(true);
    EXPECT_FALSE(bar->isIgnoreContentAdaptWithSize());
    bar->ignoreContentAdaptWithSize(true);  // no effect while sliced
    EXPECT_FALSE(bar->isIgnoreContentAdaptWithSize());
    bar->setCapInsets(Rect(10, 5, 10, 30));  // taller than the image: y and height are 0
    EXPECT_EQ(bar->getCapInsets(), Rect(10, 0, 10, 0));
    // Valid insets replace the ones whose vertical part was dropped, before the sliced bar is
    // drawn.
    bar->setCapInsets(Rect(10, 5, 10, 10));
    bar->setContentSize(Size(300, 20));
    render(scene);
    // 25 percent of 300.
    EXPECT_EQ(rowPixels(200, 274, isLit), 75 * 20);
    EXPECT_EQ(rowPixels(275, 549, isLit), 0);
    bar->setPercent(50);
    EXPECT_EQ(rowPixels(200, 349, isLit), 150 * 20);
    EXPECT_EQ(rowPixels(350, 549, isLit), 0);

    bar->setScale9Enabled(false);
    EXPECT_TRUE(bar->isIgnoreContentAdaptWithSize());
    // The size falls back to that of the image, not to the 300 points set while sliced.
    EXPECT_EQ(bar->getContentSize(), Size(200, 20));
}

TEST_F(LoadingBarTest, AFactoryMadeOrClonedBarKeepsImagePercentAndDirection) {
    auto* made = dynamic_cast<LoadingBar*>(ObjectFactory::getInstance()->createObject("LoadingBar"));
    ASSERT_NE(made, nullptr);

    LoadingBar* model = LoadingBar::create(image, 25);
    model->setDirection(LoadingBar::FillDirection::RIGHT);
    model->setCapInsets(Rect(10, 5, 10, 10));
    auto* copy = dynamic_cast<LoadingBar*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->getPercent(), 25.0f);
    EXPECT_EQ(copy->getDirection(), LoadingBar::FillDirection::RIGHT);
    EXPECT_EQ(copy->getCapInsets(), Rect(10, 5, 10, 10));
    placedBar(copy);
    // 25 percent from the right covers x 350 to 399. Red there shows that the copy is mirrored
    // too, as the image's own right end is blue.
    EXPECT_EQ(rowPixels(350, 399, isRed), 50 * 20);
    EXPECT_EQ(rowPixels(200, 349, isLit), 0);
}

}  // namespace loading_bar_test
}  // namespace bolt
