/*
 * Samples circles, Bezier curves and splines into vectors of points that the caller joins up
 * itself. Each function follows the same path: it turns down an unusable segment count, limits the
 * rest with capped, sets the memory aside through reserve, then evaluates the curve step by step.
 * An empty vector is the answer both for bad input and for a failed reservation. No state is kept
 * between calls.
 */
#include "bolt/text-and-drawing/drawing/CurvePoints.h"

#include <cmath>
#include <new>
#include <stdexcept>

#include "bolt/scene/actions/CardinalSpline.h"

namespace bolt {
namespace drawing_detail {

namespace {

// A count too large to hold draws nothing rather than ending the program.
bool reserve(std::vector<Vec2>& points, size_t count) {
    // The two exceptions differ: length_error means the count is beyond what a vector can ever
    // hold, bad_alloc that the memory was not there. Once this succeeds, the sampling loops add
    // their points without reallocating.
    try {
        points.reserve(count);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

int capped(int segments) {
    return segments > kMaxCurveSegments ? kMaxCurveSegments : segments;
}

}  // namespace

std::vector<Vec2> circlePoints(const Vec2& center, float radius, float angle, int segments, float scaleX,
                               float scaleY) {
    std::vector<Vec2> points;
    if (segments < 1) return points;
    segments = capped(segments);
    // The loop adds segments + 1 points; the spare slot lets drawCircle append the centre without
    // a reallocation.
    if (!reserve(points, static_cast<size_t>(segments) + 2)) return points;
    const float step = kTwoPi / static_cast<float>(segments);
    // With 4 segments, radius 10, angle 0 and both scales 1, the points are (10,0), (0,10),
    // (-10,0), (0,-10) and (10,0) again, up to float rounding.
    for (int j = 0; j <= segments; ++j) {
        const float a = step * static_cast<float>(j) + angle;
        points.emplace_back(center.x + std::cos(a) * radius * scaleX,
                            center.y + std::sin(a) * radius * scaleY);
    }
    return points;
}

std::vector<Vec2> quadBezierPoints(const Vec2& origin, const Vec2& control, const Vec2& destination,
                                   int segments) {
    std::vector<Vec2> points;
    if (segments < 0) return points;
    segments = capped(segments);
    if (!reserve(points, static_cast<size_t>(segments) + 1)) return points;
    float t = 0.0f;
    // For 0 segments the loop is skipped, so the division by segments below is never reached. With
    // 4 segments it samples t = 0, 0.25, 0.5 and 0.75.
    for (int k = 0; k < segments; ++k) {
        const float u = 1.0f - t;
        points.emplace_back(u * u * origin.x + 2.0f * t * u * control.x + t * t * destination.x,
                            u * u * origin.y + 2.0f * t * u * control.y + t * t * destination.y);
        t += 1.0f / static_cast<float>(segments);
    }
    // Added as given rather than computed at t = 1, so rounding gathered in t cannot move the
    // curve's end.
    points.push_back(destination);
    return points;
}

std::vector<Vec2> cubicBezierPoints(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                                    const Vec2& destination, int segments) {
    std::vector<Vec2> points;
    if (segments < 0) return points;
    segments = capped(segments);
    if (!reserve(points, static_cast<size_t>(segments) + 1)) return points;
    float t = 0.0f;
    for (int k = 0; k < segments; ++k) {
        const float u = 1.0f - t;
        // The four weights add up to 1; at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
        const float w0 = u * u * u;
        const float w1 = 3.0f * t * u * u;
        const float w2 = 3.0f * t * t * u;
        const float w3 = t * t * t;
        points.emplace_back(w0 * origin.x + w1 * control1.x + w2 * control2.x + w3 * destination.x,
                            w0 * origin.y + w1 * control1.y + w2 * control2.y + w3 * destination.y);
        t += 1.0f / static_cast<float>(segments);
    }
    points.push_back(destination);
    return points;
}

std::vector<Vec2> cardinalSplinePoints(const PointArray* config, float tension, int segments) {
    std::vector<Vec2> points;
    if (!config || config->count() == 0 || segments < 1) return points;
    segments = capped(segments);
    const ssize_t count = config->count();
    if (!reserve(points, static_cast<size_t>(segments) + 1)) return points;
    const float delta = 1.0f / static_cast<float>(count);
    for (int i = 0; i <= segments; ++i) {
        const float dt = static_cast<float>(i) / static_cast<float>(segments);
        ssize_t index;
        float lt;
        // Without this case dt / delta would give index = count, one past the last control point.
        if (dt == 1.0f) {
            index = count - 1;
            lt = 1.0f;
        } else {
            // Each control point owns 1 / count of the curve, and lt is the position inside that
            // share. With 4 points and 8 segments, i = 3 gives dt = 0.375, index 1 and lt = 0.5.
            index = static_cast<ssize_t>(dt / delta);
            lt = (dt - delta * static_cast<float>(index)) / delta;
        }
        // The four neighbours run past both ends of the array: the first sample asks for index -1,
        // the last for count + 1.
        const Vec2 p0 = config->pointAtClamped(index - 1);
        const Vec2 p1 = config->pointAtClamped(index);
        const Vec2 p2 = config->pointAtClamped(index + 1);
        const Vec2 p3 = config->pointAtClamped(index + 2);
        points.push_back(cardinalSplineAt(p0, p1, p2, p3, tension, lt));
    }
    return points;
}

}  // namespace drawing_detail
}  // namespace bolt
