#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "bolt/extra_libs/src/extensions/nvg/NVGDrawNode.h"
#include "bolt/text-and-drawing/drawing/DrawNode.h"
#include "tests/text-and-drawing/drawing/DrawingTestSupport.h"

namespace bolt {
namespace extension {
namespace {

using drawing_test::colorNear;

const Color4F kRedF(1, 0, 0, 1);
const Color4F kGreenF(0, 1, 0, 1);
const Color4F kBlueF(0, 0, 1, 1);
const Color4B kRed(255, 0, 0, 255);
const Color4B kGreen(0, 255, 0, 255);
const Color4B kBlue(0, 0, 255, 255);
const Color4B kBlack(0, 0, 0, 255);
const Color4B kWhite(255, 255, 255, 255);

struct Probe {
    int x;
    int y;
    Color4B color;
};

struct ShapeCase {
    const char* name;
    std::function<void(NVGDrawNode*)> draw;
    std::vector<Probe> painted;     // these pixels show the colour
    std::vector<Probe> untouched;   // these stay white (the colour is not used)
};

// Frames are cleared to white, so that the default black outline shows. Pixel positions are GL's,
// from the bottom left, which for a node at the origin are its own coordinates.
class NVGDrawNodeTest : public drawing_test::DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        if (HasFatalFailure()) return;
        renderer->setClearColor(Color4F(1, 1, 1, 1));
        ASSERT_NE(NVGNode::sharedContext(), nullptr);
    }

    NVGDrawNode* makeNode() {
        NVGDrawNode* node = NVGDrawNode::create();
        EXPECT_NE(node, nullptr);
        return node;
    }

    // Draws the node and keeps the frame, read back once for the probes that follow.
    void render(Node* node) {
        DrawingTest::render(node);
        _frame = renderer_test::surface()->readPixels();
    }

    // A pixel of the last rendered frame, y from the bottom.
    Color4B at(int x, int y) const {
        const sim::RGBA p = sim::pixelAt(_frame, renderer_test::kWidth, x, renderer_test::kHeight - 1 - y);
        return Color4B(p.r, p.g, p.b, p.a);
    }

    bool isWhite(int x, int y) const { return colorNear(at(x, y), kWhite, 8); }

