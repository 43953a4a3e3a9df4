/*
 * Checks LabelBMFont, a node that shows its text through a child Label. Text, font, width,
 * alignment, blending and colour set on the node are passed to the child, and the node then takes
 * the child's size. The tests therefore change the node and compare both objects. The box font
 * from the fixture makes line breaks and pixel positions predictable.
 */
#include <gtest/gtest.h>

#include <string>

#include "bolt/scene/sprites/Sprite.h"
#include "bolt/text-and-drawing/Label.h"
#include "bolt/text-and-drawing/LabelBMFont.h"
#include "tests/text-and-drawing/label/LabelTestSupport.h"

namespace bolt {
namespace label_bmfont_test {

using namespace label_test;

// Together with isWhite this leaves a gap: a pixel with green between 80 and 200 counts as
// neither.
bool isRed(const Color4B& c) {
    return c.r > 150 && c.g < 80 && c.b < 80;
}
bool isWhite(const Color4B& c) {
    return c.r > 200 && c.g > 200 && c.b > 200;
}

using LabelBMFontTest = LabelTest;

TEST_F(LabelBMFontTest, ABitmapFontLabelKeepsTheLabelsSizeAndReachesItsLettersByIndex) {
    const std::string font = writeBoxFont();
    LabelBMFont* node = LabelBMFont::create("abc", font);
    ASSERT_NE(node, nullptr);
    Label* label = node->getLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getParent(), node);
    EXPECT_EQ(label->getFontKind(), LabelFontKind::BITMAP_FONT);
    EXPECT_EQ(node->getFntFile(), font);
    EXPECT_EQ(node->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_TRUE(node->isCascadeOpacityEnabled());
    // Colour does not cascade because the node hands it to the label directly; the last test
    // relies on this.
    EXPECT_FALSE(node->isCascadeColorEnabled());
    // The Node:: call reads the size stored in the base class, so the check does not rest on what
    // a getter of LabelBMFont might do first.
    EXPECT_EQ(node->Node::getContentSize(), label->getContentSize());
    EXPECT_EQ(node->Node::getContentSize().height, kLineHeight);
    // The tag is -1 because none has been set on the node.
    EXPECT_EQ(node->getDescription(), "<LabelBMFont | Tag = -1, Label = 'abc'>");

    Sprite* letter = node->getLetter(2);
    ASSERT_NE(letter, nullptr);
    // A letter's tag is its index in the text, so looking up a child by tag finds it. "abc" has
    // the indices 0 to 2, hence the null for 3.
    EXPECT_EQ(node->getChildByTag(2), letter);
    EXPECT_EQ(label->getLetter(2), letter);
    EXPECT_EQ(letter->getTag(), 2);
    EXPECT_EQ(node->getChildByTag(3), nullptr);

    // Each forwarded setting leaves the node with the label's new size at once.
    const float oneLine = node->Node::getContentSize().width;
    node->setString("abcdef");
    EXPECT_EQ(node->getString(), "abcdef");
    EXPECT_GT(node->Node::getContentSize().width, oneLine);
    node->setLineBreakWithoutSpace(true);
    // At 8 points a letter, two letters take 16 of the 20 points and a third does not fit, so six
    // letters make three lines, 48 high. The text has no space, so this needs the setting above.
    node->setWidth(20);
    EXPECT_FLOAT_EQ(label->getMaxLineWidth(), 20);
    EXPECT_EQ(node->Node::getContentSize().height, 3 * kLineHeight);
    node->setAlignment(TextHAlignment::RIGHT);
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::RIGHT);
    EXPECT_EQ(node->Node::getContentSize(), label->getContentSize());

    node->setOpacityModifyRGB(true);
    EXPECT_TRUE(label->isOpacityModifyRGB());
    EXPECT_TRUE(node->isOpacityModifyRGB());
    node->setBlendFunc(BlendFunc::ADDITIVE);
    EXPECT_EQ(label->getBlendFunc(), BlendFunc::ADDITIVE);
}

TEST_F(LabelBMFontTest, AnUnreadableFontGivesNullFalseOrTheSystemFont) {
    EXPECT_EQ(LabelBMFont::create("abc", "no-such.fnt"), nullptr);
    writeText("broken.fnt", "this is not a font\n");
    EXPECT_EQ(LabelBMFont::create("abc", "broken.fnt"), nullptr);

    LabelBMFont* node = LabelBMFont::create();
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(node->initWithString("abc", "no-such.fnt"));
    // A failed initialisation leaves the font name empty, whereas setFntFile below keeps the name
    // it was given even though the font can't be loaded.
    EXPECT_EQ(node->getFntFile(), "");
    EXPECT_EQ(node->getLabel()->getFontKind(), LabelFontKind::SYSTEM_FONT);

    const std::string font = writeBoxFont();
    node->setFntFile(font);
    EXPECT_EQ(node->getLabel()->getFontKind(), LabelFontKind::BITMAP_FONT);
    EXPECT_EQ(node->getFntFile(), font);
    node->setFntFile("no-such.fnt");
    EXPECT_EQ(node->getFntFile(), "no-such.fnt");
    EXPECT_EQ(node->getLabel()->getFontKind(), LabelFontKind::SYSTEM_FONT);
    EXPECT_EQ(node->getLabel()->getSystemFontName(), "Helvetica");
    // A failed font does not stick: naming a good one again brings the bitmap font back.
    node->setFntFile(font);
    EXPECT_EQ(node->getLabel()->getFontKind(), LabelFontKind::BITMAP_FONT);
}

TEST_F(LabelBMFontTest, ColourGoesToTheTextWhileTheNodeKeepsItsOwn) {
    LabelBMFont* node = LabelBMFont::create("ab", writeBoxFont());
    ASSERT_NE(node, nullptr);
    node->setAnchorPoint(Vec2(0, 0));
    node->setPosition(100, 100);
    render(node);
    const PixelBox lit = litBox();
    ASSERT_FALSE(lit.empty());
    // Two 6 x 12 boxes, 8 points apart, on one line of 16.
    EXPECT_EQ(lit.left, 100 + kOffsetX);
    // With the numbers filled in, the left edge is 101, the right edge 100 + 8 + 1 + 6 - 1 = 114
    // and the top 100 + 16 - 2 - 1 = 113.
    EXPECT_EQ(lit.right, 100 + kAdvance + kOffsetX + kBoxWidth - 1);
    EXPECT_EQ(lit.top, 100 + kLineHeight - kOffsetY - 1);
    EXPECT_EQ(lit.height(), kBoxHeight);
    // Two boxes of 6 x 12 make 144 lit pixels, so 100 leaves some room.
    EXPECT_GT(countPixels(lit.left, lit.bottom, lit.right, lit.top, isWhite), 100);

    node->setColor(Color3B(255, 0, 0));
    EXPECT_EQ(node->getColor(), Color3B(255, 255, 255));
    EXPECT_EQ(node->getLabel()->getColor(), Color3B(255, 0, 0));
    render(node);
    // The box measured before the colour change still applies, since a colour moves nothing.
    EXPECT_GT(countPixels(lit.left, lit.bottom, lit.right, lit.top, isRed), 100);
    EXPECT_EQ(countPixels(lit.left, lit.bottom, lit.right, lit.top, isWhite), 0);

    // Opacity cascades to the label.
    node->setOpacity(0);
    render(node);
    EXPECT_TRUE(litBox().empty());
}

}  // namespace label_bmfont_test
}  // namespace bolt
