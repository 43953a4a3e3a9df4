/*
 * Checks a node that shows part of a sprite as a radial sweep or a bar, first through its vertex
 * array and then through rendered pixels. A typical test makes a timer from the quadrant image,
 * chooses type, direction, midpoint and rate, and sets the percentage last, because that change is
 * what builds the array from the other settings. Array checks compare positions and texture
 * coordinates as unit points of the image, while pixel checks draw the node and read the surface
 * back. Several tests depend on which setters drop the array, which keep it, and on a repeated
 * percentage rebuilding nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "bolt/scene/sprites/Sprite.h"
#include "bolt/text-and-drawing/effects/ProgressTimer.h"
#include "tests/text-and-drawing/effects/EffectsTestSupport.h"

namespace bolt {
// Named rather than anonymous: in a unity build its helpers then hide, not clash with, others'.
namespace progress_timer_test {

using effects_test::EffectsTest;
using effects_test::LitBox;
using renderer_test::colorNear;
using renderer_test::kBlack;
using renderer_test::kBlue;
using renderer_test::kGreen;
using renderer_test::kRed;
using renderer_test::kWhite;
using renderer_test::pixel;
using Type = ProgressTimer::Type;

// The 64 x 64 quadrant image drawn 4 times larger, centred on the surface: it covers x 352..607
// and y 192..447, red at the top left, green top right, blue bottom left, white bottom right.
constexpr int kLeft = 352;
constexpr int kBottom = 192;
constexpr int kSide = 256;
// The centre comes to (480, 320), from 352 + 128 and 192 + 128.
constexpr int kCentreX = kLeft + kSide / 2;
constexpr int kCentreY = kBottom + kSide / 2;

// One channel above 40 is enough, so red, green, blue and white quadrants all count as lit while
// the black background and faint edge blending do not.
inline bool isLit(const Color4B& c) {
    return c.r > 40 || c.g > 40 || c.b > 40;
}

class ProgressTimerTest : public EffectsTest {
protected:
    Sprite* quadrantSprite() {
        Texture2D* texture = textures->addImage(writeQuadrants("quadrants.png"));
        EXPECT_NE(texture, nullptr);
        if (!texture) return nullptr;
        texture->setAliasTexParameters();  // crisp quadrant edges
        return Sprite::createWithTexture(texture);
    }
    // The position is the image's centre because the timer's default anchor is (0.5, 0.5). Scaling
    // the 64-unit sprite by 4 gives the 256-pixel square that the constants describe.
    ProgressTimer* timer(Type type = Type::RADIAL) {
        ProgressTimer* made = ProgressTimer::create(quadrantSprite());
        EXPECT_NE(made, nullptr);
        made->setType(type);
        made->setPosition(kCentreX, kCentreY);
        made->setScale(4.0f);
        return made;
    }
    // The colour seen at a point of the image in unit coordinates.
    static Color4B at(float ux, float uy) {
        // For example (0.75, 0.25) reads pixel (352 + 192, 192 + 64) = (544, 256). Coordinates
        // must stay below 1: a ux of 1 would read column 608, just past the image.
        return pixel(kLeft + static_cast<int>(ux * kSide), kBottom + static_cast<int>(uy * kSide));
    }
};

// Vertex i, as a unit point of the 64 x 64 image, and its texture coordinate (v runs downward).
inline void expectVertexAt(const ProgressTimer* t, int i, float ux, float uy) {
    SCOPED_TRACE("vertex " + std::to_string(i));
    // Leaves the helper before the array is read out of range; the calling test goes on.
    ASSERT_LT(i, t->getVertexDataCount());
    const ColorTexVertex2D& v = t->getVertexData()[i];
    EXPECT_NEAR(v.vertices.x, 64.0f * ux, 1e-3f);
    EXPECT_NEAR(v.vertices.y, 64.0f * uy, 1e-3f);
    EXPECT_NEAR(v.texCoords.u, ux, 1e-5f);
    EXPECT_NEAR(v.texCoords.v, 1.0f - uy, 1e-5f);
}

TEST(ProgressTimerCorners, WalkTheSquareInEachDirection) {
    // The normal order runs clockwise from the top right corner, the reverse order
    // counter-clockwise from the top left. Both start with the first corner a hand leaving the top
    // centre meets.
    const Vec2 normal[] = {Vec2(1, 1), Vec2(1, 0), Vec2(0, 0), Vec2(0, 1)};
    const Vec2 reverse[] = {Vec2(0, 1), Vec2(0, 0), Vec2(1, 0), Vec2(1, 1)};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ProgressTimer::boundaryTexCoord(i, false), normal[i]) << i;
        EXPECT_EQ(ProgressTimer::boundaryTexCoord(i, true), reverse[i]) << i;
    }
    // An index outside 0 to 3 yields (0, 0), which is also the bottom left corner, so the result
    // alone does not reveal a bad index.
    for (int i : {-1, 4, 7}) {
        EXPECT_EQ(ProgressTimer::boundaryTexCoord(i, false), Vec2(0, 0)) << i;
        EXPECT_EQ(ProgressTimer::boundaryTexCoord(i, true), Vec2(0, 0)) << i;
    }
}

TEST_F(ProgressTimerTest, CreateSettersAndClamps) {
    Sprite* sprite = quadrantSprite();
    ASSERT_NE(sprite, nullptr);
    // Taken before the timer exists, so the count below measures only what the timer adds.
    const int refs = sprite->getReferenceCount();
    ProgressTimer* t = ProgressTimer::create(sprite);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getSprite(), sprite);
    EXPECT_EQ(sprite->getReferenceCount(), refs + 1);  // retained, not adopted
    EXPECT_EQ(sprite->getParent(), nullptr);
    EXPECT_EQ(t->getChildrenCount(), 0);
    EXPECT_EQ(t->getType(), Type::RADIAL);
    EXPECT_EQ(t->getMidpoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(t->getBarChangeRate(), Vec2(1, 1));
    EXPECT_EQ(t->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_FALSE(t->isReverseDirection());
    EXPECT_EQ(t->getContentSize(), Size(64, 64));
    EXPECT_FLOAT_EQ(t->getPercentage(), 0.0f);
    // Creating a timer builds no vertices; the array appears once the percentage changes.
    EXPECT_EQ(t->getVertexData(), nullptr);
    ASSERT_NE(t->getGLProgram(), nullptr);

    // The midpoint is clamped on each axis separately: -1 becomes 0 and 3 becomes 1.
    t->setMidpoint(Vec2(-1, 3));
    EXPECT_EQ(t->getMidpoint(), Vec2(0, 1));
    t->setBarChangeRate(Vec2(2, -1));  // stored as given
    EXPECT_EQ(t->getBarChangeRate(), Vec2(2, -1));

    // The order of the entries matters: NaN is ignored and leaves the value stored just before it,
    // 42.5.
    const struct { float in, stored; } percentages[] = {{150, 100}, {-5, 0}, {42.5f, 42.5f}, {NAN, 42.5f}};
    for (const auto& p : percentages) {
        t->setPercentage(p.in);
        EXPECT_FLOAT_EQ(t->getPercentage(), p.stored) << p.in;
    }

    // The same percentage again rebuilds nothing: the array a type change dropped stays gone.
    t->setType(Type::BAR);
    EXPECT_EQ(t->getVertexData(), nullptr);
    t->setPercentage(42.5f);
    EXPECT_EQ(t->getVertexData(), nullptr);
    t->setPercentage(50.0f);
    EXPECT_EQ(t->getVertexDataCount(), 4);
}

// The fan holds the midpoint, the top centre, the corners already passed and the point where the
// hand meets the edge, so its size is 3 plus the corners passed. At 25 % the hand points right,
// one corner is behind it and the count is 4. At 10 % the angle is 36 degrees, or 0.2 pi, and the
// hit on the top edge lies at x = 0.5 + 0.5 * tan(36°), about 0.863.
TEST_F(ProgressTimerTest, RadialFanVertices) {
    const struct {
        float percentage;
        bool reverse;
        int count;
        float hitX, hitY;
    } cases[] = {
        {0, false, 3, 0.5f, 1},  // midpoint, topMid, topMid: nothing visible
        {10, false, 3, 0.5f + 0.5f * std::tan(0.2f * 3.14159265f), 1},
        {25, false, 4, 1, 0.5f},
        {50, false, 5, 0.5f, 0},
        {75, false, 6, 0, 0.5f},
        {100, false, 7, 0.5f, 1},
        {25, true, 4, 0, 0.5f},
        {75, true, 6, 1, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.percentage) + (c.reverse ? "% reversed" : "%"));
        ProgressTimer* t = timer();
        t->setReverseProgress(c.reverse);
        // A new timer is at 0 % without vertices, so 0 % is reached from elsewhere.
        t->setPercentage(c.percentage == 0 ? 1.0f : 0.0f);
        t->setPercentage(c.percentage);
        ASSERT_EQ(t->getVertexDataCount(), c.count);
        expectVertexAt(t, 0, 0.5f, 0.5f);
        expectVertexAt(t, 1, 0.5f, 1.0f);
        // Three of the vertices are not corners, so this runs count - 3 times: not at all for 3
        // vertices, four times for 7.
        for (int k = 0; k + 3 < c.count; ++k) {
            const Vec2 corner = ProgressTimer::boundaryTexCoord(k, c.reverse);
            expectVertexAt(t, k + 2, corner.x, corner.y);
        }
        expectVertexAt(t, c.count - 1, c.hitX, c.hitY);
    }
}

TEST_F(ProgressTimerTest, RadialReusesItsFixedVerticesWhileTheCountHolds) {
    ProgressTimer* t = timer();
    // At 30 % the hand is at 108 degrees and meets the right edge below its middle, with only the
    // top right corner passed.
    t->setPercentage(30);
    ASSERT_EQ(t->getVertexDataCount(), 4);
    const ColorTexVertex2D* before = t->getVertexData();

    // Same count: the old centre stays, only the hit point follows the new midpoint.
    t->setMidpoint(Vec2(0.5f, 0.4f));
    t->setPercentage(30.5f);
    ASSERT_EQ(t->getVertexDataCount(), 4);
    // The same address shows that the array was updated in place rather than allocated again.
    EXPECT_EQ(t->getVertexData(), before);
    expectVertexAt(t, 0, 0.5f, 0.5f);
    EXPECT_NEAR(t->getVertexData()[3].vertices.x, 64.0f, 1e-3f);  // still on the right edge

    // A new count lays everything out again.
    t->setPercentage(60);
    ASSERT_EQ(t->getVertexDataCount(), 5);
    expectVertexAt(t, 0, 0.5f, 0.4f);

    // Turning the direction without dropping the array still lays the corners for it.
    t->setPercentage(25);
    ASSERT_EQ(t->getVertexDataCount(), 4);
    t->setMidpoint(Vec2(0.5f, 0.5f));
    t->setPercentage(26);
    t->setPercentage(25);
    // The count stays 4 across the turn, so a check of the count alone would keep the old corner
    // (1, 1) in slot 2. It has to become (0, 1), the first corner of the reversed walk, with the
    // hit on the left edge.
    t->setReverseDirection(true);
    t->setPercentage(25.5f);
    ASSERT_EQ(t->getVertexDataCount(), 4);
    expectVertexAt(t, 2, 0, 1);
    EXPECT_NEAR(t->getVertexData()[3].vertices.x, 0.0f, 1e-3f);
}

// Reversed with the midpoint off the centre line, the hand near the end crosses the top edge to
// the right of topMid: that is the last edge, and the fan covers nearly the whole image.
TEST_F(ProgressTimerTest, ReversedSweepOffCentreEndsOnTheLastEdge) {
    ProgressTimer* t = timer();
    t->setReverseProgress(true);
    t->setMidpoint(Vec2(0.25f, 0.5f));
    t->setPercentage(90);
    ASSERT_EQ(t->getVertexDataCount(), 7);
    // Reversed 90 % leaves the hand 36 degrees clockwise of straight up. From the midpoint that
    // reaches x = 0.25 + 0.5 * tan(36°), about 0.613, on the top edge, with all four corners
    // passed: 3 + 4 = 7 vertices.
    const float hitX = 0.25f + 0.5f * std::tan(0.2f * 3.14159265f);
    expectVertexAt(t, 6, hitX, 1.0f);

    render(t);
    EXPECT_TRUE(isLit(at(0.1f, 0.9f)));    // top left, passed early
    EXPECT_TRUE(isLit(at(0.9f, 0.2f)));    // bottom right
    EXPECT_TRUE(isLit(at(0.9f, 0.6f)));    // right, passed late
    // At height 0.97 the unswept wedge reaches from x = 0.25 to about 0.59, so 0.4 lies inside it.
    EXPECT_FALSE(isLit(at(0.4f, 0.97f)));  // the wedge not yet swept
}

// A rate of 0 on an axis keeps the full extent there; a rate of 1 makes the extent follow the
// percentage. The span is centred on the midpoint and then pushed back inside the image: 50 %
// around x = 1 would be 0.75 to 1.25 and becomes 0.5 to 1.
TEST_F(ProgressTimerTest, BarVertices) {
    const struct {
        const char* what;
        Vec2 rate, midpoint;
        float percentage;
        bool reverse;
        float minX, minY, maxX, maxY;
    } cases[] = {
        {"left half", Vec2(1, 0), Vec2(0, 0.5f), 50, false, 0, 0, 0.5f, 1},
        {"whole at any percentage", Vec2(0, 0), Vec2(0.5f, 0.5f), 10, false, 0, 0, 1, 1},
        {"grows both ways", Vec2(1, 1), Vec2(0.5f, 0.5f), 50, false, 0.25f, 0.25f, 0.75f, 0.75f},
        {"pushed back from the right", Vec2(1, 0), Vec2(1, 0.5f), 50, false, 0.5f, 0, 1, 1},
        {"bottom up", Vec2(0, 1), Vec2(0.5f, 0), 25, false, 0, 0, 1, 0.25f},
        {"outside of the middle half", Vec2(1, 0), Vec2(0.5f, 0.5f), 50, true, 0.25f, 0, 0.75f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProgressTimer* t = timer(Type::BAR);
        t->setBarChangeRate(c.rate);
        t->setMidpoint(c.midpoint);
        t->setReverseProgress(c.reverse);
        t->setPercentage(c.percentage);
        // A reversed bar is two strips of four vertices, left then right. The inner rectangle's
        // corners sit in slots 2 to 5, and the image's own left and right edges take slots 0, 1, 6
        // and 7.
        const int first = c.reverse ? 2 : 0;
        ASSERT_EQ(t->getVertexDataCount(), c.reverse ? 8 : 4);
        expectVertexAt(t, first + 0, c.minX, c.maxY);
        expectVertexAt(t, first + 1, c.minX, c.minY);
        expectVertexAt(t, first + 2, c.maxX, c.maxY);
        expectVertexAt(t, first + 3, c.maxX, c.minY);
        if (c.reverse) {
            expectVertexAt(t, 0, 0, 1);
            expectVertexAt(t, 1, 0, 0);
            expectVertexAt(t, 6, 1, 1);
            expectVertexAt(t, 7, 1, 0);
        }
    }
}

TEST_F(ProgressTimerTest, RotatedRectangleSwapsTextureCoordinates) {
    Texture2D* texture = textures->addImage(writeQuadrants("quadrants.png"));
    ASSERT_NE(texture, nullptr);
    Sprite* sprite = Sprite::createWithTexture(texture, Rect(0, 0, 32, 64), true);
    // Without a rotated rectangle there would be no swap, and the checks below would be about the
    // wrong case.
    ASSERT_TRUE(sprite->isTextureRectRotated());
    ProgressTimer* t = ProgressTimer::create(sprite);
    t->setType(Type::BAR);
    t->setBarChangeRate(Vec2(1, 0));
    t->setMidpoint(Vec2(0, 0.5f));
    t->setPercentage(25);
    ASSERT_EQ(t->getVertexDataCount(), 4);

    const Tex2F& min = sprite->getQuad().bl.texCoords;
    const Tex2F& max = sprite->getQuad().tr.texCoords;
    const Vec3& minPos = sprite->getQuad().bl.vertices;
    const Vec3& maxPos = sprite->getQuad().tr.vertices;
    // Vertex 3 is the unit point (0.25, 0): its position is not swapped, its texture point is.
    const ColorTexVertex2D& v = t->getVertexData()[3];
    EXPECT_NEAR(v.vertices.x, minPos.x * 0.75f + maxPos.x * 0.25f, 1e-4f);
    EXPECT_NEAR(v.vertices.y, minPos.y, 1e-4f);
    // With the axes swapped, u follows the unit y, which is 0, and v follows the unit x, which is
    // a quarter of the way from min to max.
    EXPECT_NEAR(v.texCoords.u, min.u, 1e-6f);
    EXPECT_NEAR(v.texCoords.v, min.v * 0.75f + max.v * 0.25f, 1e-6f);
    // Were both v values equal, the check above would hold without any swap.
    EXPECT_NE(min.v, max.v);
}

TEST_F(ProgressTimerTest, ChangesThatDropTheVertices) {
    ProgressTimer* t = timer(Type::BAR);
    t->setPercentage(50);
    ASSERT_NE(t->getVertexData(), nullptr);
    render(t);
    EXPECT_EQ(renderer->getDrawCallCount(), 1);

    const struct {
        const char* what;
        // Lambdas without captures convert to plain function pointers, so each change gets the
        // timer and sprite as arguments.
        void (*change)(ProgressTimer*, Sprite*);
    } changes[] = {
        {"type", [](ProgressTimer* p, Sprite*) { p->setType(Type::RADIAL); }},
        {"sprite", [](ProgressTimer* p, Sprite* s) { p->setSprite(s); }},
        {"reverse progress",
         [](ProgressTimer* p, Sprite*) { p->setReverseProgress(!p->isReverseDirection()); }},
    };
    // The changes add up on one timer: it is already radial when the sprite is replaced, and still
    // radial when the direction turns.
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        // Moving the percentage by one rebuilds the array the previous change dropped; setting the
        // stored value again would not. The steps run 51, 52, 53.
        t->setPercentage(t->getPercentage() + 1);
        ASSERT_NE(t->getVertexData(), nullptr);
        c.change(t, quadrantSprite());
        EXPECT_EQ(t->getVertexData(), nullptr);
        EXPECT_EQ(t->getVertexDataCount(), 0);
        // With no array the timer queues no draw, so the image vanishes until the percentage next
        // changes.
        render(t);
        EXPECT_EQ(renderer->getDrawCallCount(), 0);
        EXPECT_FALSE(isLit(at(0.1f, 0.5f)));
    }
    // Setting what is already there drops nothing.
    t->setPercentage(70);
    t->setType(t->getType());
    t->setSprite(t->getSprite());
    t->setReverseProgress(t->isReverseDirection());
    EXPECT_NE(t->getVertexData(), nullptr);
}

// setReverseDirection turns the flag without dropping the array, so the bar's next rebuild (and a
// draw before it) must go by the array it has, not the one the flag implies.
TEST_F(ProgressTimerTest, ReverseDirectionFlagAloneKeepsTheBarConsistent) {
    ProgressTimer* t = timer(Type::BAR);
    t->setBarChangeRate(Vec2(1, 0));
    t->setPercentage(50);
    ASSERT_EQ(t->getVertexDataCount(), 4);

    // The array still has four vertices while the flag now calls for eight. A draw that trusted
    // the flag would read past the end of the array.
    t->setReverseDirection(true);
    render(t);  // still the 4-vertex bar
    EXPECT_EQ(renderer->getDrawCallCount(), 1);
    EXPECT_EQ(renderer->getDrawnVertexCount(), 4);
    // The middle is lit only in the unreversed bar; two outer strips would leave it dark.
    EXPECT_TRUE(isLit(at(0.5f, 0.5f)));

    t->setPercentage(60);
    ASSERT_EQ(t->getVertexDataCount(), 8);
    // At 60 % around 0.5 the hidden middle runs from 0.2 to 0.8, so the left strip ends at 0.2.
    expectVertexAt(t, 2, 0.2f, 1);
    render(t);
    EXPECT_EQ(renderer->getDrawCallCount(), 2);
    EXPECT_EQ(renderer->getDrawnVertexCount(), 8);

    t->setReverseDirection(false);
    t->setPercentage(70);
    ASSERT_EQ(t->getVertexDataCount(), 4);
    // Back to one strip: 70 % around 0.5 starts at 0.5 - 0.35 = 0.15.
    expectVertexAt(t, 0, 0.15f, 1);
}

TEST_F(ProgressTimerTest, RadialPixelsAtQuarterSteps) {
    // Which quadrants show (top left, top right, bottom left, bottom right) at each step.
    const struct {
        float percentage;
        bool reverse;
        bool tl, tr, bl, br;
        int vertices;
    } cases[] = {
        {25, false, false, true, false, false, 4}, {50, false, false, true, false, true, 5},
        {75, false, false, true, true, true, 6},   {25, true, true, false, false, false, 4},
        {50, true, true, false, true, false, 5},   {75, true, true, false, true, true, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.percentage) + (c.reverse ? "% reversed" : "%"));
        ProgressTimer* t = timer();
        t->setReverseProgress(c.reverse);
        t->setPercentage(c.percentage);
        render(t);
        EXPECT_EQ(renderer->getDrawCallCount(), 1);
        // The whole fan goes out in one call, so the drawn count equals the array's: 3 plus the
        // corners passed.
        EXPECT_EQ(renderer->getDrawnVertexCount(), c.vertices);

        // Each sample is the centre of a quadrant, well away from the sweep's edges at quarter
        // steps.
        const Color4B tl = at(0.25f, 0.75f), tr = at(0.75f, 0.75f);
        const Color4B bl = at(0.25f, 0.25f), br = at(0.75f, 0.25f);
        EXPECT_TRUE(colorNear(tl, c.tl ? kRed : kBlack));
        EXPECT_TRUE(colorNear(tr, c.tr ? kGreen : kBlack));
        EXPECT_TRUE(colorNear(bl, c.bl ? kBlue : kBlack));
        EXPECT_TRUE(colorNear(br, c.br ? kWhite : kBlack));
        // Nothing outside the image.
        const LitBox box = findBox(isLit);
        ASSERT_FALSE(box.empty());
        // One pixel of slack is left on each side; the image's own last column is 607 and its last
        // row 447.
        EXPECT_GE(box.left, kLeft - 1);
        EXPECT_LE(box.right, kLeft + kSide);
        EXPECT_GE(box.bottom, kBottom - 1);
        EXPECT_LE(box.top, kBottom + kSide);
    }
}

TEST_F(ProgressTimerTest, BarPixelsAtQuarterSteps) {
    for (float percentage : {25.0f, 50.0f, 75.0f}) {
        SCOPED_TRACE(percentage);
        // Left to right.
        ProgressTimer* t = timer(Type::BAR);
        t->setBarChangeRate(Vec2(1, 0));
        t->setMidpoint(Vec2(0, 0.5f));
        t->setPercentage(percentage);
        render(t);
        EXPECT_EQ(renderer->getDrawCallCount(), 1);
        EXPECT_EQ(renderer->getDrawnVertexCount(), 4);
        LitBox box = findBox(isLit);
        ASSERT_FALSE(box.empty());
        EXPECT_NEAR(box.left, kLeft, 1);
        // The box holds the last lit column, so one is added to get the edge. At 25 % that edge is
        // 352 + 64 = 416.
        EXPECT_NEAR(box.right + 1, kLeft + kSide * percentage / 100, 1);
        EXPECT_NEAR(box.bottom, kBottom, 1);
        EXPECT_NEAR(box.top + 1, kBottom + kSide, 1);
        // Red and blue at their usual places show that the bar cuts the image off instead of
        // squeezing it into the lit part.
        EXPECT_TRUE(colorNear(at(0.1f, 0.9f), kRed));  // the image keeps its place
        EXPECT_TRUE(colorNear(at(0.1f, 0.1f), kBlue));

        // Bottom up.
        t->setBarChangeRate(Vec2(0, 1));
        t->setMidpoint(Vec2(0.5f, 0));
        // Setting the same percentage again would rebuild nothing and leave the left-to-right
        // vertices, so it moves away and back to pick up the new rate and midpoint.
        t->setPercentage(percentage + 1);
        t->setPercentage(percentage);
        render(t);
        box = findBox(isLit);
        ASSERT_FALSE(box.empty());
        EXPECT_NEAR(box.top + 1, kBottom + kSide * percentage / 100, 1);
        EXPECT_NEAR(box.left, kLeft, 1);
        EXPECT_NEAR(box.right + 1, kLeft + kSide, 1);
        EXPECT_TRUE(colorNear(at(0.9f, 0.1f), kWhite));
    }
}

TEST_F(ProgressTimerTest, ReversedBarShowsTheOutside) {
    ProgressTimer* t = timer(Type::BAR);
    t->setBarChangeRate(Vec2(1, 0));
    t->setReverseProgress(true);
    t->setPercentage(50);
    render(t);
    // The two strips do not touch and are drawn separately, four vertices each.
    EXPECT_EQ(renderer->getDrawCallCount(), 2);
    EXPECT_EQ(renderer->getDrawnVertexCount(), 8);
    EXPECT_TRUE(colorNear(at(0.1f, 0.75f), kRed));
    EXPECT_TRUE(colorNear(at(0.9f, 0.25f), kWhite));
    EXPECT_TRUE(colorNear(at(0.4f, 0.75f), kBlack));
    EXPECT_TRUE(colorNear(at(0.6f, 0.25f), kBlack));
    // The strips reach both outer edges, so the box spans the full width; only the black samples
    // above prove the gap in the middle.
    const LitBox box = findBox(isLit);
    EXPECT_NEAR(box.left, kLeft, 1);
    EXPECT_NEAR(box.right + 1, kLeft + kSide, 1);
}

TEST_F(ProgressTimerTest, ColourAndOpacityAreTheSprites) {
    ProgressTimer* t = timer(Type::BAR);
    t->setPercentage(100);
    // The array was built before the colour changed, so the new colour has to be written into the
    // existing vertices as well as into the sprite.
    t->setColor(Color3B(255, 0, 0));
    t->setOpacity(255);
    EXPECT_EQ(t->getColor(), Color3B(255, 0, 0));
    EXPECT_EQ(t->getSprite()->getColor(), Color3B(255, 0, 0));
    for (int i = 0; i < t->getVertexDataCount(); ++i) {
        EXPECT_EQ(t->getVertexData()[i].colors, t->getSprite()->getQuad().tl.colors) << i;
    }
    render(t);
    // The tint multiplies each channel: white keeps its red, while green has none and turns black.
    EXPECT_TRUE(colorNear(at(0.75f, 0.25f), kRed));    // white tinted red
    EXPECT_TRUE(colorNear(at(0.75f, 0.75f), kBlack));  // green tinted red

    t->setOpacity(0);
    EXPECT_EQ(t->getOpacity(), 0);
    EXPECT_EQ(t->getSprite()->getOpacity(), 0);
    // Compared with the sprite's quad rather than a fixed number, so the timer must carry whatever
    // alpha the sprite computes.
    EXPECT_EQ(t->getVertexData()[0].colors.a, t->getSprite()->getQuad().tl.colors.a);
    render(t);
    EXPECT_FALSE(isLit(at(0.75f, 0.25f)));
}

// Drawn among batched sprites, the timer's client-side arrays and the sprites' buffers keep out of
// each other's way in both orders.
TEST_F(ProgressTimerTest, DrawsBetweenSprites) {
    // The three images do not overlap: the sprites sit near opposite corners of the surface and
    // the timer in the centre, so each one can be sampled on its own.
    Node* parent = Node::create();
    Sprite* before = quadrantSprite();
    before->setPosition(100, 100);
    ProgressTimer* t = timer(Type::BAR);
    t->setPercentage(100);
    Sprite* after = quadrantSprite();
    after->setPosition(860, 540);
    parent->addChild(before);
    parent->addChild(t);
    parent->addChild(after);
    render(parent);
    // The first sprite is 64 wide around (100, 100), so a point 16 left and 16 up falls in its red
    // quadrant. For the last sprite, (876, 524) is 16 right and 16 down of its centre, in the
    // white one.
    EXPECT_TRUE(colorNear(pixel(84, 116), kRed));
    EXPECT_TRUE(colorNear(at(0.9f, 0.1f), kWhite));
    EXPECT_TRUE(colorNear(at(0.1f, 0.9f), kRed));
    EXPECT_TRUE(colorNear(pixel(876, 524), kWhite));
}

TEST_F(ProgressTimerTest, WithoutASpriteNothingIsBuiltOrDrawn) {
    // A null sprite is accepted: create still returns a timer, and the setters that work through
    // the sprite must cope with having none.
    ProgressTimer* t = ProgressTimer::create(nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getSprite(), nullptr);
    t->setPercentage(50);
    t->setColor(Color3B(1, 2, 3));
    EXPECT_EQ(t->getVertexData(), nullptr);
    render(t);
    EXPECT_EQ(renderer->getDrawCallCount(), 0);

    // Taking the sprite away leaves a timer that draws nothing rather than one that crashes.
    ProgressTimer* withSprite = timer();
    withSprite->setPercentage(50);
    withSprite->setSprite(nullptr);
    // The size follows the sprite, so removing it empties the timer's bounds too.
    EXPECT_EQ(withSprite->getContentSize(), Size(0, 0));
    // 60 differs from the earlier 50, so the change is not skipped as a repeat and the build
    // itself has to handle the absent sprite.
    withSprite->setPercentage(60);
    EXPECT_EQ(withSprite->getVertexData(), nullptr);
    render(withSprite);
    EXPECT_EQ(renderer->getDrawCallCount(), 0);
}

}  // namespace progress_timer_test
}  // namespace bolt
