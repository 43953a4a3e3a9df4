#pragma once

#include <cstddef>

namespace bolt {

// Easing curves: pure functions from a normalised time t (0 at the start, 1 at the end) to an eased
// progress, in single precision. Several curves leave [0, 1] on purpose (back, elastic) and the
// exponential ones miss 0 or 1 slightly at the ends.

float curveLinear(float t);

float curveSineIn(float t);
float curveSineOut(float t);
float curveSineInOut(float t);

float curveQuadraticIn(float t);
float curveQuadraticOut(float t);
float curveQuadraticInOut(float t);

float curveCubicIn(float t);
float curveCubicOut(float t);
float curveCubicInOut(float t);

float curveQuarticIn(float t);
float curveQuarticOut(float t);
float curveQuarticInOut(float t);

float curveQuinticIn(float t);
float curveQuinticOut(float t);
float curveQuinticInOut(float t);

float curveExponentialIn(float t);
float curveExponentialOut(float t);
float curveExponentialInOut(float t);

float curveCircleIn(float t);
float curveCircleOut(float t);
float curveCircleInOut(float t);

// A period of 0 has no curve; in and out then use their default 0.3 and in-out uses 0.45.
float curveElasticIn(float t, float period = 0.3f);
float curveElasticOut(float t, float period = 0.3f);
float curveElasticInOut(float t, float period = 0.3f);

float curveBackIn(float t);
float curveBackOut(float t);
float curveBackInOut(float t);

// The bouncing parabolas the three bounce curves are made of.
float curveBounceShape(float t);
float curveBounceIn(float t);
float curveBounceOut(float t);
float curveBounceInOut(float t);

float curveRateIn(float t, float rate);
float curveRateOut(float t, float rate);
float curveRateInOut(float t, float rate);

// The cubic Bezier through p0..p3 at t.
float curveBezier(float p0, float p1, float p2, float p3, float t);

// The y values of four (x, y) points, params[1], [3], [5] and [7], as a cubic Bezier in t. Fewer than
// eight parameters (or none) give t. The count is required, so that a call cannot forget it.
float curveCustom(float t, const float* params, std::size_t paramCount);

// The curve chosen by an editor curve code:
//   -1 custom (with the parameters), 0 linear,
//    1-3 sine, 4-6 quadratic, 7-9 cubic, 10-12 quartic, 13-15 quintic, 16-18 exponential,
//   19-21 circle, 22-24 elastic, 25-27 back, 28-30 bounce (each as in, out, in-out);
//   any other code: sine in-out.
// The elastic codes take their period from the first parameter when there is one, else 0.3; the
// other codes ignore the parameters. Parameters always come with their count (there is no
// default for it): without the count a custom curve would read none and silently give t.
float tweenByType(float t, int type, const float* params, std::size_t paramCount);
// The same without parameters.
float tweenByType(float t, int type);

}  // namespace bolt
