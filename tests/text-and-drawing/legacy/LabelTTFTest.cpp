/*
 * Checks LabelTTF, a node that draws its text through a child Label using a system font. Settings
 * reach the child at once, but the node's own size follows later: a change that can affect the
 * size marks the node's content dirty, and the next visit or size query takes over the child's
 * size. Tests of forwarded settings can thus read the child straight away, while those of size and
 * pixels render first. The fill colour belongs to the child's text, whereas the node's colour and
 * opacity reach it by cascading.
 */
#include <gtest/gtest.h>

#include <string>

#include "bolt/renderer/BlendFunc.h"
#include "bolt/renderer/FontDefinition.h"
#include "bolt/text-and-drawing/Label.h"
#include "bolt/text-and-drawing/LabelTTF.h"
#include "tests/text-and-drawing/label/LabelTestSupport.h"

namespace bolt {
namespace label_ttf_test {

using namespace label_test;

// These four tests leave wide gaps between their ranges, so the blended pixels at glyph edges may
// match none of them. That is why the checks below ask for more than 20 pixels and not for an
// exact number.
bool isRed(const Color4B& c) {
    return c.r > 150 && c.g < 80 && c.b < 80;
}
bool isGreen(const Color4B& c) {
    return c.g > 150 && c.r < 80 && c.b < 80;
}
bool isBlue(const Color4B& c) {
    return c.b > 150 && c.r < 80 && c.g < 80;
}
bool isWhite(const Color4B& c) {
    return c.r > 200 && c.g > 200 && c.b > 200;
}

using LabelTTFTest = LabelTest;

TEST_F(LabelTTFTest, SettersReachTheSystemFontRenderLabel) {
    LabelTTF* node = LabelTTF::create("Hello", "DejaVu Sans", 24, Size(0, 0), TextHAlignment::CENTER,
                                      TextVAlignment::BOTTOM);
    ASSERT_NE(node, nullptr);
    Label* label = node->getRenderLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getParent(), node);
    // The label hangs from its bottom-left corner while the node is anchored at its centre, so the
    // label fills the node's box from the origin.
    EXPECT_EQ(label->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(node->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_TRUE(node->isCascadeColorEnabled());
    EXPECT_TRUE(node->isCascadeOpacityEnabled());
    // No visit has happened yet, so the node has still to take over the label's size.
    EXPECT_TRUE(node->isContentDirty());
    EXPECT_EQ(label->getFontKind(), LabelFontKind::SYSTEM_FONT);
    EXPECT_EQ(node->getString(), "Hello");
    EXPECT_EQ(label->getString(), "Hello");
    EXPECT_EQ(label->getSystemFontName(), "DejaVu Sans");
    EXPECT_FLOAT_EQ(node->getFontSize(), 24);

    node->setHorizontalAlignment(TextHAlignment::RIGHT);
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::RIGHT);
    // Changing one alignment must keep the other: BOTTOM comes from the create call and survives
    // here, as RIGHT does after the vertical change below.
    EXPECT_EQ(label->getVerticalAlignment(), TextVAlignment::BOTTOM);
    node->setVerticalAlignment(TextVAlignment::CENTER);
    EXPECT_EQ(node->getHorizontalAlignment(), TextHAlignment::RIGHT);
    EXPECT_EQ(node->getVerticalAlignment(), TextVAlignment::CENTER);
    node->setDimensions(Size(200, 50));
    EXPECT_EQ(label->getDimensions(), Size(200, 50));
    EXPECT_EQ(node->getDimensions(), Size(200, 50));
    node->setFontSize(30);
    node->setFontName("DejaVu Serif");
    EXPECT_FLOAT_EQ(label->getSystemFontSize(), 30);
    EXPECT_EQ(node->getFontName(), "DejaVu Serif");
    EXPECT_EQ(node->getDescription(),
              "<LabelTTF | FontName = DejaVu Serif, FontSize = 30.000000, Label = 'Hello'>");

    node->setFlippedX(true);
    node->setFlippedY(true);
    // Flipping is a scale of -1 on the child. The node's own scale stays at 1, so a caller who
    // reads or sets it is not disturbed.
    EXPECT_FLOAT_EQ(label->getScaleX(), -1);
    EXPECT_FLOAT_EQ(label->getScaleY(), -1);
    node->setFlippedX(false);
    EXPECT_FLOAT_EQ(label->getScaleX(), 1);
    EXPECT_FLOAT_EQ(node->getScaleX(), 1);

    // Shadow opacity 0..1 becomes the alpha of a black shadow; out of range it is clamped.
    node->enableShadow(Size(3, -3), 0.5f, 2.7f);
    EXPECT_TRUE(label->isShadowEnabled());
    EXPECT_EQ(label->getShadowOffset(), Size(3, -3));
    node->disableShadow();
    EXPECT_FALSE(label->isShadowEnabled());
    node->enableShadow(Size(1, 1), 7.0f, 0.0f);
    EXPECT_TRUE(label->isShadowEnabled());
    node->disableShadow();

    node->enableStroke(Color3B(255, 0, 0), 2.7f);
    EXPECT_EQ(label->getLabelEffectKind(), LabelEffectKind::OUTLINE);
    // The stroke width is cut to a whole number, not rounded: 2.7 gives 2.
    EXPECT_EQ(label->getOutlineSize(), 2);
    EXPECT_EQ(label->getEffectColor(), Color4B(255, 0, 0, 255));
    node->disableStroke();
    EXPECT_EQ(label->getLabelEffectKind(), LabelEffectKind::NORMAL);

    node->setBlendFunc(BlendFunc::ADDITIVE);
    EXPECT_EQ(label->getBlendFunc(), BlendFunc::ADDITIVE);
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ADDITIVE);

