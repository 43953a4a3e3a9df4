/*
 * Checks the tiled grid actions by running each on a node grid and comparing its tiles with the
 * original ones after chosen updates. The random actions are tested by prediction: helpers repeat
 * the same rand() draws from a known seed, so the order of srand, helper and action calls matters
 * throughout. Tests that run several actions on the one node clear its grid between them, so that
 * each start has to install its own. The remaining actions are compared with formulas worked out
 * in the tests, and the last test draws the node and measures where a red square ends up.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/scene/actions/ReverseTime.h"
#include "bolt/text-and-drawing/grid-actions/FadeOutTiles.h"
#include "bolt/text-and-drawing/grid-actions/TiledGridActions.h"
#include "bolt/text-and-drawing/grids/NodeGrid.h"
#include "bolt/text-and-drawing/grids/TiledGrid3D.h"
#include "tests/text-and-drawing/grids/GridsTestSupport.h"

namespace bolt {
// Named rather than anonymous: unity builds put several test files in one unit.
namespace tiled_grid_actions_test {

using grids_test::boxIs;

constexpr float kPi = 3.1415927f;

// Flattens a tile to 12 floats in the order bl, br, tl, tr with x, y, z for each, so corner c and
// axis a sit at c * 3 + a. The shake helper below fills its offsets in the same layout.
std::vector<float> floats(const TileQuad& q) {
    return {q.bl.x, q.bl.y, q.bl.z, q.br.x, q.br.y, q.br.z, q.tl.x, q.tl.y, q.tl.z, q.tr.x, q.tr.y, q.tr.z};
}

// A tile counts as off when its four corners have collapsed onto the origin. A visible tile at the
// bottom left also has its bl corner there, so a single corner would not be enough to tell.
bool isOff(const TileQuad& q) {
    for (float f : floats(q)) {
        if (f != 0.0f) return false;
    }
    return true;
}

// A node grid to run tiled actions on; grids cover their whole 1024 x 1024 texture, so a grid of
// W x H tiles has steps of 1024 / W by 1024 / H.
class TiledGridActionsTest : public grids_test::GridsTest {
protected:
    void SetUp() override {
        GridsTest::SetUp();
        // An ASSERT that fails in the base SetUp does not stop this one, so the failure has to be
        // looked for before going on.
        if (HasFatalFailure()) return;
        node = NodeGrid::create();
        ASSERT_NE(node, nullptr);
    }

    // Starts the action on the node grid; the tiled grid it installed.
    TiledGrid3D* start(TiledGrid3DAction* action) {
        EXPECT_NE(action, nullptr);
        // The EXPECT above records the failure but does not stop, so this return is what prevents
        // a null dereference on the next line.
        if (!action) return nullptr;
        action->startWithTarget(node);
        auto* grid = dynamic_cast<TiledGrid3D*>(node->getGrid());
        EXPECT_NE(grid, nullptr);
        return grid;
    }

    static Vec2 at(int i, int j) { return Vec2(static_cast<float>(i), static_cast<float>(j)); }

    NodeGrid* node = nullptr;
};

// Every tiled action and the page turn: creation, clone, reverse, and what start installs.
TEST_F(TiledGridActionsTest, EveryActionCreatesClonesReversesAndInstallsItsGrid) {
    const Size g(3, 2);
    // Each action is paired with the grid size it should report. The split actions take a single
    // count, so 5 rows mean a 1 x 5 grid and 4 columns a 4 x 1 grid.
    const std::vector<std::pair<TiledGrid3DAction*, Size>> actions = {
        {ShakyTiles3D::create(2, g, 4, true), g}, {ShatteredTiles3D::create(2, g, 4, false), g},
        {ShuffleTiles::create(2, g, 7), g},       {FadeOutTRTiles::create(2, g), g},
        {FadeOutBLTiles::create(2, g), g},        {FadeOutUpTiles::create(2, g), g},
        {FadeOutDownTiles::create(2, g), g},      {TurnOffTiles::create(2, g), g},
        {TurnOffTiles::create(2, g, 9), g},       {WavesTiles3D::create(2, g, 2, 30), g},
        {JumpTiles3D::create(2, g, 2, 30), g},    {SplitRows::create(2, 5), Size(1, 5)},
        {SplitCols::create(2, 4), Size(4, 1)},
    };
    for (const auto& [action, size] : actions) {
        ASSERT_NE(action, nullptr);
        SCOPED_TRACE(typeid(*action).name());
        EXPECT_FLOAT_EQ(action->getDuration(), 2.0f);
        EXPECT_EQ(action->getGridSize().width, size.width);
        EXPECT_EQ(action->getGridSize().height, size.height);

        GridAction* copy = action->clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy, action);
        // The copy is held through a base pointer, so comparing the dynamic types is what catches
        // a class that inherits clone from its parent and returns the wrong kind of action.
        EXPECT_EQ(typeid(*copy), typeid(*action));
        EXPECT_FLOAT_EQ(copy->getDuration(), 2.0f);
        EXPECT_EQ(copy->getGridSize().width, size.width);
        EXPECT_EQ(copy->getGridSize().height, size.height);
        EXPECT_NE(dynamic_cast<ReverseTime*>(action->reverse()), nullptr);

        // Not a node grid: nothing to deform, and nothing breaks.
        Node* plain = Node::create();
        action->startWithTarget(plain);
        action->update(0.5f);

        node->setGrid(nullptr);
        // The same action is started again, now on a real node grid, so this also covers a restart
        // after a run on a plain node.
        TiledGrid3D* grid = start(action);
        ASSERT_NE(grid, nullptr);
        EXPECT_TRUE(grid->isActive());
        EXPECT_EQ(grid->getGridSize().width, size.width);
        EXPECT_EQ(grid->getGridSize().height, size.height);
        action->update(0.5f);
        action->update(1.0f);
    }
    // A duration of 0 is made tiny rather than refused.
    WavesTiles3D* instant = WavesTiles3D::create(0, g, 1, 1);
    ASSERT_NE(instant, nullptr);
    EXPECT_GT(instant->getDuration(), 0.0f);
}

TEST_F(TiledGridActionsTest, ShakingNeedsARangeOfAtLeastOne) {
    for (int range : {0, -3}) {
        EXPECT_EQ(ShakyTiles3D::create(1, Size(2, 2), range, false), nullptr) << range;
        EXPECT_EQ(ShatteredTiles3D::create(1, Size(2, 2), range, false), nullptr) << range;
    }
    // The widest range still draws offsets in -range .. range - 1 without overflowing.
    ShakyTiles3D* wide = ShakyTiles3D::create(1, Size(2, 2), INT_MAX, true);
    TiledGrid3D* grid = start(wide);
    ASSERT_NE(grid, nullptr);
    std::srand(3);
    // The product is taken in long long because 2 * INT_MAX does not fit an int. A draw is at most
    // INT_MAX, so the remainder leaves it unchanged and the expected offset is simply the draw
    // minus INT_MAX.
    const long long expected = std::rand() % (2LL * INT_MAX) - INT_MAX;
    std::srand(3);
    wide->update(0.5f);
    // The first draw after seeding belongs to the x of the bl corner of tile (0, 0), which is why
    // one rand() call is enough to predict it.
    EXPECT_FLOAT_EQ(grid->tileAt(at(0, 0)).bl.x - grid->originalTileAt(at(0, 0)).bl.x,
                    static_cast<float>(expected));
}

// The offsets the shaking actions draw after srand(seed): column-major tiles, and per tile x of
// the four corners, then y, then (with z) z.
std::vector<std::vector<float>> expectedShake(unsigned seed, int columns, int rows, int range, bool z) {
    std::srand(seed);
    std::vector<std::vector<float>> offsets;
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < rows; ++j) {
            std::vector<float> tile(12, 0.0f);
            // The axis loop is outside the corner loop to match the draw order. A tile takes 8
            // draws without z and 12 with it; swapping the loops would give the right numbers to
            // the wrong corners.
            for (int axis = 0; axis < (z ? 3 : 2); ++axis) {
                for (int corner = 0; corner < 4; ++corner) {
                    // With range 4 the remainder is 0 to 7 and the offset -4 to 3. For the y of
                    // tl, corner 2 and axis 1, it is stored at 2 * 3 + 1 = 7.
                    tile[corner * 3 + axis] = static_cast<float>(std::rand() % (2 * range) - range);
                }
            }
            offsets.push_back(tile);
        }
    }
    return offsets;
}

TEST_F(TiledGridActionsTest, ShakyTilesMoveEveryCornerByFreshOffsetsFromTheOriginalEachFrame) {
    struct Case {
        int range;
        bool shakeZ;
    };
    // Range 1 is the smallest one allowed and draws only -1 or 0. In the case without z the
    // expected z offsets stay 0, so a stray z movement would fail too.
    for (const Case& c : {Case{4, false}, Case{4, true}, Case{1, true}}) {
        SCOPED_TRACE(::testing::Message() << "range " << c.range << " z " << c.shakeZ);
        ShakyTiles3D* shaky = ShakyTiles3D::create(1, Size(3, 2), c.range, c.shakeZ);
        node->setGrid(nullptr);
        TiledGrid3D* grid = start(shaky);
        ASSERT_NE(grid, nullptr);

        // The three seeds run on one started action. Offsets that piled up on the moved tiles
        // instead of the originals would fail from the second seed on.
        for (unsigned seed : {11u, 12u, 13u}) {
            const auto expected = expectedShake(seed, 3, 2, c.range, c.shakeZ);
            // Working out the expected offsets used up draws, so the generator is seeded again
            // right before the update that has to repeat them.
            std::srand(seed);
            shaky->update(0.5f);
            int tile = 0;
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 2; ++j, ++tile) {
                    const auto now = floats(grid->tileAt(at(i, j)));
                    const auto original = floats(grid->originalTileAt(at(i, j)));
                    for (int k = 0; k < 12; ++k) {
                        const float offset = now[k] - original[k];
                        // Exact comparison works because small whole offsets can be added to these
                        // coordinates and subtracted again without rounding.
                        EXPECT_EQ(offset, expected[tile][k]) << "tile " << i << "," << j << " float " << k;
                        EXPECT_GE(offset, -c.range);
                        EXPECT_LE(offset, c.range - 1);
                    }
                }
            }
        }
    }
}

TEST_F(TiledGridActionsTest, ShatteredTilesScatterOnceAndStay) {
    ShatteredTiles3D* action = ShatteredTiles3D::create(1, Size(2, 2), 5, true);
    TiledGrid3D* grid = start(action);
    ASSERT_NE(grid, nullptr);
    const auto expected = expectedShake(21, 2, 2, 5, true);
    std::srand(21);
    // The scatter is expected on the first update, even at time 0, so the seeding has to come
    // after start and directly before this call.
    action->update(0.0f);
    std::vector<std::vector<float>> first;
    int tile = 0;
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j, ++tile) {
            const auto now = floats(grid->tileAt(at(i, j)));
            const auto original = floats(grid->originalTileAt(at(i, j)));
            for (int k = 0; k < 12; ++k) EXPECT_EQ(now[k] - original[k], expected[tile][k]);
            first.push_back(now);
        }
    }
    // These updates get no new seed, so an action that drew again would move the tiles away from
    // the saved ones.
    for (float t : {0.3f, 0.8f, 1.0f}) action->update(t);
    tile = 0;
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j, ++tile) EXPECT_EQ(floats(grid->tileAt(at(i, j))), first[tile]);
    }

    // A clone starts afresh and scatters again.
    ShatteredTiles3D* copy = action->clone();
    ASSERT_NE(copy, nullptr);
    node->setGrid(nullptr);
    grid = start(copy);
    ASSERT_NE(grid, nullptr);
    std::srand(21);
    copy->update(0.0f);
    // Tiles are saved column by column with 2 rows to a column, so tile (1, 1) is entry 1 * 2 + 1
    // = 3.
    EXPECT_EQ(floats(grid->tileAt(at(1, 1))), first[3]);
}

// The order the shuffling actions draw after srand(seed) (Fisher-Yates from the top).
std::vector<unsigned> expectedOrder(unsigned count) {
    std::vector<unsigned> order(count);
    for (unsigned k = 0; k < count; ++k) order[k] = k;
    // For 12 tiles the first step swaps entry 11 with entry rand() % 12, and the last swaps entry
    // 0 with itself but still uses up a draw. Unlike the shake helper this one does not seed, so
    // the caller must do so first.
    for (int i = static_cast<int>(count) - 1; i >= 0; --i) std::swap(order[i], order[std::rand() % (i + 1)]);
    return order;
}

TEST_F(TiledGridActionsTest, ShuffleTilesFollowsAPermutationDrawnFromTheSeed) {
    const int W = 3, H = 4;
    ShuffleTiles* a = ShuffleTiles::create(1, Size(W, H), 1234);
    ShuffleTiles* b = ShuffleTiles::create(1, Size(W, H), 1234);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->getDelta(Size(1, 1)), Size(0, 0));  // not started: no order yet

    std::srand(1234);
    const std::vector<unsigned> order = expectedOrder(W * H);
    std::srand(99);  // the action reseeds itself
    a->startWithTarget(node);
    // A different outside seed from the one before a was started: the two orders can agree only if
    // they come from the seed given to create.
    std::srand(5);
    b->startWithTarget(node);

    std::set<std::pair<int, int>> targets;
    for (int i = 0; i < W; ++i) {
        for (int j = 0; j < H; ++j) {
            const Size d = a->getDelta(Size(i, j));
            EXPECT_EQ(d, b->getDelta(Size(i, j)));
            // Tiles are numbered down each column, so with H 4 tile (1, 2) is number 6. If
            // order[6] were 9, its target would be column 9 / 4 = 2 and row 9 % 4 = 1, a delta of
            // (1, -1).
            const unsigned n = order[i * H + j];
            // The quotient and remainder are unsigned, so they are cast before the subtraction;
            // otherwise a move to a lower column or row would wrap to a huge number.
            EXPECT_EQ(d, Size(static_cast<int>(n / H) - i, static_cast<int>(n % H) - j)) << i << "," << j;
            const int ti = i + static_cast<int>(d.width), tj = j + static_cast<int>(d.height);
            EXPECT_TRUE(ti >= 0 && ti < W && tj >= 0 && tj < H);
            // A set drops duplicates, so 12 different targets, each inside the grid, mean that no
            // two tiles share a place and none is left empty.
            targets.insert({ti, tj});
        }
    }
    EXPECT_EQ(targets.size(), static_cast<size_t>(W * H));  // a permutation
    // Cells outside the grid, those no counter can hold included, have no delta.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each axis needs its own bounds check: (0, H) would give number 0 * 4 + 4 = 4, which belongs
    // to tile (1, 0). Likewise -0.5 would truncate to a valid 0 if it were cast before being
    // compared, and NaN fails every ordered comparison.
    for (const Size& outside : {Size(W, 0), Size(0, H), Size(0.25f, 4294967296.0f), Size(4294967296.0f, 1),
                                Size(nan, 1), Size(1, nan), Size(inf, 0), Size(0, -inf), Size(-0.5f, 1),
                                Size(1e30f, 1e30f)}) {
        EXPECT_EQ(a->getDelta(outside), Size(0, 0)) << outside.width << "," << outside.height;
    }

    // A seed of all ones leaves the generator as it is.
    std::srand(77);
    const std::vector<unsigned> unseeded = expectedOrder(W * H);
    ShuffleTiles* c = ShuffleTiles::create(1, Size(W, H), 0xFFFFFFFFu);
    ASSERT_NE(c, nullptr);
    // Seeded again because the helper has already used up the draws that the action is expected to
    // make.
    std::srand(77);
    c->startWithTarget(node);
    for (int i = 0; i < W; ++i) {
        for (int j = 0; j < H; ++j) {
            const unsigned n = unseeded[i * H + j];
            EXPECT_EQ(c->getDelta(Size(i, j)),
                      Size(static_cast<int>(n / H) - i, static_cast<int>(n % H) - j));
        }
    }
}

TEST_F(TiledGridActionsTest, ShuffledTilesMoveByWholePixelsAndLandOnTheirTargets) {
    const int W = 3, H = 4;  // steps 341.33 x 256: x is not whole, so truncation shows
    ShuffleTiles* action = ShuffleTiles::create(1, Size(W, H), 42);
    TiledGrid3D* grid = start(action);
    ASSERT_NE(grid, nullptr);
    const Vec2 step = grid->getStep();
    for (float t : {0.0f, 0.37f, 1.0f}) {
        action->update(t);
        for (int i = 0; i < W; ++i) {
            for (int j = 0; j < H; ++j) {
                const Size d = action->getDelta(Size(i, j));
                // The cast drops the fraction towards zero, for negative moves too. One column
                // left at t 0.37 is -0.37 * 341.33 = -126.29 and becomes -126, where rounding down
                // would give -127.
                const float dx = static_cast<float>(static_cast<int>(d.width * t * step.x));
                const float dy = static_cast<float>(static_cast<int>(d.height * t * step.y));
                const TileQuad now = grid->tileAt(at(i, j));
                const TileQuad original = grid->originalTileAt(at(i, j));
                EXPECT_EQ(now.bl.x, original.bl.x + dx);
                EXPECT_EQ(now.tr.x, original.tr.x + dx);
                EXPECT_EQ(now.bl.y, original.bl.y + dy);
                EXPECT_EQ(now.tr.y, original.tr.y + dy);
                EXPECT_EQ(now.tr.z, original.tr.z);
                if (t == 1.0f) {
                    // y steps are whole pixels: the tile sits exactly on its target's row.
                    const TileQuad target = grid->originalTileAt(at(i + d.width, j + d.height));
                    EXPECT_EQ(now.bl.y, target.bl.y);
                    EXPECT_EQ(now.tl.y, target.tl.y);
                    // In x the truncation loses part of a pixel at the end: two columns are 682.67
                    // points but the tile moves 682, so it stops 0.67 short and needs the
                    // tolerance.
                    EXPECT_NEAR(now.bl.x, target.bl.x, 1.0f);
                }
            }
        }
    }
}

// One tile of one action at one time. The action is stored as a function so that each case builds
// its own, and the return type is the base that the other three fade actions convert to.
struct FadeCase {
    const char* name;
    std::function<FadeOutTRTiles*()> make;
    float t;
    int i, j;
    float d;  // 0 off, 1 for any distance of at least 1 (on), otherwise shrunk by d
};

TEST_F(TiledGridActionsTest, FadeOutTilesTurnOffShrinkOrKeepEachTileByItsDistance) {
    const Size g(4, 4);
    const auto tr = [g] { return FadeOutTRTiles::create(1, g); };
    const auto bl = [g] { return static_cast<FadeOutTRTiles*>(FadeOutBLTiles::create(1, g)); };
    const auto up = [g] { return static_cast<FadeOutTRTiles*>(FadeOutUpTiles::create(1, g)); };
    const auto down = [g] { return static_cast<FadeOutTRTiles*>(FadeOutDownTiles::create(1, g)); };
    // The fractions fit a 4 x 4 grid at t 0.5, where half of each side is 2. For TR tile (2, 1)
    // gives (2 + 1) / (2 + 2) = 3/4, for BL tile (3, 3) gives 4 / 6 = 2/3, and for Up row 1 gives
    // 1/2. The sixth power makes tiles shrink quickly: 0.75 becomes about 0.178.
    const float p34 = std::pow(0.75f, 6.0f), p23 = std::pow(2.0f / 3.0f, 6.0f), p12 = std::pow(0.5f, 6.0f);
    const FadeCase cases[] = {
        {"TR", tr, 0.5f, 0, 0, 0.0f},    {"TR", tr, 0.5f, 3, 3, 1.0f},     {"TR", tr, 0.5f, 2, 1, p34},
        {"TR", tr, 0.0f, 0, 0, 1.0f},    {"TR", tr, 0.5f, 0, 3, p34},      {"BL", bl, 0.5f, 0, 0, 1.0f},
        {"BL", bl, 0.5f, 3, 3, p23},     {"BL", bl, 0.5f, 1, 1, 1.0f},     {"BL", bl, 1.0f, 3, 0, 0.0f},
        {"BL", bl, 1.0f, 0, 0, 1.0f},    {"Up", up, 0.5f, 3, 0, 0.0f},     {"Up", up, 0.5f, 2, 1, p12},
        {"Up", up, 0.5f, 0, 3, 1.0f},    {"Up", up, 0.0f, 1, 0, 1.0f},     {"Down", down, 0.5f, 0, 0, 1.0f},
        {"Down", down, 0.5f, 2, 3, p23}, {"Down", down, 1.0f, 1, 2, 0.0f}, {"Down", down, 0.25f, 3, 1, 1.0f},
    };
    for (const FadeCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << " t " << c.t << " tile " << c.i << "," << c.j);
        node->setGrid(nullptr);
        FadeOutTRTiles* action = c.make();
        TiledGrid3D* grid = start(action);
        ASSERT_NE(grid, nullptr);
        const float d = action->testFunc(Size(c.i, c.j), c.t);
        // Past 1 the exact distance has no effect on the tile, so only the lower bound is checked.
        if (c.d >= 1.0f) {
            EXPECT_GE(d, 1.0f);
        } else {
            EXPECT_NEAR(d, c.d, 1e-6f);
        }
        action->update(c.t);
        const TileQuad now = grid->tileAt(at(c.i, c.j));
        const TileQuad original = grid->originalTileAt(at(c.i, c.j));
        if (c.d == 0.0f) {
            EXPECT_TRUE(isOff(now));
        } else if (c.d >= 1.0f) {
            EXPECT_EQ(floats(now), floats(original));
        } else {
            const bool onlyY = std::string(c.name) == "Up" || std::string(c.name) == "Down";
            // Each side moves in by half a step times 1 - d, which leaves a tile d times its size.
            // For Up with d 1/64 and a step of 256 that is 128 * 63/64 = 126 from top and bottom,
            // leaving a height of 4.
            const Vec2 a = grid->getStep() * 0.5f * (1.0f - c.d);
            const float ax = onlyY ? 0.0f : a.x;
            EXPECT_FLOAT_EQ(now.bl.x, original.bl.x + ax);
            EXPECT_FLOAT_EQ(now.bl.y, original.bl.y + a.y);
            EXPECT_FLOAT_EQ(now.br.x, original.br.x - ax);
            EXPECT_FLOAT_EQ(now.br.y, original.br.y + a.y);
            EXPECT_FLOAT_EQ(now.tl.x, original.tl.x + ax);
            EXPECT_FLOAT_EQ(now.tl.y, original.tl.y - a.y);
            EXPECT_FLOAT_EQ(now.tr.x, original.tr.x - ax);
            EXPECT_FLOAT_EQ(now.tr.y, original.tr.y - a.y);
            EXPECT_EQ(now.tr.z, original.tr.z);
        }
    }
}

TEST_F(TiledGridActionsTest, FadedTilesComeBackWhenTheFrontMovesBack) {
    FadeOutTRTiles* action = FadeOutTRTiles::create(1, Size(4, 4));
    TiledGrid3D* grid = start(action);
    ASSERT_NE(grid, nullptr);
    action->update(1.0f);
    EXPECT_TRUE(isOff(grid->tileAt(at(0, 0))));
    // Turning a tile off wipes its corners, so bringing it back depends on update writing the
    // original tile again and not just skipping tiles that are on.
    action->update(0.0f);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(floats(grid->tileAt(at(i, j))), floats(grid->originalTileAt(at(i, j))));
    }
}

TEST_F(TiledGridActionsTest, TurnOffTilesTurnsOffTheFirstTilesOfItsOrder) {
    const int W = 3, H = 4;
    std::srand(0);
    const std::vector<unsigned> order = expectedOrder(W * H);  // the default seed is 0
    TurnOffTiles* action = TurnOffTiles::create(1, Size(W, H));
    // Moves the generator away from the state the expected order began with, so the action has to
    // seed itself to match.
    std::srand(1);
    TiledGrid3D* grid = start(action);
    ASSERT_NE(grid, nullptr);

    struct Case {
        float t;
        unsigned off;
    };
    // The number of tiles off is t * 12 rounded down: 3 at 0.25 and 6 at 0.5. The times go up and
    // down on purpose, because a step back from 6 to 3 has to turn three tiles on again.
    for (const Case& c : {Case{1e-6f, 0}, Case{0.5f, 6}, Case{0.25f, 3}, Case{1.0f, 12}, Case{0.0f, 0}}) {
        SCOPED_TRACE(c.t);
        action->update(c.t);
        for (unsigned k = 0; k < order.size(); ++k) {
            // Turns a tile number back into its place: with H 4, number 7 is column 1, row 3.
            const Vec2 pos(static_cast<float>(order[k] / H), static_cast<float>(order[k] % H));
            const TileQuad now = grid->tileAt(pos);
            if (k < c.off) {
                EXPECT_TRUE(isOff(now)) << k;
            } else {
                EXPECT_EQ(floats(now), floats(grid->originalTileAt(pos))) << k;
            }
        }
    }

    // The same seed turns off the same tiles.
    TurnOffTiles* again = TurnOffTiles::create(1, Size(W, H), 0);
    TurnOffTiles* other = TurnOffTiles::create(1, Size(W, H), 3);
    node->setGrid(nullptr);
    grid = start(again);
    ASSERT_NE(grid, nullptr);
    again->update(0.5f);
    // The grid shows which tiles are off but not in what order they went, so the two halves are
    // compared as sets.
    std::set<std::pair<float, float>> sameOff, expectedOff;
    for (unsigned k = 0; k < 6; ++k)
        expectedOff.insert({static_cast<float>(order[k] / H), static_cast<float>(order[k] % H)});
    for (int i = 0; i < W; ++i) {
        for (int j = 0; j < H; ++j) {
            if (isOff(grid->tileAt(at(i, j)))) sameOff.insert({static_cast<float>(i), static_cast<float>(j)});
        }
    }
    EXPECT_EQ(sameOff, expectedOff);
    ASSERT_NE(other, nullptr);
    const Action* cloned = other->clone();
    EXPECT_EQ(typeid(*cloned), typeid(TurnOffTiles));
}

TEST_F(TiledGridActionsTest, WavesTilesLiftWholeTilesOnADiagonalWave) {
    WavesTiles3D* action = WavesTiles3D::create(1, Size(3, 2), 2, 20);
    TiledGrid3D* grid = start(action);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(action->getAmplitudeRate(), 1.0f);
    struct Case {
        float t, rate;
    };
    // The two cases at t 0.3 differ only in rate, so the second must be half as high, and rate 0
    // must flatten the tiles whatever the time.
    for (const Case& c : {Case{0.0f, 1.0f}, Case{0.3f, 1.0f}, Case{0.3f, 0.5f}, Case{0.8f, 0.0f}}) {
        action->setAmplitudeRate(c.rate);
        action->update(c.t);
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 2; ++j) {
                const TileQuad o = grid->originalTileAt(at(i, j));
                const TileQuad now = grid->tileAt(at(i, j));
                // The phase comes from the bl corner alone, so the whole tile gets one height and
                // stays flat. At t 0 and rate 1 tile (1, 0) has bl.x 341.33, a phase of 3.41 and a
                // height of about -5.37. The two factors of 2 are the full turn and the 2 waves.
                const float z = std::sin(c.t * kPi * 2 * 2 + (o.bl.x + o.bl.y) * 0.01f) * 20 * c.rate;
                for (const Vec3* v : {&now.bl, &now.br, &now.tl, &now.tr}) EXPECT_NEAR(v->z, z, 1e-4f);
                EXPECT_EQ(now.tr.x, o.tr.x);
                EXPECT_EQ(now.tr.y, o.tr.y);
            }
        }
    }
    // The loop left the rate at 0, so a copied rate would show up as 0 here.
    WavesTiles3D* copy = action->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getAmplitude(), 20.0f);
    EXPECT_EQ(copy->getAmplitudeRate(), 1.0f);  // the rate is not copied
}

TEST_F(TiledGridActionsTest, JumpingNeighboursMoveInOppositeDirections) {
    JumpTiles3D* action = JumpTiles3D::create(1, Size(3, 3), 1, 10);
    TiledGrid3D* grid = start(action);
    ASSERT_NE(grid, nullptr);
    for (float t : {0.1f, 0.25f, 0.6f}) {
        action->update(t);
        // One jump is one full sine turn: 10 at t 0.25 and about -5.9 at t 0.6, with the sign
        // flipped for tiles whose column and row add up to an odd number.
        const float s = std::sin(kPi * t * 2) * 10;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                const TileQuad now = grid->tileAt(at(i, j));
                const float expected = (i + j) % 2 == 0 ? s : -s;
                for (const Vec3* v : {&now.bl, &now.br, &now.tl, &now.tr}) EXPECT_NEAR(v->z, expected, 1e-4f);
            }
        }
    }
    action->setAmplitudeRate(0.0f);
    action->update(0.25f);
    // Tile (1, 2) is an odd one, so its height may come out as negative zero, which still compares
    // equal to 0.
    EXPECT_EQ(grid->tileAt(at(1, 2)).tl.z, 0.0f);
    EXPECT_EQ(action->clone()->getAmplitudeRate(), 1.0f);
}

TEST_F(TiledGridActionsTest, SplitRowsAndColsSlideAlternatelyOutOfTheWindow) {
    Director* director = Director::getInstance();
    // The slide is measured in pixels, so the window size in points is multiplied by the content
    // scale factor.
    const Size window = director->getWinSize() * director->getContentScaleFactor();
    // With a width of 0 the expected shift would be 0 and the row checks would pass without any
    // movement.
    ASSERT_GT(window.width, 0.0f);

    SplitRows* rows = SplitRows::create(1, 3);
    TiledGrid3D* grid = start(rows);
    ASSERT_NE(grid, nullptr);
    for (float t : {0.5f, 1.0f}) {
        rows->update(t);
        for (int j = 0; j < 3; ++j) {
            const TileQuad now = grid->tileAt(at(0, j));
            const TileQuad o = grid->originalTileAt(at(0, j));
            // Even rows go left and odd rows right, by half the window width at t 0.5 and the full
            // width at t 1.
            const float dx = (j % 2 == 0 ? -1.0f : 1.0f) * window.width * t;
            EXPECT_FLOAT_EQ(now.bl.x, o.bl.x + dx) << j;
            EXPECT_FLOAT_EQ(now.tr.x, o.tr.x + dx) << j;
            EXPECT_EQ(now.tr.y, o.tr.y);
        }
    }

    SplitCols* cols = SplitCols::create(1, 4);
    node->setGrid(nullptr);
    grid = start(cols);
    ASSERT_NE(grid, nullptr);
    cols->update(1.0f);
    for (int i = 0; i < 4; ++i) {
        const TileQuad now = grid->tileAt(at(i, 0));
        const TileQuad o = grid->originalTileAt(at(i, 0));
        // Even columns go down and odd ones up; there is no factor t because the only update is at
        // 1.
        const float dy = (i % 2 == 0 ? -1.0f : 1.0f) * window.height;
        EXPECT_FLOAT_EQ(now.bl.y, o.bl.y + dy) << i;
        EXPECT_FLOAT_EQ(now.tl.y, o.tl.y + dy) << i;
        EXPECT_EQ(now.tl.x, o.tl.x);
    }
}

TEST_F(TiledGridActionsTest, AReversedTiledActionPlaysBackwards) {
    JumpTiles3D* forward = JumpTiles3D::create(1, Size(2, 2), 1, 10);
    ActionInterval* backward = forward->reverse();
    ASSERT_NE(backward, nullptr);
    // The reversed action is not a tiled one, so the start helper cannot take it and the grid is
    // fetched by hand.
    backward->startWithTarget(node);
    auto* grid = dynamic_cast<TiledGrid3D*>(node->getGrid());
    ASSERT_NE(grid, nullptr);
    backward->update(0.25f);  // the jump at 0.75: all the way down for even tiles
    // The forward height at 0.75 is sin(1.5 * pi) * 10 = -10 for even tiles, and tile (1, 0)
    // mirrors it.
    EXPECT_NEAR(grid->tileAt(at(0, 0)).bl.z, -10.0f, 1e-4f);
    EXPECT_NEAR(grid->tileAt(at(1, 0)).bl.z, 10.0f, 1e-4f);
}

// Through a node grid drawn headless: a red square at (100, 100) in the bottom-left tile.
TEST_F(TiledGridActionsTest, TheTilesMoveThePictureOnScreen) {
    node->addChild(square(Color3B(255, 0, 0), 100, 100, 100));

    SplitRows* split = SplitRows::create(1, 2);  // row 0 is y 0..511
    split->startWithTarget(node);
    // The square lies in row 0, which slides left; a small t keeps the shift short, since the box
    // checked below still has its full width of 100.
    split->update(0.1f);
    render(node);
    const Director* director = Director::getInstance();
    const int dx = static_cast<int>(director->getWinSize().width * director->getContentScaleFactor() * 0.1f);
    EXPECT_TRUE(boxIs(redBox(), 100 - dx, 100, 199 - dx, 199));

    TurnOffTiles* off = TurnOffTiles::create(1, Size(2, 2), 3);
    // Removes the split grid with its shifted rows, so the square can be expected back at its own
    // place.
    node->setGrid(nullptr);
    off->startWithTarget(node);
    off->update(0.0f);
    render(node);
    EXPECT_TRUE(boxIs(redBox(), 100, 100, 199, 199));
    // With the four tiles off there is nothing left to draw the picture on, so no red may remain.
    off->update(1.0f);
    render(node);
    EXPECT_TRUE(redBox().empty());
}

}  // namespace tiled_grid_actions_test
}  // namespace bolt
