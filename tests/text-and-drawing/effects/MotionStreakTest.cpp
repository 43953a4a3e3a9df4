#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "bolt/director/Scheduler.h"
#include "bolt/text-and-drawing/effects/MotionStreak.h"
#include "tests/text-and-drawing/effects/EffectsTestSupport.h"

namespace bolt {
namespace {

using effects_test::EffectsTest;
using effects_test::LitBox;

constexpr float kFrame = 1.0f / 60.0f;

class MotionStreakTest : public EffectsTest {
protected:
    MotionStreak* streak(float fadeTime, float minSegment, float stroke,
                         const Color3B& color = Color3B(255, 0, 0)) {
        MotionStreak* made = MotionStreak::create(fadeTime, minSegment, stroke, color, white);
        EXPECT_NE(made, nullptr);
        return made;
    }
    // Moves the head to each point in turn, one update of dt after each move.
    static void drive(MotionStreak* s, const std::vector<Vec2>& heads, float dt = kFrame) {
        for (const Vec2& head : heads) {
            s->setPosition(head);
            s->update(dt);
        }
    }
};

struct IntersectionCase {
    const char* what;
    Vec2 a, b, c, d;
    bool crosses;
    float s;
};

TEST(MotionStreakGeometry, SegmentIntersectionParameter) {
    const IntersectionCase cases[] = {
        {"across the middle", Vec2(0, 0), Vec2(10, 0), Vec2(5, -5), Vec2(5, 5), true, 0.5f},
        {"beyond the end", Vec2(0, 0), Vec2(10, 0), Vec2(20, -5), Vec2(20, 5), true, 2.0f},
        {"before the start, slanted", Vec2(0, 0), Vec2(10, 10), Vec2(-10, -5), Vec2(0, -15), true, -0.75f},
        {"parallel", Vec2(0, 0), Vec2(10, 0), Vec2(0, 5), Vec2(10, 5), false, 0},
        {"degenerate first", Vec2(3, 3), Vec2(3, 3), Vec2(5, -5), Vec2(5, 5), false, 0},
        {"degenerate second", Vec2(0, 0), Vec2(10, 0), Vec2(5, 5), Vec2(5, 5), false, 0},
    };
    for (const IntersectionCase& c : cases) {
        SCOPED_TRACE(c.what);
        float s = 123.0f;
        EXPECT_EQ(segmentIntersectionParameter(c.a, c.b, c.c, c.d, &s), c.crosses);
        if (c.crosses) {
            EXPECT_NEAR(s, c.s, 1e-5f);
        }
    }
}

// Each pair straddles its point at half the stroke, and no quad of the strip is crossed.
void expectSoundRibbon(const std::vector<Vec2>& points, const std::vector<Vec2>& v, float stroke) {
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(v[2 * i].distance(points[i]), stroke / 2, 1e-4f) << "point " << i;
        EXPECT_NEAR(v[2 * i + 1].distance(points[i]), stroke / 2, 1e-4f) << "point " << i;
        const Vec2 mid = (v[2 * i] + v[2 * i + 1]) * 0.5f;
        EXPECT_NEAR(mid.distance(points[i]), 0.0f, 1e-4f) << "point " << i;
    }
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        float s = 0, t = 0;
        const bool cross =
            Vec2::lineIntersectionParameters(v[2 * i], v[2 * i + 2], v[2 * i + 1], v[2 * i + 3], &s, &t);
        EXPECT_FALSE(cross && s > 0 && s < 1 && t > 0 && t < 1) << "quad " << i << " is twisted";
    }
}

TEST(MotionStreakGeometry, StraightLineUsesTheChordAndUntwists) {
    const std::vector<Vec2> points = {Vec2(0, 0), Vec2(10, 0), Vec2(20, 0)};
    std::vector<Vec2> v(6);
    lineStripToTriangleStrip(points.data(), v.data(), 0, 3, 10.0f);
    // The middle pair comes out reversed from the ends' and is swapped back.
    const Vec2 expected[] = {Vec2(0, -5), Vec2(0, 5), Vec2(10, -5), Vec2(10, 5), Vec2(20, -5), Vec2(20, 5)};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(v[i].x, expected[i].x, 1e-4f) << i;
        EXPECT_NEAR(v[i].y, expected[i].y, 1e-4f) << i;
    }
    expectSoundRibbon(points, v, 10.0f);
}

