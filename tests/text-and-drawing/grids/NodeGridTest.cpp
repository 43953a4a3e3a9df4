/*
 * Renders small scenes through a node grid and finds, from the lit pixels, where the picture
 * landed. With an active grid, the node's children and its target are first captured into the
 * grid's texture, which is then drawn over the grid's mesh, so moving vertices or tiles moves or
 * stretches what was captured. Other tests cover what must hold around that: the director's
 * projection and the frame buffer come back, references are counted once, and a grid replaced in
 * mid-frame or contained in its own target still finishes.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "bolt/director/Director.h"
#include "bolt/renderer/GL.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/commands/CustomCommand.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/text-and-drawing/grids/Grabber.h"
#include "bolt/text-and-drawing/grids/Grid3D.h"
#include "bolt/text-and-drawing/grids/NodeGrid.h"
#include "bolt/text-and-drawing/grids/TiledGrid3D.h"
#include "tests/text-and-drawing/grids/GridsTestSupport.h"

namespace bolt {
namespace {

using grids_test::boxIs;

// A node whose drawing is one custom command running the function.
class CommandNode : public Node {
public:
    // The node is autoreleased, so it has to be added to a parent or retained to outlive the pool.
    static CommandNode* create(std::function<void()> function) {
        CommandNode* node = new CommandNode();
        node->_function = std::move(function);
        node->autorelease();
        return node;
    }
    // Only queues the command: the function runs later, when the renderer reaches it in the queue,
    // which lets a test act between the visit and the end of drawing.
    void draw(Renderer* renderer, const Mat4&, uint32_t) override {
        _command.init(_globalZOrder);
        _command.func = _function;
        renderer->queueCommand(&_command);
    }
    using Node::draw;

private:
    // A member because the renderer is handed its address and uses it after draw has returned.
    CustomCommand _command;
    std::function<void()> _function;
};

// A node grid holding a red 100-pixel square at (100, 100). Grids cover their whole 1024 x 1024
// texture, so the cells of a 2 x 2 grid are 512 x 512.
class NodeGridTest : public grids_test::GridsTest {
protected:
    // A failed ASSERT in the base SetUp only leaves that function, so the failure is checked here
    // before anything is built on the fixture.
    void SetUp() override {
        GridsTest::SetUp();
        if (HasFatalFailure()) return;
        node = NodeGrid::create();
        ASSERT_NE(node, nullptr);
        node->addChild(square(Color3B(255, 0, 0), 100, 100, 100));
    }

    NodeGrid* node = nullptr;
};

TEST_F(NodeGridTest, WithoutAnActiveGridTheChildrenDrawAsUsual) {
    render(node);
    EXPECT_TRUE(boxIs(redBox(), 100, 100, 199, 199));

    Grid3D* grid = Grid3D::create(Size(2, 2));
    ASSERT_NE(grid, nullptr);
    // Would drag the square's corner of the picture to the right if the inactive grid were used,
    // so an unchanged box shows that the mesh was left out.
    grid->storeVertex(Vec2(0, 0), Vec3(300, 0, 0));
    node->setGrid(grid);  // inactive
    render(node);
    EXPECT_TRUE(boxIs(redBox(), 100, 100, 199, 199));
}

TEST_F(NodeGridTest, AnUndeformedGridShowsThePictureInPlace) {
    for (GridBase* grid : {static_cast<GridBase*>(Grid3D::create(Size(2, 2))),
                           static_cast<GridBase*>(TiledGrid3D::create(Size(2, 2)))}) {
        ASSERT_NE(grid, nullptr);
        node->setGrid(grid);
        grid->setActive(true);
        render(node);
        // The texture is larger than the 960 x 640 window. Were it squeezed into the window, the
        // left edge would land at 100 x 960 / 1024, about 94, outside the tolerance of 1.
        EXPECT_TRUE(boxIs(redBox(), 100, 100, 199, 199));
    }
}

TEST_F(NodeGridTest, MovedVerticesDisplaceThePicture) {
    Grid3D* grid = Grid3D::create(Size(2, 2));
    ASSERT_NE(grid, nullptr);
    node->setGrid(grid);
    grid->setActive(true);
    // Every vertex 200 to the right and 50 up: the whole picture moves with them.
    for (int column = 0; column <= 2; ++column) {
        for (int row = 0; row <= 2; ++row) {
            const Vec3 v = grid->originalVertexAt(Vec2(column, row));
            grid->storeVertex(Vec2(column, row), Vec3(v.x + 200, v.y + 50, v.z));
        }
    }
    render(node);
    EXPECT_TRUE(boxIs(redBox(), 300, 150, 399, 249));

    // Only the corner vertex (0, 0) moved to (100, 100): the square, inside the triangle of the
    // bottom-left cell that uses that vertex, is stretched over (141, 141) .. (241, 241).
    for (int column = 0; column <= 2; ++column) {
        // The loop puts each vertex back to its original position first, since stored positions
        // last from one render to the next.
        for (int row = 0; row <= 2; ++row) {
            grid->storeVertex(Vec2(column, row), grid->originalVertexAt(Vec2(column, row)));
        }
    }
    grid->storeVertex(Vec2(0, 0), Vec3(100, 100, 0));
    render(node);
    // A point moves by 100 times its weight for the moved vertex, which is 1 - (x + y) / 512. The
    // corners (100, 200) and (200, 100) both have 1 - 300 / 512 = 0.414, so they go to (141, 241)
    // and (241, 141) and set the box. The corner (100, 100) moves further, by 61, but to (161,
    // 161), inside it.
    EXPECT_TRUE(boxIs(redBox(), 141, 141, 241, 241, 2));
}

TEST_F(NodeGridTest, AMovedTileTakesItsPartOfThePicture) {
    TiledGrid3D* grid = TiledGrid3D::create(Size(2, 2));
    ASSERT_NE(grid, nullptr);
    node->setGrid(grid);
    grid->setActive(true);
    node->addChild(square(Color3B(0, 255, 0), 700, 600, 50));  // in tile (1, 1)

    // Tiles own their four corners, so moving this one leaves its neighbours in place, unlike a
    // Grid3D vertex, which adjoining cells share. The red square goes from 100 to 580, while the
    // green one in tile (1, 1) stays.
    TileQuad tile = grid->originalTileAt(Vec2(0, 0));
    for (Vec3* corner : {&tile.bl, &tile.br, &tile.tl, &tile.tr}) corner->x += 480;
    grid->storeTile(Vec2(0, 0), tile);
    render(node);
    EXPECT_TRUE(boxIs(redBox(), 580, 100, 679, 199));
    // Both squares use the white texture and are batched into one call of 2 x 6 vertices; the blit
    // is the second call.
    EXPECT_TRUE(boxIs(greenBox(), 700, 600, 749, 639));  // cut by the window's top
    // The tiled grid counts its blit: one call of 2 x 2 x 6 vertices beside the two squares.
    EXPECT_EQ(renderer->getDrawCallCount(), 2);
    EXPECT_EQ(renderer->getDrawnVertexCount(), 12 + 24);
}

TEST_F(NodeGridTest, WhatIsDrawnAfterTheGridKeepsTheDirectorsProjection) {
    Node* parent = Node::create();
    ASSERT_NE(parent, nullptr);
    parent->addChild(node);
    // Added after the grid node, so it is drawn once the grid has finished. A projection or frame
    // buffer left over from the grid would move this square or lose it.
    parent->addChild(square(Color3B(0, 255, 0), 600, 300, 40));
    Grid3D* grid = Grid3D::create(Size(4, 4));
    ASSERT_NE(grid, nullptr);
    node->setGrid(grid);
    grid->setActive(true);
    // Taken before rendering, to be compared with the matrix on the stack afterwards.
    const Mat4 projection = director->getMatrix(Director::MatrixStackType::PROJECTION);

    render(parent);
    EXPECT_TRUE(boxIs(redBox(), 100, 100, 199, 199));
    EXPECT_TRUE(boxIs(greenBox(), 600, 300, 639, 339));
    EXPECT_EQ(director->getMatrix(Director::MatrixStackType::PROJECTION), projection);
    EXPECT_EQ(director->getProjection(), Director::Projection::_2D);
    GLint frameBuffer = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &frameBuffer);
    EXPECT_EQ(static_cast<GLuint>(frameBuffer), renderer_test::surface()->defaultFramebuffer());
}

// The target is not a child of the node, yet it has to be captured along with the children: the
// whole mesh is raised by 100, so the green square goes from y 20 to 120 and the red one from 100
// to 200.
TEST_F(NodeGridTest, TheGridTargetIsDrawnThroughTheGrid) {
    Node* target = square(Color3B(0, 255, 0), 20, 20, 30);
    node->setTarget(target);
    EXPECT_EQ(node->getTarget(), target);
    Grid3D* grid = Grid3D::create(Size(1, 1));
    ASSERT_NE(grid, nullptr);
    node->setGrid(grid);
    grid->setActive(true);
    for (const Vec2& corner : {Vec2(0, 0), Vec2(0, 1), Vec2(1, 0), Vec2(1, 1)}) {
        Vec3 v = grid->originalVertexAt(corner);
        v.y += 100;
        grid->storeVertex(corner, v);
    }
    render(node);
    EXPECT_TRUE(boxIs(greenBox(), 20, 120, 49, 149));
    EXPECT_TRUE(boxIs(redBox(), 100, 200, 199, 299));
}

// A grid that takes any target, as a containment the link check missed would leave it.
class UncheckedGrid : public NodeGrid {
public:
    static UncheckedGrid* create() {
        auto* grid = new UncheckedGrid();
        grid->autorelease();
        return grid;
    }
    // Retains the new target before releasing the old one, so passing the target already held
    // cannot destroy it in between.
    void forceTarget(Node* target) {
        target->retain();
        if (_gridTarget) _gridTarget->release();
        _gridTarget = target;
    }
};

// A grid that draws its own parent, or whose target has the grid below it, draws the rest of the
// tree once and returns instead of drawing itself until the stack runs out.
TEST_F(NodeGridTest, AGridThatContainsItselfIsDrawnOnce) {
    // The first pass closes the loop directly, parent to grid to parent. The second makes it one
    // node longer, target to parent to grid to target, and renders from the target.
    for (const bool throughTarget : {false, true}) {
        SCOPED_TRACE(throughTarget ? "the grid below its own target" : "the grid drawing its parent");
        Node* parent = Node::create();
        UncheckedGrid* grid = UncheckedGrid::create();
        ASSERT_TRUE(parent && grid);
        parent->addChild(grid);
        grid->addChild(square(Color3B(255, 0, 0), 100, 100, 100));
        Node* root = parent;
        if (throughTarget) {
            Node* target = Node::create();
            target->addChild(parent);
            grid->forceTarget(target);
            root = target;
        } else {
            grid->forceTarget(parent);
        }
        render(root);
        EXPECT_TRUE(boxIs(redBox(), 100, 100, 199, 199));
        // Parents retain their children and the grid retains its target, so the loop would keep
        // itself alive. An unrelated empty node as target lets it go.
        grid->forceTarget(Node::create());  // the cycle of references broken
    }
}

TEST_F(NodeGridTest, SettersRetainTheNewAndReleaseTheOld) {
    Grid3D* first = Grid3D::create(Size(1, 1));
    Grid3D* second = Grid3D::create(Size(1, 1));
    Node* target = Node::create();
    ASSERT_TRUE(first && second && target);
    // All three objects have just been created the same way, so the count read from the first
    // serves for the others too.
    const unsigned base = first->getReferenceCount();

    node->setGrid(first);
    EXPECT_EQ(first->getReferenceCount(), base + 1);
    node->setGrid(first);  // the same grid: kept once
    EXPECT_EQ(first->getReferenceCount(), base + 1);
    node->setGrid(second);
    EXPECT_EQ(first->getReferenceCount(), base);
    EXPECT_EQ(node->getGrid(), second);
    node->setGrid(nullptr);
    EXPECT_EQ(node->getGrid(), nullptr);
    EXPECT_EQ(second->getReferenceCount(), base);

    node->setTarget(target);
    // Setting the same target again must not add a second reference, as with the grid above.
    node->setTarget(target);
    EXPECT_EQ(target->getReferenceCount(), base + 1);
}

TEST_F(NodeGridTest, ReplacingTheGridBetweenVisitAndDrawEndsTheGridThatBegan) {
    Grid3D* first = Grid3D::create(Size(2, 2));
    Grid3D* second = Grid3D::create(Size(2, 2));
    ASSERT_TRUE(first && second);
    node->setGrid(first);
    first->setActive(true);
    second->setActive(true);
    for (int column = 0; column <= 2; ++column) {
        for (int row = 0; row <= 2; ++row) {
            const Vec3 v = first->originalVertexAt(Vec2(column, row));
            // Only the first grid is shifted, which tells the two apart: the square shows at 400
            // if the first grid does the blit and at 100 if the second does.
            first->storeVertex(Vec2(column, row), Vec3(v.x + 300, v.y, v.z));
        }
    }
    // Swapped by a command drawn between the grid's begin and end.
    CommandNode* swapper = CommandNode::create([this, second] { node->setGrid(second); });
    ASSERT_NE(swapper, nullptr);
    node->addChild(swapper);
    render(node);
    EXPECT_EQ(node->getGrid(), second);
    EXPECT_TRUE(boxIs(redBox(), 400, 100, 499, 199));
    GLint frameBuffer = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &frameBuffer);
    // The capture the first grid began was also ended, or its frame buffer would still be bound.
    EXPECT_EQ(static_cast<GLuint>(frameBuffer), renderer_test::surface()->defaultFramebuffer());
}

TEST_F(NodeGridTest, DeactivatingAGridReappliesTheDirectorsProjection) {
    Grid3D* grid = Grid3D::create(Size(1, 1));
    ASSERT_NE(grid, nullptr);
    const Mat4 projection = director->getMatrix(Director::MatrixStackType::PROJECTION);

    // Called directly, without a render, so that the grid's own projection is left in place for
    // setActive to act on.
    grid->set2DProjection();
    const Mat4 gridProjection = director->getMatrix(Director::MatrixStackType::PROJECTION);
    EXPECT_NE(gridProjection, projection);
    grid->setActive(true);  // changes nothing else
    EXPECT_EQ(director->getMatrix(Director::MatrixStackType::PROJECTION), gridProjection);
    // Turning the grid off is what brings the director's projection back; turning it on, just
    // above, left the grid's in place.
    grid->setActive(false);
    EXPECT_EQ(director->getMatrix(Director::MatrixStackType::PROJECTION), projection);
}

}  // namespace
}  // namespace bolt
