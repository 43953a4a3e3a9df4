#pragma once

#include <vector>

#include "bolt/foundation/math/Vec2.h"

namespace bolt {

class PointArray;

// The point lists behind the curves of the immediate primitives and of the draw node, so that both
// draw the same shapes. Main thread or not: they only compute.
namespace drawing_detail {

// 2 pi as the float the circle formulas have always used.
constexpr float kTwoPi = 6.2831855f;

// The most segments a curve is cut into; a larger count (scripts pass any number) is drawn with
// this many, far finer than any screen shows, instead of building a point list of that size.
constexpr int kMaxCurveSegments = 1 << 16;

// Each list is cut into at most kMaxCurveSegments segments.
//
// Points j = 0 .. segments on the ellipse (point `segments` repeats point 0). Empty for a segment
// count below 1, which has no angle step.
std::vector<Vec2> circlePoints(const Vec2& center, float radius, float angle, int segments, float scaleX,
                               float scaleY);

// segments + 1 points, the last one the destination itself (one point for segments 0). Empty for a
// negative count.
std::vector<Vec2> quadBezierPoints(const Vec2& origin, const Vec2& control, const Vec2& destination,
                                   int segments);
std::vector<Vec2> cubicBezierPoints(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                                    const Vec2& destination, int segments);

// segments + 1 points on the cardinal spline through the array. Empty for a null or empty array or
// a segment count below 1 (the step 1 / segments would not be a number).
std::vector<Vec2> cardinalSplinePoints(const PointArray* config, float tension, int segments);

}  // namespace drawing_detail
}  // namespace bolt