TEST(MotionStreakGeometry, RightAngleCornerSitsOnTheBisector) {
    const std::vector<Vec2> points = {Vec2(0, 0), Vec2(10, 0), Vec2(10, 10)};
    std::vector<Vec2> v(6);
    lineStripToTriangleStrip(points.data(), v.data(), 0, 3, 10.0f);
    const float k = 5.0f / std::sqrt(2.0f);
    // Outer corner below right, inner corner above left, after the crossed quad's swap.
    EXPECT_NEAR(v[2].x, 10 + k, 1e-4f);
    EXPECT_NEAR(v[2].y, -k, 1e-4f);
    EXPECT_NEAR(v[3].x, 10 - k, 1e-4f);
    EXPECT_NEAR(v[3].y, k, 1e-4f);
    expectSoundRibbon(points, v, 10.0f);

    // A sharp turn and a zigzag stay sound too.
    const std::vector<Vec2> zigzag = {Vec2(0, 0), Vec2(30, 0), Vec2(5, 8), Vec2(40, 20), Vec2(40, 50)};
    std::vector<Vec2> z(10);
    lineStripToTriangleStrip(zigzag.data(), z.data(), 0, 5, 6.0f);
    for (size_t i = 0; i < zigzag.size(); ++i) {
        EXPECT_NEAR(((z[2 * i] + z[2 * i + 1]) * 0.5f).distance(zigzag[i]), 0.0f, 1e-4f);
    }

    // One point, or none, writes nothing.
    Vec2 untouched[2] = {Vec2(7, 7), Vec2(7, 7)};
    lineStripToTriangleStrip(points.data(), untouched, 0, 1, 10.0f);
    EXPECT_FLOAT_EQ(untouched[0].x, 7.0f);
}

TEST_F(MotionStreakTest, InitialState) {
    MotionStreak* s = streak(0.5f, -1.0f, 20.0f);
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->getMinSegmentSquared(), 16.0f);  // stroke / 5, squared
    EXPECT_EQ(s->getMaxPoints(), 32u);
    EXPECT_FLOAT_EQ(s->getFadeDelta(), 2.0f);
    EXPECT_TRUE(s->isFastMode());
    EXPECT_FALSE(s->isStartingPositionInitialized());
    EXPECT_EQ(s->getTexture(), white);
    EXPECT_EQ(s->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_EQ(s->getOpacity(), 0);
    s->setOpacity(200);
    EXPECT_EQ(s->getOpacity(), 0);

    // The position is the head's; the node itself stays at the origin.
    s->setPosition(30, 40);
    EXPECT_TRUE(s->isStartingPositionInitialized());
    EXPECT_FLOAT_EQ(s->getPositionX(), 30.0f);
    EXPECT_FLOAT_EQ(s->getPosition3D().y, 40.0f);
    EXPECT_FLOAT_EQ(s->Node::getPosition().x, 0.0f);
    s->setPositionY(50);
    float x = 0, y = 0;
    s->getPosition(&x, &y);
    EXPECT_FLOAT_EQ(x, 30.0f);
    EXPECT_FLOAT_EQ(y, 50.0f);

    // A minimum segment other than -1 is kept as given.
    EXPECT_FLOAT_EQ(streak(1.0f, 3.0f, 20.0f)->getMinSegmentSquared(), 9.0f);
}

TEST_F(MotionStreakTest, CollectsOnlyMovesFarEnough) {
    MotionStreak* s = streak(1.0f, 10.0f, 8.0f);
    s->update(kFrame);
    EXPECT_EQ(s->getPointCount(), 0u);  // no position yet

    // A head that does not move gives one point, and one point draws nothing.
    s->setPosition(100, 100);
    for (int i = 0; i < 5; ++i) s->update(kFrame);
    EXPECT_EQ(s->getPointCount(), 1u);
    render(s);
    EXPECT_EQ(renderer->getDrawCallCount(), 0);

    drive(s, {Vec2(105, 100)});  // closer than the minimum segment to the last point
    EXPECT_EQ(s->getPointCount(), 1u);
    drive(s, {Vec2(120, 100)});
    EXPECT_EQ(s->getPointCount(), 2u);
    // 10 from the last point, but within sqrt(2) x 10 of the one before.
    drive(s, {Vec2(110, 100)});
    EXPECT_EQ(s->getPointCount(), 2u);
    drive(s, {Vec2(120, 115)});
    EXPECT_EQ(s->getPointCount(), 3u);
    EXPECT_FLOAT_EQ(s->getPointPositions()[2].y, 115.0f);
    // Texture coordinates span the ribbon from the oldest point.
    EXPECT_FLOAT_EQ(s->getTexCoords()[0].v, 0.0f);
    EXPECT_FLOAT_EQ(s->getTexCoords()[5].u, 1.0f);
    EXPECT_NEAR(s->getTexCoords()[4].v, 2.0f / 3.0f, 1e-6f);

    s->reset();
    EXPECT_EQ(s->getPointCount(), 0u);
}

