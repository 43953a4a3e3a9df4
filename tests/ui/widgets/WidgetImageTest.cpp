#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bolt/scene/sprites/SpriteFrame.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"
#include "bolt/ui/layouts/Layout.h"
#include "bolt/ui/sprites/Scale9Sprite.h"
#include "bolt/ui/widgets/Button.h"
#include "bolt/ui/widgets/CheckBox.h"
#include "bolt/ui/widgets/ImageView.h"
#include "bolt/ui/widgets/LoadingBar.h"
#include "bolt/ui/widgets/Slider.h"
#include "bolt/ui/widgets/WidgetImage.h"
#include "tests/ui/widgets/WidgetTestSupport.h"

namespace bolt {
namespace widget_image_test {

using ui::Widget;
using Source = Widget::TextureSource;

bool isRed(const Color4B& c) {
    return c.r > 200 && c.g < 50 && c.b < 50;
}

// What the widgets share in handling their images, each widget in a row of a table.
class WidgetImageTest : public widget_test::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        if (HasFatalFailure()) return;
        red = writeImage("red.png", 40, 20, [](int, int) { return renderer_test::kRed; });
        Texture2D* texture = textures->addImage(red);
        ASSERT_NE(texture, nullptr);
        SpriteFrameCache::getInstance()->addSpriteFrame(
            SpriteFrame::createWithTexture(texture, Rect(0, 0, 40, 20)), kRedFrame);
    }
    void TearDown() override {
        SpriteFrameCache::getInstance()->removeSpriteFrameByName(kRedFrame);
        WidgetTest::TearDown();
    }

    // The red pixels on the surface once the widget is drawn alone on the scene.
    int redPixelsOf(Widget* widget) {
        widget->setAnchorPoint(Vec2::ZERO);
        widget->setPosition(Vec2(200, 150));
        scene->addChild(widget);
        render(scene);
        const int count = countPixels(0, 0, renderer_test::kWidth - 1, renderer_test::kHeight - 1, isRed);
        scene->removeChild(widget);
        return count;
    }

    static constexpr const char* kRedFrame = "red.frame";
    std::string red;
};

// An image that cannot be loaded, from a file or a sprite frame, leaves every widget's renderer as
// it was: the image loaded before stays. (A plain sprite used to drop it for a missing file.)
TEST_F(WidgetImageTest, AnImageThatCannotBeLoadedLeavesTheImageBefore) {
    using Load = std::function<void(Widget*, const std::string&, Source)>;
    const struct {
        const char* widget;
        std::function<Widget*()> create;
        Load load;
    } widgets[] = {
        {"button normal", [] { return ui::Button::create(); },
         [](Widget* w, const std::string& n, Source s) {
             static_cast<ui::Button*>(w)->loadTextureNormal(n, s);
         }},
        {"check box background", [] { return ui::CheckBox::create(); },
         [](Widget* w, const std::string& n, Source s) {
             static_cast<ui::CheckBox*>(w)->loadTextureBackGround(n, s);
         }},
        {"image view", [] { return ui::ImageView::create(); },
         [](Widget* w, const std::string& n, Source s) {
             static_cast<ui::ImageView*>(w)->loadTexture(n, s);
         }},
        {"loading bar", [] { return ui::LoadingBar::create(); },
         [](Widget* w, const std::string& n, Source s) {
             static_cast<ui::LoadingBar*>(w)->loadTexture(n, s);
         }},
        {"slider bar", [] { return ui::Slider::create(); },
         [](Widget* w, const std::string& n, Source s) {
             static_cast<ui::Slider*>(w)->loadBarTexture(n, s);
         }},
        {"slider ball", [] { return ui::Slider::create(); },
         [](Widget* w, const std::string& n, Source s) {
             static_cast<ui::Slider*>(w)->loadSlidBallTextureNormal(n, s);
         }},
        {"layout background", [] { return ui::Layout::create(); },
         [](Widget* w, const std::string& n, Source s) {
             w->setContentSize(Size(40, 20));
             static_cast<ui::Layout*>(w)->setBackGroundImage(n, s);
         }},
    };
    const struct {
        Source source;
        std::string good, missing;
    } sources[] = {
        {Source::LOCAL, red, "no/such/image.png"},
        {Source::SPRITE_FRAME, kRedFrame, "no.such.frame"},
    };
    for (const auto& w : widgets) {
        for (const auto& s : sources) {
            SCOPED_TRACE(testing::Message()
                         << w.widget << " from " << (s.source == Source::LOCAL ? "file" : "frame"));
            Widget* widget = w.create();
            ASSERT_NE(widget, nullptr);
            w.load(widget, s.good, s.source);
            ASSERT_EQ(redPixelsOf(widget), 40 * 20);
            w.load(widget, s.missing, s.source);
            EXPECT_EQ(redPixelsOf(widget), 40 * 20);
            // An empty name changes nothing either.
            w.load(widget, "", s.source);
            EXPECT_EQ(redPixelsOf(widget), 40 * 20);
        }
    }
}

// The one fitting rule of every widget's renderers, and what it reports back: the scale the press
// looks return to is always the one the renderer was left at (the button and the text used to keep
// the stretch of an earlier image or text when there was nothing to stretch).
TEST_F(WidgetImageTest, RenderersAreStretchedSlicedOrLeftAtTheirNaturalSize) {
    const Size content(120, 60);
    const Vec2 centre(60, 30);
    const Vec2 elsewhere(7, 7);
    const struct {
        const char* what;
        bool sliced;
        bool stretch;
        Size natural;
        Vec2 scale;  // the renderer's afterwards, and the one reported
        bool placed;
        Size preferred;  // sliced only
    } cases[] = {
        {"stretched", false, true, Size(40, 20), Vec2(3, 3), true, Size()},
        {"stretched unevenly", false, true, Size(60, 10), Vec2(2, 6), true, Size()},
        {"natural size", false, false, Size(40, 20), Vec2(1, 1), true, Size()},
        {"nothing to stretch", false, true, Size(0, 20), Vec2(1, 1), false, Size()},
        {"nothing to stretch, no height", false, true, Size(40, -1), Vec2(1, 1), false, Size()},
        {"sliced and stretched", true, true, Size(40, 20), Vec2(1, 1), true, Size(120, 60)},
        {"sliced at its natural size", true, false, Size(40, 20), Vec2(2, 2), true, Size(40, 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui::Scale9Sprite* renderer = ui::Scale9Sprite::create(red);
        ASSERT_NE(renderer, nullptr);
        renderer->setScale9Enabled(c.sliced);
        renderer->setScale(2.0f);  // an earlier fitting's
        renderer->setPosition(elsewhere);
        const ui::RendererFit fit{renderer, c.natural, c.stretch, c.sliced ? renderer : nullptr};
        const ui::FittedRenderer fitted = ui::fitWidgetRenderer(fit, content, centre);
        EXPECT_FLOAT_EQ(renderer->getScaleX(), c.scale.x);
        EXPECT_FLOAT_EQ(renderer->getScaleY(), c.scale.y);
        EXPECT_EQ(fitted.placed, c.placed);
        EXPECT_EQ(renderer->getPosition(), c.placed ? centre : elsewhere);
        EXPECT_EQ(fitted.scale, c.scale);
        if (c.sliced) EXPECT_EQ(renderer->getPreferredSize(), c.preferred);
    }
}

}  // namespace widget_image_test
}  // namespace bolt