    // Draws each case on a node of its own and checks its probes.
    void checkShapes(const std::vector<ShapeCase>& cases) {
        for (const ShapeCase& c : cases) {
            SCOPED_TRACE(c.name);
            NVGDrawNode* node = makeNode();
            ASSERT_NE(node, nullptr);
            c.draw(node);
            render(node);
            for (const Probe& p : c.painted) {
                EXPECT_TRUE(colorNear(at(p.x, p.y), p.color, 8)) << "at (" << p.x << ", " << p.y << ")";
            }
            for (const Probe& p : c.untouched) EXPECT_TRUE(isWhite(p.x, p.y)) << "at (" << p.x << ", " << p.y << ")";
        }
    }

private:
    std::vector<uint8_t> _frame;
};

TEST_F(NVGDrawNodeTest, EachShapeDrawsWhereItsPointsSay) {
    const Vec2 triangle[3] = {Vec2(100, 100), Vec2(300, 100), Vec2(200, 300)};
    const std::vector<ShapeCase> cases = {
        {"line", [](NVGDrawNode* n) { n->setLineWidth(6); n->drawLine(Vec2(50, 60), Vec2(250, 60), kRedF); },
         {{60, 60, kRed}, {240, 60, kRed}},
         {{60, 70, {}}, {260, 60, {}}}},
        {"open polygon has no closing edge",
         [&](NVGDrawNode* n) { n->setLineWidth(6); n->drawPolygon(triangle, 3, false, kGreenF); },
         {{200, 100, kGreen}, {250, 200, kGreen}},
         {{150, 200, {}}, {200, 150, {}}}},
        {"closed polygon",
         [&](NVGDrawNode* n) { n->setLineWidth(6); n->drawPolygon(triangle, 3, true, kGreenF); },
         {{200, 100, kGreen}, {250, 200, kGreen}, {150, 200, kGreen}},
         {{200, 150, {}}}},
        {"solid polygon is filled", [&](NVGDrawNode* n) { n->drawSolidPolygon(triangle, 3, kBlueF); },
         {{200, 150, kBlue}, {200, 250, kBlue}},
         {{120, 250, {}}}},
        {"rectangle outline", [](NVGDrawNode* n) {
             n->setLineWidth(6);
             n->drawRect(Vec2(100, 100), Vec2(300, 200), kRedF);
         },
         {{100, 150, kRed}, {300, 150, kRed}, {200, 100, kRed}, {200, 200, kRed}},
         {{200, 150, {}}, {320, 150, {}}}},
        {"rectangle from four corners uses the first and third",
         [](NVGDrawNode* n) {
             n->setLineWidth(6);
             n->drawRect(Vec2(100, 100), Vec2(500, 500), Vec2(300, 200), Vec2(0, 0), kRedF);
         },
         {{300, 150, kRed}, {200, 200, kRed}},
         {{200, 150, {}}, {400, 400, {}}}},
        {"circle outline", [](NVGDrawNode* n) {
             n->setLineWidth(6);
             n->drawCircle(Vec2(400, 300), 50, kBlueF);
         },
         {{450, 300, kBlue}, {400, 350, kBlue}, {350, 300, kBlue}, {400, 250, kBlue}},
         {{400, 300, {}}, {400, 370, {}}}},
        {"dot is filled", [](NVGDrawNode* n) { n->drawDot(Vec2(400, 300), 30, kRedF); },
         {{400, 300, kRed}, {420, 300, kRed}},
         {{440, 300, {}}}},
        {"quadratic curve passes its middle, not its control point",
         [](NVGDrawNode* n) {
             n->setLineWidth(6);
             n->drawQuadBezier(Vec2(100, 100), Vec2(200, 300), Vec2(300, 100), kGreenF);
         },
         {{200, 200, kGreen}, {102, 100, kGreen}},
         {{200, 300, {}}, {200, 150, {}}}},
        {"cubic curve", [](NVGDrawNode* n) {
             n->setLineWidth(6);
             n->drawCubicBezier(Vec2(100, 100), Vec2(100, 300), Vec2(300, 300), Vec2(300, 100), kGreenF);
         },
         {{200, 250, kGreen}},
         {{200, 150, {}}, {150, 300, {}}}},
        // Angles grow from +x towards the bottom of the screen; direction 2 turns that way.
        {"arc clockwise on screen", [](NVGDrawNode* n) {
             n->setLineWidth(6);
             n->drawArc(Vec2(400, 300), 50, 0, 90, 2, kBlueF);
         },
         {{435, 265, kBlue}, {449, 295, kBlue}, {400, 250, kBlue}},
         {{400, 350, {}}, {350, 300, {}}}},
        {"arc counter-clockwise takes the long way", [](NVGDrawNode* n) {
             n->setLineWidth(6);
             n->drawArc(Vec2(400, 300), 50, 0, 90, 1, kBlueF);
         },
         {{400, 350, kBlue}, {350, 300, kBlue}},
         {{435, 265, {}}, {449, 295, {}}}},
    };
    checkShapes(cases);
}

// A point is a circle of radius 1 stroked with the line width: a dot as wide as the line, with no
// hole at its centre however much wider than the circle the line is.
TEST_F(NVGDrawNodeTest, PointsAreDotsAsWideAsTheLine) {
    NVGDrawNode* node = makeNode();
    ASSERT_NE(node, nullptr);
    node->setRadius(5);
    node->setLineWidth(10);
    const Vec2 points[2] = {Vec2(100, 100), Vec2(200, 120)};
    node->drawPoints(points, 2, kRedF);
    EXPECT_EQ(node->getRadius(), 1.0f);
    render(node);
    for (const Vec2& p : points) {
        const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
        SCOPED_TRACE(testing::Message() << "point at (" << x << ", " << y << ")");
        EXPECT_TRUE(colorNear(at(x, y), kRed, 8));
        EXPECT_TRUE(colorNear(at(x + 4, y), kRed, 8));
        EXPECT_TRUE(isWhite(x + 8, y));
    }
}

TEST_F(NVGDrawNodeTest, CircleEdgeIsAntiAliased) {
    NVGDrawNode* node = makeNode();
    ASSERT_NE(node, nullptr);
    node->drawDot(Vec2(300.3f, 200.0f), 40.0f, kRedF);
    render(node);
    // Along the row through the centre the colour goes from red to white in a blended pixel.
    bool blended = false;
    for (int x = 300; x <= 350; ++x) {
        const Color4B c = at(x, 200);
        if (c.r > 200 && c.g > 20 && c.g < 235) blended = true;
    }
    EXPECT_TRUE(blended);
    EXPECT_TRUE(colorNear(at(330, 200), kRed, 8));
    EXPECT_TRUE(isWhite(345, 200));
}

TEST_F(NVGDrawNodeTest, FillAndStrokeFollowTheSettingsThatPersist) {
    NVGDrawNode* node = makeNode();
    ASSERT_NE(node, nullptr);
    node->setLineWidth(6);

    // A new node outlines a solid rectangle with its default line colour.
    node->drawSolidRect(Vec2(100, 100), Vec2(300, 200), kBlueF);
    render(node);
    EXPECT_TRUE(colorNear(at(200, 150), kBlue, 8));
    EXPECT_TRUE(colorNear(at(100, 150), kBlack, 8));

    // An outline drawn next keeps the fill.
    node->drawRect(Vec2(100, 100), Vec2(300, 200), kRedF);
    render(node);
    EXPECT_TRUE(colorNear(at(200, 150), kBlue, 8));
    EXPECT_TRUE(colorNear(at(100, 150), kRed, 8));

    // A circle after a dot is not filled: its fill colour is gone although fill is still set.
    node->drawDot(Vec2(400, 300), 40, kGreenF);
    node->drawCircle(Vec2(400, 300), 40, kRedF);
    EXPECT_TRUE(node->isFill());
    render(node);
    EXPECT_TRUE(isWhite(400, 300));
    EXPECT_TRUE(colorNear(at(440, 300), kRed, 8));

    // No line colour but a width: the frame's own stroke colour (black); no width either: no outline.
    node->drawCircle(Vec2(400, 300), 40, Color4F(1, 0, 0, -1));
    render(node);
    EXPECT_TRUE(colorNear(at(440, 300), kBlack, 8));
    node->setLineWidth(0);
    render(node);
    EXPECT_TRUE(isWhite(440, 300));
}

TEST_F(NVGDrawNodeTest, PositionsFollowTheWorldTransformButSizesDoNot) {
    Node* parent = Node::create();
    ASSERT_NE(parent, nullptr);
    NVGDrawNode* node = makeNode();
    ASSERT_NE(node, nullptr);
    parent->addChild(node);
    parent->setScale(2.0f);
    node->setPosition(50, 20);
    // World (100 + 2 × 50, 40 + 2 × 50) = (200, 140), radius still 20.
    node->drawDot(Vec2(50, 50), 20, kRedF);
    render(parent);
    EXPECT_TRUE(colorNear(at(200, 140), kRed, 8));
    EXPECT_TRUE(colorNear(at(215, 140), kRed, 8));
    EXPECT_TRUE(isWhite(230, 140));
    // The y axis is turned back: nothing at the mirrored height.
    EXPECT_TRUE(isWhite(200, 640 - 140));

    // A rectangle's origin moves with the node; its size stays in points and grows upwards.
    node->drawSolidRect(Vec2(0, 0), Vec2(30, 10), kBlueF);
    node->setLineColor(Color4F(0, 0, 0, -1));
    render(parent);
    EXPECT_TRUE(colorNear(at(105, 45), kBlue, 8));
    EXPECT_TRUE(colorNear(at(125, 45), kBlue, 8));
    EXPECT_TRUE(isWhite(140, 45));
    EXPECT_TRUE(isWhite(105, 55));
    EXPECT_TRUE(isWhite(105, 35));
}

TEST_F(NVGDrawNodeTest, ShapesWithTooFewPointsDrawNothing) {
    NVGDrawNode* node = makeNode();
    ASSERT_NE(node, nullptr);
    node->setLineWidth(6);
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"cubic curve with a fifth point", [&] {
             node->drawCubicBezier(Vec2(100, 100), Vec2(100, 300), Vec2(300, 300), Vec2(300, 100), kRedF);
             node->addPoint(Vec2(400, 100));
         }},
        {"polygon of one point", [&] {
             const Vec2 one[1] = {Vec2(100, 100)};
             node->drawPolygon(one, 1, true, kRedF);
         }},
        {"cleared node", [&] {
             node->drawDot(Vec2(200, 200), 50, kRedF);
             node->clear();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        c.second();
        render(node);
        for (int x = 100; x <= 400; x += 50) {
            for (int y = 100; y <= 300; y += 50) EXPECT_TRUE(isWhite(x, y)) << "at (" << x << ", " << y << ")";
        }
    }
    EXPECT_EQ(node->getPoints().size(), 0u);
}

// Scripts can hand in any numbers: a frame of such a shape draws what it can, at once (a radius or
// width of 1e30 once took the rasteriser many seconds), and the next frame draws normally.
TEST_F(NVGDrawNodeTest, UnusableCoordinatesDoNotSpoilLaterFrames) {
    NVGDrawNode* node = makeNode();
    ASSERT_NE(node, nullptr);
    const float nan = std::nanf("");
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"not a number", [&] { node->drawLine(Vec2(nan, 10), Vec2(100, nan), kRedF); }},
        {"huge", [&] { node->drawCubicBezier(Vec2(-1e38f, 1e38f), Vec2(1e30f, 0), Vec2(0, -1e30f), Vec2(5, 5), kRedF); }},
        {"huge circle and width", [&] {
             node->setLineWidth(1e30f);
             node->drawDot(Vec2(100, 100), 1e30f, kRedF);
         }},
        {"not-a-number arc", [&] { node->drawArc(Vec2(100, 100), nan, nan, 90, 2, kRedF); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        c.second();
        render(node);
        node->setLineWidth(0);
        node->setFill(false);
        node->drawDot(Vec2(200, 200), 20, kGreenF);
        render(node);
        EXPECT_TRUE(colorNear(at(200, 200), kGreen, 8));
        EXPECT_TRUE(isWhite(300, 300));
    }
}

// Circles far larger than the frame are drawn only as far as the frame shows them: one around the
// whole frame as the frame, one beyond it not at all, one whose edge crosses it with that edge.
TEST_F(NVGDrawNodeTest, CirclesLargerThanTheFrameDrawWhatTheFrameShows) {
    const std::vector<ShapeCase> cases = {
        {"dot around the frame", [](NVGDrawNode* n) { n->drawDot(Vec2(480, 320), 1e20f, kRedF); },
         {{1, 1, kRed}, {958, 638, kRed}, {480, 320, kRed}},
         {}},
        {"dot whose edge crosses the frame", [](NVGDrawNode* n) {
             n->drawDot(Vec2(400 - 65536, 320), 65536, kRedF);
         },
         {{390, 320, kRed}, {395, 10, kRed}, {395, 630, kRed}},
         {{410, 320, {}}, {410, 10, {}}}},
        {"dot beyond the frame", [](NVGDrawNode* n) { n->drawDot(Vec2(-60000, 320), 1000, kRedF); },
         {},
         {{1, 320, {}}, {480, 320, {}}}},
        {"ring with the frame in its hole", [](NVGDrawNode* n) {
             n->setLineWidth(10);
             n->drawCircle(Vec2(480, 320), 60000, kRedF);
         },
         {},
         {{1, 1, {}}, {480, 320, {}}, {958, 638, {}}}},
        {"ring whose band crosses the frame", [](NVGDrawNode* n) {
             n->setLineWidth(10);
             n->drawCircle(Vec2(480 - 60000, 320), 60000, kRedF);
         },
         {{480, 320, kRed}},
         {{470, 320, {}}, {490, 320, {}}}},
        {"ring wider than its radius around the frame", [](NVGDrawNode* n) {
             n->setLineWidth(65536);
             n->drawCircle(Vec2(480, 320), 30000, kRedF);
         },
         {{1, 1, kRed}, {480, 320, kRed}, {958, 638, kRed}},
         {}},
    };
    checkShapes(cases);
}

TEST_F(NVGDrawNodeTest, EachFrameShowsOnlyTheCurrentShapesOfEveryNode) {
    Node* parent = Node::create();
    ASSERT_NE(parent, nullptr);
    NVGDrawNode* first = makeNode();
    NVGDrawNode* second = makeNode();
    ASSERT_TRUE(first && second);
    parent->addChild(first);
    parent->addChild(second);
    first->drawDot(Vec2(100, 100), 20, kRedF);
    second->drawDot(Vec2(500, 400), 20, kGreenF);
    render(parent);
    EXPECT_TRUE(colorNear(at(100, 100), kRed, 8));
    EXPECT_TRUE(colorNear(at(500, 400), kGreen, 8));

    first->drawDot(Vec2(300, 300), 20, kRedF);
    render(parent);
    EXPECT_TRUE(isWhite(100, 100));
    EXPECT_TRUE(colorNear(at(300, 300), kRed, 8));
    EXPECT_TRUE(colorNear(at(500, 400), kGreen, 8));
}

// The frame draws with GL behind the engine's state cache; what the cache believes must still hold
// afterwards. Additive blending is set before the frame and asked for again after it.
TEST_F(NVGDrawNodeTest, EngineDrawingAfterAFrameIsUnaffected) {
    Node* parent = Node::create();
    ASSERT_NE(parent, nullptr);
    DrawNode* before = DrawNode::create();
    NVGDrawNode* vector = makeNode();
    DrawNode* after = DrawNode::create();
    ASSERT_TRUE(before && vector && after);
    parent->addChild(before);
    parent->addChild(vector);
    parent->addChild(after);
    const BlendFunc additive{GL_SRC_ALPHA, GL_ONE};
    before->setBlendFunc(additive);
    after->setBlendFunc(additive);
    before->drawDot(Vec2(300, 100), 30, kGreenF);
    vector->drawDot(Vec2(100, 100), 30, kRedF);
    after->drawDot(Vec2(100, 100), 10, kBlueF);
    after->drawSolidRect(Vec2(400, 50), Vec2(500, 150), kGreenF);
    for (int frame = 0; frame < 2; ++frame) {
        render(parent);
        EXPECT_TRUE(colorNear(at(100, 100), Color4B(255, 0, 255, 255), 8));
        EXPECT_TRUE(colorNear(at(120, 100), kRed, 8));
        EXPECT_TRUE(isWhite(450, 100));
        EXPECT_TRUE(isWhite(200, 100));
    }
}

TEST_F(NVGDrawNodeTest, DrawingCallsSetKindPointsAndColours) {
    NVGDrawNode* node = makeNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getShapeKind(), NVGDrawNode::KIND_NONE);
    EXPECT_EQ(node->getLineColor().a, 255.0f);
    EXPECT_LT(node->getFillColor().a, 0.0f);