TEST_F(MotionStreakTest, PointsFadeAndAgeOut) {
    MotionStreak* s = streak(0.5f, 1.0f, 8.0f);
    drive(s, {Vec2(0, 0)}, 0.0f);
    drive(s, {Vec2(50, 0)}, 0.125f);
    ASSERT_EQ(s->getPointCount(), 2u);
    EXPECT_FLOAT_EQ(s->getPointLife()[0], 0.75f);
    EXPECT_EQ(s->getVertexColors()[0].a, static_cast<unsigned char>(0.75f * 255.0f));
    EXPECT_EQ(s->getVertexColors()[2].a, 255);  // appended after the fading

    // The first point dies 0.5 s after it was appended; the others move down.
    drive(s, {Vec2(100, 0)}, 0.125f);
    drive(s, {Vec2(150, 0)}, 0.125f);
    ASSERT_EQ(s->getPointCount(), 4u);
    drive(s, {Vec2(200, 0)}, 0.125f);
    ASSERT_EQ(s->getPointCount(), 4u);  // one gone, one new
    EXPECT_FLOAT_EQ(s->getPointPositions()[0].x, 50.0f);
    EXPECT_FLOAT_EQ(s->getPointLife()[0], 0.25f);  // 2 per second over 3 frames of 0.125 s
    EXPECT_EQ(s->getVertexColors()[1].a, 63);
    EXPECT_FLOAT_EQ(s->getVertices()[0].x, 50.0f);  // the vertices moved down with it
    EXPECT_NEAR(s->getTexCoords()[2].v, 0.25f, 1e-6f);

    // With the head still, everything fades out.
    for (int i = 0; i < 5; ++i) s->update(0.125f);
    EXPECT_EQ(s->getPointCount(), 1u);  // only the re-added head point
    s->update(0.5f);
    EXPECT_EQ(s->getPointCount(), 1u);
}

TEST_F(MotionStreakTest, FullArraysWaitForPointsToExpire) {
    MotionStreak* s = streak(0.05f, 1.0f, 8.0f);
    const unsigned capacity = s->getMaxPoints();
    EXPECT_EQ(capacity, static_cast<unsigned>(0.05f * 60.0f) + 2);
    for (unsigned i = 0; i < capacity + 3; ++i) drive(s, {Vec2(10.0f * i, 0)}, 0.0f);
    EXPECT_EQ(s->getPointCount(), capacity);
    EXPECT_FLOAT_EQ(s->getPointPositions()[capacity - 1].x, 10.0f * (capacity - 1));
}

TEST_F(MotionStreakTest, FastModeExtendsWhileFullModeRebuilds) {
    const std::vector<Vec2> heads = {Vec2(0, 0), Vec2(40, 0), Vec2(80, 30), Vec2(80, 80), Vec2(30, 100)};
    MotionStreak* fast = streak(2.0f, 1.0f, 10.0f);
    MotionStreak* full = streak(2.0f, 1.0f, 10.0f);
    full->setFastMode(false);
    drive(fast, heads, 0.0f);
    drive(full, heads, 0.0f);
    ASSERT_EQ(fast->getPointCount(), 5u);
    ASSERT_EQ(full->getPointCount(), 5u);

    std::vector<Vec2> rebuilt(10);
    lineStripToTriangleStrip(heads.data(), rebuilt.data(), 0, 5, 10.0f);
    for (int i = 0; i < 10; ++i) {
        EXPECT_NEAR(full->getVertices()[i].x, rebuilt[i].x, 1e-4f) << i;
        EXPECT_NEAR(full->getVertices()[i].y, rebuilt[i].y, 1e-4f) << i;
    }
    // Fast mode never revisits a point once it is laid: point 1 keeps its end-of-line edge,
    // which a rebuild turns into a corner.
    std::vector<Vec2> twoPoints(4);
    lineStripToTriangleStrip(heads.data(), twoPoints.data(), 0, 2, 10.0f);
    EXPECT_NEAR(fast->getVertices()[2].y, twoPoints[2].y, 1e-4f);
    EXPECT_NEAR(fast->getVertices()[3].y, twoPoints[3].y, 1e-4f);
    EXPECT_GT(std::fabs(full->getVertices()[2].x - fast->getVertices()[2].x) +
                  std::fabs(full->getVertices()[3].x - fast->getVertices()[3].x),
              1.0f);
    // The newest point in fast mode is an end of the line, as in the rebuild.
    EXPECT_NEAR(fast->getVertices()[8].distance(rebuilt[8]) + fast->getVertices()[9].distance(rebuilt[9]),
                0.0f, 1e-3f);
}

