/*
 * Drives ui::Text, ui::TextAtlas and ui::TextBMFont and compares what the widget records with what
 * its inner Label holds or draws. Most tests create a widget, change it through its own setters
 * and read the label back through labelOf. Fitting the label to the widget waits for the next
 * visit, so checks of a fitted scale, position or pixel come after render. The scene, the director
 * and the touch helpers come from WidgetTest.
 */
#include <gtest/gtest.h>

#include <string>

#include "bolt/foundation/ObjectFactory.h"
#include "bolt/text-and-drawing/Label.h"
#include "bolt/ui/text/Text.h"
#include "bolt/ui/text/TextAtlas.h"
#include "bolt/ui/text/TextBMFont.h"
#include "tests/ui/widgets/WidgetTestSupport.h"

namespace bolt {
namespace text_widgets_test {

using namespace widget_test;

// The cast gives null when the renderer is not a Label. Callers dereference the result directly,
// so pass only widgets that draw with a label.
Label* labelOf(ui::Widget* widget) {
    return dynamic_cast<Label*>(widget->getVirtualRenderer());
}

// One channel above 60 is enough to count as drawn, so a dark background is left out. Alpha is not
// looked at.
bool isLit(const Color4B& c) {
    return c.r > 60 || c.g > 60 || c.b > 60;
}

class TextWidgetsTest : public WidgetTest {};

TEST_F(TextWidgetsTest, TextKeepsItsRecordWhileTheLabelKeepsItsOwnSystemFont) {
    ui::Text* text = ui::Text::create();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getDescription(), "Label");
    // The widget's recorded name is not handed to the label at creation, which is why this name
    // and the label's own name differ.
    EXPECT_EQ(text->getFontName(), "Thonburi");
    EXPECT_EQ(text->getFontSize(), 10);
    // Type 0 stands for a system font; a font file gives 1.
    EXPECT_EQ(text->getType(), 0);
    EXPECT_EQ(labelOf(text)->getSystemFontName(), "Helvetica");
    EXPECT_TRUE(text->isIgnoreContentAdaptWithSize());

