/*
 * Checks the immediate drawing functions by what they leave behind: call and vertex counts,
 * pixels, the current colour and point size, and the reference count of their shader program.
 * Tests that draw pass a lambda to renderImmediate, which clears the frame and the statistics,
 * runs the lambda inside a custom command and draws the queues before it returns, so results can
 * be read straight away. The current colour and point size belong to no object and would carry
 * over from one test to the next, so the fixture sets them before and after each one. The last
 * test calls the point-list builders directly and compares coordinates without drawing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "bolt/director/DirectorHooks.h"
#include "bolt/renderer/programs/GLProgramCache.h"
#include "bolt/scene/actions/CardinalSpline.h"
#include "bolt/text-and-drawing/drawing/CurvePoints.h"
#include "bolt/text-and-drawing/drawing/DrawPrimitives.h"
#include "tests/text-and-drawing/drawing/DrawingTestSupport.h"

namespace bolt {
namespace {

using drawing_test::colorNear;
using drawing_test::lit;
using drawing_test::pixel;
namespace dp = DrawPrimitives;

class DrawPrimitivesTest : public drawing_test::DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        dp::drawColor4F(1, 1, 1, 1);
        dp::setPointSize(1);
    }
    void TearDown() override {
        // The scale goes back to 1 before the point size is set, because the size is multiplied by
        // the scale: at scale 2, setPointSize(1) would give 2.
        director->setContentScaleFactor(1.0f);
        dp::drawColor4F(1, 1, 1, 1);
        dp::setPointSize(1);
        DrawingTest::TearDown();
    }
};

TEST_F(DrawPrimitivesTest, ColourAndPointSizeState) {
    dp::drawColor4B(255, 0, 0, 128);
    const Color4F c = dp::getDrawColor();
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 0.0f);
    EXPECT_FLOAT_EQ(c.b, 0.0f);
    EXPECT_FLOAT_EQ(c.a, 128.0f / 255.0f);

    director->setContentScaleFactor(2.0f);
    dp::setPointSize(2);
    EXPECT_FLOAT_EQ(dp::getPointSize(), 4.0f);
}

TEST_F(DrawPrimitivesTest, PointSizeScalesWithContentScale) {
    director->setContentScaleFactor(2.0f);
    dp::setPointSize(2);
    dp::drawColor4F(0, 1, 0, 1);
    renderImmediate([] { dp::drawPoint(Vec2(100, 100)); });
    EXPECT_EQ(renderer->getDrawCallCount(), 1);
    EXPECT_EQ(renderer->getDrawnVertexCount(), 1);
    // A 4-pixel point covers 98..101 on both axes.
    int count = 0;
    // The window is wider than the point, with four spare pixels on every side (94..97 and
    // 102..105), so a point that is too large or off its place changes the count or loses pixels.
    // The expected 16 is 4 x 4.
    for (int y = 94; y < 106; ++y)
        for (int x = 94; x < 106; ++x) count += lit(x, y) ? 1 : 0;
    EXPECT_EQ(count, 16);
    EXPECT_TRUE(colorNear(pixel(99, 99), renderer_test::kGreen));
}

TEST_F(DrawPrimitivesTest, StatisticsPerCall) {
    struct Case {
        const char* name;
        std::function<void()> draw;
        int64_t calls;
        int64_t vertices;
    };
    // The lambdas below capture the square and the spline by reference, so both must stay in scope
    // until the loop has run them.
    const Vec2 square[4] = {Vec2(10, 10), Vec2(50, 10), Vec2(50, 50), Vec2(10, 50)};
    PointArray* spline = PointArray::create();
    spline->appendPoint(Vec2(10, 10));
    spline->appendPoint(Vec2(100, 80));
    spline->appendPoint(Vec2(200, 10));
    // Expected counts follow from the shapes. A rectangle outline is four separate lines of two
    // vertices, so 4 calls and 8 vertices. A strip of n segments has n + 1 points: 4 segments give
    // 5, and the line to the centre makes it 6. With zero segments a circle draws nothing, while a
    // quadratic curve still draws one vertex. A null spline is accepted and draws nothing.
    const Case cases[] = {
        {"drawRect", [] { dp::drawRect(Vec2(10, 10), Vec2(50, 50)); }, 4, 8},
        {"drawSolidRect", [] { dp::drawSolidRect(Vec2(10, 10), Vec2(50, 50), Color4F(1, 0, 0, 1)); }, 1, 4},
        {"drawLine", [] { dp::drawLine(Vec2(10, 10), Vec2(50, 50)); }, 1, 2},
        {"drawPoints", [&] { dp::drawPoints(square, 4); }, 1, 4},
        {"drawPoly", [&] { dp::drawPoly(square, 4, true); }, 1, 4},
        {"drawCircle", [] { dp::drawCircle(Vec2(100, 100), 10, 0, 4, false, 1, 1); }, 1, 5},
        {"drawCircle to centre", [] { dp::drawCircle(Vec2(100, 100), 10, 0, 4, true, 1, 1); }, 1, 6},
        {"drawSolidCircle", [] { dp::drawSolidCircle(Vec2(100, 100), 10, 0, 8, 1, 1); }, 1, 9},
        {"drawCircle 0 segments", [] { dp::drawCircle(Vec2(100, 100), 10, 0, 0, true, 1, 1); }, 0, 0},
        {"drawSolidCircle 0 segments", [] { dp::drawSolidCircle(Vec2(100, 100), 10, 0, 0); }, 0, 0},
        {"drawQuadBezier 0 segments", [] { dp::drawQuadBezier(Vec2(0, 0), Vec2(5, 5), Vec2(9, 0), 0); }, 1,
         1},
        {"drawCubicBezier", [] { dp::drawCubicBezier(Vec2(0, 0), Vec2(5, 5), Vec2(6, 5), Vec2(9, 0), 10); },
         1, 11},
        {"drawCatmullRom", [&] { dp::drawCatmullRom(spline, 16); }, 1, 17},
        {"drawCardinalSpline null", [] { dp::drawCardinalSpline(nullptr, 0.5f, 16); }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The statistics are reset on every pass, so each count belongs to this case alone.
        renderImmediate(c.draw);
        EXPECT_EQ(renderer->getDrawCallCount(), c.calls);
        EXPECT_EQ(renderer->getDrawnVertexCount(), c.vertices);
    }
}

// Segment counts arrive unsigned from scripts: any count past the cap, up to the largest, draws the
// cap's strip instead of building a point list of that size (or nothing at all).
TEST_F(DrawPrimitivesTest, SegmentCountsAboveTheCapDrawTheCap) {
    PointArray* spline = PointArray::create();
    spline->appendPoint(Vec2(10, 10));
    spline->appendPoint(Vec2(100, 80));
    struct Case {
        const char* name;
        std::function<void(unsigned int)> draw;
        int64_t extraVertices;  // beyond cap + 1
    };
    const Case cases[] = {
        {"drawCircle", [](unsigned int s) { dp::drawCircle(Vec2(100, 100), 10, 0, s, true, 1, 1); }, 1},
        {"drawSolidCircle", [](unsigned int s) { dp::drawSolidCircle(Vec2(100, 100), 10, 0, s); }, 0},
        {"drawQuadBezier", [](unsigned int s) { dp::drawQuadBezier(Vec2(0, 0), Vec2(5, 5), Vec2(9, 0), s); },
         0},
        {"drawCubicBezier",
         [](unsigned int s) { dp::drawCubicBezier(Vec2(0, 0), Vec2(5, 5), Vec2(6, 5), Vec2(9, 0), s); }, 0},
        {"drawCardinalSpline", [&](unsigned int s) { dp::drawCardinalSpline(spline, 0.2f, s); }, 0},
        {"drawCatmullRom", [&](unsigned int s) { dp::drawCatmullRom(spline, s); }, 0},
    };
    const unsigned int cap = drawing_detail::kMaxCurveSegments;
    for (const Case& c : cases) {
        // The values sit at the cap, just past it, well past it and at the largest 32-bit unsigned
        // number. Adding 1 to that last one wraps to 0, so the count has to be limited before the
        // extra end point is added.
        for (unsigned int segments : {cap, cap + 1, 4 * cap, 4294967295u}) {
            SCOPED_TRACE(std::string(c.name) + " " + std::to_string(segments));
            renderImmediate([&] { c.draw(segments); });
            EXPECT_EQ(renderer->getDrawCallCount(), 1);
            // Every strip has cap + 1 points; only drawCircle, asked here for its line to the
            // centre, adds one more.
            EXPECT_EQ(renderer->getDrawnVertexCount(), int64_t(cap) + 1 + c.extraVertices);
        }
    }
}

TEST_F(DrawPrimitivesTest, ShapesLandWhereExpected) {
    renderImmediate([] {
        dp::drawColor4F(0, 0, 1, 1);
        dp::drawSolidRect(Vec2(20, 20), Vec2(80, 60), Color4F(1, 0, 0, 1));
        // A y of 30.5 is the middle of pixel row 30, so the line does not fall on the border
        // between two rows.
        dp::drawLine(Vec2(100, 30.5f), Vec2(200, 30.5f));
        dp::drawSolidCircle(Vec2(300, 300), 40, 0, 32);
        dp::drawCircle(Vec2(500, 300), 40, 0, 64, false);
        const Vec2 triangle[3] = {Vec2(600, 100), Vec2(700, 100), Vec2(650, 200)};
        dp::drawSolidPoly(triangle, 3, Color4F(0, 1, 0, 1));
    });
    // The solid rectangle takes its own colour; the current colour is still blue afterwards.
    EXPECT_TRUE(colorNear(pixel(50, 40), renderer_test::kRed));
    EXPECT_FALSE(lit(50, 65));
    EXPECT_FALSE(lit(85, 40));
    EXPECT_TRUE(colorNear(pixel(150, 30), renderer_test::kBlue));
    EXPECT_FALSE(lit(150, 34));
    EXPECT_TRUE(colorNear(pixel(300, 300), renderer_test::kBlue));
    // The radius is 40, so the disc reaches y 340: 335 is still inside and 345 is past the rim.
    EXPECT_TRUE(lit(300, 335));
    EXPECT_FALSE(lit(300, 345));
    // The outline circle: rim lit, inside dark.
    EXPECT_TRUE(lit(540, 300) || lit(539, 300));
    // Both probes also lie along the line to the centre, which would run from (540, 300) to (500,
    // 300) if the false argument were ignored.
    EXPECT_FALSE(lit(500, 300));
    EXPECT_FALSE(lit(520, 300));
    // At y 130 the triangle spans x 615..685, so this probe is inside.
    EXPECT_TRUE(colorNear(pixel(650, 130), renderer_test::kGreen));
    // At y 190 the triangle has narrowed to x 645..655. This probe is within its bounding box but
    // outside its edges, so a filled box would fail here.
    EXPECT_FALSE(lit(610, 190));
    const Color4F after = dp::getDrawColor();
    // The green polygon was the last shape drawn; had it replaced the current colour, blue would
    // now be 0.
    EXPECT_EQ(after.b, 1.0f);
    EXPECT_EQ(after.r, 0.0f);
}

TEST_F(DrawPrimitivesTest, CurvesPassThroughTheirPoints) {
    PointArray* spline = PointArray::create();
    spline->appendPoint(Vec2(100, 100));
    spline->appendPoint(Vec2(200, 300));
    spline->appendPoint(Vec2(300, 100));
    renderImmediate([&] {
        dp::drawQuadBezier(Vec2(400, 100), Vec2(500, 300), Vec2(600, 100), 50);
        dp::drawCatmullRom(spline, 60);
    });
    // The quadratic curve's apex (t = 0.5) is halfway to the control point: (500, 200).
    EXPECT_TRUE(lit(500, 200) || lit(500, 199) || lit(500, 201));
    EXPECT_FALSE(lit(500, 230));
    // A point under the arch stays dark, which shows that the curve is an outline and not a filled
    // shape.
    EXPECT_FALSE(lit(500, 150));
    // The spline goes through its middle point.
    bool nearMiddle = false;
    // A 5 x 5 window allows for small shifts when the strip is turned into pixels.
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) nearMiddle = nearMiddle || lit(200 + dx, 300 + dy);
    EXPECT_TRUE(nearMiddle);
    EXPECT_FALSE(lit(200, 200));
}

TEST_F(DrawPrimitivesTest, ReleasedShaderIsFetchedAgain) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    ASSERT_NE(program, nullptr);
    // Makes sure the drawing code already holds its reference, so that the count read next
    // includes it.
    dp::ensureProgram();
    const unsigned int held = program->getReferenceCount();
    // The director's teardown step gives the program back.
    runDirectorResetSteps(static_cast<int>(DirectorResetSlot::PrimitiveShader),
                          static_cast<int>(DirectorResetSlot::PrimitiveShader) + 1);
    EXPECT_EQ(program->getReferenceCount(), held - 1);
    dp::ensureProgram();
    // Back to exactly the earlier count: fetching again takes one reference, neither leaking nor
    // missing one.
    EXPECT_EQ(program->getReferenceCount(), held);

    dp::releaseShader();
    // No ensureProgram call comes between the release and this draw, so drawing has to fetch the
    // program by itself.
    renderImmediate([] { dp::drawSolidRect(Vec2(10, 10), Vec2(30, 30), Color4F(0, 1, 0, 1)); });
    EXPECT_TRUE(colorNear(pixel(20, 20), renderer_test::kGreen));
    dp::releaseShader();
    renderImmediate([] { dp::drawSolidRect(Vec2(10, 10), Vec2(30, 30), Color4F(1, 0, 0, 1)); });
    EXPECT_TRUE(colorNear(pixel(20, 20), renderer_test::kRed));
}

TEST_F(DrawPrimitivesTest, CurvePointListsSharedWithDrawNode) {
    // Four segments step by 90 degrees from angle 0, and the fifth point repeats the first to
    // close the ring.
    const std::vector<Vec2> circle = drawing_detail::circlePoints(Vec2(0, 0), 10, 0, 4, 1, 1);
    const Vec2 expected[5] = {Vec2(10, 0), Vec2(0, 10), Vec2(-10, 0), Vec2(0, -10), Vec2(10, 0)};
    ASSERT_EQ(circle.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        // Compared with a tolerance because sine and cosine in floating point do not give exact
        // zeros at the quarter turns.
        EXPECT_NEAR(circle[i].x, expected[i].x, 1e-4f) << i;
        EXPECT_NEAR(circle[i].y, expected[i].y, 1e-4f) << i;
    }
    const std::vector<Vec2> scaled = drawing_detail::circlePoints(Vec2(5, 5), 10, 0, 4, 2, 0.5f);
    // The radius is scaled per axis before the centre is added: x is 5 + 10 * 2 = 25 at the first
    // point, y is 5 + 10 * 0.5 = 10 at the second.
    EXPECT_NEAR(scaled[0].x, 25.0f, 1e-4f);
    EXPECT_NEAR(scaled[1].y, 10.0f, 1e-4f);
    EXPECT_TRUE(drawing_detail::circlePoints(Vec2(0, 0), 10, 0, 0, 1, 1).empty());

    const std::vector<Vec2> quad = drawing_detail::quadBezierPoints(Vec2(0, 0), Vec2(10, 20), Vec2(20, 0), 4);
    ASSERT_EQ(quad.size(), 5u);
    // Index 2 of 4 is t = 0.5, where the control point weighs 0.5 and each end 0.25: y = 0.5 * 20
    // = 10.
    EXPECT_NEAR(quad[2].x, 10.0f, 1e-4f);
    EXPECT_NEAR(quad[2].y, 10.0f, 1e-4f);
    EXPECT_EQ(quad[4], Vec2(20, 0));
    const std::vector<Vec2> single = drawing_detail::quadBezierPoints(Vec2(0, 0), Vec2(1, 1), Vec2(7, 3), 0);
    ASSERT_EQ(single.size(), 1u);
    // Zero segments leave only the end point, not the start or an empty list.
    EXPECT_EQ(single[0], Vec2(7, 3));

    const std::vector<Vec2> cubic =
        drawing_detail::cubicBezierPoints(Vec2(0, 0), Vec2(0, 30), Vec2(30, 30), Vec2(30, 0), 2);
    ASSERT_EQ(cubic.size(), 3u);
    // The middle of two segments is t = 0.5, with weights 1/8, 3/8, 3/8, 1/8: x = 3/8 * 30 + 1/8 *
    // 30 = 15 and y = 3/8 * 30 + 3/8 * 30 = 22.5.
    EXPECT_NEAR(cubic[1].x, 15.0f, 1e-4f);
    EXPECT_NEAR(cubic[1].y, 22.5f, 1e-4f);

    PointArray* points = PointArray::create();
    points->appendPoint(Vec2(0, 0));
    points->appendPoint(Vec2(10, 10));
    // Four segments sample dt at 0, 0.25, 0.5, 0.75 and 1, which gives five points.
    const std::vector<Vec2> spline = drawing_detail::cardinalSplinePoints(points, 0.5f, 4);
    ASSERT_EQ(spline.size(), 5u);
    EXPECT_EQ(spline[0], Vec2(0, 0));
    EXPECT_NEAR(spline[2].x, 10.0f, 1e-4f);  // dt 0.5 starts the second point's piece
    EXPECT_NEAR(spline[4].x, 10.0f, 1e-4f);
    // Unlike the quadratic curve, a spline with zero segments gives no points at all, and neither
    // does one without control points.
    EXPECT_TRUE(drawing_detail::cardinalSplinePoints(points, 0.5f, 0).empty());
    EXPECT_TRUE(drawing_detail::cardinalSplinePoints(PointArray::create(), 0.5f, 4).empty());
}

}  // namespace
}  // namespace bolt