TEST_F(MotionStreakTest, TintKeepsTheFadingAlpha) {
    MotionStreak* s = streak(1.0f, 1.0f, 8.0f, Color3B(255, 0, 0));
    drive(s, {Vec2(0, 0), Vec2(20, 0)}, 0.25f);
    const unsigned char alpha = s->getVertexColors()[0].a;
    EXPECT_LT(alpha, 255);
    s->tintWithColor(Color3B(0, 0, 255));
    EXPECT_EQ(s->getColor(), Color3B(0, 0, 255));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s->getVertexColors()[i].r, 0);
        EXPECT_EQ(s->getVertexColors()[i].b, 255);
    }
    EXPECT_EQ(s->getVertexColors()[0].a, alpha);
    EXPECT_EQ(s->getVertexColors()[2].a, 255);
}

TEST_F(MotionStreakTest, ATimeThatRunsBackwardsOrIsNotANumberIsNoTime) {
    MotionStreak* s = streak(0.5f, 1.0f, 8.0f);
    drive(s, {Vec2(0, 0)}, 0.0f);
    drive(s, {Vec2(50, 0)}, 0.125f);
    ASSERT_EQ(s->getPointCount(), 2u);
    for (float delta : {-6.5e8f, -0.125f, NAN, -INFINITY}) {
        SCOPED_TRACE(delta);
        s->update(delta);
        ASSERT_EQ(s->getPointCount(), 2u);
        EXPECT_FLOAT_EQ(s->getPointLife()[0], 0.75f);
        EXPECT_EQ(s->getVertexColors()[0].a, static_cast<unsigned char>(0.75f * 255.0f));
    }
}

TEST_F(MotionStreakTest, ZeroFadeTimeKeepsPointsForOneFrameOnly) {
    MotionStreak* s = streak(0.0f, 1.0f, 8.0f);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getMaxPoints(), 2u);
    drive(s, {Vec2(0, 0), Vec2(20, 0)}, 0.0f);
    EXPECT_EQ(s->getPointCount(), 2u);
    EXPECT_EQ(s->getVertexColors()[0].a, 255);
    drive(s, {Vec2(40, 0)}, kFrame);
    EXPECT_EQ(s->getPointCount(), 1u);  // both old points gone, the new one laid
    EXPECT_FLOAT_EQ(s->getPointPositions()[0].x, 40.0f);

    EXPECT_EQ(MotionStreak::create(NAN, 1.0f, 8.0f, Color3B(255, 0, 0), white), nullptr);
}

TEST_F(MotionStreakTest, RibbonTrailsTheHeadAndFades) {
    MotionStreak* s = streak(0.5f, 2.0f, 20.0f, Color3B(255, 0, 0));
    // 24 frames moving right at 15 points per frame along y = 300, from x 100 to x 445.
    for (int i = 0; i < 24; ++i) drive(s, {Vec2(100.0f + 15.0f * i, 300.0f)});
    ASSERT_EQ(s->getPointCount(), 24u);
    render(s);
    EXPECT_EQ(renderer->getDrawCallCount(), 1);
    EXPECT_EQ(renderer->getDrawnVertexCount(), 48);

    const LitBox box = findBox([](const Color4B& c) { return c.r > 8; });
    ASSERT_FALSE(box.empty());
    EXPECT_NEAR(box.right, 445, 2);   // ends at the head
    EXPECT_LE(box.left, 140);         // and reaches back along the path
    EXPECT_NEAR(box.bottom, 290, 2);  // stroke 20 across
    EXPECT_NEAR(box.top, 310, 2);
    // Nothing ahead of the head, nothing but red.
    EXPECT_TRUE(renderer_test::colorNear(renderer_test::pixel(470, 300), renderer_test::kBlack));
    EXPECT_LT(renderer_test::pixel(400, 300).g, 10);

    // Brighter towards the head: the oldest points have faded most.
    const int samples[] = {130, 220, 310, 400, 440};
    int previous = -1;
    for (int x : samples) {
        const int red = renderer_test::pixel(x, 300).r;
        EXPECT_GT(red, previous) << "at x " << x;
        previous = red;
    }
    EXPECT_GT(renderer_test::pixel(440, 300).r, 230);
    EXPECT_LT(renderer_test::pixel(130, 300).r, 120);

    // Standing still, the ribbon fades away behind the head within the fade time.
    for (int i = 0; i < 40; ++i) s->update(kFrame);
    render(s);
    EXPECT_EQ(renderer->getDrawCallCount(), 0);
    EXPECT_LT(renderer_test::pixel(300, 300).r, 5);
}

