/*
 * Draws sprites and reads the screen back, so that the picture is checked as well as the values a
 * sprite reports. A typical test makes a texture whose colours tell its parts apart, sets up a
 * sprite, calls render and compares single pixels through at. Screen y grows upwards while texture
 * rows count from the top, which the expected values take into account. Most variations sit in
 * tables whose rows run through one loop. Later tests count draw calls, draw without the render
 * helper and step the flip actions by hand.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/foundation/Log.h"
#include "bolt/renderer/textures/TextureCache.h"
#include "bolt/scene/actions/ActionFlip.h"
#include "bolt/scene/sprites/Animation.h"
#include "bolt/scene/sprites/AnimationCache.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/scene/sprites/SpriteFrame.h"
#include "bolt/scene/sprites/SpriteFrameCache.h"
#include "tests/scene/SpriteTestSupport.h"

namespace bolt {
namespace sprite_tests {

using renderer_test::colorNear;
using sprite_test::cellColor;
using sprite_test::kCell;
using sprite_test::makeSheet;
using sprite_test::makeSolid;
using sprite_test::makeTexture;

class SpriteTest : public sprite_test::SpriteRenderingTest {};

// ---- creation ----

TEST_F(SpriteTest, WithoutATextureTheSharedWhiteTextureStandsIn) {
    Sprite* first = Sprite::create();
    Sprite* second = Sprite::create();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    Texture2D* white = director->getTextureCache()->getTextureForKey(Sprite::WHITE_TEXTURE_KEY);
    ASSERT_NE(white, nullptr);
    // Both sprites must give the very same object that the cache holds under the key, not two
    // equal textures.
    EXPECT_EQ(first->getTexture(), white);
    EXPECT_EQ(second->getTexture(), white);
    EXPECT_EQ(white->getPixelsWide(), 2);
    EXPECT_TRUE(first->getContentSize().equalsWithin(Size(0, 0)));
    EXPECT_TRUE(first->getAnchorPoint().equalsWithin(Vec2(0.5f, 0.5f)));
    // The white texture is not premultiplied.
    EXPECT_EQ(first->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    // With straight alpha the opacity stays in the alpha channel and leaves red, green and blue as
    // they are.
    EXPECT_FALSE(first->isOpacityModifyRGB());
}

TEST_F(SpriteTest, AnImageThatCannotLoadGivesNoSpriteAndTheWhiteTextureOnSet) {
    EXPECT_EQ(Sprite::create("no/such/image.png"), nullptr);
    EXPECT_EQ(Sprite::create("no/such/image.png", Rect(0, 0, 4, 4)), nullptr);

    Sprite* sprite = Sprite::createWithTexture(makeSheet());
    ASSERT_NE(sprite, nullptr);
    sprite->setTexture(std::string("no/such/image.png"));
    EXPECT_EQ(sprite->getTexture(), director->getTextureCache()->getTextureForKey(Sprite::WHITE_TEXTURE_KEY));
    // The rectangle is emptied as well, so the one of the old sheet is not applied to the small
    // white texture.
    EXPECT_TRUE(sprite->getTextureRect().equalsWithin(Rect::ZERO));
}

// ---- pictures ----

TEST_F(SpriteTest, WholeTextureDrawsEachQuadrantInPlace) {
    // Top-left red, top-right green, bottom-left blue, bottom-right white.
    Texture2D* texture = makeTexture(32, 32, [](int x, int y) {
        // Row 0 is the top row of the picture, so y below 16 is the upper half.
        if (y < 16) return x < 16 ? renderer_test::kRed : renderer_test::kGreen;
        return x < 16 ? renderer_test::kBlue : renderer_test::kWhite;
    });
    Sprite* sprite = Sprite::createWithTexture(texture);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getContentSize().equalsWithin(Size(32, 32)));
    // The anchor is the centre, so the 32x32 picture covers 84 to 116 on both axes.
    sprite->setPosition(100, 100);

    render(sprite);

    // The probes lie 8 away from the centre on each axis, the middle of each 16x16 quadrant; the
    // upper ones have the larger y.
    EXPECT_TRUE(colorNear(at(92, 108), renderer_test::kRed));
    EXPECT_TRUE(colorNear(at(108, 108), renderer_test::kGreen));
    EXPECT_TRUE(colorNear(at(92, 92), renderer_test::kBlue));
    EXPECT_TRUE(colorNear(at(108, 92), renderer_test::kWhite));
    // 120 and 80 lie outside 84 to 116, so the background must show.
    EXPECT_TRUE(colorNear(at(100, 120), renderer_test::kBlack));
    EXPECT_TRUE(colorNear(at(80, 100), renderer_test::kBlack));
}

struct SheetCase {
    const char* name;
    Rect rect;  // as shown, in points (content scale factor 1)
    bool rotated;
    bool flipX;
    bool flipY;
    // Cells (col, row) seen in the shown quadrants: top-left, top-right, bottom-left, bottom-right.
    int cells[4][2];
};

TEST_F(SpriteTest, SheetFramesShowTheirCellsRotatedAndFlipped) {
    // A rotated rectangle is stored turned a quarter clockwise: the shown bottom-left corner is the
    // stored top-left one.
    const SheetCase cases[] = {
        {"plain", Rect(16, 16, 32, 32), false, false, false, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}},
        {"flip x", Rect(16, 16, 32, 32), false, true, false, {{2, 1}, {1, 1}, {2, 2}, {1, 2}}},
        {"flip y", Rect(16, 16, 32, 32), false, false, true, {{1, 2}, {2, 2}, {1, 1}, {2, 1}}},
        {"flip both", Rect(16, 16, 32, 32), false, true, true, {{2, 2}, {1, 2}, {2, 1}, {1, 1}}},
        {"rotated", Rect(16, 16, 32, 32), true, false, false, {{2, 1}, {2, 2}, {1, 1}, {1, 2}}},
        {"rotated flip x", Rect(16, 16, 32, 32), true, true, false, {{2, 2}, {2, 1}, {1, 2}, {1, 1}}},
        {"rotated flip y", Rect(16, 16, 32, 32), true, false, true, {{1, 1}, {1, 2}, {2, 1}, {2, 2}}},
        // Shown 32x16, stored 16x32 in column 3: width and height change roles.
        {"rotated oblong", Rect(48, 0, 32, 16), true, false, false, {{3, 0}, {3, 1}, {3, 0}, {3, 1}}},
    };
    // The rectangle at (16, 16) of size 32x32 covers columns 1 and 2 and rows 1 and 2 of the
    // 16-pixel cells. When rotated, the shown bottom-left quadrant is the stored top-left cell (1,
    // 1), and the shown top-left one is the stored top-right cell (2, 1).
    Texture2D* sheet = makeSheet();
    for (const SheetCase& c : cases) {
        SCOPED_TRACE(c.name);
        // As a sheet frame, in pixels (content scale factor 1).
        SpriteFrame* frame =
            SpriteFrame::createWithTexture(sheet, c.rect, c.rotated, Vec2::ZERO, c.rect.size);
        Sprite* sprite = Sprite::createWithSpriteFrame(frame);
        ASSERT_NE(sprite, nullptr);
        // Flips act on the picture as shown, not as stored. For a rotated frame, flip x swaps the
        // shown left and right, which are rows of the sheet: (2, 1) changes places with (2, 2).
        sprite->setFlippedX(c.flipX);
        sprite->setFlippedY(c.flipY);
        sprite->setPosition(300, 300);

        render(sprite);

        // A quarter of the shown size leads from the centre to the middle of each quadrant: 8 and
        // 8 for 32x32, 8 and 4 for the 32x16 oblong.
        const int dx = static_cast<int>(c.rect.size.width / 4);
        const int dy = static_cast<int>(c.rect.size.height / 4);
        const int probes[4][2] = {
            {300 - dx, 300 + dy}, {300 + dx, 300 + dy}, {300 - dx, 300 - dy}, {300 + dx, 300 - dy}};
        // The probes are in the same order as the cells of a case: top-left, top-right,
        // bottom-left, bottom-right.
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(colorNear(at(probes[i][0], probes[i][1]), cellColor(c.cells[i][0], c.cells[i][1])))
                << "quadrant " << i;
        }
    }
}

struct TexCoordCase {
    const char* name;
    float scaleFactor;
    Rect rect;  // points
    bool rotated;
    bool flipX;
    // Top is smaller than bottom in an unflipped case, since v counts from the first row of the
    // texture. A flip is written as a swapped pair.
    float left, right, top, bottom;  // expected, before the corner assignment
};

TEST_F(SpriteTest, TextureCoordinatesFollowTheRectangleInPixels) {
    // A 20x30-pixel picture at (10, 4) of a 64x64-pixel texture.
    const TexCoordCase cases[] = {
        {"plain", 1.0f, Rect(10, 4, 20, 30), false, false, 10 / 64.f, 30 / 64.f, 4 / 64.f, 34 / 64.f},
        {"flip x swaps left and right", 1.0f, Rect(10, 4, 20, 30), false, true, 30 / 64.f, 10 / 64.f,
         4 / 64.f, 34 / 64.f},
        {"rotated", 1.0f, Rect(10, 4, 20, 30), true, false, 10 / 64.f, 40 / 64.f, 4 / 64.f, 24 / 64.f},
        {"rotated flip x swaps top and bottom", 1.0f, Rect(10, 4, 20, 30), true, true, 10 / 64.f, 40 / 64.f,
         24 / 64.f, 4 / 64.f},
        {"points at scale 2", 2.0f, Rect(5, 2, 10, 15), false, false, 10 / 64.f, 30 / 64.f, 4 / 64.f,
         34 / 64.f},
    };
    // Unrotated, u runs over pixels 10 to 30 and v over 4 to 34. Rotated, the stored area is 30
    // wide and 20 high, so u runs from 10 to 40 and v from 4 to 24. At scale 2 the points (5, 2,
    // 10, 15) name the same pixels as the plain case.
    Texture2D* sheet = makeSheet();
    for (const TexCoordCase& c : cases) {
        SCOPED_TRACE(c.name);
        director->setContentScaleFactor(c.scaleFactor);
        Sprite* sprite = Sprite::createWithTexture(sheet, c.rect, c.rotated);
        // Put back before the ASSERT, so that a failure here does not leave the factor changed for
        // later tests.
        director->setContentScaleFactor(1.0f);
        ASSERT_NE(sprite, nullptr);
        if (c.flipX) {
            // A flip works the coordinates out again, so it needs the factor the sprite was made
            // with.
            director->setContentScaleFactor(c.scaleFactor);
            sprite->setFlippedX(true);
            director->setContentScaleFactor(1.0f);
        }
        const ColorTexQuad& q = sprite->getQuad();
        if (!c.rotated) {
            // Two opposite corners carry all four edges between them, so the other two corners
            // need no check.
            EXPECT_FLOAT_EQ(q.bl.texCoords.u, c.left);
            EXPECT_FLOAT_EQ(q.bl.texCoords.v, c.bottom);
            EXPECT_FLOAT_EQ(q.tr.texCoords.u, c.right);
            EXPECT_FLOAT_EQ(q.tr.texCoords.v, c.top);
        } else {
            // The shown bottom-left corner takes the stored top-left one, so it gets the top edge
            // here and the bottom edge in the unrotated branch.
            EXPECT_FLOAT_EQ(q.bl.texCoords.u, c.left);
            EXPECT_FLOAT_EQ(q.bl.texCoords.v, c.top);
            EXPECT_FLOAT_EQ(q.tr.texCoords.u, c.right);
            EXPECT_FLOAT_EQ(q.tr.texCoords.v, c.bottom);
        }
    }
}

TEST_F(SpriteTest, TrimmedFrameSitsAtItsOffsetAndMirrorsItWhenFlipped) {
    // 20x30 picture trimmed from 40x50, its centre 2 right of and 3 below the untrimmed centre.
    SpriteFrame* frame =
        SpriteFrame::createWithTexture(makeSheet(), Rect(16, 16, 20, 30), false, Vec2(2, -3), Size(40, 50));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getContentSize().equalsWithin(Size(40, 50)));
    // The offset position is the margin plus the frame's offset: (40 - 20) / 2 + 2 = 12 across and
    // (50 - 30) / 2 - 3 = 7 up.
    EXPECT_TRUE(sprite->getOffsetPosition().equalsWithin(Vec2(12, 7)));
    // With the anchor in the corner, the offset position adds straight to the sprite's position.
    sprite->setAnchorPoint(Vec2(0, 0));
    sprite->setPosition(100, 100);

    // The picture covers x 112..132 and y 107..137.
    render(sprite);
    EXPECT_TRUE(colorNear(at(110, 120), renderer_test::kBlack));
    // The probe is 1 pixel in from the picture's left edge and 17 below its top edge at 137. In
    // the sheet that is column pixel 17 and row pixel 33, so cell (1, 2).
    EXPECT_TRUE(colorNear(at(113, 120), cellColor(1, 2)));
    EXPECT_TRUE(colorNear(at(130, 120), cellColor(2, 2)));
    EXPECT_TRUE(colorNear(at(120, 105), renderer_test::kBlack));

    // Mirrored: x 108..128, and the cells change sides.
    sprite->setFlippedX(true);
    // The offset changes sign but the margin stays: 10 - 2 = 8. The height is untouched by a flip
    // in x.
    EXPECT_TRUE(sprite->getOffsetPosition().equalsWithin(Vec2(8, 7)));
    render(sprite);
    // 2 pixels in from the new left edge at 108 now shows what was 2 pixels in from the right
    // edge, in column 2.
    EXPECT_TRUE(colorNear(at(110, 120), cellColor(2, 2)));
    EXPECT_TRUE(colorNear(at(126, 120), cellColor(1, 2)));
    EXPECT_TRUE(colorNear(at(130, 120), renderer_test::kBlack));

    sprite->setFlippedY(true);
    // The same rule upwards: 10 + 3 = 13, while x keeps its mirrored 8.
    EXPECT_TRUE(sprite->getOffsetPosition().equalsWithin(Vec2(8, 13)));
}

TEST_F(SpriteTest, FramesAreLookedUpShownAndDescribed) {
    Texture2D* sheet = makeSheet();
    SpriteFrame* cell = SpriteFrame::createWithTexture(sheet, Rect(32, 0, 16, 16));
    SpriteFrame* other = SpriteFrame::createWithTexture(sheet, Rect(0, 48, 16, 16));
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    // The cache is a singleton that other tests can reach, so the entry has a name of its own and
    // is removed at the end.
    cache->addSpriteFrame(cell, "sprite_test_cell.png");

    EXPECT_EQ(Sprite::createWithSpriteFrameName("sprite_test_missing.png"), nullptr);
    Sprite* sprite = Sprite::createWithSpriteFrameName("sprite_test_cell.png");
    ASSERT_NE(sprite, nullptr);
    sprite->setPosition(50, 50);
    render(sprite);
    EXPECT_TRUE(colorNear(at(50, 50), cellColor(2, 0)));
    EXPECT_TRUE(sprite->isFrameDisplayed(cell));
    EXPECT_FALSE(sprite->isFrameDisplayed(other));
    // Null is accepted and simply matches nothing.
    EXPECT_FALSE(sprite->isFrameDisplayed(nullptr));

    // An unknown name changes nothing; a frame object switches the picture.
    sprite->setSpriteFrame("sprite_test_missing.png");
    EXPECT_TRUE(sprite->isFrameDisplayed(cell));
    sprite->setSpriteFrame(other);
    render(sprite);
    EXPECT_TRUE(colorNear(at(50, 50), cellColor(0, 3)));

    // Each call describes the sprite afresh in a new frame.
    SpriteFrame* first = sprite->getSpriteFrame();
    SpriteFrame* second = sprite->getSpriteFrame();
    ASSERT_NE(first, nullptr);
    // Both frames are alive here, so their addresses must differ and only their values can be
    // compared.
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->getRect().equalsWithin(second->getRect()));
    EXPECT_TRUE(first->getRect().equalsWithin(Rect(0, 48, 16, 16)));
    EXPECT_EQ(first->getTexture(), sheet);
    // This frame was never set on the sprite, so the match must come from its contents and not
    // from its identity.
    EXPECT_TRUE(sprite->isFrameDisplayed(first));

    // Frames of a cached animation, by index; unknown names and indices change nothing.
    Animation* walk = Animation::create();
    // Index 0 is the other frame and index 1 the cell, the reverse of the order in which they were
    // made.
    walk->addSpriteFrame(other);
    walk->addSpriteFrame(cell);
    AnimationCache::getInstance()->addAnimation(walk, "sprite_test_walk");
    // The order of the steps matters. The sprite shows the other frame at first, so step one is a
    // visible change. The next three ask for an index one past the end, a negative index and an
    // unknown name, and must leave the cell on show. The last proves that index 0 still works.
    const struct {
        const char* animation;
        ssize_t index;
        SpriteFrame* shown;
    } steps[] = {{"sprite_test_walk", 1, cell},
                 {"sprite_test_walk", 2, cell},
                 {"sprite_test_walk", -1, cell},
                 {"sprite_test_missing", 0, cell},
                 {"sprite_test_walk", 0, other}};
    for (const auto& step : steps) {
        sprite->setDisplayFrameWithAnimationName(step.animation, step.index);
        EXPECT_TRUE(sprite->isFrameDisplayed(step.shown)) << step.animation << " " << step.index;
    }

    AnimationCache::getInstance()->removeAnimation("sprite_test_walk");
    cache->removeSpriteFrameByName("sprite_test_cell.png");
}

// ---- colour, opacity and blending ----

struct ColourCase {
    const char* name;
    bool premultiplied;
    Color3B color;
    uint8_t opacity;
    Color4B vertexColor;  // expected in the quad
    Color4B pixel;        // expected over a green background
};

TEST_F(SpriteTest, ColourAndOpacityReachTheVerticesAndThePixels) {
    const ColourCase cases[] = {
        {"straight alpha", false, Color3B(255, 0, 0), 128, Color4B(255, 0, 0, 128),
         Color4B(128, 127, 0, 255)},
        // Premultiplied textures take the opacity into the colour channels.
        {"premultiplied", true, Color3B(255, 0, 0), 128, Color4B(128, 0, 0, 128), Color4B(128, 127, 0, 255)},
        {"opaque tint", true, Color3B(0, 0, 255), 255, Color4B(0, 0, 255, 255), Color4B(0, 0, 255, 255)},
    };
    // The green background makes the share of the sprite measurable: at opacity 128, 255 - 128 =
    // 127 of the green stays.
    renderer->setClearColor(Color4F(0, 1, 0, 1));
    for (const ColourCase& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite* sprite = Sprite::createWithTexture(makeSolid(renderer_test::kWhite, c.premultiplied));
        ASSERT_NE(sprite, nullptr);
        // Neither the opacity mode nor the blend function is set by the test; both follow from the
        // texture.
        EXPECT_EQ(sprite->isOpacityModifyRGB(), c.premultiplied);
        EXPECT_EQ(sprite->getBlendFunc(),
                  c.premultiplied ? BlendFunc::ALPHA_PREMULTIPLIED : BlendFunc::ALPHA_NON_PREMULTIPLIED);
        sprite->setColor(c.color);
        sprite->setOpacity(c.opacity);
        sprite->setPosition(40, 40);

        // In the premultiplied case red is already scaled, 255 * 128 / 255 = 128. With straight
        // alpha it stays 255 and the blending scales it.
        const Color4B v = sprite->getQuad().tl.colors;
        EXPECT_EQ(v.r, c.vertexColor.r);
        EXPECT_EQ(v.g, c.vertexColor.g);
        EXPECT_EQ(v.b, c.vertexColor.b);
        EXPECT_EQ(v.a, c.vertexColor.a);
        render(sprite);
        // Both ways of storing alpha must end in the same pixel, (128, 127, 0).
        EXPECT_TRUE(colorNear(at(40, 40), c.pixel));
    }
}

struct BlendCase {
    const char* name;
    BlendFunc blend;
    uint8_t opacity;
    Color4B pixel;  // a red sprite over green
};

TEST_F(SpriteTest, TheBlendFunctionDecidesTheComposite) {
    const BlendCase cases[] = {
        {"alpha", BlendFunc::ALPHA_NON_PREMULTIPLIED, 255, Color4B(255, 0, 0, 255)},
        {"additive", BlendFunc::ADDITIVE, 255, Color4B(255, 255, 0, 255)},
        {"destination only", BlendFunc{GL_ZERO, GL_ONE}, 255, Color4B(0, 255, 0, 255)},
        {"blending off ignores opacity", BlendFunc::DISABLE, 128, Color4B(255, 0, 0, 255)},
    };
    // Over green, plain alpha at full opacity gives red, adding gives yellow, and a zero source
    // factor leaves the green. With blending off the red replaces the green, even at opacity 128.
    renderer->setClearColor(Color4F(0, 1, 0, 1));
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite* sprite = Sprite::createWithTexture(makeSolid(renderer_test::kRed));
        ASSERT_NE(sprite, nullptr);
        sprite->setOpacity(c.opacity);
        // Set after creation, so it replaces the function the sprite took from its texture.
        sprite->setBlendFunc(c.blend);
        EXPECT_EQ(sprite->getBlendFunc(), c.blend);
        sprite->setPosition(40, 40);
        render(sprite);
        EXPECT_TRUE(colorNear(at(40, 40), c.pixel));
    }
}

// ---- batching by the renderer ----

TEST_F(SpriteTest, SelfRenderingSpritesOfOneTextureShareADrawCall) {
    Texture2D* sheet = makeSheet();
    Texture2D* other = makeSolid(renderer_test::kRed);
    Node* root = Node::create();
    // Runs of one texture: sheet x 60, other x 60, sheet x 60.
    for (int i = 0; i < 180; ++i) {
        // Sprites join a draw call only with neighbours in drawing order, so the sheet's two runs
        // stay apart and three calls are expected, not two.
        Texture2D* texture = (i >= 60 && i < 120) ? other : sheet;
        Sprite* sprite = Sprite::createWithTexture(texture, Rect((i % 4) * kCell, 0, kCell, kCell));
        // A grid of 40 to a row, 22 apart; 180 sprites fill four rows and half of a fifth.
        sprite->setPosition(20.0f + (i % 40) * 22.0f, 20.0f + (i / 40) * 22.0f);
        // Each sprite gets its own angle, which shows that different transforms do not split a
        // batch.
        sprite->setRotation(static_cast<float>(i * 7));
        root->addChild(sprite);
    }
    render(root);
    EXPECT_EQ(renderer->getDrawCallCount(), 3);
    // The first sprite has angle 0 and sits at (20, 20), so its centre shows the sheet's first
    // cell.
    EXPECT_TRUE(colorNear(at(20, 20), cellColor(0, 0)));

    // One texture throughout: one call for all of them.
    for (Node* child : root->getChildren()) static_cast<Sprite*>(child)->setTexture(sheet);
    render(root);
    EXPECT_EQ(renderer->getDrawCallCount(), 1);
}

TEST_F(SpriteTest, ASpriteOffScreenQueuesNothingUntilItMovesIn) {
    Sprite* sprite = Sprite::createWithTexture(makeSheet());
    // The sheet is 64 wide and centred here, so it reaches no further than -168 on either axis.
    sprite->setPosition(-200, -200);
    render(sprite);
    EXPECT_FALSE(sprite->isInsideBounds());
    EXPECT_EQ(renderer->getDrawCallCount(), 0);

    sprite->setPosition(100, 100);
    render(sprite);
    EXPECT_TRUE(sprite->isInsideBounds());
    EXPECT_EQ(renderer->getDrawCallCount(), 1);
}

// A render command keeps a pointer to its matrix, not a copy: a sprite drawn straight with a
// matrix of the caller's that is gone before the queue is drawn keeps that placement.
TEST_F(SpriteTest, ADrawWithAPassingMatrixKeepsItsPlacementUntilTheQueueIsDrawn) {
    Sprite* sprite = Sprite::createWithTexture(makeSolid(renderer_test::kGreen));
    ASSERT_NE(sprite, nullptr);
    sprite->setAnchorPoint(Vec2(0, 0));
    // The render helper is not used, so the test clears the frame and the counters by itself
    // before it queues anything.
    renderer->clearFrame();
    renderer->resetDrawStats();
    {
        Mat4 placement;
        Mat4::createTranslation(300, 200, 0, &placement);
        // This only queues the command; the pixels appear when the queues are drawn below.
        sprite->draw(renderer, placement, Node::FLAGS_TRANSFORM_DIRTY);
        Mat4::createTranslation(600, 500, 0, &placement);  // the caller's matrix changes, then goes
    }
    // Under the address sanitizer a read of the dead matrix fails the test by itself.
    renderer->drawAllQueues();

    // The probe is 4 pixels inside the corner at (300, 200). The next one is the same point for
    // the overwritten matrix at (600, 500), where nothing may appear.
    EXPECT_TRUE(colorNear(at(304, 204), renderer_test::kGreen));
    EXPECT_TRUE(colorNear(at(604, 504), renderer_test::kBlack));
}

// ---- flip actions ----

TEST_F(SpriteTest, FlipActionsSetTheirFlagAndReverseToTheOther) {
    struct FlipCase {
        const char* name;
        std::function<FiniteTimeAction*(bool)> make;
        std::function<bool(const Sprite*)> flipped;
    };
    const FlipCase cases[] = {
        {"x", [](bool f) -> FiniteTimeAction* { return FlipX::create(f); },
         [](const Sprite* s) { return s->isFlippedX(); }},
        {"y", [](bool f) -> FiniteTimeAction* { return FlipY::create(f); },
         [](const Sprite* s) { return s->isFlippedY(); }},
    };
    for (const FlipCase& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite* sprite = Sprite::createWithTexture(makeSheet());
        FiniteTimeAction* flip = c.make(true);
        ASSERT_NE(flip, nullptr);
        // Starting only ties the action to its sprite; the flag changes with the first step.
        flip->startWithTarget(sprite);
        EXPECT_FALSE(c.flipped(sprite)) << "nothing fires at start";
        // A step of no length is enough, because a flip takes no time and is done at once.
        flip->step(0.0f);
        EXPECT_TRUE(flip->isDone());
        EXPECT_TRUE(c.flipped(sprite));

        // The reverse is an action of its own and has to be started on the sprite before it can
        // step.
        FiniteTimeAction* back = flip->reverse();
        back->startWithTarget(sprite);
        back->step(0.0f);
        EXPECT_FALSE(c.flipped(sprite));

        FiniteTimeAction* again = back->reverse();
        again->startWithTarget(sprite);
        again->step(0.0f);
        EXPECT_TRUE(c.flipped(sprite)) << "reversed twice gives the first flag";

        // The sprite is flipped at this point, so a clone of the unflipping action has a visible
        // change to make.
        FiniteTimeAction* copy = back->clone();
        copy->startWithTarget(sprite);
        copy->step(0.0f);
        EXPECT_FALSE(c.flipped(sprite)) << "a clone keeps the flag";

        // A node that is not a sprite is left alone.
        Node* plain = Node::create();
        FiniteTimeAction* stray = c.make(true);
        stray->startWithTarget(plain);
        // A plain node has no flip flag to read, so the test is that the step returns normally.
        stray->step(0.0f);
    }
}

}  // namespace sprite_tests
}  // namespace bolt
