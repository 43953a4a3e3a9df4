/*
 * Checks the page turn by starting it on a node grid, stepping it with update and reading back the
 * vertices of the grid it installed. The fixture makes a new node and a one-second action for each
 * test, and start must come before update because it puts the grid on the node. Vertices are
 * compared with fixed numbers, with their original places or with the result of an earlier update.
 * The last test draws the node instead and looks for red pixels.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "bolt/scene/actions/ReverseTime.h"
#include "bolt/text-and-drawing/grid-actions/PageTurn3D.h"
#include "bolt/text-and-drawing/grids/Grid3D.h"
#include "bolt/text-and-drawing/grids/NodeGrid.h"
#include "tests/text-and-drawing/grids/GridsTestSupport.h"

namespace bolt {
// Named rather than anonymous: unity builds put several test files in one unit.
namespace page_turn_test {

using grids_test::boxIs;

// A 2 x 2 page turn on a node grid: vertices every 512 points (grids cover their 1024 x 1024
// texture).
class PageTurn3DTest : public grids_test::GridsTest {
protected:
    void SetUp() override {
        GridsTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the set-up would carry on with a broken fixture.
        if (HasFatalFailure()) return;
        node = NodeGrid::create();
        ASSERT_NE(node, nullptr);
        action = PageTurn3D::create(1, Size(2, 2));
        ASSERT_NE(action, nullptr);
    }

    Grid3D* start(ActionInterval* a) {
        a->startWithTarget(node);
        auto* grid = dynamic_cast<Grid3D*>(node->getGrid());
        // EXPECT is used because an ASSERT cannot leave a function that returns a value; callers
        // must check the pointer for null themselves.
        EXPECT_NE(grid, nullptr);
        return grid;
    }

    static Vec2 at(int i, int j) { return Vec2(static_cast<float>(i), static_cast<float>(j)); }

    NodeGrid* node = nullptr;
    PageTurn3D* action = nullptr;
};

TEST_F(PageTurn3DTest, ItsGridBlitsWithTheDepthTest) {
    Grid3D* grid = start(action);
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->getNeedDepthTestForBlit());
    EXPECT_TRUE(grid->isActive());
    EXPECT_EQ(grid->getGridSize().width, 2.0f);

    PageTurn3D* copy = action->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getGridSize().height, 2.0f);
    EXPECT_FLOAT_EQ(copy->getDuration(), 1.0f);
}

TEST_F(PageTurn3DTest, BendsVerticesAroundTheCone) {
    Grid3D* grid = start(action);
    ASSERT_NE(grid, nullptr);
    struct Case {
        float t;
        int i, j;
        float x, y, z;
    };
    // Vertex (2, 2) starts at (1024, 1024) and has moved to about (930, 1042, 54) by t 0.25, while
    // vertex (0, 1) on the left edge is still at (0, 512) at t 0.9.
    const Case cases[] = {
        {0.25f, 1, 0, 342.857f, 64.605f, 51.01f},    {0.25f, 1, 1, 470.221f, 519.459f, 25.495f},
        {0.25f, 2, 0, 633.881f, 161.965f, 109.558f}, {0.25f, 2, 2, 929.897f, 1041.875f, 54.091f},
        {0.9f, 2, 0, 0.0f, 745.193f, 24.43f},        {0.9f, 0, 1, 0.0f, 512.0f, 0.5f},
    };
    for (const Case& c : cases) {
        action->update(c.t);
        const Vec3 v = grid->vertexAt(at(c.i, c.j));
        EXPECT_NEAR(v.x, c.x, 0.05f) << c.t << " " << c.i << "," << c.j;
        EXPECT_NEAR(v.y, c.y, 0.05f) << c.t << " " << c.i << "," << c.j;
        EXPECT_NEAR(v.z, c.z, 0.05f) << c.t << " " << c.i << "," << c.j;
    }
}

TEST_F(PageTurn3DTest, TheSpineStaysAndNoVertexSinksBelowHalfAPoint) {
    Grid3D* grid = start(action);
    ASSERT_NE(grid, nullptr);
    // 0.999999 probes the last moment before the turn completes, separately from the exact end
    // value, which has its own checks below.
    for (float t : {0.0f, 0.1f, 0.3f, 0.5f, 0.75f, 0.9f, 0.99f, 0.999999f, 1.0f}) {
        action->update(t);
        for (int i = 0; i <= 2; ++i) {
            for (int j = 0; j <= 2; ++j) {
                const Vec3 v = grid->vertexAt(at(i, j));
                const Vec3 o = grid->originalVertexAt(at(i, j));
                SCOPED_TRACE(::testing::Message() << "t " << t << " vertex " << i << "," << j);
                ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
                EXPECT_GE(v.z, 0.5f);
                EXPECT_GE(v.x, 0.0f);
                if (i == 0) {
                    // The left edge is the spine the page turns about.
                    EXPECT_NEAR(v.x, 0.0f, 1e-3f);
                    EXPECT_NEAR(v.y, o.y, 1e-2f);
                }
                if (t == 0.0f) {
                    // Not turned yet: flat, just lifted to z 0.5.
                    EXPECT_NEAR(v.x, o.x, 0.1f);
                    EXPECT_NEAR(v.y, o.y, 0.1f);
                    EXPECT_EQ(v.z, 0.5f);
                }
                if (t == 1.0f) {
                    // Fully turned: rolled up into the spine.
                    EXPECT_EQ(v.x, 0.0f);
                    EXPECT_EQ(v.z, 0.5f);
                }
            }
        }
    }
}

TEST_F(PageTurn3DTest, EachUpdateStartsFromTheOriginalAndReversePlaysBackwards) {
    Grid3D* grid = start(action);
    ASSERT_NE(grid, nullptr);
    action->update(0.6f);
    const Vec3 forward = grid->vertexAt(at(2, 1));
    // Going to 0.2 and back would change the result if update bent vertices that were already
    // bent, so an exact match shows that nothing builds up.
    action->update(0.2f);
    action->update(0.6f);
    EXPECT_EQ(grid->vertexAt(at(2, 1)), forward);

    ActionInterval* backward = action->reverse();
    ASSERT_NE(dynamic_cast<ReverseTime*>(backward), nullptr);
    // With the old grid cleared, the one start returns must have been installed by the reversed
    // action.
    node->setGrid(nullptr);
    grid = start(backward);
    ASSERT_NE(grid, nullptr);
    // Reversed time 0.4 is forward time 1 - 0.4 = 0.6, the moment saved in forward; the tolerance
    // allows for rounding.
    backward->update(0.4f);
    const Vec3 v = grid->vertexAt(at(2, 1));
    EXPECT_NEAR(v.x, forward.x, 1e-3f);
    EXPECT_NEAR(v.y, forward.y, 1e-3f);
    EXPECT_NEAR(v.z, forward.z, 1e-3f);
}

// Through a node grid drawn headless: a red square at (100, 100).
TEST_F(PageTurn3DTest, ThePageShowsFlatAtTheStartAndIsGoneAtTheEnd) {
    node->addChild(square(Color3B(255, 0, 0), 100, 100, 100));
    start(action);
    action->update(0.0f);
    render(node);
    // The box is given by its first and last pixels, so a square 100 wide at 100 ends at 199.
    EXPECT_TRUE(boxIs(redBox(), 100, 100, 199, 199));

    action->update(0.5f);
    render(node);
    const auto half = redBox();
    EXPECT_FALSE(half.empty());

    action->update(1.0f);
    render(node);
    EXPECT_TRUE(redBox().empty());
}

}  // namespace page_turn_test
}  // namespace bolt
