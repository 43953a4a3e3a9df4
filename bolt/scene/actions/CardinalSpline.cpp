/*
 * Stores the control points of a path and evaluates the curve between them. The array owns a
 * separate heap object for each point, so copies and reversed copies allocate new points and share
 * nothing with their source. A caller walking the path can ask pointAtClamped for the neighbours
 * of a segment, even past the ends, and pass the four points to cardinalSplineAt.
 */
#include "bolt/scene/actions/CardinalSpline.h"

#include <algorithm>
#include <new>
#include <unordered_set>

#include "bolt/foundation/Log.h"

namespace bolt {

PointArray* PointArray::create() {
    auto* array = new (std::nothrow) PointArray();
    if (array) array->autorelease();
    return array;
}

PointArray::~PointArray() {
    deletePoints();
}

void PointArray::deletePoints() {
    for (Vec2* point : _points) delete point;
    _points.clear();
}

void PointArray::appendPoint(const Vec2& point) {
    _points.push_back(new Vec2(point));
}

void PointArray::insertPoint(const Vec2& point, ssize_t index) {
    if (index < 0 || index > count()) {
        printLog("PointArray::insertPoint: index %zd outside 0..%zd", index, count());
        return;
    }
    _points.insert(_points.begin() + index, new Vec2(point));
}

// Writes into the existing object, so pointers obtained through getPoints stay valid.
void PointArray::replacePoint(const Vec2& point, ssize_t index) {
    if (index < 0 || index >= count()) {
        printLog("PointArray::replacePoint: index %zd outside 0..%zd", index, count() - 1);
        return;
    }
    *_points[static_cast<size_t>(index)] = point;
}

void PointArray::removePointAt(ssize_t index) {
    if (index < 0 || index >= count()) {
        printLog("PointArray::removePointAt: index %zd outside 0..%zd", index, count() - 1);
        return;
    }
    auto it = _points.begin() + index;
    // erase drops only the pointer, so the point itself has to be deleted first.
    delete *it;
    _points.erase(it);
}

Vec2 PointArray::pointAtClamped(ssize_t index) const {
    // Without this test the clamp below would yield index 0 and read from an empty vector.
    if (_points.empty()) {
        printLog("PointArray::pointAtClamped: the array is empty");
        return Vec2::ZERO;
    }
    // With three points, -1 becomes 0 and 5 becomes 2.
    const ssize_t clamped = std::max<ssize_t>(0, std::min(index, count() - 1));
    return *_points[static_cast<size_t>(clamped)];
}

void PointArray::setPoints(std::vector<Vec2*> points) {
    points.erase(std::remove(points.begin(), points.end(), nullptr), points.end());
    // Points handed back to the array they came from stay alive; only the ones left out go.
    std::unordered_set<Vec2*> kept(points.begin(), points.end());
    // Holding A and B and given B and C, this deletes A and keeps B as the same object.
    for (Vec2* point : _points)
        if (kept.count(point) == 0) delete point;
    _points = std::move(points);
}

PointArray* PointArray::reversed() const {
    PointArray* array = PointArray::create();
    if (!array) return nullptr;
    array->_points.reserve(_points.size());
    for (auto it = _points.rbegin(); it != _points.rend(); ++it) array->_points.push_back(new Vec2(**it));
    return array;
}

PointArray* PointArray::clone() const {
    PointArray* array = PointArray::create();
    if (!array) return nullptr;
    array->_points.reserve(_points.size());
    for (const Vec2* point : _points) array->_points.push_back(new Vec2(*point));
    return array;
}

// Weighs the four points. At t 0 the weights are 0, 1, 0, 0 and at t 1 they are 0, 0, 1, 0, so
// neighbouring segments meet at their shared control point. In between they still add up to 1:
// tension 0 at t 0.5 gives -0.0625, 0.5625, 0.5625, -0.0625.
Vec2 cardinalSplineAt(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3, float tension,
                      float t) {
    const float t2 = t * t;
    const float t3 = t2 * t;
    // Tension 1 makes this 0, which takes p0 and p3 out of the result.
    const float s = (1.0f - tension) / 2.0f;

    const float b1 = s * ((-t3 + (2.0f * t2)) - t);
    const float b2 = s * (-t3 + t2) + (2.0f * t3 - 3.0f * t2 + 1.0f);
    const float b3 = s * (t3 - 2.0f * t2 + t) + (-2.0f * t3 + 3.0f * t2);
    const float b4 = s * (t3 - t2);

    return Vec2(p0.x * b1 + p1.x * b2 + p2.x * b3 + p3.x * b4, p0.y * b1 + p1.y * b2 + p2.y * b3 + p3.y * b4);
}

}  // namespace bolt
