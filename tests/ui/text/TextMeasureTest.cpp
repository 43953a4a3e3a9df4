// A widget showing a text learns its size by rasterising the text. Configured by several setters
// in a row (as a layout file does), it measures once, when something needs its size, and every
// reader of the size sees what an immediate fit would have given.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bolt/platform/ios/Device.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/text-and-drawing/Label.h"
#include "bolt/ui/text/Text.h"
#include "bolt/ui/widgets/Button.h"
#include "tests/ui/widgets/WidgetTestSupport.h"

namespace bolt {
namespace text_measure_test {

const std::string kText = "Score 12345";
const std::string kFont = "Some System Font";
constexpr int kFontSize = 20;

class TextMeasureTest : public widget_test::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        if (HasFatalFailure()) return;
        // Every system-font texture is made by the device's text renderer: count the calls.
        Texture2D::setTextRenderer([this](const char* text, const FontDefinition& definition, int alignment,
                                          int* width, int* height, bool* premultiplied) {
            ++renders;
            int w = 0, h = 0;
            bool p = false;
            Data data = Device::getTextureDataForText(text, definition, alignment, w, h, p);
            if (!data.isNull()) {
                *width = w;
                *height = h;
                *premultiplied = p;
            }
            return data;
        });
        Label* reference = Label::createWithSystemFont(kText, kFont, kFontSize);
        ASSERT_NE(reference, nullptr);
        textSize = reference->getContentSize();
        ASSERT_GT(textSize.width, 0.0f);
        renders = 0;
    }

    // A text configured as a layout file does it: one setter per property.
    static ui::Text* configuredText() {
        ui::Text* text = ui::Text::create();
        text->setString(kText);
        text->setFontSize(kFontSize);
        text->setFontName(kFont);
        return text;
    }

    int renders = 0;
    Size textSize;
};

TEST_F(TextMeasureTest, SettersInARowRasteriseTheTextOnceWhenTheSizeIsNeeded) {
    ui::Text* text = configuredText();
    EXPECT_EQ(renders, 0);
    EXPECT_EQ(text->getContentSize(), textSize);
    EXPECT_EQ(renders, 1);

    // Asked again, drawn, asked once more: the measured text is kept.
    EXPECT_EQ(text->getContentSize(), textSize);
    scene->addChild(text);
    render(scene);
    EXPECT_EQ(text->getContentSize(), textSize);
    EXPECT_EQ(renders, 1);

    // The same through Text::create with everything at once.
    renders = 0;
    ui::Text* created = ui::Text::create(kText, kFont, kFontSize);
    EXPECT_EQ(created->getContentSize(), textSize);
    EXPECT_EQ(renders, 1);
}

TEST_F(TextMeasureTest, EveryReaderOfTheSizeSeesTheFittedText) {
    const Vec2 at(100, 50);
    const Vec2 half(textSize.width * 0.5f, textSize.height * 0.5f);
    struct Case {
        const char* what;
        std::function<void(ui::Text*)> check;
    };
    const std::vector<Case> cases = {
        {"anchor in points", [&](ui::Text* t) { EXPECT_EQ(t->getAnchorPointInPoints(), half); }},
        {"bounding box",
         [&](ui::Text* t) { EXPECT_EQ(t->getBoundingBox(), Rect(at.x - half.x, at.y - half.y, textSize.width, textSize.height)); }},
        {"transform",
         [&](ui::Text* t) { EXPECT_EQ(t->convertToNodeSpace(at), half); }},
        {"boundaries",
         [&](ui::Text* t) {
             EXPECT_FLOAT_EQ(t->getRightBoundary(), at.x + half.x);
             EXPECT_FLOAT_EQ(t->getTopBoundary(), at.y + half.y);
         }},
        {"custom size", [&](ui::Text* t) { EXPECT_EQ(t->getCustomSize(), textSize); }},
        {"layout size", [&](ui::Text* t) { EXPECT_EQ(t->getLayoutSize(), textSize); }},
        {"hit test",
         [&](ui::Text* t) {
             EXPECT_TRUE(t->hitTest(at + half - Vec2(1, 1)));
             EXPECT_FALSE(t->hitTest(at + half + Vec2(1, 1)));
         }},
        {"clone", [&](ui::Text* t) { EXPECT_EQ(t->clone()->getContentSize(), textSize); }},
        {"content adaption turned off keeps the text's size",
         [&](ui::Text* t) {
             t->ignoreContentAdaptWithSize(false);
             EXPECT_EQ(t->getContentSize(), textSize);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::Text* text = ui::Text::create("x", "", 10);
        // Measured once with the old text: a stale size would show.
        ASSERT_GT(text->getContentSize().width, 0.0f);
        text->setPosition(at);
        text->setString(kText);
        text->setFontName(kFont);
        text->setFontSize(kFontSize);
        c.check(text);
    }
}

TEST_F(TextMeasureTest, ARunningTextOrOneWithChildrenFitsAtOnce) {
    // A child placed in percent of the text follows its size at each setter.
    ui::Text* text = ui::Text::create("x", kFont, kFontSize);
    auto* child = widget_test::ProbeWidget::create();
    child->setPositionType(ui::Widget::PositionMode::PERCENT);
    child->setPositionPercent(Vec2(1.0f, 1.0f));
    text->addChild(child);
    text->setString(kText);
    EXPECT_EQ(child->getPosition(), Vec2(textSize.width, textSize.height));

    // On the running scene every setter is seen by the next frame's culling and layout: fitted at once.
    ui::Text* running = ui::Text::create("x", kFont, kFontSize);
    scene->addChild(running);
    renders = 0;
    running->setString(kText);
    EXPECT_EQ(renders, 1);
    EXPECT_EQ(running->getContentSize(), textSize);
}

TEST_F(TextMeasureTest, ButtonTitleSettersMeasureTheTitleOnce) {
    ui::Button* button = ui::Button::create();
    button->setTitleText(kText);
    button->setTitleFontSize(kFontSize);
    button->setTitleFontName(kFont);
    EXPECT_EQ(renders, 0);
    // Without an image the title sizes the button, and stands at its centre.
    EXPECT_EQ(button->getTitleRenderer()->getPosition(), Vec2(textSize.width * 0.5f, textSize.height * 0.5f));
    EXPECT_EQ(button->getContentSize(), textSize);
    EXPECT_EQ(renders, 1);
}

}  // namespace text_measure_test
}  // namespace bolt
