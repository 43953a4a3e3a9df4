#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <typeinfo>

#include "bolt/scene/actions/DelayTime.h"
#include "bolt/scene/actions/Repeat.h"
#include "bolt/scene/actions/ReverseTime.h"
#include "bolt/scene/actions/Sequence.h"
#include "bolt/text-and-drawing/grid-actions/Effects3D.h"
#include "bolt/text-and-drawing/grid-actions/FadeOutTiles.h"
#include "bolt/text-and-drawing/grid-actions/GridAction.h"
#include "bolt/text-and-drawing/grid-actions/PageTurn3D.h"
#include "bolt/text-and-drawing/grid-actions/TiledGridActions.h"
#include "bolt/text-and-drawing/grids/Grid3D.h"
#include "bolt/text-and-drawing/grids/NodeGrid.h"
#include "bolt/text-and-drawing/grids/TiledGrid3D.h"
#include "tests/text-and-drawing/grids/GridsTestSupport.h"

namespace bolt {
// Named, not anonymous: the unity build puts several test files in one translation unit.
namespace grid_action_test {

using grids_test::boxIs;

Vec2 cell(int i, int j) {
    return Vec2(static_cast<float>(i), static_cast<float>(j));
}

// A tiled action of our own that lifts tile (0, 0) by 100 x t, to see the tiled accessors at work.
class LiftFirstTile : public TiledGrid3DAction {
public:
    static LiftFirstTile* create(float duration, const Size& gridSize) {
        auto* action = new LiftFirstTile();
        action->initWithDuration(duration, gridSize);
        action->autorelease();
        return action;
    }
    LiftFirstTile* clone() const override { return create(_duration, _gridSize); }
    void update(float t) override {
        TileQuad quad = originalTileAt(cell(0, 0));
        for (Vec3* corner : {&quad.bl, &quad.br, &quad.tl, &quad.tr}) corner->y += 100.0f * t;
        storeTile(cell(0, 0), quad);
    }
};

// A node grid to start actions on; grids cover their whole 1024 x 1024 texture.
class GridActionTest : public grids_test::GridsTest {
protected:
    void SetUp() override {
        GridsTest::SetUp();
        if (HasFatalFailure()) return;
        node = NodeGrid::create();
        ASSERT_NE(node, nullptr);
    }

    Grid3D* grid3D() const { return dynamic_cast<Grid3D*>(node->getGrid()); }

    NodeGrid* node = nullptr;
};

TEST_F(GridActionTest, StartInstallsAnActiveGridOfTheActionsKindAndSize) {
    Waves3D* waves = Waves3D::create(1, Size(3, 2), 1, 10);
    ASSERT_NE(waves, nullptr);
    waves->startWithTarget(node);
    Grid3D* first = grid3D();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isActive());
    EXPECT_EQ(first->getGridSize().width, 3.0f);
    EXPECT_EQ(first->getGridSize().height, 2.0f);
    first->retain();

    // A second action replaces the grid and switches the old one off.
    LiftFirstTile* lift = LiftFirstTile::create(1, Size(2, 2));
    lift->startWithTarget(node);
    auto* tiled = dynamic_cast<TiledGrid3D*>(node->getGrid());
    ASSERT_NE(tiled, nullptr);
    EXPECT_TRUE(tiled->isActive());
    EXPECT_FALSE(first->isActive());
    first->release();

    lift->update(0.5f);
    EXPECT_EQ(tiled->tileAt(cell(0, 0)).tl.y, 512.0f + 50.0f);
    EXPECT_EQ(lift->originalTileAt(cell(0, 0)).tl.y, 512.0f);
    EXPECT_EQ(tiled->tileAt(cell(1, 1)).tl.y, 1024.0f);  // untouched

    // The grid stays installed and active after the action ends.
    lift->stop();
    EXPECT_EQ(node->getGrid(), tiled);
    EXPECT_TRUE(tiled->isActive());
}

TEST_F(GridActionTest, GetGridMakesANewGridOnEveryCall) {
    Waves3D* waves = Waves3D::create(1, Size(2, 3), 1, 10);
    LiftFirstTile* lift = LiftFirstTile::create(1, Size(4, 1));
    ASSERT_TRUE(waves && lift);
    Grid3D* a = waves->getGrid();
    Grid3D* b = waves->getGrid();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->getGridSize().height, 3.0f);
    EXPECT_FALSE(a->isActive());
    TiledGrid3D* tiles = lift->getGrid();
    ASSERT_NE(tiles, nullptr);
    EXPECT_EQ(tiles->getGridSize().width, 4.0f);
}

