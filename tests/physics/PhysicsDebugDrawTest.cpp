#include <cmath>
#include <vector>

#include "bolt/director/script/ScriptEngineEvent.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/physics/PhysicsDebugDraw.h"
#include "bolt/text-and-drawing/drawing/DrawNode.h"
#include "tests/director/FakeScriptEngine.h"
#include "tests/physics/PhysicsTestSupport.h"

namespace bolt {
namespace physics_test {
namespace {

using Pass = DrawNode::Pass;

const Color4B kFill(Color4F(1, 0, 0, 0.3f));
const Color4B kOutline(Color4F(1, 0, 0, 1));
const Color4B kJointLine(Color4F(0, 0, 1, 1));
const Color4B kJointPoint(Color4F(0, 1, 0, 1));

bool sameColour(const Color4B& a, const Color4B& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

class PhysicsDebugDrawTest : public PhysicsTest {
protected:
    // One frame with the debug drawing on; the node it drew into.
    DrawNode* drawFrame() {
        world->setDebugDrawMask(PhysicsWorld::DEBUGDRAW_ALL);
        frames(1);
        return drawNode();
    }

    // The debug drawing's node: the scene's one draw node.
    DrawNode* drawNode() const {
        for (Node* child : scene->getChildren())
            if (auto* node = dynamic_cast<DrawNode*>(child)) return node;
        return nullptr;
    }

    // The triangle vertices of one colour, in the order they were drawn.
    static std::vector<Vec2> verticesOf(const DrawNode* node, const Color4B& colour) {
        std::vector<Vec2> out;
        const ColorTexVertex2D* v = node->getVertices(Pass::TRIANGLES);
        for (int i = 0; i < node->getVertexCount(Pass::TRIANGLES); ++i)
            if (sameColour(v[i].colors, colour)) out.push_back(v[i].vertices);
        return out;
    }

    // The polygon a fan fill was drawn from: (p0, p1, p2), (p0, p2, p3), ...
    static std::vector<Vec2> fanPolygon(const std::vector<Vec2>& fill) {
        std::vector<Vec2> polygon;
        if (fill.size() < 3) return polygon;
        polygon = {fill[0], fill[1], fill[2]};
        for (size_t i = 5; i < fill.size(); i += 3) polygon.push_back(fill[i]);
        return polygon;
    }
};

// A circle is drawn as a 12-gon from its centre (the body's position plus the offset), the first
// corner on the positive x axis, filled and outlined.
TEST_F(PhysicsDebugDrawTest, ACircleIsATwelveGon) {
    struct Case {
        float radius;
        Vec2 position;
        Vec2 offset;
    };
    for (const Case& c : {Case{10, Vec2(100, 100), Vec2::ZERO}, Case{3.5f, Vec2(-40, 25), Vec2::ZERO},
                          Case{20, Vec2(50, 60), Vec2(5, -5)}}) {
        SCOPED_TRACE(c.radius);
        world->removeAllBodies();
        place(PhysicsBody::createCircle(c.radius, DEFAULT_BODY_MATERIAL, c.offset), c.position);
        DrawNode* node = drawFrame();
        ASSERT_NE(node, nullptr);
        const std::vector<Vec2> polygon = fanPolygon(verticesOf(node, kFill));
        ASSERT_EQ(polygon.size(), 12u);
        const Vec2 centre = c.position + c.offset;
        for (int i = 0; i < 12; ++i) {
            const double angle = static_cast<double>(i) * M_PI / 12 * 2;
            EXPECT_NEAR(polygon[i].x, centre.x + c.radius * std::cos(angle), 1e-3) << i;
            EXPECT_NEAR(polygon[i].y, centre.y + c.radius * std::sin(angle), 1e-3) << i;
        }
        EXPECT_FALSE(verticesOf(node, kOutline).empty()) << "outlined";
    }
    // The first corner of a circle of radius 10 at (100, 100).
    world->removeAllBodies();
    place(PhysicsBody::createCircle(10), Vec2(100, 100));
    const std::vector<Vec2> fill = verticesOf(drawFrame(), kFill);
    ASSERT_FALSE(fill.empty());
    EXPECT_FLOAT_EQ(fill[0].x, 110);
    EXPECT_FLOAT_EQ(fill[0].y, 100);
}

// Polygons are drawn from the vertices Chipmunk simulates (turned and moved with the body);
// segments as thick lines, a segment without a radius one point thick.
TEST_F(PhysicsDebugDrawTest, PolygonsAndSegmentsAreDrawnWhereChipmunkHasThem) {
    Node* box = place(PhysicsBody::createBox(Size(40, 20)), Vec2(200, 150));
    box->setRotation(-90);  // a quarter turn counter-clockwise: 20 wide, 40 high
    DrawNode* node = drawFrame();
    ASSERT_NE(node, nullptr);
    const std::vector<Vec2> polygon = fanPolygon(verticesOf(node, kFill));
    ASSERT_EQ(polygon.size(), 4u);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const Vec2& p : polygon) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    EXPECT_NEAR(minX, 190, 1e-3);
    EXPECT_NEAR(maxX, 210, 1e-3);
    EXPECT_NEAR(minY, 130, 1e-3);
    EXPECT_NEAR(maxY, 170, 1e-3);

    for (float border : {0.0f, 3.0f}) {
        SCOPED_TRACE(border);
        world->removeAllBodies();
        place(PhysicsBody::createEdgeSegment(Vec2(0, 50), Vec2(100, 50), DEFAULT_BODY_MATERIAL, border), Vec2::ZERO);
        DrawNode* drawn = drawFrame();
        ASSERT_NE(drawn, nullptr);
        const std::vector<Vec2> line = verticesOf(drawn, kOutline);
        ASSERT_FALSE(line.empty());
        float top = -1e9f, bottom = 1e9f;
        for (const Vec2& p : line) {
            top = std::max(top, p.y);
            bottom = std::min(bottom, p.y);
        }
        const float radius = border == 0.0f ? 1.0f : border;
        EXPECT_NEAR(top, 50 + radius, 1e-3);
        EXPECT_NEAR(bottom, 50 - radius, 1e-3);
        EXPECT_TRUE(verticesOf(drawn, kFill).empty()) << "segments are not filled";
    }
}

// Joints: a pin shows its two anchors as dots, a limit joint a line between its anchors with a dot
// at each end, a fixed joint its pivot and nothing for its gear; a motor shows nothing.
TEST_F(PhysicsDebugDrawTest, JointsShowTheirAnchors) {
    struct Case {
        const char* name;
        PhysicsJoint* (*make)(PhysicsBody* a, PhysicsBody* b);
        size_t lineVertices;  // 0 when no line is drawn
        size_t dots;
    };
    const Case cases[] = {
        {"pin", [](PhysicsBody* a, PhysicsBody* b) -> PhysicsJoint* {
             return PhysicsJointPin::construct(a, b, Vec2(150, 100));
         }, 0, 2},
        {"limit", [](PhysicsBody* a, PhysicsBody* b) -> PhysicsJoint* {
             return PhysicsJointLimit::construct(a, b, Vec2::ZERO, Vec2::ZERO, 10, 200);
         }, 1, 2},
        {"fixed", [](PhysicsBody* a, PhysicsBody* b) -> PhysicsJoint* {
             return PhysicsJointFixed::construct(a, b, Vec2(150, 100));
         }, 0, 2},
        {"motor", [](PhysicsBody* a, PhysicsBody* b) -> PhysicsJoint* {
             return PhysicsJointMotor::construct(a, b, 1);
         }, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world->removeAllBodies();
        PhysicsBody* a = PhysicsBody::createCircle(5);
        PhysicsBody* b = PhysicsBody::createCircle(5);
        place(a, Vec2(100, 100));
        place(b, Vec2(200, 100));
        PhysicsJoint* joint = c.make(a, b);
        ASSERT_NE(joint, nullptr);
        world->addJoint(joint);
        world->setGravity(Vec2::ZERO);
        DrawNode* node = drawFrame();
        ASSERT_NE(node, nullptr);
        const std::vector<Vec2> dots = verticesOf(node, kJointPoint);
        const std::vector<Vec2> line = verticesOf(node, kJointLine);
        // A dot is two triangles.
        EXPECT_EQ(dots.size(), c.dots * 6);
        EXPECT_EQ(!line.empty(), c.lineVertices != 0);
        if (c.name == std::string("pin") || c.name == std::string("fixed")) {
            // Both dots sit on the pivot.
            for (const Vec2& p : dots) {
                EXPECT_NEAR(p.x, 150, 2.5);
                EXPECT_NEAR(p.y, 100, 2.5);
            }
        }
    }
}

// Disabled bodies are not in the space and are not drawn; mask 0 ends the drawing and takes the
// node out of the scene.
TEST_F(PhysicsDebugDrawTest, DisabledBodiesAndMaskZero) {
    PhysicsBody* body = PhysicsBody::createCircle(10);
    place(body, Vec2(50, 50));
    body->setEnable(false);
    DrawNode* node = drawFrame();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getVertexCount(Pass::TRIANGLES), 0);
    body->setEnable(true);
    frames(1);
    EXPECT_GT(node->getVertexCount(Pass::TRIANGLES), 0);
    EXPECT_EQ(node->getParent(), scene);
    world->setDebugDrawMask(PhysicsWorld::DEBUGDRAW_NONE);
    frames(1);
    EXPECT_EQ(drawNode(), nullptr);
}

// The drawing keeps its node: a scene that drops all its children does not leave it drawing into
// freed memory, and the node comes back into the scene on the next frame.
TEST_F(PhysicsDebugDrawTest, TheNodeSurvivesTheSceneDroppingItsChildren) {
    place(PhysicsBody::createCircle(10), Vec2(50, 50));
    DrawNode* node = drawFrame();
    ASSERT_NE(node, nullptr);
    scene->removeAllChildren();
    scene_test::drainAutoreleasePool();
    place(PhysicsBody::createCircle(10), Vec2(80, 80));
    frames(1);
    EXPECT_EQ(drawNode(), node);
    EXPECT_EQ(fanPolygon(verticesOf(node, kFill)).size(), 12u);
}

// Mask 0 takes the node out of the scene as any removal does, cleanup handler included. The scene
// dying takes the world and its drawing with it: the node is let go of as the scene's other children
// are, and none of its handlers runs on a scene already being destroyed.
TEST_F(PhysicsDebugDrawTest, TheNodesHandlersRunWhenTheDrawingEndsButNotWhenTheSceneDies) {
    auto* engine = new fake_engine::FakeScriptEngine();
    ScriptEngineRegistry::getInstance()->setEngine(engine);
    place(PhysicsBody::createCircle(10), Vec2(50, 50));
    DrawNode* node = drawFrame();
    ASSERT_NE(node, nullptr);
    std::vector<void*> cleaned;
    engine->onEvent = [&](const fake_engine::FakeScriptEngine::Received& event) {
        if (event.kind == kScriptEventNode && event.action == kScriptNodeCleanup)
            cleaned.push_back(event.object);
    };
    world->setDebugDrawMask(PhysicsWorld::DEBUGDRAW_NONE);
    EXPECT_EQ(cleaned, (std::vector<void*>{node}));
    EXPECT_EQ(drawNode(), nullptr);

    node = drawFrame();
    ASSERT_NE(node, nullptr);
    engine->onEvent = [](const fake_engine::FakeScriptEngine::Received& event) {
        ADD_FAILURE() << "a handler ran for " << event.object << " (event " << event.action << ")";
    };
    scene_test::drainAutoreleasePool();
    scene->release();
    scene = nullptr;
    world = nullptr;
    engine->onEvent = nullptr;
    ScriptEngineRegistry::getInstance()->setEngine(nullptr);
}

// The drawing puts its node back into a running scene that dropped it, which runs the node's enter
// handler: one that ends the drawing (mask 0), perhaps to start another, leaves the frame without
// drawing into what is gone, and the next frame draws as the mask says.
TEST_F(PhysicsDebugDrawTest, AnEnterHandlerMayEndTheDrawingWhileItsNodeGoesBack) {
    auto* engine = new fake_engine::FakeScriptEngine();
    ScriptEngineRegistry::getInstance()->setEngine(engine);
    place(PhysicsBody::createCircle(10), Vec2(50, 50));
    scene->onEnter();
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "drawing again" : "ended");
        DrawNode* node = drawFrame();
        ASSERT_NE(node, nullptr);
        node->removeFromParent();
        int entered = 0;
        engine->onEvent = [&](const fake_engine::FakeScriptEngine::Received& event) {
            if (event.kind != kScriptEventNode || event.object != node || event.action != kScriptNodeEnter) return;
            ++entered;
            world->setDebugDrawMask(PhysicsWorld::DEBUGDRAW_NONE);
            if (again) world->setDebugDrawMask(PhysicsWorld::DEBUGDRAW_ALL);
        };
        frames(1);
        engine->onEvent = nullptr;
        EXPECT_EQ(entered, 1);
        EXPECT_EQ(drawNode(), nullptr);
        frames(1);
        DrawNode* next = drawNode();
        EXPECT_EQ(next != nullptr, again);
        if (next) EXPECT_EQ(fanPolygon(verticesOf(next, kFill)).size(), 12u);
        world->setDebugDrawMask(PhysicsWorld::DEBUGDRAW_NONE);
    }
    scene->onExit();
    ScriptEngineRegistry::getInstance()->setEngine(nullptr);
}

}  // namespace
}  // namespace physics_test
}  // namespace bolt