// Made again, a streak takes the new settings and fresh point arrays in place of the old ones (the
// leak check at exit finds any array left behind); a refused fade time leaves the old ribbon.
TEST_F(MotionStreakTest, MadeAgainItStartsAFreshRibbon) {
    MotionStreak* s = streak(1.0f, 1.0f, 8.0f);
    drive(s, {Vec2(0, 0), Vec2(20, 0), Vec2(40, 0)});
    ASSERT_EQ(s->getPointCount(), 3u);

    ASSERT_TRUE(s->initStreak(0.5f, 2.0f, 4.0f, Color3B(0, 0, 255), white));
    EXPECT_EQ(s->getMaxPoints(), 32u);
    EXPECT_EQ(s->getPointCount(), 0u);
    EXPECT_FLOAT_EQ(s->getStroke(), 4.0f);
    EXPECT_FALSE(s->isStartingPositionInitialized());
    EXPECT_NE(s->getPointPositions(), nullptr);
    drive(s, {Vec2(0, 0), Vec2(20, 0)});
    EXPECT_EQ(s->getPointCount(), 2u);
    EXPECT_EQ(s->getVertexColors()[0].b, 255);

    const Vec2* kept = s->getPointPositions();
    EXPECT_FALSE(s->initStreak(std::nanf(""), 1.0f, 8.0f, Color3B(255, 0, 0), white));
    EXPECT_EQ(s->getPointPositions(), kept);
    EXPECT_EQ(s->getPointCount(), 2u);
    EXPECT_FLOAT_EQ(s->getStroke(), 4.0f);
}

TEST_F(MotionStreakTest, StreakFromAFileAndABadPath) {
    writeImage("streak.png", 8, 8, [](int, int) { return renderer_test::kWhite; });
    MotionStreak* s = MotionStreak::create(1.0f, -1.0f, 10.0f, Color3B(0, 255, 0), "streak.png");
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->getTexture(), nullptr);
    EXPECT_EQ(s->getTexture(), textures->addImage("streak.png"));
    drive(s, {Vec2(200, 200), Vec2(300, 200)});
    render(s);
    EXPECT_GT(renderer_test::pixel(290, 200).g, 200);

    EXPECT_EQ(MotionStreak::create(1.0f, -1.0f, 10.0f, Color3B(0, 255, 0), "missing.png"), nullptr);

    // The texture can be swapped; the old one is given back.
    s->setTexture(white);
    EXPECT_EQ(s->getTexture(), white);
}

}  // namespace
}  // namespace bolt

namespace bolt {
namespace {

TEST_F(MotionStreakTest, TheSchedulerDrivesTheStreakWhileItRuns) {
    MotionStreak* s = streak(1.0f, 1.0f, 8.0f);
    Scheduler* scheduler = director->getScheduler();
    s->setPosition(10, 10);
    scheduler->runFrame(kFrame);
    EXPECT_EQ(s->getPointCount(), 0u);  // scheduled paused until the node runs

    s->onEnter();
    scheduler->runFrame(kFrame);
    s->setPosition(40, 10);
    scheduler->runFrame(kFrame);
    EXPECT_EQ(s->getPointCount(), 2u);
    EXPECT_LT(s->getPointLife()[0], 1.0f);

    s->onExit();
    s->cleanup();
    s->setPosition(80, 10);
    scheduler->runFrame(kFrame);
    EXPECT_EQ(s->getPointCount(), 2u);
}

}  // namespace
}  // namespace bolt
