/*
 * Checks image views by drawing them on a running scene and counting pixels of known colours in
 * known rectangles, next to direct reads of size, flags and insets. The fixture writes two test
 * images, puts each view at one fixed corner and renders before it counts, so a size, scale or
 * crop still waiting for the next draw is applied first. Expected counts are plain areas, such as
 * 32 * 32 for one half of the wide image.
 */
#include <gtest/gtest.h>

#include <string>

#include "bolt/foundation/ObjectFactory.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/ui/sprites/Scale9Sprite.h"
#include "bolt/ui/widgets/ImageView.h"
#include "tests/ui/widgets/WidgetTestSupport.h"

namespace bolt {
namespace image_view_test {

using ui::ImageView;
using ui::Scale9Sprite;

bool isRed(const Color4B& c) {
    return c.r > 200 && c.g < 50 && c.b < 50;
}
bool isBlue(const Color4B& c) {
    return c.b > 200 && c.r < 50 && c.g < 50;
}
// True for a pixel with one channel above 60, whatever its colour, so a count covers all that was
// drawn on the dark background.
bool isLit(const Color4B& c) {
    return c.r > 60 || c.g > 60 || c.b > 60;
}

// Image views with their bottom-left corner at (200, 150) on the running scene, on a 64 x 32 image
// and a 30 x 30 band image (red corners, green edges, blue centre, 10-point bands).
class ImageViewTest : public widget_test::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // A fatal assertion leaves just the function it stands in, so a failed base set-up has to
        // be asked for here before its members are used.
        if (HasFatalFailure()) return;
        wide = writeImage("wide.png", 64, 32,
                          [](int x, int) { return x < 32 ? renderer_test::kRed : renderer_test::kBlue; });
        bands = writeImage("bands.png", 30, 30, [](int x, int y) {
            // Integer division gives the band: pixel (15, 25) has column 1 and row 2, so it is
            // green; (15, 15) is the blue centre.
            const int col = x / 10, row = y / 10;
            if (col == 1 && row == 1) return renderer_test::kBlue;
            if (col == 1 || row == 1) return renderer_test::kGreen;
            return renderer_test::kRed;
        });
        for (const std::string* name : {&wide, &bands}) {
            Texture2D* texture = textures->addImage(*name);
            ASSERT_NE(texture, nullptr);
            // Nearest sampling keeps the colour seams sharp when an image is stretched; blended
            // seam pixels would break the exact counts.
            texture->setAliasTexParameters();
        }
    }

    ImageView* placedView(ImageView* view) {
        view->setAnchorPoint(Vec2::ZERO);
        view->setPosition(Vec2(200, 150));
        scene->addChild(view);
        return view;
    }
    // Bounds are inclusive, so 200 to 231 is 32 columns.
    int pixels(int left, int bottom, int right, int top, bool (*test)(const Color4B&)) {
        render(scene);
        return countPixels(left, bottom, right, top, test);
    }

    std::string wide, bands;
};

TEST_F(ImageViewTest, TheImageSizesTheViewUntilContentAdaptionIsOff) {
    ImageView* view = placedView(ImageView::create(wide));
    EXPECT_EQ(view->getDescription(), "ImageView");
    EXPECT_EQ(view->getContentSize(), Size(64, 32));
    EXPECT_FALSE(view->isTouchEnabled());
    EXPECT_EQ(pixels(200, 150, 231, 181, isRed), 32 * 32);
    EXPECT_EQ(pixels(232, 150, 263, 181, isBlue), 32 * 32);

    // Stretched to a custom size at the next draw.
    view->ignoreContentAdaptWithSize(false);
    // Twice the image on both axes: each 32 x 32 half becomes 64 x 64.
    view->setContentSize(Size(128, 64));
    EXPECT_EQ(pixels(200, 150, 263, 213, isRed), 64 * 64);
    EXPECT_EQ(pixels(264, 150, 327, 213, isBlue), 64 * 64);

    // The same name and source again does not refit; another name does.
    Node* renderer = view->getVirtualRenderer();
    // A scale of 3 set by hand serves as a marker: fitting would put it back to 128 / 64 = 2, so
    // finding 3 after the draw proves that no fitting ran.
    renderer->setScale(3.0f);
    view->loadTexture(wide);
    render(scene);
    EXPECT_FLOAT_EQ(renderer->getScaleX(), 3.0f);
    view->loadTexture(bands);
    render(scene);
    EXPECT_FLOAT_EQ(renderer->getScaleX(), 128.0f / 30.0f);
    EXPECT_EQ(view->getContentSize(), Size(128, 64));
}

