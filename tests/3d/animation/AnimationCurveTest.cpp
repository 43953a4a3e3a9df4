#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "bolt/3d/animation/AnimationCurve.h"
#include "bolt/foundation/AutoreleasePool.h"

namespace bolt {
namespace animation_curve_tests {

class AnimationCurveTest : public ::testing::Test {
protected:
    void TearDown() override { AutoreleasePoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(AnimationCurveTest, LinearCurveAtChosenTimes) {
    const float times[] = {0.0f, 1.0f, 2.0f};
    const float values[] = {0, 0, 0, 2, 4, 6, 2, 4, 10};
    auto* curve = AnimationCurve<3>::create(times, values, 3);
    ASSERT_NE(curve, nullptr);

    struct Case {
        float time;
        float x, y, z;
    };
    const Case cases[] = {
        {-1.0f, 0, 0, 0},    // before the first key: the first key
        {0.0f, 0, 0, 0},     //
        {0.25f, 0.5f, 1, 1.5f},
        {1.0f, 2, 4, 6},     // exactly on a middle key: that key (the interval starting there, t = 0)
        {1.5f, 2, 4, 8},
        {2.0f, 2, 4, 10},    // the last key and everything after it
        {5.0f, 2, 4, 10},
    };
    for (const Case& c : cases) {
        float out[3] = {-7, -7, -7};
        curve->evaluate(c.time, out, CurveEvaluation::Linear);
        EXPECT_FLOAT_EQ(out[0], c.x) << c.time;
        EXPECT_FLOAT_EQ(out[1], c.y) << c.time;
        EXPECT_FLOAT_EQ(out[2], c.z) << c.time;
    }
    EXPECT_EQ(curve->findKeyIndex(1.0f), 1);
    EXPECT_EQ(curve->findKeyIndex(0.5f), 0);
    EXPECT_EQ(curve->findKeyIndex(9.0f), -1);
}

TEST_F(AnimationCurveTest, OneKeyHoldsForEveryTimeAndModeAndTheCopyIsItsOwn) {
    const float time = 0.5f;
    float value[] = {1, 2, 3};
    auto* curve = AnimationCurve<3>::create(&time, value, 1);
    value[0] = 99;  // the curve keeps its own copy
    for (float t : {-3.0f, 0.5f, 0.7f, 40.0f}) {
        float out[3] = {};
        curve->evaluate(t, out, CurveEvaluation::Nearest);
        EXPECT_FLOAT_EQ(out[0], 1) << t;
        EXPECT_FLOAT_EQ(out[2], 3) << t;
    }
    EXPECT_EQ(AnimationCurve<3>::create(&time, value, 0), nullptr);
}

TEST_F(AnimationCurveTest, NearestUnknownAndUserModesBetweenKeys) {
    const float times[] = {0.0f, 1.0f};
    const float values[] = {1, 1, 1, 3, 3, 3};
    auto* curve = AnimationCurve<3>::create(times, values, 2);

    float out[3] = {};
    curve->evaluate(0.5f, out, CurveEvaluation::Nearest);  // half-way: the earlier key
    EXPECT_FLOAT_EQ(out[0], 1);
    curve->evaluate(0.51f, out, CurveEvaluation::Nearest);
    EXPECT_FLOAT_EQ(out[0], 3);

    float untouched[3] = {-5, -5, -5};
    curve->evaluate(0.5f, untouched, static_cast<CurveEvaluation>(4));
    EXPECT_FLOAT_EQ(untouched[0], -5);
    curve->evaluate(2.0f, untouched, static_cast<CurveEvaluation>(4));  // past the end it still copies
    EXPECT_FLOAT_EQ(untouched[0], 3);

    curve->evaluate(0.5f, untouched, CurveEvaluation::UserFunction);  // no function: nothing written
    EXPECT_FLOAT_EQ(untouched[0], 3);
    float seen = -1;
    curve->setEvaluateFun([&seen](float time, float* dst) {
        seen = time;
        dst[0] = 42;
    });
    curve->evaluate(0.25f, out, CurveEvaluation::UserFunction);
    EXPECT_FLOAT_EQ(seen, 0.25f);  // the time itself, not the fraction between the keys
    EXPECT_FLOAT_EQ(out[0], 42);
}

// What a curve writes goes straight into bones: every time gives values. A NaN time (an action made
// with a frame rate of 0 asks for one) reads the first key; a time on two keys at one time reads
// them, not 0 / 0.
TEST_F(AnimationCurveTest, EveryTimeWritesANumber) {
    const float times[] = {0.0f, 1.0f, 1.0f, 2.0f};
    const float values[] = {10, 10, 10, 20, 20, 20, 30, 30, 30, 40, 40, 40};
    auto* curve = AnimationCurve<3>::create(times, values, 4);
    const struct Case {
        float time;
        float expected;
    } cases[] = {
        {std::numeric_limits<float>::quiet_NaN(), 10},
        {1.0f, 20},
    };
    for (const Case& c : cases) {
        for (CurveEvaluation mode : {CurveEvaluation::Linear, CurveEvaluation::Nearest}) {
            float out[3] = {-7, -7, -7};
            curve->evaluate(c.time, out, mode);
            EXPECT_EQ(out[0], c.expected) << c.time << " mode " << static_cast<int>(mode);
            EXPECT_EQ(out[2], c.expected) << c.time << " mode " << static_cast<int>(mode);
        }
    }
    const float turns[] = {0, 0, 0, 1, 0, 0, 1, 0};
    auto* rotation = AnimationCurve<4>::create(times, turns, 2);
    float out[4] = {-7, -7, -7, -7};
    rotation->evaluate(std::numeric_limits<float>::quiet_NaN(), out, CurveEvaluation::QuatSlerp);
    EXPECT_EQ(out[3], 1.0f);
}

TEST_F(AnimationCurveTest, QuaternionCurveSlerpsBetweenRotations) {
    // From no rotation to a half turn about z: a quarter of the way is 45 degrees about z.
    const float times[] = {0.0f, 1.0f};
    const float values[] = {0, 0, 0, 1, 0, 0, 1, 0};
    auto* curve = AnimationCurve<4>::create(times, values, 2);
    float out[4] = {};
    curve->evaluate(0.25f, out, CurveEvaluation::QuatSlerp);
    const float half = 0.3926991f;  // half of 45 degrees
    EXPECT_NEAR(out[0], 0, 1e-5f);
    EXPECT_NEAR(out[2], std::sin(half), 1e-5f);
    EXPECT_NEAR(out[3], std::cos(half), 1e-5f);
}

}  // namespace animation_curve_tests
}  // namespace bolt
