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

// Each sequence is run twice: as it is, and with the size read after every step, which makes
// every fit at once. Both must end alike.
using Step = std::function<void(ui::Widget*)>;

struct Observed {
    Size content, custom;
    Vec2 anchorInPoints;
    Rect box;
    bool ignoring = false;
    Vec2 title;
};

Observed observe(ui::Widget* widget) {
    Observed seen;
    seen.content = widget->getContentSize();
    seen.custom = widget->getCustomSize();
    seen.anchorInPoints = widget->getAnchorPointInPoints();
    seen.box = widget->getBoundingBox();
    seen.ignoring = widget->isIgnoreContentAdaptWithSize();
    if (auto* button = dynamic_cast<ui::Button*>(widget)) seen.title = button->getTitleRenderer()->getPosition();
    return seen;
}

void expectAsIfFittedAtOnce(const std::function<ui::Widget*()>& make, const std::vector<Step>& steps) {
    ui::Widget* lazy = make();
    ui::Widget* eager = make();
    for (const Step& step : steps) {
        step(lazy);
        step(eager);
        eager->getContentSize();
    }
    const Observed a = observe(lazy), b = observe(eager);
    EXPECT_EQ(a.content, b.content);
    EXPECT_EQ(a.custom, b.custom);
    EXPECT_EQ(a.anchorInPoints, b.anchorInPoints);
    EXPECT_EQ(a.box, b.box);
    EXPECT_EQ(a.ignoring, b.ignoring);
    EXPECT_EQ(a.title, b.title);
}

ui::Text* asText(ui::Widget* widget) {
    return static_cast<ui::Text*>(widget);
}
ui::Button* asButton(ui::Widget* widget) {
    return static_cast<ui::Button*>(widget);
}

// What a layout file does to every widget after its own properties: the adaption flags pass
// through unify size, then the editor's size and anchor are set.
const std::vector<Step> kCommonOptions = {
    [](ui::Widget* w) { w->setAnchorPoint(Vec2::ZERO); },
    [](ui::Widget* w) { w->setUnifySizeEnabled(true); },
    [](ui::Widget* w) { w->ignoreContentAdaptWithSize(true); },
    [](ui::Widget* w) { w->setUnifySizeEnabled(false); },
    [](ui::Widget* w) { w->setLayoutComponentEnabled(true); },
    [](ui::Widget* w) { w->ignoreContentAdaptWithSize(false); },
    [](ui::Widget* w) { w->setContentSize(Size(50, 20)); },
    [](ui::Widget* w) { w->setPosition(Vec2(30, 40)); },
    [](ui::Widget* w) { w->setAnchorPoint(Vec2(0.5f, 0.5f)); },
};

std::vector<Step> joined(std::vector<Step> first, const std::vector<Step>& then) {
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

TEST_F(TextMeasureTest, ALayoutFilesSettersMeasureNothingUntilTheSizeIsNeeded) {
    const std::vector<Step> textSteps = joined(
        {[](ui::Widget* w) { asText(w)->setString(kText); }, [](ui::Widget* w) { asText(w)->setFontSize(kFontSize); },
         [](ui::Widget* w) { asText(w)->setFontName(kFont); }},
        joined(kCommonOptions, {[](ui::Widget* w) { w->setUnifySizeEnabled(false); },
                                [](ui::Widget* w) { w->ignoreContentAdaptWithSize(true); }}));
    ui::Widget* text = ui::Text::create();
    for (const Step& step : textSteps) step(text);
    EXPECT_EQ(renders, 0);
    EXPECT_EQ(text->getContentSize(), textSize);
    EXPECT_EQ(text->getAnchorPointInPoints(), Vec2(textSize.width * 0.5f, textSize.height * 0.5f));
    EXPECT_EQ(renders, 1);
    expectAsIfFittedAtOnce([] { return ui::Text::create(); }, textSteps);

    // A button with an image and a title: the image sizes it, the title is not measured.
    const std::string normal = writeImage("normal.png", 40, 20, [](int, int) { return renderer_test::kWhite; });
    const std::vector<Step> buttonSteps =
        joined({[normal](ui::Widget* w) { asButton(w)->loadTextureNormal(normal); },
                [](ui::Widget* w) { asButton(w)->setTitleText(kText); },
                [](ui::Widget* w) { asButton(w)->setTitleFontSize(kFontSize); },
                [](ui::Widget* w) { asButton(w)->setTitleFontName(kFont); }},
               kCommonOptions);
    renders = 0;
    ui::Widget* button = ui::Button::create();
    for (const Step& step : buttonSteps) step(button);
    EXPECT_EQ(renders, 0);
    EXPECT_EQ(button->getContentSize(), Size(50, 20));
    expectAsIfFittedAtOnce([] { return ui::Button::create(); }, buttonSteps);
}

TEST_F(TextMeasureTest, SizesEndAsIfEveryFitHadBeenMadeAtOnce) {
    const auto text = [](const std::string& s) { return [s](ui::Widget* w) { asText(w)->setString(s); }; };
    const auto title = [](const std::string& s) { return [s](ui::Widget* w) { asButton(w)->setTitleText(s); }; };
    const auto ignore = [](bool on) { return [on](ui::Widget* w) { w->ignoreContentAdaptWithSize(on); }; };
    const auto unify = [](bool on) { return [on](ui::Widget* w) { w->setUnifySizeEnabled(on); }; };
    const auto size = [](float x, float y) { return [x, y](ui::Widget* w) { w->setContentSize(Size(x, y)); }; };
    const auto makeText = [] { return static_cast<ui::Widget*>(ui::Text::create("", kFont, kFontSize)); };
    const auto makeButton = [] { return static_cast<ui::Widget*>(ui::Button::create()); };
    const std::string normal = writeImage("normal.png", 40, 20, [](int, int) { return renderer_test::kWhite; });
    struct Case {
        const char* what;
        std::function<ui::Widget*()> make;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        // Adaption turned off keeps the first text's size; the second text leaves it.
        {"text, adaption off between texts", makeText, {text("a"), ignore(false), text(kText)}},
        {"text, adaption off and on", makeText, {text("a"), ignore(false), size(5, 5), text(kText), ignore(true)}},
        {"text, unify between texts", makeText, {text("a"), unify(true), ignore(false), unify(false), text(kText)}},
        {"text, area with a custom size",
         makeText,
         {text("a"), ignore(false), [](ui::Widget* w) { asText(w)->setTextAreaSize(Size(80, 30)); }, text(kText)}},
        {"text, the same size as the text",
         makeText,
         {text(kText), [](ui::Widget* w) { w->setAnchorPoint(Vec2(1, 1)); }, ignore(false), text("a"),
          [](ui::Widget* w) { w->setContentSize(w->getVirtualRendererSize()); }}},
        {"text, an outline after the text",
         makeText,
         {text(kText), [](ui::Widget* w) { asText(w)->enableOutline(Color4B(255, 0, 0, 255), 3); }}},
        {"button, title under unify then without", makeButton, {title("a"), unify(true), ignore(true), title(kText), unify(false)}},
        {"button, title then image", makeButton, {title(kText), ignore(false), [normal](ui::Widget* w) { asButton(w)->loadTextureNormal(normal); }}},
        {"button, title then slicing",
         makeButton,
         {title(kText), unify(true), ignore(true), [](ui::Widget* w) { asButton(w)->setScale9Enabled(true); }, title("a")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectAsIfFittedAtOnce(c.make, c.steps);
    }
}

}  // namespace text_measure_test
}  // namespace bolt