// Reuse: the second effect starts from the first one's final picture, once per unit of the count.
TEST_F(GridActionTest, ReuseGridCarriesThePictureIntoTheNextActionOfTheSameSize) {
    Waves* first = Waves::create(1, Size(2, 2), 1, 40, false, true);
    ASSERT_NE(first, nullptr);
    first->startWithTarget(node);
    first->update(0.25f);
    Grid3D* grid = grid3D();
    ASSERT_NE(grid, nullptr);
    const Vec3 moved = grid->vertexAt(cell(1, 1));
    ASSERT_NE(moved.x, 512.0f);

    ReuseGrid* reuse = ReuseGrid::create(1);
    ASSERT_NE(reuse, nullptr);
    reuse->startWithTarget(node);
    reuse->update(1);
    EXPECT_EQ(grid->getReuseGrid(), 1);

    Waves3D* second = Waves3D::create(1, Size(2, 2), 0, 0);
    second->startWithTarget(node);
    EXPECT_EQ(grid3D(), grid);  // the same grid, kept
    EXPECT_EQ(grid->getReuseGrid(), 0);
    EXPECT_EQ(second->originalVertexAt(cell(1, 1)), moved);
    second->update(0.5f);  // amplitude 0: the picture the first one left
    EXPECT_EQ(grid->vertexAt(cell(1, 1)), moved);

    // The count is spent: the next action installs a fresh grid.
    Waves3D* third = Waves3D::create(1, Size(2, 2), 0, 0);
    third->startWithTarget(node);
    ASSERT_NE(grid3D(), nullptr);
    EXPECT_NE(grid3D(), grid);
    EXPECT_EQ(third->originalVertexAt(cell(1, 1)), Vec3(512, 512, 0));
}

TEST_F(GridActionTest, AGridMarkedForReuseThatCannotBeReusedIsLeftAlone) {
    struct Case {
        const char* name;
        bool active;
        Size actionSize;
    };
    for (const Case& c : {Case{"inactive", false, Size(2, 2)}, Case{"other size", true, Size(3, 2)}}) {
        SCOPED_TRACE(c.name);
        Grid3D* grid = Grid3D::create(Size(2, 2));
        ASSERT_NE(grid, nullptr);
        node->setGrid(grid);
        grid->setActive(c.active);
        grid->setReuseGrid(1);

        Waves3D* waves = Waves3D::create(1, c.actionSize, 1, 50);
        waves->startWithTarget(node);
        EXPECT_EQ(node->getGrid(), grid);
        EXPECT_EQ(grid->isActive(), c.active);
        EXPECT_EQ(grid->getReuseGrid(), 1);
        waves->update(0.5f);
        if (c.actionSize.width != 2.0f) {
            // Never written through a grid laid out for another size.
            for (int i = 0; i <= 2; ++i) {
                for (int j = 0; j <= 2; ++j)
                    EXPECT_EQ(grid->vertexAt(cell(i, j)), grid->originalVertexAt(cell(i, j)));
            }
        }
    }
}

TEST_F(GridActionTest, AMeshActionOnAReusedTiledGridWritesNothing) {
    TiledGrid3D* tiles = TiledGrid3D::create(Size(2, 2));
    ASSERT_NE(tiles, nullptr);
    node->setGrid(tiles);
    tiles->setActive(true);
    tiles->setReuseGrid(1);
    Waves3D* waves = Waves3D::create(1, Size(2, 2), 1, 50);
    waves->startWithTarget(node);
    EXPECT_EQ(node->getGrid(), tiles);
    EXPECT_EQ(waves->originalVertexAt(cell(1, 1)), Vec3());
    waves->update(0.3f);
    const TileQuad quad = tiles->tileAt(cell(1, 1));
    EXPECT_EQ(quad.tr, Vec3(1024, 1024, 0));
}

TEST_F(GridActionTest, ReuseGridCountsOnlyOnAnActiveGridAndSaturates) {
    ReuseGrid::create(2)->startWithTarget(node);  // no grid: nothing to count
    EXPECT_EQ(node->getGrid(), nullptr);

    Grid3D* grid = Grid3D::create(Size(1, 1));
    ASSERT_NE(grid, nullptr);
    node->setGrid(grid);
    ReuseGrid::create(2)->startWithTarget(node);
    EXPECT_EQ(grid->getReuseGrid(), 0);  // inactive

    grid->setActive(true);
    ReuseGrid::create(2)->startWithTarget(node);
    ReuseGrid::create(3)->startWithTarget(node);
    EXPECT_EQ(grid->getReuseGrid(), 5);
    ReuseGrid::create(INT_MAX)->startWithTarget(node);
    EXPECT_EQ(grid->getReuseGrid(), INT_MAX);
}

