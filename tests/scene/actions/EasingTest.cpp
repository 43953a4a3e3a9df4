/*
 * Checks the easing curves against independently computed values. One table of cases drives the
 * point-by-point test; each row wraps a curve as a float-to-float callable, and its
 * double-precision points are narrowed to float just before the call. Further tests probe what the
 * table cannot show: the joins of the bounce, the fallback for a zero elastic period, and custom
 * curves built from raw value arrays. Static assertions then pin which argument lists compile, and
 * a final test compares tweenByType, code by code, with direct calls of the curves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "bolt/scene/actions/TweenFunction.h"

namespace bolt {
namespace easing_test {

// Expected values are worked out here in double precision from the curves' definitions; the
// curves compute in single precision, hence the tolerance.
constexpr double kTolerance = 2e-6;
constexpr double kPi = 3.14159265358979323846;

// One sample of a curve. Both values stay in double so that the expectation carries no
// single-precision rounding of its own; only t is narrowed, at the call.
struct Point {
    double t;
    double expected;
};
// A row of the table. The callable takes t alone, so a curve with a further argument, such as a
// period or a rate, has to be wrapped in a lambda that fixes it.
struct CurveCase {
    const char* name;
    std::function<float(float)> curve;
    std::vector<Point> points;
};

double elasticWave(double v, double period) {
    return std::sin((v - period / 4.0) * 2.0 * kPi / period);
}

// t = 0, 0.25, 0.5, 0.75 and 1 for every curve, and the extremes of the curves that leave [0, 1].
std::vector<CurveCase> curveCases() {
    const double r2 = std::sqrt(2.0);
    // In-out uses a larger overshoot constant than in and out, 1.70158 * 1.525, about 2.595, so
    // its rows must not reuse backS.
    const double backS = 1.70158, backIO = 1.70158 * 1.525;
    // Back in dips lowest where its derivative 3(s+1)t^2 - 2st vanishes.
    const double backMinT = 2.0 * backS / (3.0 * (backS + 1.0));
    // With backS = 1.70158 the minimum lies at t of about 0.42 and is about -0.1. Back out is the
    // mirror image, so its row expects the peak 1 - backMin, about 1.1, at 1 - backMinT.
    const double backMin = backMinT * backMinT * ((backS + 1.0) * backMinT - backS);
    // Several rows follow from one another, which helps when changing them. Bounce in is 1 minus
    // bounce out at 1 - t: at 0.25 that is 1 - 0.97265625 = 0.02734375. Bounce in-out at 0.25 is
    // half of bounce in at 0.5: 0.234375 / 2 = 0.1171875. The bezier row blends its four values
    // with cubic weights: at 0.25 it gets 0.084375 from 0.2, 0.1125 from 0.8 and 0.015625 from 1,
    // together 0.2125.
    return {
        {"linear", curveLinear, {{0, 0}, {0.25, 0.25}, {0.5, 0.5}, {0.75, 0.75}, {1, 1}}},
        {"sine in",
         curveSineIn,
         {{0, 0},
          {0.25, 1 - std::cos(kPi / 8)},
          {0.5, 1 - r2 / 2},
          {0.75, 1 - std::cos(3 * kPi / 8)},
          {1, 1}}},
        {"sine out",
         curveSineOut,
         {{0, 0}, {0.25, std::sin(kPi / 8)}, {0.5, r2 / 2}, {0.75, std::sin(3 * kPi / 8)}, {1, 1}}},
        {"sine in-out",
         curveSineInOut,
         {{0, 0}, {0.25, 0.5 - r2 / 4}, {0.5, 0.5}, {0.75, 0.5 + r2 / 4}, {1, 1}}},
        {"quadratic in", curveQuadraticIn, {{0, 0}, {0.25, 0.0625}, {0.5, 0.25}, {0.75, 0.5625}, {1, 1}}},
        {"quadratic out", curveQuadraticOut, {{0, 0}, {0.25, 0.4375}, {0.5, 0.75}, {0.75, 0.9375}, {1, 1}}},
        {"quadratic in-out", curveQuadraticInOut, {{0, 0}, {0.25, 0.125}, {0.5, 0.5}, {0.75, 0.875}, {1, 1}}},
        {"cubic in", curveCubicIn, {{0, 0}, {0.25, 0.015625}, {0.5, 0.125}, {0.75, 0.421875}, {1, 1}}},
        {"cubic out", curveCubicOut, {{0, 0}, {0.25, 0.578125}, {0.5, 0.875}, {0.75, 0.984375}, {1, 1}}},
        {"cubic in-out", curveCubicInOut, {{0, 0}, {0.25, 0.0625}, {0.5, 0.5}, {0.75, 0.9375}, {1, 1}}},
        {"quartic in",
         curveQuarticIn,
         {{0, 0}, {0.25, 0.00390625}, {0.5, 0.0625}, {0.75, 0.31640625}, {1, 1}}},
        {"quartic out",
         curveQuarticOut,
         {{0, 0}, {0.25, 0.68359375}, {0.5, 0.9375}, {0.75, 0.99609375}, {1, 1}}},
        {"quartic in-out", curveQuarticInOut, {{0, 0}, {0.25, 0.03125}, {0.5, 0.5}, {0.75, 0.96875}, {1, 1}}},
        {"quintic in",
         curveQuinticIn,
         {{0, 0}, {0.25, 0.0009765625}, {0.5, 0.03125}, {0.75, 0.2373046875}, {1, 1}}},
        {"quintic out",
         curveQuinticOut,
         {{0, 0}, {0.25, 0.7626953125}, {0.5, 0.96875}, {0.75, 0.9990234375}, {1, 1}}},
        {"quintic in-out",
         curveQuinticInOut,
         {{0, 0}, {0.25, 0.015625}, {0.5, 0.5}, {0.75, 0.984375}, {1, 1}}},
        // Exponential in never reaches 1 (it ends at 1 - 0.001); in-out misses both ends by 2^-11.
        {"exponential in",
         curveExponentialIn,
         {{0, 0},
          {0.25, std::pow(2.0, -7.5) - 0.001},
          {0.5, 0.03125 - 0.001},
          {0.75, std::pow(2.0, -2.5) - 0.001},
          {1, 0.999}}},
        {"exponential out",
         curveExponentialOut,
         {{0, 0}, {0.25, 1 - std::pow(2.0, -2.5)}, {0.5, 0.96875}, {0.75, 1 - std::pow(2.0, -7.5)}, {1, 1}}},
        {"exponential in-out",
         curveExponentialInOut,
         {{0, 0.00048828125}, {0.25, 0.015625}, {0.5, 0.5}, {0.75, 0.984375}, {1, 0.99951171875}}},
        {"circle in",
         curveCircleIn,
         {{0, 0},
          {0.25, 1 - std::sqrt(0.9375)},
          {0.5, 1 - std::sqrt(0.75)},
          {0.75, 1 - std::sqrt(0.4375)},
          {1, 1}}},
        {"circle out",
         curveCircleOut,
         {{0, 0}, {0.25, std::sqrt(0.4375)}, {0.5, std::sqrt(0.75)}, {0.75, std::sqrt(0.9375)}, {1, 1}}},
        {"circle in-out",
         curveCircleInOut,
         {{0, 0},
          {0.25, 0.5 * (1 - std::sqrt(0.75))},
          {0.5, 0.5},
          {0.75, 0.5 * (1 + std::sqrt(0.75))},
          {1, 1}}},
        // Period 0.3: at 0.75 (in) and 0.25 (out) the wave is at -1/2; 0.9 and 0.1 are the swings
        // beyond [0, 1].
        {"elastic in",
         [](float t) { return curveElasticIn(t); },
         {{0, 0},
          {0.25, -std::pow(2.0, -7.5) * elasticWave(-0.75, 0.3)},
          {0.5, -std::pow(2.0, -5.0) * elasticWave(-0.5, 0.3)},
          {0.75, std::pow(2.0, -2.5) / 2},
          {0.9, -0.25},
          {1, 1}}},
        {"elastic out",
         [](float t) { return curveElasticOut(t); },
         {{0, 0},
          {0.1, 1.25},
          {0.25, 1 - std::pow(2.0, -2.5) / 2},
          {0.5, std::pow(2.0, -5.0) * elasticWave(0.5, 0.3) + 1},
          {0.75, std::pow(2.0, -7.5) * elasticWave(0.75, 0.3) + 1},
          {1, 1}}},
        {"elastic in-out",
         [](float t) { return curveElasticInOut(t); },
         {{0, 0},
          {0.25, -0.5 * std::pow(2.0, -5.0) * elasticWave(-0.5, 0.3)},
          {0.5, 0.5 * elasticWave(0.0, 0.3) + 1},
          {0.75, 0.5 * std::pow(2.0, -5.0) * elasticWave(0.5, 0.3) + 1},
          {1, 1}}},
        {"elastic in period 0.5",
         [](float t) { return curveElasticIn(t, 0.5f); },
         {{0.5, -std::pow(2.0, -5.0) * elasticWave(-0.5, 0.5)},
          {0.8, -std::pow(2.0, -2.0) * elasticWave(-0.2, 0.5)}}},
        {"back in",
         curveBackIn,
         {{0, 0},
          {0.25, 0.0625 * ((backS + 1) * 0.25 - backS)},
          {0.5, 0.25 * ((backS + 1) * 0.5 - backS)},
          {backMinT, backMin},
          {0.75, 0.5625 * ((backS + 1) * 0.75 - backS)},
          {1, 1}}},
        {"back out",
         curveBackOut,
         {{0, 0},
          {0.25, 0.5625 * ((backS + 1) * -0.75 + backS) + 1},
          {0.5, 0.25 * ((backS + 1) * -0.5 + backS) + 1},
          {1 - backMinT, 1 - backMin},
          {0.75, 0.0625 * ((backS + 1) * -0.25 + backS) + 1},
          {1, 1}}},
        {"back in-out",
         curveBackInOut,
         {{0, 0},
          {0.25, 0.5 * 0.25 * ((backIO + 1) * 0.5 - backIO)},
          {0.5, 0.5},
          {0.75, 0.5 * 0.25 * ((backIO + 1) * -0.5 + backIO) + 1},
          {1, 1}}},
        {"bounce out",
         curveBounceOut,
         {{0, 0}, {0.25, 0.47265625}, {0.5, 0.765625}, {0.75, 0.97265625}, {1, 1}}},
        {"bounce in",
         curveBounceIn,
         {{0, 0}, {0.25, 0.02734375}, {0.5, 0.234375}, {0.75, 0.52734375}, {1, 1}}},
        {"bounce in-out",
         curveBounceInOut,
         {{0, 0}, {0.25, 0.1171875}, {0.5, 0.5}, {0.75, 0.8828125}, {1, 1}}},
        {"rate in 2",
         [](float t) { return curveRateIn(t, 2); },
         {{0, 0}, {0.5, 0.25}, {0.75, 0.5625}, {1, 1}}},
        {"rate out 2",
         [](float t) { return curveRateOut(t, 2); },
         {{0, 0}, {0.25, 0.5}, {0.5, r2 / 2}, {1, 1}}},
        {"rate in-out 3",
         [](float t) { return curveRateInOut(t, 3); },
         {{0, 0}, {0.25, 0.0625}, {0.5, 0.5}, {0.75, 0.9375}, {1, 1}}},
        {"bezier 0 0.2 0.8 1",
         [](float t) { return curveBezier(0, 0.2f, 0.8f, 1, t); },
         {{0, 0}, {0.25, 0.2125}, {0.5, 0.5}, {0.75, 0.7875}, {1, 1}}},
    };
}

// Uses EXPECT rather than ASSERT, so one wrong point does not hide the others.
TEST(EasingTest, CurvesAtChosenPoints) {
    for (const CurveCase& c : curveCases()) {
        // Adds the curve's name to every failure below; the failing assertion itself prints only t
        // and the values.
        SCOPED_TRACE(c.name);
        for (const Point& p : c.points)
            EXPECT_NEAR(c.curve(static_cast<float>(p.t)), p.expected, kTolerance) << "at t = " << p.t;
    }
}

// A wrong offset in one parabola would leave a jump at a join, which the table's quarter steps
// would miss if they fall elsewhere. The first parabola can be checked by hand: the bounce out
// value at 0.25 is 7.5625 * 0.0625, and 7.5625 * (1 / 2.75)^2 is exactly 1.
TEST(EasingTest, BounceParabolasMeetAtTheirThresholds) {
    // Each threshold is a point where the bounce touches 1 from both sides.
    for (double threshold : {1.0 / 2.75, 2.0 / 2.75, 2.5 / 2.75}) {
        SCOPED_TRACE(threshold);
        // Rounding to float may put the value on either side of the true threshold, so this point
        // alone does not tell which parabola was evaluated.
        const float at = static_cast<float>(threshold);
        EXPECT_NEAR(curveBounceShape(at), 1.0, 1e-5);
        // The adjacent floats below and above the threshold make sure that both neighbouring
        // parabolas are covered, whichever way the rounding went.
        EXPECT_NEAR(curveBounceShape(std::nextafter(at, 0.0f)), 1.0, 1e-5);
        EXPECT_NEAR(curveBounceShape(std::nextafter(at, 1.0f)), 1.0, 1e-5);
    }
}

// The sample times stay away from 0 and 1, where the table expects the default elastic curves to
// return plain 0 and 1 and a wrong period could go unnoticed.
TEST(EasingTest, ElasticPeriodZeroFallsBackToTheDefaultPeriods) {
    // In-out uses 0.45; in and out would divide by zero, so they use their 0.3.
    for (float t : {0.1f, 0.3f, 0.6f, 0.9f}) {
        SCOPED_TRACE(t);
        // Compared within 1e-6 rather than by EXPECT_FLOAT_EQ, which allows only four units in the
        // last place, so a 0.45 that is computed and differs slightly from the literal still
        // passes.
        EXPECT_NEAR(curveElasticInOut(t, 0.0f), curveElasticInOut(t, 0.45f), 1e-6);
        EXPECT_FLOAT_EQ(curveElasticIn(t, 0.0f), curveElasticIn(t, 0.3f));
        EXPECT_FLOAT_EQ(curveElasticOut(t, 0.0f), curveElasticOut(t, 0.3f));
    }
    // The 0.45 fallback is a real period, not the 0.3 default.
    EXPECT_NE(curveElasticInOut(0.3f, 0.0f), curveElasticInOut(0.3f, 0.3f));
}

// The array holds x, y pairs, and only the y of each pair may influence the result. The y values
// are weighted as a cubic Bezier over t.
TEST(EasingTest, CustomCurveUsesTheYValuesOfFourPoints) {
    // (0, 0), (0, 0), (1, 1), (1, 1): smoothstep 3t^2 - 2t^3.
    const float smooth[] = {0, 0, 0, 0, 1, 1, 1, 1};
    // The 9s stand in the x places and would throw the result far off if they were read. The y
    // values 0.5, 0, 1, 0.5 also show that a custom curve need not start at 0 or end at 1.
    const float ys[] = {9, 0.5f, 9, 0, 9, 1, 9, 0.5f};
    // Seven values, one short of four full pairs: the boundary just below the smallest usable
    // count.
    const float tooShort[] = {0, 1, 0, 1, 0, 1, 0};
    for (double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        SCOPED_TRACE(t);
        const float ft = static_cast<float>(t);
        const double w = 1 - t;
        // At t = 0.25 this is 3 * 0.0625 - 2 * 0.015625 = 0.15625, the number the dispatch test
        // expects for the same array.
        EXPECT_NEAR(curveCustom(ft, smooth, 8), 3 * t * t - 2 * t * t * t, kTolerance);
        // Cubic weights applied to 0.5, 0, 1, 0.5; the term of the second point drops out because
        // its y is 0. At t = 0.25 the sum is 0.2109375 + 0.140625 + 0.0078125 = 0.359375.
        EXPECT_NEAR(curveCustom(ft, ys, 8), 0.5 * w * w * w + 3 * t * t * w + 0.5 * t * t * t, kTolerance);
        // No parameters at all means the identity: the curve hands back t unchanged.
        EXPECT_FLOAT_EQ(curveCustom(ft, nullptr, 0), ft);
        EXPECT_FLOAT_EQ(curveCustom(ft, tooShort, 7), ft) << "fewer than eight values read as none";
    }
}

// Parameters without their count must not compile: the curve would read none and give t.
template <typename Call, typename = void>
struct CurveCustomCompiles : std::false_type {};
// Selected when a call with these argument types is well formed; otherwise substitution fails
// quietly and the primary template answers false. The types travel inside the function type
// void(Args...) because a pack must come last in a primary class template, while the void slot has
// to follow it.
template <typename... Args>
struct CurveCustomCompiles<void(Args...), std::void_t<decltype(curveCustom(std::declval<Args>()...))>>
    : std::true_type {};
// The same question for tweenByType, answered by overload resolution between two check functions
// instead of a partial specialization.
template <typename... Args>
struct TweenCompiles {
    // The comma expression makes the return type true_type, but only if the tweenByType call
    // before it is valid; if not, this overload drops out.
    template <typename... A>
    static auto check(int) -> decltype(tweenByType(std::declval<A>()...), std::true_type());
    // The ellipsis ranks below the exact match of 0 with int, so this overload wins only when the
    // other one has dropped out.
    template <typename...>
    static std::false_type check(...);
    // decltype does not evaluate the call, so neither check function needs a body.
    static constexpr bool value = decltype(check<Args...>(0))::value;
};
// The positive assertion guards the negative one: a trait that were false for every argument list
// would make the next assertion pass without proving anything.
static_assert(CurveCustomCompiles<void(float, const float*, std::size_t)>::value,
              "curveCustom with its count");
static_assert(!CurveCustomCompiles<void(float, const float*)>::value, "curveCustom needs its count");
// Two forms are allowed, both or neither of pointer and count; the next assertion rules out the
// pointer alone.
static_assert(TweenCompiles<float, int, const float*, std::size_t>::value && TweenCompiles<float, int>::value,
              "tweenByType with parameters and their count, or with none");
static_assert(!TweenCompiles<float, int, const float*>::value, "tweenByType needs the count with parameters");

// Results are compared exactly, not within a tolerance, because dispatching by code should run the
// very same curve as the direct call.
TEST(EasingTest, TweenByTypeDispatchesEachCode) {
    // The index is the type code, so the order of this list is the contract: linear is 0, the
    // elastic curves are 22 to 24 and bounce in-out is 30. An entry inserted in the middle would
    // shift all codes after it.
    const std::vector<std::function<float(float)>> byCode = {
        curveLinear,
        curveSineIn,
        curveSineOut,
        curveSineInOut,
        curveQuadraticIn,
        curveQuadraticOut,
        curveQuadraticInOut,
        curveCubicIn,
        curveCubicOut,
        curveCubicInOut,
        curveQuarticIn,
        curveQuarticOut,
        curveQuarticInOut,
        curveQuinticIn,
        curveQuinticOut,
        curveQuinticInOut,
        curveExponentialIn,
        curveExponentialOut,
        curveExponentialInOut,
        curveCircleIn,
        curveCircleOut,
        curveCircleInOut,
        [](float t) { return curveElasticIn(t); },
        [](float t) { return curveElasticOut(t); },
        [](float t) { return curveElasticInOut(t); },
        curveBackIn,
        curveBackOut,
        curveBackInOut,
        curveBounceIn,
        curveBounceOut,
        curveBounceInOut,
    };
    // Must be an ASSERT: the loop below indexes up to 30 and would run past the end of a shorter
    // list.
    ASSERT_EQ(byCode.size(), 31u);
    // Eight values, enough for a custom curve, and a first value that differs from the default
    // elastic periods, so a code that wrongly read them would be likely to give a different
    // result.
    const float unrelated[] = {0.7f, 1, 2, 3, 4, 5, 6, 7};
    for (int code = 0; code < 31; ++code) {
        SCOPED_TRACE(code);
        for (float t : {0.2f, 0.45f, 0.8f}) {
            EXPECT_EQ(tweenByType(t, code), byCode[code](t));
            // Codes 22 to 24 take their period from the first parameter and are therefore left out
            // here; they are checked with a period of 0.5 further down.
            if (code < 22 || code > 24) {
                EXPECT_EQ(tweenByType(t, code, unrelated, 8), byCode[code](t)) << "parameters ignored";
            }
        }
    }
    // Codes outside -1 to 30 fall back to sine in-out. 31 and -2 are the nearest values on either
    // side of the range.
    for (int code : {31, -2, 1000}) EXPECT_EQ(tweenByType(0.3f, code), curveSineInOut(0.3f)) << code;

    // One value is enough for the elastic codes, unlike the custom curve, which needs eight.
    const float period[] = {0.5f};
    EXPECT_EQ(tweenByType(0.3f, 22, period, 1), curveElasticIn(0.3f, 0.5f));
    EXPECT_EQ(tweenByType(0.3f, 23, period, 1), curveElasticOut(0.3f, 0.5f));
    EXPECT_EQ(tweenByType(0.3f, 24, period, 1), curveElasticInOut(0.3f, 0.5f));
    const float smooth[] = {0, 0, 0, 0, 1, 1, 1, 1};
    // Code -1 selects the custom curve, here the smoothstep: 0.15625 at t = 0.25. Without
    // parameters, as on the next line, it returns t itself.
    EXPECT_NEAR(tweenByType(0.25f, -1, smooth, 8), 0.15625, kTolerance);
    EXPECT_EQ(tweenByType(0.25f, -1), 0.25f);
}

}  // namespace easing_test
}  // namespace bolt
