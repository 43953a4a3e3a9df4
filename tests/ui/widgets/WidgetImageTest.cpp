#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "bolt/scene/sprites/SpriteFrame.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"
#include "bolt/ui/layouts/Layout.h"
#include "bolt/ui/widgets/Button.h"
#include "bolt/ui/widgets/CheckBox.h"
#include "bolt/ui/widgets/ImageView.h"
#include "bolt/ui/widgets/LoadingBar.h"
#include "bolt/ui/widgets/Slider.h"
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
        SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 0, 40, 20)),
                                                        kRedFrame);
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
         [](Widget* w, const std::string& n, Source s) { static_cast<ui::Button*>(w)->loadTextureNormal(n, s); }},
        {"check box background", [] { return ui::CheckBox::create(); },
         [](Widget* w, const std::string& n, Source s) {
             static_cast<ui::CheckBox*>(w)->loadTextureBackGround(n, s);
         }},
        {"image view", [] { return ui::ImageView::create(); },
         [](Widget* w, const std::string& n, Source s) { static_cast<ui::ImageView*>(w)->loadTexture(n, s); }},
        {"loading bar", [] { return ui::LoadingBar::create(); },
         [](Widget* w, const std::string& n, Source s) { static_cast<ui::LoadingBar*>(w)->loadTexture(n, s); }},
        {"slider bar", [] { return ui::Slider::create(); },
         [](Widget* w, const std::string& n, Source s) { static_cast<ui::Slider*>(w)->loadBarTexture(n, s); }},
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
            SCOPED_TRACE(testing::Message() << w.widget << " from " << (s.source == Source::LOCAL ? "file" : "frame"));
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

}  // namespace widget_image_test
}  // namespace bolt