TEST_F(GridActionTest, StopGridDeactivatesTheGridAtTheEndOfASequence) {
    for (bool withStop : {true, false}) {
        SCOPED_TRACE(withStop ? "with StopGrid" : "without");
        node->setGrid(nullptr);
        Waves3D* waves = Waves3D::create(0.5f, Size(2, 2), 1, 30);
        Sequence* sequence = withStop ? Sequence::create(waves, StopGrid::create())
                                      : Sequence::create(waves, DelayTime::create(0));
        ASSERT_NE(sequence, nullptr);
        sequence->startWithTarget(node);
        for (int frame = 0; frame < 100 && !sequence->isDone(); ++frame) sequence->step(0.1f);
        ASSERT_TRUE(sequence->isDone());
        Grid3D* grid = grid3D();
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->isActive(), !withStop);
        // The last frame of the effect is still in the grid either way.
        EXPECT_NE(grid->vertexAt(cell(1, 1)).z, 0.0f);
    }
}

TEST_F(GridActionTest, ActionsOnANodeThatIsNotANodeGridDoNothing) {
    Node* plain = Node::create();
    ASSERT_NE(plain, nullptr);
    Waves3D* waves = Waves3D::create(1, Size(2, 2), 1, 30);
    waves->startWithTarget(plain);
    waves->update(0.5f);
    EXPECT_EQ(waves->originalVertexAt(cell(0, 0)), Vec3());
    waves->storeVertex(cell(0, 0), Vec3(1, 2, 3));
    LiftFirstTile* lift = LiftFirstTile::create(1, Size(2, 2));
    lift->startWithTarget(plain);
    lift->update(1);
    StopGrid::create()->startWithTarget(plain);
    ReuseGrid::create(1)->startWithTarget(plain);
    EXPECT_EQ(waves->getTarget(), plain);
}

// A script can step a grid action after its node grid is gone: the action then has no grid to
// write into, rather than the freed node's.
TEST_F(GridActionTest, AnUpdateAfterTheNodeGridIsGoneWritesNothing) {
    Waves3D* waves = Waves3D::create(1, Size(2, 2), 1, 30);
    LiftFirstTile* lift = LiftFirstTile::create(1, Size(2, 2));
    ASSERT_TRUE(waves && lift);
    const std::initializer_list<GridAction*> actions{waves, lift};
    for (GridAction* action : actions) action->retain();
    for (GridAction* action : actions) {
        NodeGrid* gone = NodeGrid::create();
        action->startWithTarget(gone);
        ASSERT_NE(gone->getGrid(), nullptr);
        gone->retain();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        gone->release();
        action->update(0.5f);
    }
    EXPECT_EQ(waves->originalVertexAt(cell(0, 0)), Vec3());
    EXPECT_EQ(lift->originalTileAt(cell(0, 0)).tl, Vec3());
    for (GridAction* action : actions) action->release();
}

// A twirl whose grid cannot be made when it starts (out of memory, no frame buffer).
class TwirlWithoutGrid : public Twirl {
public:
    static TwirlWithoutGrid* create() {
        return createInitialised(new TwirlWithoutGrid(), 1.0f, Size(4, 4), Vec2(10, 10), 1u, 1.0f);
    }
    Grid3D* getGrid() override { return nullptr; }
};

// A grid that cannot be made leaves the node without one, and the updates write nothing.
TEST_F(GridActionTest, AGridThatCannotBeMadeLeavesTheNodeWithout) {
    Grid3D* old = Grid3D::create(Size(4, 4));
    ASSERT_NE(old, nullptr);
    node->setGrid(old);
    old->setActive(true);
    old->retain();
    TwirlWithoutGrid* twirl = TwirlWithoutGrid::create();
    ASSERT_NE(twirl, nullptr);
    twirl->startWithTarget(node);
    EXPECT_EQ(node->getGrid(), nullptr);
    EXPECT_FALSE(old->isActive());
    twirl->update(0.5f);
    EXPECT_EQ(old->vertexAt(cell(2, 2)), old->originalVertexAt(cell(2, 2)));
    old->release();
}