    // The fill colour does not change the size, so the node's content is not marked.
    render(node);
    // The render has to come first: it clears the mark left by the setters above, and only then
    // can the next check show that the fill colour sets none.
    EXPECT_FALSE(node->isContentDirty());
    node->setFontFillColor(Color3B(0, 0, 255));
    EXPECT_EQ(label->getTextColor(), Color4B(0, 0, 255, 255));
    EXPECT_FALSE(node->isContentDirty());
    node->setString("Bye");
    EXPECT_TRUE(node->isContentDirty());
}

TEST_F(LabelTTFTest, TheNodeTakesTheLabelsSizeAtTheNextVisitOrSizeQueryAndDrawsItCentred) {
    LabelTTF* node = LabelTTF::create("Hi", "DejaVu Sans", 24);
    ASSERT_NE(node, nullptr);
    node->setPosition(480, 320);
    render(node);
    // Node::getContentSize reads the stored size without bringing it up to date, which lets the
    // test see the old value after a text change.
    const Size small = node->Node::getContentSize();
    EXPECT_EQ(small, node->getRenderLabel()->getContentSize());
    ASSERT_GT(small.width, 0);

    node->setString("Hello there");
    // Not yet: the node's own size waits for the visit.
    EXPECT_EQ(node->Node::getContentSize(), small);
    render(node);
    const Size wide = node->Node::getContentSize();
    EXPECT_GT(wide.width, small.width);
    EXPECT_EQ(wide, node->getRenderLabel()->getContentSize());
    node->setString("Hi");
    // The bounding box is a size query, so it takes over the label's size without a render. The
    // stored size was that of the longer text until this call.
    EXPECT_EQ(node->getBoundingBox().size, small);

    // Anchored at its centre: the text lies within the box around the position.
    node->setString("Hello there");
    render(node);
    const PixelBox lit = litBox();
    ASSERT_FALSE(lit.empty());
    // The extra point on each side allows for halves cut to whole numbers.
    EXPECT_GE(lit.left, 480 - int(wide.width / 2) - 1);
    EXPECT_LE(lit.right, 480 + int(wide.width / 2) + 1);
    EXPECT_GE(lit.bottom, 320 - int(wide.height / 2) - 1);
    EXPECT_LE(lit.top, 320 + int(wide.height / 2) + 1);
    // The text must also reach past a quarter of the width on both sides of the centre, which a
    // text drawn off to one side would not do.
    EXPECT_LT(lit.left, 480 - int(wide.width / 4));
    EXPECT_GT(lit.right, 480 + int(wide.width / 4));

    // The fill colour shows; the node's colour and opacity cascade to the text.
    node->setFontFillColor(Color3B(255, 0, 0));
    render(node);
    EXPECT_GT(countPixels(lit.left, lit.bottom, lit.right, lit.top, isRed), 20);
    // No white may be left, so the whole text was rendered again in the new colour.
    EXPECT_EQ(countPixels(lit.left, lit.bottom, lit.right, lit.top, isWhite), 0);
    // The fill goes back to white first because the node's colour is multiplied with it; green on
    // a red fill would come out black.
    node->setFontFillColor(Color3B(255, 255, 255));
    node->setColor(Color3B(0, 255, 0));
    render(node);
    EXPECT_GT(countPixels(lit.left, lit.bottom, lit.right, lit.top, isGreen), 20);
    EXPECT_EQ(countPixels(lit.left, lit.bottom, lit.right, lit.top, isWhite), 0);
    node->setOpacity(0);
    render(node);
    EXPECT_TRUE(litBox().empty());
}

TEST_F(LabelTTFTest, AFontDefinitionIsAppliedWithItsColourAndShadow) {
    FontDefinition definition;
    definition.fontName = "DejaVu Sans";
    definition.fontSize = 28;
    definition.fillColor = Color3B(0, 0, 255);
    definition.shadowEnabled = true;
    definition.shadowOffset = Size(4, -4);
    definition.shadowOpacity = 1.0f;
    // The definition is read when the node is created, so the same object can be changed and used
    // again further down.
    LabelTTF* node = LabelTTF::createWithFontDefinition("Def", definition);
    ASSERT_NE(node, nullptr);
    Label* label = node->getRenderLabel();
    EXPECT_EQ(node->getString(), "Def");
    EXPECT_EQ(node->getTextDefinition().fontName, "DejaVu Sans");
    EXPECT_EQ(node->getTextDefinition().fontSize, 28);
    EXPECT_EQ(label->getTextColor(), Color4B(0, 0, 255, 255));
    EXPECT_TRUE(label->isShadowEnabled());
    // Like any new text, this waits for a visit before the node has its size.
    EXPECT_TRUE(node->isContentDirty());

    node->setAnchorPoint(Vec2(0, 0));
    node->setPosition(100, 100);
    render(node);
    // The area leaves a margin round the text at (100, 100) and takes in the shadow, which lies 4
    // to the right and 4 below.
    EXPECT_GT(countPixels(90, 80, 300, 200, isBlue), 20);
    EXPECT_EQ(countPixels(90, 80, 300, 200, isWhite), 0);

    // Applying another definition to a plain node works the same way.
    LabelTTF* plain = LabelTTF::create();
    // A node made without arguments already has its label, with empty text in Helvetica.
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getString(), "");
    EXPECT_EQ(plain->getFontName(), "Helvetica");
    // Both fields differ from the first use, so the checks below can't pass on values left over
    // from the other node.
    definition.shadowEnabled = false;
    definition.fillColor = Color3B(255, 0, 0);
    EXPECT_TRUE(plain->initWithStringAndTextDefinition("Red", definition));
    EXPECT_EQ(plain->getRenderLabel()->getTextColor(), Color4B(255, 0, 0, 255));
    EXPECT_FALSE(plain->getRenderLabel()->isShadowEnabled());
}

}  // namespace label_ttf_test
}  // namespace bolt
