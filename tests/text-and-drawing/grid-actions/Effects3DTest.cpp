#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "bolt/text-and-drawing/grid-actions/Effects3D.h"
#include "bolt/text-and-drawing/grids/Grid3D.h"
#include "bolt/text-and-drawing/grids/NodeGrid.h"
#include "tests/text-and-drawing/grids/GridsTestSupport.h"

namespace bolt {
// Named, not anonymous: the unity build puts several test files in one translation unit.
namespace effects3d_test {

using grids_test::boxIs;

constexpr double kPi = 3.14159265358979;

Vec2 cell(int i, int j) {
    return Vec2(static_cast<float>(i), static_cast<float>(j));
}

::testing::AssertionResult near(const Vec3& actual, const Vec3& expected) {
    const auto close = [](float a, float b) {
        return std::fabs(a - b) <= 2e-3f * std::max(1.0f, std::fabs(b));
    };
    if (close(actual.x, expected.x) && close(actual.y, expected.y) && close(actual.z, expected.z)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") instead of (" << expected.x
           << ", " << expected.y << ", " << expected.z << ")";
}

// A node grid to run the mesh effects on. Grids cover their whole 1024 x 1024 texture: on a 4 x 2
// grid vertex (i, j) starts at (256 i, 512 j, 0).
class Effects3DTest : public grids_test::GridsTest {
protected:
    void SetUp() override {
        GridsTest::SetUp();
        if (HasFatalFailure()) return;
        node = NodeGrid::create();
        ASSERT_NE(node, nullptr);
    }

    // Starts the effect on the node grid; the mesh it installed.
    Grid3D* start(Grid3DAction* action) {
        EXPECT_NE(action, nullptr);
        if (!action) return nullptr;
        action->startWithTarget(node);
        auto* grid = dynamic_cast<Grid3D*>(node->getGrid());
        EXPECT_NE(grid, nullptr);
        return grid;
    }

    // Every vertex of the grid: (i, j, original, current).
    static void forEachVertex(Grid3D* grid,
                              const std::function<void(int, int, const Vec3&, const Vec3&)>& f) {
        const int columns = static_cast<int>(grid->getGridSize().width);
        const int rows = static_cast<int>(grid->getGridSize().height);
        for (int i = 0; i <= columns; ++i) {
            for (int j = 0; j <= rows; ++j)
                f(i, j, grid->originalVertexAt(cell(i, j)), grid->vertexAt(cell(i, j)));
        }
    }

    static bool isUndeformed(Grid3D* grid) {
        bool same = true;
        forEachVertex(grid, [&](int, int, const Vec3& o, const Vec3& v) { same = same && o == v; });
        return same;
    }

    NodeGrid* node = nullptr;
};

// Each wave effect against the formula it draws, at a few points of its progress, on a 4 x 2 grid.
TEST_F(Effects3DTest, WaveEffectsFollowTheirFormulas) {
    using Expected = std::function<Vec3(int i, int j, const Vec3& v, double t)>;
    struct Case {
        std::string name;
        std::function<Grid3DAction*()> make;
        Expected expected;
    };
    const Size g(4, 2);
    const Vec2 centre(300, 400);
    const std::vector<Case> cases = {
        {"Waves3D", [&] { return Waves3D::create(2, g, 3, 20); },
         [](int, int, const Vec3& v, double t) {
             return Vec3(v.x, v.y, v.z + std::sin(t * kPi * 3 * 2 + (v.x + v.y) * 0.01) * 20);
         }},
        {"Ripple3D", [&] { return Ripple3D::create(2, g, centre, 500, 2, 30); },
         [&](int, int, const Vec3& v, double t) {
             const double r = std::hypot(centre.x - v.x, centre.y - v.y);
             if (r >= 500) return v;
             const double s = 500 - r;
             return Vec3(v.x, v.y, v.z + std::sin(s * 0.1 + t * kPi * 2 * 2) * 30 * (s / 500) * (s / 500));
         }},
        {"Liquid", [&] { return Liquid::create(2, g, 2, 15); },
         [](int i, int j, const Vec3& v, double t) {
             if (i == 0 || j == 0 || i == 4 || j == 2) return v;
             const double phi = t * kPi * 2 * 2;
             return Vec3(v.x + std::sin(phi + v.x * 0.01) * 15, v.y + std::sin(phi + v.y * 0.01) * 15, v.z);
         }},
        {"Waves x only", [&] { return Waves::create(2, g, 1, 25, false, true); },
         [](int, int, const Vec3& v, double t) {
             return Vec3(v.x + std::sin(t * kPi * 2 + v.y * 0.01) * 25, v.y, v.z);
         }},
        {"Waves y only", [&] { return Waves::create(2, g, 1, 25, true, false); },
         [](int, int, const Vec3& v, double t) {
             return Vec3(v.x, v.y + std::sin(t * kPi * 2 + v.x * 0.01) * 25, v.z);
         }},
        {"Waves both: y follows the moved x", [&] { return Waves::create(2, g, 1, 25, true, true); },
         [](int, int, const Vec3& v, double t) {
             const double x = v.x + std::sin(t * kPi * 2 + v.y * 0.01) * 25;
             return Vec3(x, v.y + std::sin(t * kPi * 2 + x * 0.01) * 25, v.z);
         }},
        {"Twirl", [&] { return Twirl::create(2, g, centre, 2, 3); },
         [&](int i, int j, const Vec3& v, double t) {
             const double r = std::hypot(i - 2.0, j - 1.0);
             const double a = r * std::cos(kPi / 2 + t * kPi * 2 * 2) * 0.1 * 3;
             const double dx = std::sin(a) * (v.y - centre.y) + std::cos(a) * (v.x - centre.x);
             const double dy = std::cos(a) * (v.y - centre.y) - std::sin(a) * (v.x - centre.x);
             return Vec3(centre.x + dx, centre.y + dy, v.z);
         }},
    };
    for (const Case& c : cases) {
        Grid3DAction* action = c.make();
        Grid3D* grid = start(action);
        ASSERT_NE(grid, nullptr) << c.name;
        for (double t : {0.0, 0.3, 0.55, 1.0}) {
            SCOPED_TRACE(c.name + " at t = " + std::to_string(t));
            action->update(static_cast<float>(t));
            bool moved = false;
            forEachVertex(grid, [&](int i, int j, const Vec3& o, const Vec3& v) {
                EXPECT_TRUE(near(v, c.expected(i, j, o, t))) << "vertex (" << i << ", " << j << ")";
                moved = moved || !(v == o);
            });
            // Twirl turns by cos(pi/2 + 2 pi k): nothing at the whole turns 0 and 1.
            if (c.name != "Twirl" || (t != 0.0 && t != 1.0)) {
                EXPECT_TRUE(moved);
            }
        }
    }
}

TEST_F(Effects3DTest, AmplitudeRateScalesAndZeroLeavesThePictureFlat) {
    Waves3D* waves = Waves3D::create(1, Size(2, 2), 1, 40);
    Grid3D* grid = start(waves);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(waves->getAmplitude(), 40.0f);
    EXPECT_EQ(waves->getAmplitudeRate(), 1.0f);
    waves->update(0);  // already displaced at t = 0
    EXPECT_TRUE(near(grid->vertexAt(cell(1, 0)), Vec3(512, 0, std::sin(5.12f) * 40)));
    waves->setAmplitudeRate(0.5f);
    waves->update(0);
    EXPECT_TRUE(near(grid->vertexAt(cell(1, 0)), Vec3(512, 0, std::sin(5.12f) * 20)));
    waves->setAmplitudeRate(0);
    waves->update(0.4f);
    EXPECT_TRUE(isUndeformed(grid));

    // A clone keeps the creation parameters but not the rate.
    Waves3D* copy = waves->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getAmplitudeRate(), 1.0f);
    EXPECT_EQ(copy->getAmplitude(), 40.0f);
    EXPECT_EQ(copy->getDuration(), 1.0f);
    EXPECT_EQ(copy->getGridSize().width, 2.0f);
    start(copy);
    copy->update(0);
    EXPECT_TRUE(near(dynamic_cast<Grid3D*>(node->getGrid())->vertexAt(cell(1, 0)),
                     Vec3(512, 0, std::sin(5.12f) * 40)));
}

TEST_F(Effects3DTest, ClonesRepeatTheCreationParameters) {
    const Size g(3, 3);
    Ripple3D* ripple = Ripple3D::create(2, g, Vec2(100, 200), 300, 2, 10);
    Twirl* twirl = Twirl::create(2, g, Vec2(50, 60), 1, 2);
    Liquid* liquid = Liquid::create(2, g, 4, 8);
    Waves* waves = Waves::create(2, g, 1, 5, true, false);
    Shaky3D* shaky = Shaky3D::create(2, g, 3, false);
    for (Grid3DAction* original : std::vector<Grid3DAction*>{ripple, twirl, liquid, waves, shaky}) {
        ASSERT_NE(original, nullptr);
        Grid3DAction* copy = dynamic_cast<Grid3DAction*>(original->clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(typeid(*copy), typeid(*original));
        EXPECT_EQ(copy->getDuration(), 2.0f);
        // The same picture at the same progress (the same random numbers for the shaker).
        Grid3D* first = start(original);
        std::srand(11);
        original->update(0.35f);
        std::vector<Vec3> expected;
        forEachVertex(first, [&](int, int, const Vec3&, const Vec3& v) { expected.push_back(v); });
        Grid3D* second = start(copy);
        std::srand(11);
        copy->update(0.35f);
        size_t k = 0;
        forEachVertex(second, [&](int, int, const Vec3&, const Vec3& v) { EXPECT_EQ(v, expected[k++]); });
    }
    EXPECT_EQ(ripple->clone()->getPosition(), Vec2(100, 200));
    EXPECT_EQ(twirl->clone()->getAmplitude(), 2.0f);
}

TEST_F(Effects3DTest, RippleLeavesEverythingFromItsRadiusOnUnchanged) {
    // On a 4 x 4 grid (steps of 256) the circle of radius 300 around (512, 512) holds (512, 512)
    // and its four neighbours at 256; the diagonal ones at 362 stay put.
    Ripple3D* ripple = Ripple3D::create(1, Size(4, 4), Vec2(512, 512), 300, 1, 50);
    Grid3D* grid = start(ripple);
    ASSERT_NE(grid, nullptr);
    ripple->update(0.2f);
    forEachVertex(grid, [&](int i, int j, const Vec3& o, const Vec3& v) {
        const float r = std::hypot(o.x - 512, o.y - 512);
        if (r >= 300) {
            EXPECT_EQ(v, o) << i << ", " << j;
        } else {
            EXPECT_NE(v.z, 0.0f) << i << ", " << j;
        }
    });
    ripple->setPosition(Vec2(0, 0));
    EXPECT_EQ(ripple->getPosition(), Vec2(0, 0));
}

TEST_F(Effects3DTest, LensIsComputedOnceAndAgainOnlyWhenItMoves) {
    // 4 x 4 grid, lens of radius 300 at (512, 512): the centre vertex has r = 0 and keeps its z;
    // its neighbours at r = 256 rise by 300 x (44 / 300)^e x e.
    Lens3D* lens = Lens3D::create(1, Size(4, 4), Vec2(512, 512), 300);
    ASSERT_NE(lens, nullptr);
    EXPECT_FLOAT_EQ(lens->getLensEffect(), 0.7f);
    Grid3D* grid = start(lens);
    ASSERT_NE(grid, nullptr);
    const auto rise = [](double effect) { return 300 * std::pow(44.0 / 300, effect) * effect; };
    lens->update(0.5f);
    EXPECT_EQ(grid->vertexAt(cell(2, 2)), Vec3(512, 512, 0));
    EXPECT_TRUE(near(grid->vertexAt(cell(1, 2)), Vec3(256, 512, static_cast<float>(rise(0.7)))));
    EXPECT_EQ(grid->vertexAt(cell(1, 1)), Vec3(256, 256, 0));  // r = 362

    // Neither the lens effect, nor concavity, nor a position within FLT_EPSILON redraws it.
    lens->setLensEffect(0.2f);
    lens->setConcave(true);
    lens->setPosition(Vec2(512, 512 + 1e-8f));
    lens->update(0.9f);
    EXPECT_TRUE(near(grid->vertexAt(cell(1, 2)), Vec3(256, 512, static_cast<float>(rise(0.7)))));

    // Moving it does, with what was set meanwhile: concave sinks.
    lens->setPosition(Vec2(512, 500));
    lens->update(0.9f);
    const double r = std::hypot(256.0, 12.0);
    const double p = (300 - r) / 300;
    EXPECT_TRUE(
        near(grid->vertexAt(cell(1, 2)), Vec3(256, 512, static_cast<float>(-300 * std::pow(p, 0.2) * 0.2))));
    // Vertices the moved lens no longer covers are flat again.
    lens->setPosition(Vec2(2000, 2000));
    lens->update(1);
    EXPECT_TRUE(isUndeformed(grid));
}

// A lens started again (repeated, for one) draws itself on the fresh grid its start installs.
TEST_F(Effects3DTest, ALensStartedAgainDrawsOnItsNewGrid) {
    Lens3D* lens = Lens3D::create(1, Size(4, 4), Vec2(512, 512), 300);
    start(lens);
    lens->update(1);
    Grid3D* fresh = start(lens);
    ASSERT_NE(fresh, nullptr);
    lens->update(0);
    EXPECT_FALSE(isUndeformed(fresh));
}

TEST_F(Effects3DTest, ShakyOffsetsAreWholeNumbersInRangeAndRepeatWithTheSeed) {
    struct Case {
        int range;
        bool shakeZ;
    };
    for (const Case& c : {Case{5, true}, Case{5, false}, Case{1, true}, Case{-3, true}, Case{0, true}}) {
        SCOPED_TRACE("range " + std::to_string(c.range) + (c.shakeZ ? " with z" : " without z"));
        Shaky3D* shaky = Shaky3D::create(1, Size(5, 5), c.range, c.shakeZ);
        Grid3D* grid = start(shaky);
        ASSERT_NE(grid, nullptr);
        const int bound = std::abs(c.range);
        std::srand(42);
        shaky->update(0.3f);
        std::vector<Vec3> first;
        bool zMoved = false;
        forEachVertex(grid, [&](int, int, const Vec3& o, const Vec3& v) {
            first.push_back(v);
            for (float d : {v.x - o.x, v.y - o.y, v.z - o.z}) {
                EXPECT_EQ(d, std::floor(d));
                EXPECT_GE(d, -bound);
                EXPECT_LE(d, bound == 0 ? 0 : bound - 1);
            }
            zMoved = zMoved || v.z != o.z;
        });
        if (!c.shakeZ || bound == 0) {
            EXPECT_FALSE(zMoved);
        } else if (bound >= 5) {
            EXPECT_TRUE(zMoved);
        }

        std::srand(42);
        shaky->update(0.9f);
        size_t k = 0;
        forEachVertex(grid, [&](int, int, const Vec3&, const Vec3& v) { EXPECT_EQ(v, first[k++]); });
    }
}

TEST_F(Effects3DTest, FlipX3DMirrorsThePictureOverItsVerticalAxis) {
    FlipX3D* flip = FlipX3D::create(1);
    ASSERT_NE(flip, nullptr);
    EXPECT_EQ(flip->getGridSize().width, 1.0f);
    EXPECT_FALSE(flip->initWithSize(Size(2, 1), 1));
    EXPECT_TRUE(flip->initWithSize(Size(1, 1), 1));
    Grid3D* grid = start(flip);
    ASSERT_NE(grid, nullptr);

    flip->update(0);
    EXPECT_TRUE(isUndeformed(grid));
    // Half-way: the left column moves in by 1024 (1 - cos 45 degrees), the right column as much
    // the other way, and z opens by floor(1024 / 4).
    flip->update(0.5f);
    const float dx = 1024 - 1024 * std::cos(kPi / 4);
    EXPECT_TRUE(near(grid->vertexAt(cell(0, 0)), Vec3(dx, 0, 256)));
    EXPECT_TRUE(near(grid->vertexAt(cell(0, 1)), Vec3(dx, 1024, 256)));
    EXPECT_TRUE(near(grid->vertexAt(cell(1, 0)), Vec3(1024 - dx, 0, -256)));
    EXPECT_TRUE(near(grid->vertexAt(cell(1, 1)), Vec3(1024 - dx, 1024, -256)));
    flip->update(1);
    EXPECT_NEAR(grid->vertexAt(cell(0, 0)).x, 1024, 1e-3);
    EXPECT_NEAR(grid->vertexAt(cell(1, 1)).x, 0, 1e-3);
    EXPECT_EQ(grid->vertexAt(cell(0, 1)).y, 1024.0f);
}

TEST_F(Effects3DTest, FlipY3DMirrorsThePictureOverItsHorizontalAxis) {
    FlipY3D* flip = FlipY3D::create(1);
    Grid3D* grid = start(flip);
    ASSERT_NE(grid, nullptr);
    EXPECT_NE(dynamic_cast<FlipY3D*>(flip->clone()), nullptr);
    flip->update(0);
    EXPECT_TRUE(isUndeformed(grid));
    flip->update(0.5f);
    const float dy = 1024 - 1024 * std::cos(kPi / 4);
    EXPECT_TRUE(near(grid->vertexAt(cell(0, 0)), Vec3(0, dy, 256)));
    EXPECT_TRUE(near(grid->vertexAt(cell(1, 0)), Vec3(1024, dy, 256)));
    EXPECT_TRUE(near(grid->vertexAt(cell(0, 1)), Vec3(0, 1024 - dy, -256)));
    EXPECT_TRUE(near(grid->vertexAt(cell(1, 1)), Vec3(1024, 1024 - dy, -256)));
    flip->update(1);
    EXPECT_NEAR(grid->vertexAt(cell(1, 0)).y, 1024, 1e-3);
    EXPECT_NEAR(grid->vertexAt(cell(1, 1)).y, 0, 1e-3);
}

// On screen: FlipY3D turns the picture upside down, and Waves slides each row sideways.
TEST_F(Effects3DTest, EffectsSeenThroughTheNodeGrid) {
    node->addChild(square(Color3B(255, 0, 0), 100, 500, 100));
    FlipY3D* flip = FlipY3D::create(1);
    start(flip);
    flip->update(1);
    render(node);
    EXPECT_TRUE(boxIs(redBox(), 100, 424, 199, 523));  // row y drawn at 1023 - y

    // At t = 0.25 with one wave row y moves by sin(pi / 2 + y / 100) x 200: from 200 at the bottom
    // of the 1 x 1 grid to 200 cos(10.24) at its top, linearly in between.
    Waves* waves = Waves::create(1, Size(1, 1), 1, 200, false, true);
    start(waves);
    waves->update(0.25f);
    render(node);
    const double top = 200 * std::cos(10.24);
    const auto shift = [&](double y) { return 200 + (top - 200) * y / 1024; };
    EXPECT_TRUE(boxIs(redBox(), static_cast<int>(std::lround(100 + shift(599.5))), 500,
                      static_cast<int>(std::lround(199 + shift(500.5))), 599, 3));
}

}  // namespace effects3d_test
}  // namespace bolt