    // The arc's direction is 2 only when asked for 2.
    const std::vector<std::pair<int, float>> directions = {{2, 2.0f}, {0, 1.0f}, {1, 1.0f}, {3, 1.0f}};
    for (const auto& d : directions) {
        node->drawArc(Vec2(1, 2), 10, 90, 180, d.first, kRedF);
        EXPECT_EQ(node->getArcDirection(), d.second) << "direction " << d.first;
    }
    EXPECT_EQ(node->getShapeKind(), NVGDrawNode::KIND_ARC);
    EXPECT_FLOAT_EQ(node->getStartAngle(), 3.14159265f / 2.0f);
    EXPECT_FLOAT_EQ(node->getEndAngle(), 3.14159265f);

    // A rectangle given as a Rect keeps the point list; from two corners it empties it.
    node->drawRect(Rect(1, 2, 3, 4), kRedF);
    EXPECT_EQ(node->getPoints().size(), 1u);
    node->drawRect(Vec2(5, 6), Vec2(2, 10), kRedF);
    EXPECT_TRUE(node->getPoints().empty());
    ASSERT_EQ(node->getRects().size(), 1u);
    EXPECT_EQ(node->getRects()[0], Rect(5, 6, -3, 4));

    // setPoints and addPoint keep the kind; the caller's array is copied.
    std::vector<Vec2> points = {Vec2(1, 1), Vec2(2, 2)};
    node->setPoints(points.data(), 2);
    points.clear();
    node->addPoint(Vec2(3, 3));
    EXPECT_EQ(node->getShapeKind(), NVGDrawNode::KIND_RECTANGLES);
    ASSERT_EQ(node->getPoints().size(), 3u);
    EXPECT_EQ(node->getPoints()[1], Vec2(2, 2));

    // clear resets kind and colours only; opacity sets both alphas.
    node->setLineWidth(3);
    node->drawSolidPolygon(node->getPoints().data(), 3, kGreenF);
    node->clear();
    EXPECT_EQ(node->getShapeKind(), NVGDrawNode::KIND_NONE);
    EXPECT_TRUE(node->isFill());
    EXPECT_TRUE(node->isClosed());
    EXPECT_EQ(node->getLineWidth(), 3.0f);
    node->setOpacityf(0.5f);
    EXPECT_EQ(node->getLineColor().r, 0.0f);
    EXPECT_EQ(node->getLineColor().a, 0.5f);
    EXPECT_EQ(node->getFillColor().a, 0.5f);
}

}  // namespace
}  // namespace extension
}  // namespace bolt