    // The layout readers make it by name.
    Ref* made = ObjectFactory::getInstance()->createObject("Text");
    ASSERT_NE(dynamic_cast<ui::Text*>(made), nullptr);
}

TEST_F(TextWidgetsTest, AFontFileNameMakesAFontFileTextAndOnlyThatGlows) {
    ui::Text* text = ui::Text::create("Glow", "Some System Font", 18);
    ASSERT_NE(text, nullptr);
    // The name is not a font file, so it goes to the label as a system font together with the size
    // 18.
    EXPECT_EQ(text->getType(), 0);
    EXPECT_EQ(labelOf(text)->getSystemFontName(), "Some System Font");
    EXPECT_FLOAT_EQ(labelOf(text)->getSystemFontSize(), 18.0f);
    text->enableGlow(Color4B(255, 0, 0, 255));
    // A system font takes no glow: the request is dropped and the effect stays NORMAL.
    EXPECT_EQ(labelOf(text)->getLabelEffectKind(), LabelEffectKind::NORMAL);

    text->setFontName(label_test::kLabelSans);
    EXPECT_EQ(text->getType(), 1);
    EXPECT_EQ(labelOf(text)->getTTFConfig().fontFilePath, label_test::kLabelSans);
    // No size is set after the font changed, so the 18 given at creation must have been carried
    // into the font file's configuration.
    EXPECT_EQ(labelOf(text)->getTTFConfig().fontSize, 18);
    text->setFontSize(24);
    EXPECT_EQ(labelOf(text)->getTTFConfig().fontSize, 24);
    text->enableGlow(Color4B(255, 0, 0, 255));
    EXPECT_EQ(labelOf(text)->getLabelEffectKind(), LabelEffectKind::GLOW);
    text->disableEffect();
    EXPECT_EQ(labelOf(text)->getLabelEffectKind(), LabelEffectKind::NORMAL);

    // Back to a system font: the label asks for a fresh system-font sprite.
    text->setFontName("Helvetica");
    EXPECT_EQ(text->getType(), 0);
}

TEST_F(TextWidgetsTest, TheWidgetTakesTheLabelsSizeAndTheSameStringChangesNothing) {
    ui::Text* text = ui::Text::create("Hello", label_test::kLabelSans, 20);
    ASSERT_NE(text, nullptr);
    // Kept as a copy, because the label grows later in the test and the last check compares with
    // this first width.
    const Size labelSize = labelOf(text)->getContentSize();
    EXPECT_GT(labelSize.width, 0.0f);
    EXPECT_EQ(text->getContentSize(), labelSize);
    EXPECT_EQ(text->getStringLength(), 5);

    // Nothing is marked: the label keeps the scale a test sets on it through the next visit.
    render(text);
    // The render above uses up the fitting still pending from creation. Without it, the next
    // render would reset this scale to 1 even for an unchanged string.
    labelOf(text)->setScale(3.0f);
    text->setString("Hello");
    render(text);
    EXPECT_FLOAT_EQ(labelOf(text)->getScaleX(), 3.0f);
    // A different string does mark the label, so the next render puts the scale back from 3 to 1.
    text->setString("Hello there");
    render(text);
    EXPECT_FLOAT_EQ(labelOf(text)->getScaleX(), 1.0f);
    EXPECT_GT(text->getContentSize().width, labelSize.width);
}

TEST_F(TextWidgetsTest, WithContentAdaptionOffTheLabelFillsTheWidgetCentred) {
    ui::Text* text = ui::Text::create("Wrapped words here", label_test::kLabelSans, 20);
    ASSERT_NE(text, nullptr);
    // Measured while content adaption is on, so this is the label's size without any dimensions
    // imposed.
    const Size natural = text->getContentSize();
    // Switched off before the size is set, since with adaption on the widget follows the label and
    // 200 x 50 would not hold.
    text->ignoreContentAdaptWithSize(false);
    text->setContentSize(Size(200, 50));
    render(text);
    Label* label = labelOf(text);
    EXPECT_EQ(label->getDimensions(), Size(200, 50));
    // The centre of the widget: 200 / 2 and 50 / 2.
    EXPECT_EQ(label->getPosition(), Vec2(100, 25));
    // The size is met through the label's dimensions, not by stretching, so the scale stays 1.
    EXPECT_NEAR(label->getScaleX(), 1.0f, 1e-4);

    // The natural size is measured without dimensions, which are put back afterwards.
    const Size autoSize = text->getAutoRenderSize();
    EXPECT_NEAR(autoSize.width, natural.width, 0.5f);
    EXPECT_EQ(label->getDimensions(), Size(200, 50));
}

TEST_F(TextWidgetsTest, PressingEnlargesTheLabelOnlyWithTouchScaleChange) {
    ui::Text* text = ui::Text::create("Tap", label_test::kLabelSans, 30);
    ASSERT_NE(text, nullptr);
    text->setTouchEnabled(true);
    // With the anchor at zero the lower left corner lies at (100, 100), so the touch at (105, 105)
    // falls 5 points inside the text.
    text->setAnchorPoint(Vec2::ZERO);
    text->setPosition(Vec2(100, 100));
    scene->addChild(text);
    director->drawScene();
    const Vec2 inside(105, 105);

    began(1, inside.x, inside.y);
    // Touch scale change is off until asked for, so a press alone leaves the label as it was.
    EXPECT_FLOAT_EQ(labelOf(text)->getScaleX(), 1.0f);
    ended(1, inside.x, inside.y);

    text->setTouchScaleChangeEnabled(true);
    began(1, inside.x, inside.y);
    // Read straight after the touch, with no render call here: the press sets the scale itself
    // instead of leaving it to the next fitting.
    EXPECT_FLOAT_EQ(labelOf(text)->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(labelOf(text)->getScaleY(), 1.5f);
    ended(1, inside.x, inside.y);
    EXPECT_FLOAT_EQ(labelOf(text)->getScaleX(), 1.0f);

    // Disabled: the look does not change.
    text->setBright(false);
    EXPECT_FLOAT_EQ(labelOf(text)->getScaleX(), 1.0f);
}

TEST_F(TextWidgetsTest, TextDrawsInItsColourWithAnOutlineAroundIt) {
    ui::Text* text = ui::Text::create("HH", label_test::kLabelSans, 40);
    ASSERT_NE(text, nullptr);
    text->setTextColor(Color4B(255, 0, 0, 255));
    text->setAnchorPoint(Vec2::ZERO);
    text->setPosition(Vec2(50, 50));
    scene->addChild(text);
    render(scene);
    // Found before the outline is added, so that the blue box can be compared with the bare
    // letters.
    const label_test::PixelBox red =
        findBox([](const Color4B& c) { return c.r > 150 && c.g < 80 && c.b < 80; });
    ASSERT_FALSE(red.empty());
    EXPECT_GE(red.left, 50);
    EXPECT_LE(red.right, 50 + static_cast<int>(text->getContentSize().width));
    // This square ends at 40, below and left of the text's corner at (50, 50), so nothing may be
    // drawn in it.
    EXPECT_EQ(countPixels(0, 0, 40, 40, isLit), 0);

    text->enableOutline(Color4B(0, 0, 255, 255), 3);
    render(scene);
    const label_test::PixelBox blue =
        findBox([](const Color4B& c) { return c.b > 150 && c.r < 80 && c.g < 80; });
    ASSERT_FALSE(blue.empty());
    // The outline lies around the letters.
    EXPECT_LT(blue.left, red.left + 2);
    // Two pixels of slack for blended edges: with red.right at 100, a blue.right of 99 still
    // passes.
    EXPECT_GT(blue.right, red.right - 2);
}

TEST_F(TextWidgetsTest, TextAtlasDrawsACharacterMapFromItsFirstCharacter) {
    const std::string map = writeDigitMap();
    ui::TextAtlas* atlas = ui::TextAtlas::create("123", map, 16, 32, "0");
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getDescription(), "TextAtlas");
    Label* label = labelOf(atlas);
    EXPECT_EQ(label->getFontKind(), LabelFontKind::CHAR_MAP);
    // Three characters in cells of 16 x 32 give 3 x 16 = 48 by 32.
    EXPECT_EQ(atlas->getContentSize(), Size(48, 32));
    EXPECT_EQ(atlas->getString(), "123");
    EXPECT_EQ(atlas->getStringLength(), 3);

    // "1" is a blue cell, "2" green, "3" blue: three 16-pixel cells side by side.
    atlas->setAnchorPoint(Vec2::ZERO);
    atlas->setPosition(Vec2(100, 100));
    scene->addChild(atlas);
    render(scene);
    // Samples cell centres: 100 + 8 is the middle of the first cell, and 100 + 16 + 8 = 124 that
    // of the second. 116 is half the height of 32 above 100.
    EXPECT_TRUE(renderer_test::colorNear(renderer_test::pixel(108, 116), renderer_test::kBlue, 8));
    EXPECT_TRUE(renderer_test::colorNear(renderer_test::pixel(124, 116), renderer_test::kGreen, 8));

    // Stretched to twice its size, the label draws at scale 2, centred.
    atlas->ignoreContentAdaptWithSize(false);
    // 96 / 48 and 64 / 32 both give the scale 2 checked below.
    atlas->setContentSize(Size(96, 64));
    render(scene);
    EXPECT_FLOAT_EQ(label->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(label->getScaleY(), 2.0f);
    EXPECT_EQ(label->getPosition(), Vec2(48, 32));
    // Each cell is now 32 pixels wide, so the second one covers x from 132 to 164 and 140 lies in
    // it.
    EXPECT_TRUE(renderer_test::colorNear(renderer_test::pixel(140, 140), renderer_test::kGreen, 8));
}

TEST_F(TextWidgetsTest, TextAtlasTakesTheStartCharacterAsASignedByte) {
    const std::string map = writeDigitMap();
    // Widths count the 16-point cells found. The characters '.', '/' and '0' have consecutive
    // codes, so starting at '.' they take the first three cells, 48 points; the two characters of
    // the other case give 32.
    struct Case {
        std::string start;
        std::string text;
        float width;  // cells found in the map
    } cases[] = {{".", "./0", 48}, {"", std::string("\x01\x02", 2), 32}};
    for (const Case& c : cases) {
        // Created bare, so that setProperty alone supplies the string, map, cell size and start
        // character.
        ui::TextAtlas* atlas = ui::TextAtlas::create();
        ASSERT_NE(atlas, nullptr);
        atlas->setProperty(c.text, map, 16, 32, c.start);
        EXPECT_EQ(atlas->getContentSize(), Size(c.width, 32)) << "start \"" << c.start << "\"";
    }
}

TEST_F(TextWidgetsTest, TextBMFontSizesItselfOnlyOnceItHasAFontFile) {
    const std::string font = writeBoxFont();
    ui::TextBMFont* text = ui::TextBMFont::create();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getDescription(), "TextBMFont");
    // The size without a font file, which neither a string nor an empty path may change.
    const Size before = text->getContentSize();
    text->setString("abc");
    EXPECT_EQ(text->getString(), "abc");
    EXPECT_EQ(text->getContentSize(), before);

    text->setFntFile("");
    EXPECT_EQ(text->getContentSize(), before);
    // The string set earlier is measured now, so the string may be given before the font.
    text->setFntFile(font);
    EXPECT_EQ(text->getContentSize(), labelOf(text)->getContentSize());
    EXPECT_GT(text->getContentSize().width, 0.0f);
    EXPECT_EQ(text->getStringLength(), 3);

    ui::TextBMFont* made = ui::TextBMFont::create("ab", font);
    ASSERT_NE(made, nullptr);
    // Taken before adaption is switched off; doubling both sides then makes the label draw at
    // scale 2 after a render.
    const Size natural = made->getContentSize();
    made->ignoreContentAdaptWithSize(false);
    made->setContentSize(Size(natural.width * 2, natural.height * 2));
    render(made);
    EXPECT_FLOAT_EQ(labelOf(made)->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(labelOf(made)->getScaleY(), 2.0f);

    auto* clone = dynamic_cast<ui::TextBMFont*>(made->clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getString(), "ab");
    EXPECT_EQ(labelOf(clone)->getBMFontFilePath(), labelOf(made)->getBMFontFilePath());
}

TEST_F(TextWidgetsTest, ClonedTextCopiesFontStringAlignmentAndArea) {
    // Everything is set on the model before clone and read back from the copy, so a property that
    // clone drops fails its own check.
    ui::Text* model = ui::Text::create("Copy me", label_test::kLabelSans, 22);
    ASSERT_NE(model, nullptr);
    model->setTouchScaleChangeEnabled(true);
    model->setTextHorizontalAlignment(TextHAlignment::RIGHT);
    model->setTextVerticalAlignment(TextVAlignment::BOTTOM);
    model->setTextAreaSize(Size(150, 40));
    auto* clone = dynamic_cast<ui::Text*>(model->clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getString(), "Copy me");
    EXPECT_EQ(clone->getFontName(), label_test::kLabelSans);
    EXPECT_EQ(clone->getFontSize(), 22);
    // No setter gives the type; it follows from the copied name being a font file.
    EXPECT_EQ(clone->getType(), 1);
    EXPECT_TRUE(clone->isTouchScaleChangeEnabled());
    EXPECT_EQ(clone->getTextHorizontalAlignment(), TextHAlignment::RIGHT);
    EXPECT_EQ(clone->getTextVerticalAlignment(), TextVAlignment::BOTTOM);
    EXPECT_EQ(clone->getTextAreaSize(), Size(150, 40));
    EXPECT_EQ(clone->getContentSize(), model->getContentSize());
}

}  // namespace text_widgets_test
}  // namespace bolt
