/*
 * Checks DrawNode from two sides: the vertices it collects and the pixels it leaves on the
 * headless surface. Each draw call appends vertices to one of three buffers, for triangles, points
 * or lines, and marks that buffer dirty. Rendering issues one draw call per non-empty buffer and
 * clears the dirty flags, while the vertices stay until clear is called. Shapes therefore pile up
 * on a node, which is why tests that count vertices per case make a new node each time. Pixel
 * probes sit a few pixels off a shape's edge, so that rounding at the rim does not decide the
 * result.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <vector>

#include "bolt/scene/actions/CardinalSpline.h"
#include "bolt/text-and-drawing/drawing/CurvePoints.h"
#include "bolt/text-and-drawing/drawing/DrawNode.h"
#include "tests/text-and-drawing/drawing/DrawingTestSupport.h"

namespace bolt {
namespace {

using drawing_test::colorNear;
using drawing_test::lit;
using drawing_test::pixel;
using Pass = DrawNode::Pass;

// Shapes take float colours, while pixels are compared with the byte colours of renderer_test.
// With alpha 1, premultiplying leaves these unchanged.
const Color4F kRedF(1, 0, 0, 1);
const Color4F kGreenF(0, 1, 0, 1);
const Color4F kBlueF(0, 0, 1, 1);

class DrawNodeTest : public drawing_test::DrawingTest {
protected:
    // A helper that returns a value cannot use ASSERT_NE, so it only records the failure; callers
    // assert again before they use the node.
    DrawNode* makeNode() {
        DrawNode* node = DrawNode::create();
        EXPECT_NE(node, nullptr);
        return node;
    }
};

TEST_F(DrawNodeTest, NewNodeHoldsEmptyBuffersAndQueuesNothing) {
    DrawNode* node = makeNode();
    ASSERT_NE(node, nullptr);
    // Capacities are in vertices, not bytes, and are present before anything is drawn.
    EXPECT_EQ(node->getVertexCapacity(Pass::TRIANGLES), 512);
    EXPECT_EQ(node->getVertexCapacity(Pass::POINTS), 64);
    EXPECT_EQ(node->getVertexCapacity(Pass::LINES), 256);
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    ASSERT_NE(node->getGLProgram(), nullptr);
    render(node);
    EXPECT_EQ(renderer->getDrawCallCount(), 0);
    EXPECT_EQ(renderer->getDrawnVertexCount(), 0);

    node->drawDot(Vec2(100, 100), 10, kRedF);
    render(node);
    EXPECT_EQ(renderer->getDrawCallCount(), 1);
    // A dot is one quad, two triangles of three vertices, whatever its radius.
    EXPECT_EQ(renderer->getDrawnVertexCount(), 6);
}

TEST_F(DrawNodeTest, OneDrawCallPerNonEmptyBuffer) {
    DrawNode* node = makeNode();
    ASSERT_NE(node, nullptr);
    // A segment takes 18 vertices, six triangles, for its body and two round ends. The 500
    // segments make 9000 vertices, far past the initial 512, and still go out in a single call.
    for (int i = 0; i < 500; ++i) node->drawSegment(Vec2(10, i), Vec2(50, i), 1, kRedF);
    render(node);
    EXPECT_EQ(renderer->getDrawCallCount(), 1);
    EXPECT_EQ(renderer->getDrawnVertexCount(), 500 * 18);

    node->drawPoint(Vec2(5, 5), 3, kGreenF);
    node->drawLine(Vec2(0, 0), Vec2(10, 10), kBlueF);
    render(node);
    // The counts are those of the last render: 3 calls, not 1 + 3. The segments are drawn again
    // along with one point vertex and two line vertices.
    EXPECT_EQ(renderer->getDrawCallCount(), 3);
    EXPECT_EQ(renderer->getDrawnVertexCount(), 500 * 18 + 1 + 2);
}

TEST_F(DrawNodeTest, DotIsADiscAtTheNodesPosition) {
    DrawNode* node = makeNode();
    ASSERT_NE(node, nullptr);
    node->drawDot(Vec2(0, 0), 20, kRedF);
    // Moving the node after the dot was added still moves the dot, because vertices are kept in
    // the node's own space.
    node->setPosition(200, 150);
    render(node);
    EXPECT_TRUE(colorNear(pixel(200, 150), renderer_test::kRed));
    EXPECT_TRUE(colorNear(pixel(218, 150), renderer_test::kRed));
    EXPECT_TRUE(colorNear(pixel(200, 132), renderer_test::kRed));
    // The quad's corners lie outside the disc.
    EXPECT_FALSE(lit(217, 167));
    // Both corner probes are 17 off on each axis, inside the quad of half side 20, but about 24
    // from the centre and so outside the disc.
    EXPECT_FALSE(lit(183, 133));
    EXPECT_FALSE(lit(223, 150));
}

TEST_F(DrawNodeTest, SegmentHasItsThicknessAndRoundEnds) {
    DrawNode* node = makeNode();
    ASSERT_NE(node, nullptr);
    // The 10 is a half thickness: the band runs from y 290 to 310, so 308 and 291 are lit while
    // 312 and 288 are not.
    node->drawSegment(Vec2(100, 300), Vec2(300, 300), 10, kGreenF);
    render(node);
    EXPECT_TRUE(colorNear(pixel(200, 300), renderer_test::kGreen));
    EXPECT_TRUE(colorNear(pixel(200, 308), renderer_test::kGreen));
    EXPECT_TRUE(colorNear(pixel(200, 291), renderer_test::kGreen));
    EXPECT_FALSE(lit(200, 312));
    EXPECT_FALSE(lit(200, 288));
    // Beyond each end a half disc: its middle is drawn, its square corners are not.
    EXPECT_TRUE(colorNear(pixel(307, 300), renderer_test::kGreen));
    EXPECT_TRUE(colorNear(pixel(93, 300), renderer_test::kGreen));
    // This pixel is 8 past the end and 8 up, about 11.3 from the end point, so it is outside the
    // end's radius of 10. A square end would have covered it.
    EXPECT_FALSE(lit(308, 308));
    EXPECT_FALSE(lit(92, 292));
}

TEST_F(DrawNodeTest, PolygonFilledAndOutlined) {
    DrawNode* node = makeNode();
    ASSERT_NE(node, nullptr);
    const Vec2 square[4] = {Vec2(400, 100), Vec2(500, 100), Vec2(500, 200), Vec2(400, 200)};
    node->drawPolygon(square, 4, kBlueF, 4, kGreenF);
    render(node);
    EXPECT_TRUE(colorNear(pixel(450, 150), renderer_test::kBlue));
    // Only 10 in from the edge, this pixel shows that the border's inner side, at y 104, does not
    // spread further into the fill.
    EXPECT_TRUE(colorNear(pixel(450, 110), renderer_test::kBlue));
    // The border straddles each edge, 4 pixels either side.
    for (int y : {97, 99, 101, 102}) EXPECT_TRUE(colorNear(pixel(450, y), renderer_test::kGreen)) << y;
    EXPECT_TRUE(colorNear(pixel(502, 150), renderer_test::kGreen));
    EXPECT_TRUE(colorNear(pixel(398, 150), renderer_test::kGreen));
    EXPECT_TRUE(colorNear(pixel(450, 202), renderer_test::kGreen));
    // Mitred corners fill the corner square.
    EXPECT_TRUE(colorNear(pixel(502, 202), renderer_test::kGreen));
    // Six pixels outside the outline is beyond the border's outer side, at y 96 here and x 504 in
    // the next check.
    EXPECT_FALSE(lit(450, 94));
    EXPECT_FALSE(lit(506, 150));
}

TEST_F(DrawNodeTest, PolygonVertexCounts) {
    const Vec2 pentagon[5] = {Vec2(0, 0), Vec2(10, 0), Vec2(15, 8), Vec2(5, 14), Vec2(-5, 8)};
    struct Case {
        const char* name;
        int count;
        float width;
        Color4F border;
        int vertices;
    };
    // A fill of n points is a fan of n - 2 triangles, so 5 points give 9 vertices. A border adds
    // two triangles per edge: (5 - 2 + 2 * 5) * 3 = 39. Two points have no fill but still two
    // edges, there and back, hence 12. A border with zero alpha adds nothing, just like a zero
    // width.
    const Case cases[] = {
        {"no width", 5, 0.0f, kGreenF, 9},
        {"clear border", 5, 2.0f, Color4F(0, 1, 0, 0), 9},
        {"bordered", 5, 2.0f, kGreenF, (3 * 5 - 2) * 3},
        {"triangle bordered", 3, 1.0f, kGreenF, (3 * 3 - 2) * 3},
        {"two points bordered", 2, 1.0f, kGreenF, 12},
        {"two points", 2, 0.0f, kGreenF, 0},
        {"no points", 0, 1.0f, kGreenF, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawNode* node = makeNode();
        ASSERT_NE(node, nullptr);
        node->drawPolygon(pentagon, c.count, kRedF, c.width, c.border);
        EXPECT_EQ(node->getVertexCount(Pass::TRIANGLES), c.vertices);
    }
    DrawNode* node = makeNode();
    node->drawSolidRect(Vec2(0, 0), Vec2(5, 5), kRedF);
    // A solid rectangle is a four-point polygon without a border: (4 - 2) * 3.
    EXPECT_EQ(node->getVertexCount(Pass::TRIANGLES), 6);
}

TEST_F(DrawNodeTest, BorderVerticesStraddleTheOutline) {
    DrawNode* node = makeNode();
    ASSERT_NE(node, nullptr);
    const Vec2 square[4] = {Vec2(0, 0), Vec2(10, 0), Vec2(10, 10), Vec2(0, 10)};
    node->drawPolygon(square, 4, kRedF, 1, kGreenF);
    // Six fill vertices, then six for each of the four border edges. The offsets used below depend
    // on the fill coming first, so that the border does not end up underneath it.
    ASSERT_EQ(node->getVertexCount(Pass::TRIANGLES), 30);
    const ColorTexVertex2D* v = node->getVertices(Pass::TRIANGLES);
    // Fill first: two triangles in the fill colour with a zero cut coordinate.
    EXPECT_EQ(v[0].colors, Color4B(255, 0, 0, 255));
    // A zero coordinate across the shape keeps the whole fill away from the cut that shapes round
    // ends and borders.
    EXPECT_EQ(v[0].texCoords.u, 0.0f);
    // First border edge (0,0) -> (10,0): corners offset by (1, 1) diagonally on both sides.
    const ColorTexVertex2D* edge = v + 6;
    EXPECT_EQ(edge[0].vertices, Vec2(-1, -1));  // inner of the first vertex
    EXPECT_EQ(edge[1].vertices, Vec2(11, -1));
    EXPECT_EQ(edge[2].vertices, Vec2(9, 1));
    EXPECT_EQ(edge[4].vertices, Vec2(1, 1));
    EXPECT_EQ(edge[0].colors, Color4B(0, 255, 0, 255));
    // The v coordinate runs across the border from -1 on the side outside the square to 1 on the
    // side inside it.
    EXPECT_EQ(edge[0].texCoords.v, -1.0f);
    EXPECT_EQ(edge[2].texCoords.v, 1.0f);
    // Every border vertex lies 1 away from the outline on one side or the other.
    for (int i = 6; i < 30; ++i) {
        const Vec2& p = v[i].vertices;
        // The two sides of the border form squares from 1 to 9 and from -1 to 11. A vertex left on
        // the outline itself, such as (0, 0), matches none of the three conditions.
        const bool onInner = (p.x == 1 || p.x == 9) && p.y >= 1 && p.y <= 9;
        const bool onInnerY = (p.y == 1 || p.y == 9) && p.x >= 1 && p.x <= 9;
        const bool onOuter = (p.x == -1 || p.x == 11 || p.y == -1 || p.y == 11);
        EXPECT_TRUE(onInner || onInnerY || onOuter) << i << ": " << p.x << ", " << p.y;
    }
}

TEST_F(DrawNodeTest, FoldedBackPolygonBorderStaysFinite) {
    DrawNode* node = makeNode();
    ASSERT_NE(node, nullptr);
    // The outline runs to x 200 and turns straight back. The normals of the two edges are opposite
    // there and add up to zero, so a mitred corner has no finite length.
    const Vec2 folded[3] = {Vec2(100, 100), Vec2(200, 100), Vec2(150, 100)};
    node->drawPolygon(folded, 3, kRedF, 2, kGreenF);
    const ColorTexVertex2D* v = node->getVertices(Pass::TRIANGLES);
    for (int i = 0; i < node->getVertexCount(Pass::TRIANGLES); ++i) {
        EXPECT_TRUE(std::isfinite(v[i].vertices.x) && std::isfinite(v[i].vertices.y)) << i;
    }
    render(node);
    // The whole outline lies near y 100, so a lit pixel this far away would be a stray spike from
    // one of its corners.
    EXPECT_FALSE(lit(400, 400));
}

TEST_F(DrawNodeTest, CirclesTrianglesAndPoints) {
    DrawNode* node = makeNode();
    ASSERT_NE(node, nullptr);
    node->drawSolidCircle(Vec2(150, 450), 50, 0, 40, kRedF);
    // The two numbers before the colour scale x and y: the half width is 20 * 3 = 60 and the half
    // height stays 20. So 55 to the right is lit and 23 up is not.
    node->drawSolidCircle(Vec2(400, 450), 20, 0, 40, 3, 1, kBlueF);
    node->drawTriangle(Vec2(600, 400), Vec2(700, 400), Vec2(650, 500), kGreenF);
    // The halves put the point on the centre of pixel (800, 500), so its square does not hang on
    // how an edge is rounded.
    node->drawPoint(Vec2(800.5f, 500.5f), 10, kGreenF);
    render(node);
    EXPECT_TRUE(colorNear(pixel(150, 450), renderer_test::kRed));
    EXPECT_TRUE(colorNear(pixel(195, 450), renderer_test::kRed));
    // This pixel is 40 off on both axes, about 56.6 from the centre: outside the circle, though
    // inside its bounding square.
    EXPECT_FALSE(lit(190, 490));
    EXPECT_FALSE(lit(205, 450));
    // The scaled circle is an ellipse three times wider than high.
    EXPECT_TRUE(colorNear(pixel(455, 450), renderer_test::kBlue));
    EXPECT_FALSE(lit(400, 473));
    EXPECT_TRUE(colorNear(pixel(650, 430), renderer_test::kGreen));
    EXPECT_FALSE(lit(610, 490));
    // A 10-pixel point.
    int count = 0;
    for (int y = 490; y < 512; ++y)
        for (int x = 790; x < 812; ++x) count += lit(x, y) ? 1 : 0;
    // The tolerance admits 78 to 122 pixels, which covers a 10 x 10 square as well as a round
    // point of diameter 10, about 78.5 pixels.
    EXPECT_NEAR(count, 100, 22);
    EXPECT_TRUE(colorNear(pixel(800, 500), renderer_test::kGreen));
}

TEST_F(DrawNodeTest, LinesAreTwoPixelsWide) {
    DrawNode* node = makeNode();
    ASSERT_NE(node, nullptr);
    node->drawLine(Vec2(100, 50), Vec2(300, 50), kRedF);
    node->drawRect(Vec2(400, 100), Vec2(500, 200), kGreenF);
    node->drawCircle(Vec2(700, 300), 50, 0, 60, false, kBlueF);
    render(node);
    int thickness = 0;
    // Counts the lit rows in a column across the line, with several dark rows to spare on both
    // sides, so a line that is too thick or shifted by one still gets a true count.
    for (int y = 44; y < 56; ++y) thickness += lit(200, y) ? 1 : 0;
    EXPECT_EQ(thickness, 2);
    // The line lies at y = 50, the boundary between pixel rows 49 and 50, so the checks accept
    // either row. The same holds for the edges tested below.
    EXPECT_TRUE(colorNear(pixel(200, 50), renderer_test::kRed) ||
                colorNear(pixel(200, 49), renderer_test::kRed));
    EXPECT_TRUE(lit(450, 100) || lit(450, 99));
    EXPECT_TRUE(lit(500, 150) || lit(499, 150));
    EXPECT_TRUE(lit(450, 200) || lit(450, 199));
    EXPECT_FALSE(lit(450, 150));
    EXPECT_TRUE(lit(750, 300) || lit(749, 300));
    // Nothing is drawn at the centre because the circle was asked for without its line to the
    // centre.
    EXPECT_FALSE(lit(700, 300));
}

TEST_F(DrawNodeTest, LineShapeVertexCounts) {
    PointArray* spline = PointArray::create();
    spline->appendPoint(Vec2(0, 0));
    spline->appendPoint(Vec2(10, 10));
    spline->appendPoint(Vec2(20, 0));
    const Vec2 three[3] = {Vec2(0, 0), Vec2(5, 5), Vec2(10, 0)};
    struct Case {
        const char* name;
        std::function<void(DrawNode*)> draw;
        int vertices;
    };
    // Each line takes two vertices. A circle of 10 segments has 11 rim points, the last back at
    // the first's place, and is closed by one more line: 11 lines, 22 vertices. The centre adds a
    // point and so a line, giving 24. A curve of n segments gives 2n. With 0 segments nothing is
    // added, not even the line to the centre.
    const Case cases[] = {
        {"circle to centre", [](DrawNode* n) { n->drawCircle(Vec2(0, 0), 10, 0, 10, true, kRedF); }, 24},
        {"circle", [](DrawNode* n) { n->drawCircle(Vec2(0, 0), 10, 0, 10, false, kRedF); }, 22},
        {"circle 0 segments", [](DrawNode* n) { n->drawCircle(Vec2(0, 0), 10, 0, 0, true, kRedF); }, 0},
        {"quad Bezier 0 segments",
         [](DrawNode* n) { n->drawQuadBezier(Vec2(0, 0), Vec2(5, 5), Vec2(9, 0), 0, kRedF); }, 0},
        {"quad Bezier", [](DrawNode* n) { n->drawQuadBezier(Vec2(0, 0), Vec2(5, 5), Vec2(9, 0), 8, kRedF); },
         16},
        {"cubic Bezier",
         [](DrawNode* n) { n->drawCubicBezier(Vec2(0, 0), Vec2(5, 5), Vec2(6, 5), Vec2(9, 0), 5, kRedF); },
         10},
        {"Catmull-Rom", [&](DrawNode* n) { n->drawCatmullRom(spline, 12, kRedF); }, 24},
        {"rect", [](DrawNode* n) { n->drawRect(Vec2(0, 0), Vec2(5, 5), kRedF); }, 8},
        {"open poly", [&](DrawNode* n) { n->drawPoly(three, 3, false, kRedF); }, 4},
        {"closed poly", [&](DrawNode* n) { n->drawPoly(three, 3, true, kRedF); }, 6},
        {"empty poly", [](DrawNode* n) { n->drawPoly(nullptr, 0, true, kRedF); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawNode* node = makeNode();
        ASSERT_NE(node, nullptr);
        c.draw(node);
        EXPECT_EQ(node->getVertexCount(Pass::LINES), c.vertices);
    }
    // The circle's lines join consecutive rim points, the last back to the first.
    DrawNode* node = makeNode();
    node->drawCircle(Vec2(0, 0), 10, 0, 4, false, kRedF);
    const ColorTexVertex2D* v = node->getVertices(Pass::LINES);
    // With 4 segments the first step is a quarter turn, to (0, 10). The tolerance allows for the
    // rounding of sine and cosine.
    EXPECT_NEAR(v[1].vertices.y, 10.0f, 1e-4f);
    EXPECT_EQ(v[2].vertices, v[1].vertices);
    // Vertex 9 ends the fifth line. It equals the first point exactly because the closing line
    // reuses that point and does not work out the angle again.
    EXPECT_EQ(v[9].vertices, v[0].vertices);
}

// Scripts hand in segment counts as any number: past the cap a curve is drawn as the cap draws it,
// without building a point list of the size asked for.
TEST_F(DrawNodeTest, CurveSegmentCountsAboveTheCapDrawTheCap) {
    PointArray* spline = PointArray::create();
    spline->appendPoint(Vec2(0, 0));
    spline->appendPoint(Vec2(10, 10));
    spline->appendPoint(Vec2(20, 0));
    struct Case {
        const char* name;
        // The solid circle fills the triangle buffer and the other shapes the line buffer, so each
        // case names the one to count.
        Pass pass;
        std::function<void(DrawNode*, int)> draw;
    };
    const Case cases[] = {
        {"circle", Pass::LINES,
         [](DrawNode* n, int s) { n->drawCircle(Vec2(50, 50), 10, 0, s, true, kRedF); }},
        {"solid circle", Pass::TRIANGLES,
         [](DrawNode* n, int s) { n->drawSolidCircle(Vec2(50, 50), 10, 0, s, kRedF); }},
        {"quad Bezier", Pass::LINES,
         [](DrawNode* n, int s) { n->drawQuadBezier(Vec2(0, 0), Vec2(5, 5), Vec2(9, 0), s, kRedF); }},
        {"cubic Bezier", Pass::LINES,
         [](DrawNode* n, int s) {
             n->drawCubicBezier(Vec2(0, 0), Vec2(5, 5), Vec2(6, 5), Vec2(9, 0), s, kRedF);
         }},
        {"cardinal spline", Pass::LINES,
         [&](DrawNode* n, int s) { n->drawCardinalSpline(spline, 0.3f, s, kRedF); }},
        {"Catmull-Rom", Pass::LINES, [&](DrawNode* n, int s) { n->drawCatmullRom(spline, s, kRedF); }},
    };
    const int cap = drawing_detail::kMaxCurveSegments;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawNode* atCap = makeNode();
        ASSERT_NE(atCap, nullptr);
        c.draw(atCap, cap);
        const int capped = atCap->getVertexCount(c.pass);
        // Each shape spends at least two vertices on a segment, so this shows that the cap itself
        // is still drawn in full. Without it, a shape that drew nothing at all would pass the
        // comparison below.
        EXPECT_GE(capped, 2 * cap);
        // One step past the cap catches an off-by-one limit; four times the cap catches growth
        // that goes on with the request.
        for (int segments : {cap + 1, 4 * cap}) {
            DrawNode* node = makeNode();
            ASSERT_NE(node, nullptr);
            c.draw(node, segments);
            EXPECT_EQ(node->getVertexCount(c.pass), capped) << segments << " segments";
        }
    }
}

// The pass of these queries may come from a script as any number: one that names no buffer reads
// as an empty buffer instead of memory beside the three.
TEST_F(DrawNodeTest, PassesThatNameNoBufferReadAsEmpty) {
    DrawNode* node = makeNode();
    ASSERT_NE(node, nullptr);
    // The dot puts six vertices in the triangle buffer, so a bad pass that fell back to that
    // buffer would not read as empty.
    node->drawDot(Vec2(10, 10), 2, kRedF);
    // The values cover the first ones past the three buffers, a small negative, a large index and
    // the lowest int, which cannot even be negated.
    for (int raw : {3, 4, -1, 1000000000, INT_MIN}) {
        SCOPED_TRACE(raw);
        const auto pass = static_cast<Pass>(raw);
        EXPECT_EQ(node->getVertexCount(pass), 0);
        EXPECT_EQ(node->getVertexCapacity(pass), 0);
        EXPECT_EQ(node->getVertices(pass), nullptr);
        EXPECT_FALSE(node->isDirty(pass));
    }
    EXPECT_EQ(node->getVertexCount(Pass::TRIANGLES), 6);
}

TEST_F(DrawNodeTest, CurvesLandWhereExpected) {
    DrawNode* node = makeNode();
    ASSERT_NE(node, nullptr);
    // Halfway along, a quadratic weighs its points 1, 2, 1 over 4: y = (100 + 2 * 300 + 100) / 4 =
    // 200.
    node->drawQuadBezier(Vec2(100, 100), Vec2(200, 300), Vec2(300, 100), 40, kRedF);
    // Halfway along, a cubic weighs its points 1, 3, 3, 1 over 8: y = (100 + 900 + 900 + 100) / 8
    // = 250, and x = 500.
    node->drawCubicBezier(Vec2(400, 100), Vec2(400, 300), Vec2(600, 300), Vec2(600, 100), 40, kGreenF);
    render(node);
    // Apexes: the quadratic at (200, 200), the cubic at (500, 250).
    EXPECT_TRUE(lit(200, 200) || lit(200, 199) || lit(200, 201));
    // Dark pixels just below the apex show that the curve is a thin line and not a filled shape.
    EXPECT_FALSE(lit(200, 180));
    EXPECT_TRUE(lit(500, 250) || lit(500, 249) || lit(500, 251));
    EXPECT_FALSE(lit(500, 270));
    EXPECT_FALSE(lit(500, 230));
}

TEST_F(DrawNodeTest, BlendFunctionAppliesToTrianglesOnly) {
    DrawNode* node = makeNode();
    ASSERT_NE(node, nullptr);
    const Color4F halfRed(1, 0, 0, 0.5f);
    node->drawSolidRect(Vec2(10, 10), Vec2(50, 50), halfRed);
    render(node);
    // Premultiplied by the program, then ONE / ONE_MINUS_SRC_ALPHA over black.
    EXPECT_TRUE(colorNear(pixel(30, 30), Color4B(127, 0, 0, 255), 3));

    // GL_ZERO, GL_ONE drops the source and keeps what is on the surface, so a rectangle drawn with
    // it leaves the black background.
    node->setBlendFunc(BlendFunc{GL_ZERO, GL_ONE});
    render(node);
    EXPECT_FALSE(lit(30, 30));

    // A node with lines only draws them whatever its blend function says.
    DrawNode* lines = makeNode();
    ASSERT_NE(lines, nullptr);
    lines->setBlendFunc(BlendFunc{GL_ZERO, GL_ONE});
    lines->drawLine(Vec2(100, 30.5f), Vec2(200, 30.5f), kGreenF);
    // Lines are drawn with whatever blend state is current, so the test sets one that shows them.
    // Had the node applied its own function, the line would vanish as the rectangle did.
    glstate::applyBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    render(lines);
    EXPECT_TRUE(colorNear(pixel(150, 30), renderer_test::kGreen) ||
                colorNear(pixel(150, 31), renderer_test::kGreen));
}

TEST_F(DrawNodeTest, ClearForgetsShapesAndReuploadsOnce) {
    DrawNode* node = makeNode();
    ASSERT_NE(node, nullptr);
    node->drawDot(Vec2(100, 100), 10, kRedF);
    node->drawPoint(Vec2(300, 300), 4, kRedF);
    node->drawLine(Vec2(0, 0), Vec2(5, 5), kRedF);
    render(node);
    // Rendering has uploaded the three buffers, so nothing is dirty until the contents change
    // again.
    for (Pass p : {Pass::TRIANGLES, Pass::POINTS, Pass::LINES}) EXPECT_FALSE(node->isDirty(p));

    node->clear();
    for (Pass p : {Pass::TRIANGLES, Pass::POINTS, Pass::LINES}) {
        EXPECT_EQ(node->getVertexCount(p), 0);
        // An emptied buffer counts as changed too: what was uploaded earlier no longer matches it.
        EXPECT_TRUE(node->isDirty(p));
    }
    // Clearing drops the vertices but keeps the storage, so a node redrawn each frame need not
    // grow again.
    EXPECT_EQ(node->getVertexCapacity(Pass::TRIANGLES), 512);
    render(node);
    EXPECT_EQ(renderer->getDrawCallCount(), 0);
    EXPECT_FALSE(lit(100, 100));

    node->drawDot(Vec2(200, 200), 10, kBlueF);
    EXPECT_TRUE(node->isDirty(Pass::TRIANGLES));
    render(node);
    EXPECT_FALSE(node->isDirty(Pass::TRIANGLES));
    // The old dot must stay gone after the new upload, or its vertices would have survived the
    // clear.
    EXPECT_FALSE(lit(100, 100));
    EXPECT_TRUE(colorNear(pixel(200, 200), renderer_test::kBlue));
}

TEST_F(DrawNodeTest, ShapeAddedAfterADrawShowsNextFrame) {
    DrawNode* node = makeNode();
    ASSERT_NE(node, nullptr);
    node->drawCircle(Vec2(300, 300), 40, 0, 40, false, kRedF);
    render(node);
    // Makes sure the spot is dark before the second circle, whose rightmost point is 560 + 40 =
    // 600, is added.
    EXPECT_FALSE(lit(600, 300) || lit(599, 300));
    node->drawCircle(Vec2(560, 300), 40, 0, 40, false, kGreenF);
    EXPECT_TRUE(node->isDirty(Pass::LINES));
    render(node);
    EXPECT_TRUE(lit(600, 300) || lit(599, 300));
    // The first circle's right edge, at 300 + 40, is still there: a later shape is added to the
    // buffer and does not replace it.
    EXPECT_TRUE(lit(340, 300) || lit(339, 300));
}

TEST_F(DrawNodeTest, BuffersGrowByTheLargerOfCapacityAndRequest) {
    DrawNode* node = makeNode();
    ASSERT_NE(node, nullptr);
    // 85 dots of 6 vertices make 510, the most that fit into 512.
    for (int i = 0; i < 85; ++i) node->drawDot(Vec2(i, i), 1, kRedF);
    EXPECT_EQ(node->getVertexCount(Pass::TRIANGLES), 510);
    EXPECT_EQ(node->getVertexCapacity(Pass::TRIANGLES), 512);
    // The dot needs 516 vertices. The buffer grows by the larger of its capacity, 512, and the
    // request, 6, and so doubles to 1024.
    node->drawDot(Vec2(900, 600), 5, kRedF);
    EXPECT_EQ(node->getVertexCapacity(Pass::TRIANGLES), 1024);
    EXPECT_EQ(node->getVertexCount(Pass::TRIANGLES), 516);
    // The vertices held before the growth survive it and are drawn.
    render(node);
    EXPECT_EQ(renderer->getDrawnVertexCount(), 516);
    EXPECT_TRUE(colorNear(pixel(900, 600), renderer_test::kRed));
    EXPECT_TRUE(colorNear(pixel(50, 50), renderer_test::kRed));

    DrawNode* fresh = makeNode();
    ASSERT_NE(fresh, nullptr);
    std::vector<Vec2> fan;
    for (int i = 0; i < 202; ++i) fan.emplace_back(static_cast<float>(i), static_cast<float>(i % 2));
    // 202 points make 200 triangles, 600 vertices in one request. That is more than the capacity
    // of 512, so the growth is 600 and the result 1112, not 1024.
    fresh->drawSolidPoly(fan.data(), 202, kRedF);
    EXPECT_EQ(fresh->getVertexCount(Pass::TRIANGLES), 600);
    EXPECT_EQ(fresh->getVertexCapacity(Pass::TRIANGLES), 1112);

    // The 65th point is the first not to fit into 64, and a request of 1 doubles the buffer to
    // 128.
    for (int i = 0; i < 65; ++i) fresh->drawPoint(Vec2(i, 0), 1, kRedF);
    EXPECT_EQ(fresh->getVertexCapacity(Pass::POINTS), 128);
}

}  // namespace
}  // namespace bolt
