/*
 * Computes eased progress with plain arithmetic and no state, so calls can come in any order.
 * tweenByType picks a curve by its number and passes on parameters only to the custom and elastic
 * curves. In most families the out form is the in form turned around, 1 - in(1 - t), and the
 * in-out form fits a half-height copy of each into the two halves of t. Changing one form
 * therefore usually means changing its partners too.
 */
#include "bolt/scene/actions/TweenFunction.h"

#include <cmath>

namespace bolt {
namespace tween_function_detail {

constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr float kBackOvershoot = 1.70158f;
constexpr float kBackInOutOvershoot = 2.5949094f;  // 1.70158 * 1.525
// Close to 2^-10 (about 0.000977), which is what the power in curveExponentialIn comes to at t =
// 0.
constexpr float kExponentialFloor = 0.001f;
constexpr float kElasticDefaultPeriod = 0.3f;
constexpr float kElasticInOutDefaultPeriod = 0.3f * 1.5f;
constexpr float kBounceFactor = 7.5625f;

inline float powerOfTwo(float x) {
    return std::pow(2.0f, x);
}

// The oscillation the elastic curves share: sin((v - p/4) * 2pi / p).
inline float elasticWave(float v, float period) {
    return std::sin((v - period / 4.0f) * (kPi * 2.0f) / period);
}

}  // namespace tween_function_detail

float curveLinear(float t) {
    return t;
}

float curveSineIn(float t) {
    return 1.0f - std::cos(t * tween_function_detail::kHalfPi);
}

float curveSineOut(float t) {
    return std::sin(t * tween_function_detail::kHalfPi);
}

float curveSineInOut(float t) {
    // The cosine falls from 1 to -1 over the run, so the result rises from 0 through 0.5 at the
    // middle to 1.
    return -0.5f * (std::cos(tween_function_detail::kPi * t) - 1.0f);
}

float curveQuadraticIn(float t) {
    return t * t;
}

float curveQuadraticOut(float t) {
    return -t * (t - 2.0f);
}

float curveQuadraticInOut(float t) {
    // u runs from 0 to 2, and each half of the curve has its own formula. Both give 0.5 at u = 1,
    // so there is no jump. For t = 0.75, u is 1.5 and v is 0.5, which gives 0.875.
    float u = t * 2.0f;
    if (u < 1.0f) return 0.5f * u * u;
    float v = u - 1.0f;
    return -0.5f * (v * (v - 2.0f) - 1.0f);
}

float curveCubicIn(float t) {
    return t * t * t;
}

float curveCubicOut(float t) {
    float v = t - 1.0f;
    return v * v * v + 1.0f;
}

float curveCubicInOut(float t) {
    float u = t * 2.0f;
    if (u < 1.0f) return 0.5f * u * u * u;
    // v runs from -1 to 0 here, unlike the quadratic version. For t = 0.75 it is -0.5, giving 0.5
    // * (-0.125 + 2) = 0.9375.
    float v = u - 2.0f;
    return 0.5f * (v * v * v + 2.0f);
}

float curveQuarticIn(float t) {
    return t * t * t * t;
}

float curveQuarticOut(float t) {
    float v = t - 1.0f;
    // An even power loses the sign of v, so the result is negated where the cubic and quintic
    // forms add. At t = 0.5 this is -(0.0625 - 1) = 0.9375.
    return -(v * v * v * v - 1.0f);
}

float curveQuarticInOut(float t) {
    float u = t * 2.0f;
    if (u < 1.0f) return 0.5f * u * u * u * u;
    float v = u - 2.0f;
    return -0.5f * (v * v * v * v - 2.0f);
}

float curveQuinticIn(float t) {
    return t * t * t * t * t;
}

float curveQuinticOut(float t) {
    float v = t - 1.0f;
    return v * v * v * v * v + 1.0f;
}

float curveQuinticInOut(float t) {
    float u = t * 2.0f;
    if (u < 1.0f) return 0.5f * u * u * u * u * u;
    float v = u - 2.0f;
    return 0.5f * (v * v * v * v * v + 2.0f);
}

float curveExponentialIn(float t) {
    // Without this the start would be slightly below 0. The other end has no such test: t = 1
    // gives 1 - 0.001 = 0.999.
    if (t == 0.0f) return 0.0f;
    return tween_function_detail::powerOfTwo(10.0f * (t - 1.0f)) - tween_function_detail::kExponentialFloor;
}

float curveExponentialOut(float t) {
    // The formula alone would stop at about 0.99902 and leave the eased value short of its end.
    if (t == 1.0f) return 1.0f;
    return 1.0f - tween_function_detail::powerOfTwo(-10.0f * t);
}

float curveExponentialInOut(float t) {
    float u = t * 2.0f;
    // Neither end is pinned: t = 0 gives about 0.0005 and t = 1 about 0.9995.
    if (u < 1.0f) return 0.5f * tween_function_detail::powerOfTwo(10.0f * (u - 1.0f));
    return 0.5f * (2.0f - tween_function_detail::powerOfTwo(-10.0f * (u - 1.0f)));
}

float curveCircleIn(float t) {
    // t must stay within -1 to 1, or the square root gets a negative number and gives NaN. For t =
    // 0.6 the result is 1 - 0.8 = 0.2.
    return -(std::sqrt(1.0f - t * t) - 1.0f);
}

float curveCircleOut(float t) {
    float v = t - 1.0f;
    return std::sqrt(1.0f - v * v);
}

float curveCircleInOut(float t) {
    float u = t * 2.0f;
    if (u < 1.0f) return -0.5f * (std::sqrt(1.0f - u * u) - 1.0f);
    float v = u - 2.0f;
    return 0.5f * (std::sqrt(1.0f - v * v) + 1.0f);
}

float curveElasticIn(float t, float period) {
    if (t == 0.0f || t == 1.0f) return t;
    // A zero period would divide by zero and hand NaN to the eased action.
    if (period == 0.0f) period = tween_function_detail::kElasticDefaultPeriod;
    float v = t - 1.0f;
    // The wave is -1 at v = 0, whatever the period, so the leading minus brings the curve to 1 at
    // the end.
    return -tween_function_detail::powerOfTwo(10.0f * v) * tween_function_detail::elasticWave(v, period);
}

float curveElasticOut(float t, float period) {
    if (t == 0.0f || t == 1.0f) return t;
    if (period == 0.0f) period = tween_function_detail::kElasticDefaultPeriod;
    return tween_function_detail::powerOfTwo(-10.0f * t) * tween_function_detail::elasticWave(t, period) +
           1.0f;
}

float curveElasticInOut(float t, float period) {
    if (t == 0.0f || t == 1.0f) return t;
    if (period == 0.0f) period = tween_function_detail::kElasticInOutDefaultPeriod;
    // v runs from -1 to 1, growing the wave in the first half and damping it in the second. Both
    // formulas give 0.5 at v = 0.
    float v = t * 2.0f - 1.0f;
    if (v < 0.0f)
        return -0.5f * tween_function_detail::powerOfTwo(10.0f * v) *
               tween_function_detail::elasticWave(v, period);
    return tween_function_detail::powerOfTwo(-10.0f * v) * tween_function_detail::elasticWave(v, period) *
               0.5f +
           1.0f;
}

float curveBackIn(float t) {
    const float s = tween_function_detail::kBackOvershoot;
    // The bracket is negative while t is below s / (s + 1), about 0.63, so the curve first pulls
    // back: t = 0.3 gives about -0.08.
    return t * t * ((s + 1.0f) * t - s);
}

float curveBackOut(float t) {
    const float s = tween_function_detail::kBackOvershoot;
    float v = t - 1.0f;
    // The same shape turned around: it passes 1 and returns, so t = 0.7 gives about 1.08.
    return v * v * ((s + 1.0f) * v + s) + 1.0f;
}

float curveBackInOut(float t) {
    const float s = tween_function_detail::kBackInOutOvershoot;
    float u = t * 2.0f;
    if (u < 1.0f) return 0.5f * u * u * ((s + 1.0f) * u - s);
    float v = u - 2.0f;
    return 0.5f * v * v * ((s + 1.0f) * v + s) + 1.0f;
}

float curveBounceShape(float t) {
    const float k = tween_function_detail::kBounceFactor;
    // The thresholds are compared in double precision so the parabolas meet where they should.
    double at = t;
    if (at < 1.0 / 2.75) return k * t * t;
    if (at < 2.0 / 2.75) {
        float v = t - 1.5f / 2.75f;
        return k * v * v + 0.75f;
    }
    if (at < 2.5 / 2.75) {
        float v = t - 2.25f / 2.75f;
        return k * v * v + 0.9375f;
    }
    float v = t - 2.625f / 2.75f;
    return k * v * v + 0.984375f;
}

float curveBounceIn(float t) {
    return 1.0f - curveBounceShape(1.0f - t);
}

float curveBounceOut(float t) {
    return curveBounceShape(t);
}

float curveBounceInOut(float t) {
    // Each half runs the whole shape at double speed and half height: t = 0.25 gives 0.5 * (1 -
    // 0.765625), about 0.117, and t = 0.75 gives about 0.883.
    if (t < 0.5f) return 0.5f * (1.0f - curveBounceShape(1.0f - t * 2.0f));
    return 0.5f * curveBounceShape(t * 2.0f - 1.0f) + 0.5f;
}

float curveRateIn(float t, float rate) {
    return std::pow(t, rate);
}

float curveRateOut(float t, float rate) {
    // The reciprocal exponent makes this the inverse of curveRateIn: at rate 2, 0.5 goes to 0.25
    // there and 0.25 goes back to 0.5 here.
    return std::pow(t, 1.0f / rate);
}

float curveRateInOut(float t, float rate) {
    float u = t * 2.0f;
    if (u < 1.0f) return 0.5f * std::pow(u, rate);
    return 1.0f - 0.5f * std::pow(2.0f - u, rate);
}

float curveBezier(float p0, float p1, float p2, float p3, float t) {
    float w = 1.0f - t;
    return w * w * w * p0 + 3.0f * t * w * w * p1 + 3.0f * t * t * w * p2 + t * t * t * p3;
}

float curveCustom(float t, const float* params, std::size_t paramCount) {
    // Reading eight values from a shorter array would run past its end.
    if (!params || paramCount < 8) return t;
    float w = 1.0f - t;
    // The ends come straight from the data: t = 0 gives params[1] and t = 1 gives params[7],
    // whether or not these are 0 and 1.
    return params[1] * w * w * w + 3.0f * params[3] * t * w * w + 3.0f * params[5] * t * t * w +
           params[7] * t * t * t;
}

float tweenByType(float t, int type) {
    return tweenByType(t, type, nullptr, 0);
}

float tweenByType(float t, int type, const float* params, std::size_t paramCount) {
    switch (type) {
        case -1:
            return curveCustom(t, params, paramCount);
        case 0:
            return curveLinear(t);
        case 1:
            return curveSineIn(t);
        case 2:
            return curveSineOut(t);
        case 3:
            return curveSineInOut(t);
        case 4:
            return curveQuadraticIn(t);
        case 5:
            return curveQuadraticOut(t);
        case 6:
            return curveQuadraticInOut(t);
        case 7:
            return curveCubicIn(t);
        case 8:
            return curveCubicOut(t);
        case 9:
            return curveCubicInOut(t);
        case 10:
            return curveQuarticIn(t);
        case 11:
            return curveQuarticOut(t);
        case 12:
            return curveQuarticInOut(t);
        case 13:
            return curveQuinticIn(t);
        case 14:
            return curveQuinticOut(t);
        case 15:
            return curveQuinticInOut(t);
        case 16:
            return curveExponentialIn(t);
        case 17:
            return curveExponentialOut(t);
        case 18:
            return curveExponentialInOut(t);
        case 19:
            return curveCircleIn(t);
        case 20:
            return curveCircleOut(t);
        case 21:
            return curveCircleInOut(t);
        case 22:
        case 23:
        case 24: {
            // Code 24 without parameters also gets 0.3; the in-out default of 0.45 applies only
            // when a period of 0 is passed in.
            float period =
                params && paramCount > 0 ? params[0] : tween_function_detail::kElasticDefaultPeriod;
            if (type == 22) return curveElasticIn(t, period);
            if (type == 23) return curveElasticOut(t, period);
            return curveElasticInOut(t, period);
        }
        case 25:
            return curveBackIn(t);
        case 26:
            return curveBackOut(t);
        case 27:
            return curveBackInOut(t);
        case 28:
            return curveBounceIn(t);
        case 29:
            return curveBounceOut(t);
        case 30:
            return curveBounceInOut(t);
        default:
            return curveSineInOut(t);
    }
}

}  // namespace bolt
