/*
 * Draws labels of the four font kinds (bitmap font, character map, TrueType and system font) and
 * checks the pixels of the resulting frame. A typical test creates a label, places it with its
 * origin at (100, 100), renders it, and compares lit boxes or counts of coloured pixels with what
 * the layout or effect should give. Effects and letter sprites are then changed on the same label
 * and it is rendered again, because several changes reach the frame only at the next render.
 * Accessors such as the atlas, the shader program and the sprites show which path the label took.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "bolt/director/Director.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramCache.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/text-and-drawing/Label.h"
#include "tests/text-and-drawing/label/LabelTestSupport.h"

namespace bolt {
namespace label_drawing_test {

using namespace label_test;

// The colour tests leave a gap between their limits: a dim edge pixel, or one blended between text
// and outline, counts as no colour at all. This is why the tests below ask for a minimum number of
// pixels, not an exact one.
bool isRed(const Color4B& c) {
    return c.r > 150 && c.g < 80 && c.b < 80;
}
bool isBlue(const Color4B& c) {
    return c.b > 150 && c.r < 80 && c.g < 80;
}
bool isWhite(const Color4B& c) {
    return c.r > 200 && c.g > 200 && c.b > 200;
}
bool isGreen(const Color4B& c) {
    return c.g > 150 && c.r < 80 && c.b < 80;
}

class LabelDrawingTest : public LabelTest {
protected:
    // Finds the program by identity: the label must hold the very object cached under the key. A
    // label with a program outside this list gives "?", which fails the comparison and shows in
    // the message.
    std::string programOf(Label* label) {
        GLProgramCache* cache = GLProgramCache::getInstance();
        for (const char* key :
             {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, GLProgram::SHADER_NAME_LABEL_NORMAL,
              GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL,
              GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW, GLProgram::SHADER_NAME_LABEL_OUTLINE}) {
            if (cache->getGLProgram(key) == label->getGLProgram()) return key;
        }
        return "?";
    }
    // The union of the letter boxes of the label's records, on the frame (label at `origin`).
    static PixelBox layoutBox(Label* label, const Vec2& origin) {
        PixelBox box;
        const auto& records = label->getLetterRecords();
        for (int i = 0; i < label->getShownLetterCount(); ++i) {
            const LabelLetterRecord& r = records[i];
            // Line feeds have an invalid definition and blank glyphs may have no width; neither
            // lights a pixel, so they must not widen the box.
            if (!r.definition.validDefinition || r.size.width <= 0) continue;
            box.left = std::min(box.left, int(origin.x + r.position.x));
            // A record's position is the top-left corner of the letter with y upwards, and box
            // edges are inclusive pixels. A letter at x 1, 6 wide, with the label at 100 therefore
            // covers 101 to 106, hence the - 1 here and for the top.
            box.right = std::max(box.right, int(origin.x + r.position.x + r.size.width) - 1);
            box.top = std::max(box.top, int(origin.y + r.position.y) - 1);
            box.bottom = std::min(box.bottom, int(origin.y + r.position.y - r.size.height));
        }
        return box;
    }
};

TEST_F(LabelDrawingTest, BitmapFontBoxesLieWhereTheLayoutPutsThem) {
    Label* label = Label::createWithBMFont(writeBoxFont(), "ab");
    ASSERT_NE(label, nullptr);
    placeAt(label, 100, 100);
    render(label);
    EXPECT_EQ(renderer->getDrawCallCount(), 1);
    const PixelBox lit = litBox();
    // "a" covers x 101-106, "b" 109-114; both from 2 below the 16-point line's top.
    EXPECT_EQ(lit.left, 100 + kOffsetX);
    // 100 + 8 + 1 + 6 - 1 = 114, the last pixel of "b"; the top below is 100 + 16 - 2 - 1 = 113.
    EXPECT_EQ(lit.right, 100 + kAdvance + kOffsetX + kBoxWidth - 1);
    EXPECT_EQ(lit.top, 100 + kLineHeight - kOffsetY - 1);
    EXPECT_EQ(lit.height(), kBoxHeight);
    EXPECT_TRUE(isWhite(at(103, 105)));
    EXPECT_FALSE(isWhite(at(108, 105)));  // the gap between the letters

    // A bitmap-font label takes its colour from the node, not from the text colour.
    label->setColor(Color3B(255, 0, 0));
    // The two colours differ on purpose: a green letter would show that the text colour had been
    // used.
    label->setTextColor(Color4B(0, 255, 0, 255));
    render(label);
    EXPECT_TRUE(isRed(at(103, 105)));
}

TEST_F(LabelDrawingTest, CharacterMapCellsShowInTextOrder) {
    writeDigitMap();
    Label* label = Label::createWithCharMap("digits.png", 16, 32, '0');
    ASSERT_NE(label, nullptr);
    label->setString("1010");
    placeAt(label, 100, 100);
    render(label);
    EXPECT_EQ(label->getContentSize(), Size(64, 32));
    // Cell 0 is green, cell 1 blue.
    EXPECT_TRUE(isBlue(at(108, 116)));
    EXPECT_TRUE(isGreen(at(124, 116)));
    EXPECT_TRUE(isBlue(at(140, 116)));
    EXPECT_TRUE(isGreen(at(156, 116)));
    EXPECT_FALSE(isGreen(at(170, 116)) || isBlue(at(170, 116)));
}

TEST_F(LabelDrawingTest, TrueTypeGlyphsLieInTheirLetterBoxesInTheTextColour) {
    Label* label = Label::createWithTTF("Hm", kLabelSans, 40);
    ASSERT_NE(label, nullptr);
    placeAt(label, 100, 100);
    EXPECT_EQ(programOf(label), GLProgram::SHADER_NAME_LABEL_NORMAL);
    render(label);
    const PixelBox lit = litBox();
    const PixelBox layout = layoutBox(label, Vec2(100, 100));
    ASSERT_FALSE(lit.empty());
    // Smoothed glyph edges and the cut to whole pixels may differ from the layout by one pixel on
    // each side.
    EXPECT_GE(lit.left, layout.left - 1);
    EXPECT_LE(lit.right, layout.right + 1);
    EXPECT_GE(lit.bottom, layout.bottom - 1);
    EXPECT_LE(lit.top, layout.top + 1);
    // The limits above would also hold for a small blot inside the box; this one requires the
    // glyphs to fill nearly its whole width.
    EXPECT_GT(lit.width(), layout.width() - 4);

    // The text colour goes to the shader at the next draw, without a new layout.
    label->setTextColor(Color4B(255, 0, 0, 255));
    EXPECT_FALSE(label->isContentDirty());
    render(label);
    EXPECT_GT(countPixels(lit.left, lit.bottom, lit.right, lit.top, isRed), 50);
    EXPECT_EQ(countPixels(lit.left, lit.bottom, lit.right, lit.top, isWhite), 0);
}

TEST_F(LabelDrawingTest, ASystemFontLabelDrawsItsTextSpriteAndRendersAgainInANewColour) {
    Label* label = Label::createWithSystemFont("Hello", "DejaVu Sans", 24);
    ASSERT_NE(label, nullptr);
    placeAt(label, 100, 100);
    render(label);
    const Size size = label->getContentSize();
    const PixelBox lit = litBox();
    ASSERT_FALSE(lit.empty());
    EXPECT_GE(lit.left, 100);
    // The right and top limits allow one pixel more than the content, whose last pixel would be 99
    // + size.
    EXPECT_LE(lit.right, 100 + int(size.width));
    EXPECT_GE(lit.bottom, 100);
    EXPECT_LE(lit.top, 100 + int(size.height));
    EXPECT_GT(countPixels(100, 100, 100 + int(size.width), 100 + int(size.height), isWhite), 20);

    // Kept for comparison only. The new colour replaces the sprite at the next render instead of
    // tinting the old one, so this pointer must not be dereferenced afterwards.
    Sprite* before = label->getSystemFontSprite();
    label->setTextColor(Color4B(255, 0, 0, 255));
    render(label);
    EXPECT_NE(label->getSystemFontSprite(), before);
    EXPECT_GT(countPixels(100, 100, 100 + int(size.width), 100 + int(size.height), isRed), 20);
    EXPECT_EQ(countPixels(100, 100, 100 + int(size.width), 100 + int(size.height), isWhite), 0);
}

TEST_F(LabelDrawingTest, AnOutlineDrawsBothColoursAndDisablingItGoesBackToThePlainAtlas) {
    Label* label = Label::createWithTTF("O", kLabelSans, 60);
    ASSERT_NE(label, nullptr);
    placeAt(label, 100, 100);
    // Called for its side effect: it brings the layout up to date before the plain atlas and line
    // height are recorded for the comparisons below.
    label->getStringNumLines();
    FontAtlas* plain = label->getFontAtlas();
    const float plainLineHeight = label->getLineHeight();

    // A width of 0 stores the colour but is no outline: the atlas and the effect kind stay as they
    // were.
    label->enableOutline(Color4B(255, 0, 0, 255), 0);
    EXPECT_EQ(label->getFontAtlas(), plain);
    EXPECT_EQ(label->getEffectColor(), Color4B(255, 0, 0, 255));
    EXPECT_EQ(label->getLabelEffectKind(), LabelEffectKind::NORMAL);

    label->enableOutline(Color4B(255, 0, 0, 255), 2);
    EXPECT_NE(label->getFontAtlas(), plain);
    EXPECT_EQ(programOf(label), GLProgram::SHADER_NAME_LABEL_OUTLINE);
    // The outline adds its width above and below the line: 2 + 2 = 4.
    EXPECT_EQ(label->getLineHeight(), plainLineHeight + 4);
    render(label);
    const PixelBox lit = litBox();
    EXPECT_GT(countPixels(lit.left, lit.bottom, lit.right, lit.top, isRed), 30);
    EXPECT_GT(countPixels(lit.left, lit.bottom, lit.right, lit.top, isWhite), 30);

    // The program and the line height go back at once, before a render; the frame then confirms
    // that no red is left.
    label->disableEffect();
    EXPECT_EQ(programOf(label), GLProgram::SHADER_NAME_LABEL_NORMAL);
    EXPECT_EQ(label->getLineHeight(), plainLineHeight);
    render(label);
    const PixelBox after = litBox();
    EXPECT_EQ(countPixels(after.left, after.bottom, after.right, after.top, isRed), 0);

    // A bitmap-font label keeps its font when its effect is disabled.
    Label* bitmap = Label::createWithBMFont(writeBoxFont(), "a");
    ASSERT_NE(bitmap, nullptr);
    bitmap->enableOutline(Color4B(255, 0, 0, 255), 2);
    bitmap->disableEffect();
    EXPECT_EQ(bitmap->getFontKind(), LabelFontKind::BITMAP_FONT);
    EXPECT_NE(bitmap->getFontAtlas(), nullptr);
}

TEST_F(LabelDrawingTest, GlowSwitchesToADistanceFieldAtlas) {
    Label* label = Label::createWithTTF("O", kLabelSans, 25);
    ASSERT_NE(label, nullptr);
    label->enableGlow(Color4B(0, 255, 0, 255));
    EXPECT_TRUE(label->getTTFConfig().distanceFieldEnabled);
    EXPECT_EQ(programOf(label), GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW);
    // The distance-field atlas holds glyphs larger than the label asks for: at size 25 a scale of
    // 0.5 means glyphs made at 50.
    EXPECT_FLOAT_EQ(label->getFontScale(), 0.5f);
    placeAt(label, 100, 100);
    render(label);
    EXPECT_FALSE(litBox().empty());

    Label* bitmap = Label::createWithBMFont(writeBoxFont(), "a");
    ASSERT_NE(bitmap, nullptr);
    // Glow needs a distance field, which a bitmap font does not have, so the request leaves the
    // effect kind at NORMAL.
    bitmap->enableGlow(Color4B(0, 255, 0, 255));
    EXPECT_EQ(bitmap->getLabelEffectKind(), LabelEffectKind::NORMAL);
}

TEST_F(LabelDrawingTest, AShadowIsTheTextTintedAtTheOffsetInPoints) {
    // At content scale 2 the offset of (6, -6) points is still 6 points on the frame.
    for (float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        director->setContentScaleFactor(scale);
        // The font configuration is cached, so it is dropped here to have the font read again
        // under the new content scale.
        BMFontConfiguration::purgeCache();
        Label* label = Label::createWithBMFont(writeBoxFont(), "a");
        ASSERT_NE(label, nullptr);
        placeAt(label, 100, 100);
        render(label);
        const PixelBox text = litBox();
        label->enableShadow(Color4B(0, 0, 255, 255), Size(6, -6), 5);
        // The stored offset is in pixels: at scale 2, 6 points become 12. The frame is measured in
        // points, so the edges below still move by 6.
        EXPECT_EQ(label->getShadowOffset(), Size(6 * scale, -6 * scale));
        render(label);
        const PixelBox shadow = findBox(isBlue);
        ASSERT_FALSE(shadow.empty());
        EXPECT_EQ(shadow.right, text.right + 6);
        EXPECT_EQ(shadow.bottom, text.bottom - 6);
        // Sharp: the shadow is as large as the text, and the text is still white on top.
        EXPECT_EQ(shadow.width(), text.width() + 0);
        EXPECT_TRUE(isWhite(at(text.left, text.top)));
    }
    // The loop ends at scale 2; the director gets its usual scale back before teardown.
    director->setContentScaleFactor(1.0f);
}

TEST_F(LabelDrawingTest, ASystemFontShadowIsASecondSpriteThatDisableEffectRemoves) {
    Label* label = Label::createWithSystemFont("Shadow", "DejaVu Sans", 24);
    ASSERT_NE(label, nullptr);
    placeAt(label, 100, 100);
    // The shadow sprite shares the text's texture and its position is the offset itself. The
    // counted area reaches beyond the text on all sides, so the shifted shadow falls inside it.
    label->enableShadow(Color4B(0, 0, 255, 255), Size(4, -4), 0);
    render(label);
    Sprite* shadow = label->getShadowSprite();
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->getTexture(), label->getSystemFontSprite()->getTexture());
    EXPECT_EQ(shadow->getPosition(), Vec2(4, -4));
    EXPECT_GT(countPixels(90, 80, 400, 160, isBlue), 10);
    EXPECT_GT(countPixels(90, 80, 400, 160, isWhite), 10);
    label->disableEffect();
    // The sprite goes with the call itself, not with the next render.
    EXPECT_EQ(label->getShadowSprite(), nullptr);
    render(label);
    EXPECT_EQ(countPixels(90, 80, 400, 160, isBlue), 0);
}

// The label's own sprites taken by a removal (all children, or the one sprite): the label forgets
// them rather than drawing freed sprites, and shows no text until its content is made again.
TEST_F(LabelDrawingTest, RemovingASystemFontLabelsSpritesMakesItForgetThem) {
    // Both ways of removal must clear the label's own pointers, since it draws these sprites
    // through them as well as holding them as children.
    for (bool all : {true, false}) {
        SCOPED_TRACE(all ? "removeAllChildren" : "removeChild");
        Label* label = Label::createWithSystemFont("Shadow", "DejaVu Sans", 24);
        ASSERT_NE(label, nullptr);
        placeAt(label, 100, 100);
        label->enableShadow(Color4B(0, 0, 255, 255), Size(4, -4), 0);
        render(label);
        ASSERT_NE(label->getShadowSprite(), nullptr);
        if (all) {
            label->removeAllChildren();
        } else {
            label->removeChild(label->getShadowSprite(), true);
            label->removeChild(label->getSystemFontSprite(), true);
        }
        EXPECT_EQ(label->getSystemFontSprite(), nullptr);
        EXPECT_EQ(label->getShadowSprite(), nullptr);
        // Rendering alone does not bring the text back, as the content still counts as up to date.
        // The new string below marks it for rebuilding.
        render(label);
        EXPECT_EQ(countPixels(90, 80, 400, 160, isWhite), 0);
        label->setString("Back");
        render(label);
        EXPECT_GT(countPixels(90, 80, 400, 160, isWhite), 10);
    }
}

TEST_F(LabelDrawingTest, ASystemFontOutlineIsTheRenderersStroke) {
    Label* label = Label::createWithSystemFont("Outline", "DejaVu Sans", 30);
    ASSERT_NE(label, nullptr);
    placeAt(label, 100, 100);
    label->enableOutline(Color4B(255, 0, 0, 255), 2);
    EXPECT_EQ(label->getLabelEffectKind(), LabelEffectKind::OUTLINE);
    render(label);
    // Read after the render, when the outline has been passed on to the font definition as a
    // stroke.
    EXPECT_TRUE(label->getFontDefinition().strokeEnabled);
    EXPECT_GT(countPixels(90, 90, 400, 160, isRed), 30);
    EXPECT_GT(countPixels(90, 90, 400, 160, isWhite), 10);
    label->disableEffect();
    render(label);
    EXPECT_EQ(label->getFontKind(), LabelFontKind::SYSTEM_FONT);
    EXPECT_EQ(countPixels(90, 90, 400, 160, isRed), 0);
}

TEST_F(LabelDrawingTest, EmptyOffScreenAndInvisibleLabelsQueueNothing) {
    Label* label = Label::createWithBMFont(writeBoxFont(), "");
    ASSERT_NE(label, nullptr);
    render(label);
    EXPECT_EQ(renderer->getDrawCallCount(), 0);

    label->setString("ab");
    // x 2000 is far outside the frame, so a label with valid text is culled before it queues a
    // draw.
    placeAt(label, 2000, 100);
    render(label);
    EXPECT_EQ(renderer->getDrawCallCount(), 0);
    // Moving back in is noticed with the transform change.
    label->setPosition(100, 100);
    render(label);
    EXPECT_EQ(renderer->getDrawCallCount(), 1);
    EXPECT_TRUE(isWhite(at(103, 105)));

    label->setVisible(false);
    render(label);
    EXPECT_EQ(renderer->getDrawCallCount(), 0);
}

TEST_F(LabelDrawingTest, ALetterSpriteMovesAndFadesItsLetter) {
    Label* label = Label::createWithBMFont(writeBoxFont(), "ab");
    ASSERT_NE(label, nullptr);
    placeAt(label, 100, 100);
    Sprite* b = label->getLetter(1);
    ASSERT_NE(b, nullptr);
    // The sprite's position is the centre of the letter box in the label's coordinates. Adding 40
    // moves the sample point of "b" from y 105 to 145 and leaves x at 111.
    b->setPosition(b->getPosition() + Vec2(0, 40));
    render(label);
    EXPECT_TRUE(isWhite(at(103, 105)));   // "a" where it was
    EXPECT_FALSE(isWhite(at(111, 105)));  // "b" moved up
    EXPECT_TRUE(isWhite(at(111, 145)));
    // Hiding the sprite must blank the quad of its letter in the shared atlas, while "a" keeps its
    // own.
    b->setVisible(false);
    render(label);
    EXPECT_FALSE(isWhite(at(111, 145)));
    EXPECT_TRUE(isWhite(at(103, 105)));
}

TEST_F(LabelDrawingTest, ALetterSpriteNeverOverwritesAnotherLettersQuadAfterANewText) {
    Label* label = Label::createWithBMFont(writeBoxFont(), "a\nbc");
    ASSERT_NE(label, nullptr);
    placeAt(label, 100, 100);
    // Letter indices count the line feed but quads do not: in "a\nbc" the letter "b" has index 2
    // and quad 1. In "xyz" index 2 is quad 2, so a sprite still writing to quad 1 would overwrite
    // "y".
    Sprite* b = label->getLetter(2);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(label->getLetterRecords()[2].atlasIndex, 1);
    // Letter 2 now has the third quad; the second quad is "y" and stays where the layout put it.
    label->setString("xyz");
    render(label);
    EXPECT_EQ(b->getAtlasIndex(), 2);
    EXPECT_TRUE(isWhite(at(103, 105)));
    EXPECT_TRUE(isWhite(at(111, 105)));
    // A letter whose index becomes a line feed has no quad to take over: it leaves.
    label->setString("xy\nz");
    // The label lets go of the letter sprite during this layout, so `b` must not be used from here
    // on.
    render(label);
    EXPECT_EQ(label->getLetter(2), nullptr);
    // "x" and "y" are now on the upper of two lines, one line height of 16 higher: 105 + 16 = 121.
    // "z" takes the lower line at 105.
    EXPECT_TRUE(isWhite(at(103, 121)));
    EXPECT_TRUE(isWhite(at(111, 121)));
    EXPECT_TRUE(isWhite(at(103, 105)));
}

}  // namespace label_drawing_test
}  // namespace bolt