// Sizes no grid of the action's kind can have are refused where the action is made, so that no
// update (or start) ever loops over them: past an int, past 16-bit indices, NaN, under one cell.
TEST_F(GridActionTest, ActionsOfASizeNoGridCanHaveAreNotMade) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        Size size;
        bool mesh;   // a Grid3D can have it
        bool tiles;  // a TiledGrid3D can have it
    } cases[] = {
        {Size(1, 1), true, true},        {Size(128, 128), true, true},   {Size(129, 128), true, false},
        {Size(255, 255), true, false},   {Size(256, 255), false, false}, {Size(3000, 3000), false, false},
        {Size(1e10f, 1), false, false},  {Size(1, 1e30f), false, false}, {Size(nan, 4), false, false},
        {Size(4, -1e30f), false, false}, {Size(0.5f, 4), false, false},  {Size(0, 0), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size.width << " x " << c.size.height);
        EXPECT_EQ(Grid3D::canHoldGridSize(c.size), c.mesh);
        EXPECT_EQ(TiledGrid3D::canHoldGridSize(c.size), c.tiles);
        EXPECT_EQ(Waves3D::create(1, c.size, 1, 10) != nullptr, c.mesh);
        EXPECT_EQ(Twirl::create(1, c.size, Vec2(10, 10), 1, 1) != nullptr, c.mesh);
        EXPECT_EQ(PageTurn3D::create(1, c.size) != nullptr, c.mesh);
        EXPECT_EQ(WavesTiles3D::create(1, c.size, 1, 10) != nullptr, c.tiles);
        EXPECT_EQ(ShuffleTiles::create(1, c.size, 7) != nullptr, c.tiles);
        EXPECT_EQ(TurnOffTiles::create(1, c.size) != nullptr, c.tiles);
        EXPECT_EQ(FadeOutUpTiles::create(1, c.size) != nullptr, c.tiles);
        EXPECT_EQ(ShakyTiles3D::create(1, c.size, 2, false) != nullptr, c.tiles);
    }
    EXPECT_NE(SplitRows::create(1, 16384), nullptr);
    EXPECT_EQ(SplitRows::create(1, 16385), nullptr);
    EXPECT_EQ(SplitCols::create(1, 4000000000u), nullptr);
}

TEST_F(GridActionTest, ClonesAndReversesOfTheInstantActions) {
    ReuseGrid* reuse = ReuseGrid::create(3);
    ASSERT_NE(reuse, nullptr);
    for (ReuseGrid* copy : {reuse->clone(), reuse->reverse()}) {
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, reuse);
        Grid3D* grid = Grid3D::create(Size(1, 1));
        node->setGrid(grid);
        grid->setActive(true);
        copy->startWithTarget(node);
        EXPECT_EQ(grid->getReuseGrid(), 3);
    }
    StopGrid* stop = StopGrid::create();
    ASSERT_NE(stop, nullptr);
    EXPECT_NE(stop->clone(), nullptr);
    EXPECT_NE(stop->reverse(), nullptr);
    const Action* reversed = stop->reverse();
    EXPECT_EQ(typeid(*reversed), typeid(StopGrid));
}

TEST_F(GridActionTest, ReversingPlaysTheUpdateFromOneDownToZero) {
    Waves3D* forward = Waves3D::create(1, Size(2, 2), 2, 25);
    ASSERT_NE(forward, nullptr);
    ActionInterval* backward = forward->reverse();
    ASSERT_NE(backward, nullptr);
    EXPECT_NE(dynamic_cast<ReverseTime*>(backward), nullptr);
    EXPECT_EQ(backward->getDuration(), 1.0f);

    backward->startWithTarget(node);
    Grid3D* grid = grid3D();
    ASSERT_NE(grid, nullptr);
    backward->step(0);  // progress 0 reaches the effect as 1
    const Vec3 atEnd = grid->vertexAt(cell(1, 2));
    backward->step(1);
    const Vec3 atStart = grid->vertexAt(cell(1, 2));

    forward->startWithTarget(node);
    forward->update(1);
    EXPECT_EQ(grid3D()->vertexAt(cell(1, 2)), atEnd);
    forward->update(0);
    EXPECT_EQ(grid3D()->vertexAt(cell(1, 2)), atStart);
    EXPECT_NE(atStart, atEnd);
}

// Through the node grid: a flip mirrors the picture, StopGrid shows it plainly again, and a flip
// reusing the mirrored grid turns it back.
TEST_F(GridActionTest, FlipStopAndReuseOnScreen) {
    node->addChild(square(Color3B(255, 0, 0), 100, 100, 100));
    FlipX3D* flip = FlipX3D::create(1);
    ASSERT_NE(flip, nullptr);
    flip->startWithTarget(node);
    flip->update(0);
    render(node);
    EXPECT_TRUE(boxIs(redBox(), 100, 100, 199, 199));
    flip->update(1);
    render(node);
    EXPECT_TRUE(boxIs(redBox(), 824, 100, 923, 199));

    StopGrid* stop = StopGrid::create();
    stop->startWithTarget(node);
    render(node);
    EXPECT_TRUE(boxIs(redBox(), 100, 100, 199, 199));

    grid3D()->setActive(true);
    ReuseGrid::create(1)->startWithTarget(node);
    FlipX3D* back = flip->clone();
    back->startWithTarget(node);
    back->update(1);
    render(node);
    EXPECT_TRUE(boxIs(redBox(), 100, 100, 199, 199));
}

}  // namespace grid_action_test
}  // namespace bolt