TEST_F(ImageViewTest, SlicingUsesTheCustomSizeAndKeepsCornersUnscaled) {
    ImageView* view = placedView(ImageView::create(bands));
    // Each axis is judged by itself: a width of 10 fits the 30-point image and stays, a height of
    // 40 does not.
    view->setCapInsets(Rect(10, 10, 10, 40));  // taller than the image: y and height are 0
    EXPECT_EQ(view->getCapInsets(), Rect(10, 0, 10, 0));
    view->setScale9Enabled(true);
    EXPECT_FALSE(view->isIgnoreContentAdaptWithSize());
    view->ignoreContentAdaptWithSize(true);  // no effect while sliced
    EXPECT_FALSE(view->isIgnoreContentAdaptWithSize());
    // Set again because the call above left no vertical bands; the corner counts below need 10
    // points on both axes.
    view->setCapInsets(Rect(10, 10, 10, 10));
    view->setContentSize(Size(200, 100));
    render(scene);
    auto* renderer = static_cast<Scale9Sprite*>(view->getVirtualRenderer());
    EXPECT_EQ(renderer->getPreferredSize(), Size(200, 100));
    EXPECT_FLOAT_EQ(renderer->getScaleX(), 1.0f);
    // Four corners stay 10 x 10 while the centre grows to 200 - 20 = 180 by 100 - 20 = 80.
    EXPECT_EQ(pixels(200, 150, 399, 249, isRed), 4 * 10 * 10);
    EXPECT_EQ(pixels(210, 160, 389, 239, isBlue), 180 * 80);

    // A texture rectangle while sliced changes nothing.
    view->setTextureRect(Rect(0, 0, 5, 5));
    EXPECT_EQ(pixels(210, 160, 389, 239, isBlue), 180 * 80);

    view->setScale9Enabled(false);
    EXPECT_TRUE(view->isIgnoreContentAdaptWithSize());
    EXPECT_EQ(view->getContentSize(), Size(30, 30));
}

TEST_F(ImageViewTest, TheTextureRectCropsTheUnslicedImage) {
    ImageView* view = placedView(ImageView::create(wide));
    view->setTextureRect(Rect(32, 0, 32, 32));  // the blue half
    EXPECT_EQ(view->getContentSize(), Size(64, 32));
    render(scene);
    // No red is left, and the blue is 32 wide rather than 64: the crop is drawn at its own size
    // though the view keeps 64 x 32.
    EXPECT_EQ(findBox(isRed).width(), 0);
    EXPECT_EQ(findBox(isBlue).width(), 32);

    // Without an image there is nothing to crop.
    ImageView* empty = ImageView::create();
    empty->setTextureRect(Rect(0, 0, 5, 5));
    EXPECT_EQ(empty->getContentSize(), Size::ZERO);
}

TEST_F(ImageViewTest, AFactoryMadeOrClonedViewKeepsImageSlicingAndInsets) {
    auto* made = dynamic_cast<ImageView*>(ObjectFactory::getInstance()->createObject("ImageView"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getContentSize(), Size::ZERO);

    // The model never joins the scene, so the pixels counted below come from the copy alone.
    ImageView* model = ImageView::create(bands);
    model->setScale9Enabled(true);
    model->setCapInsets(Rect(10, 10, 10, 10));
    model->setContentSize(Size(200, 100));
    auto* copy = dynamic_cast<ImageView*>(model->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isScale9Enabled());
    EXPECT_EQ(copy->getCapInsets(), Rect(10, 10, 10, 10));
    EXPECT_EQ(copy->getContentSize(), Size(200, 100));
    placedView(copy);
    EXPECT_EQ(pixels(200, 150, 399, 249, isRed), 4 * 10 * 10);
    // The counted area reaches beyond the view on all sides, so exactly 200 * 100 lit pixels means
    // no gap inside and nothing drawn outside.
    EXPECT_EQ(pixels(150, 100, 450, 300, isLit), 200 * 100);
}

}  // namespace image_view_test
}  // namespace bolt
