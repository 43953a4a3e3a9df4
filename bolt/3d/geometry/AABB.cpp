/*
 * Keeps a box as two corners and answers containment and overlap questions by comparing them axis
 * by axis. An empty box is stored with inverted corners, which lets updateMinMax and
 * expandToInclude grow it without a special case. transform relies on this too: it empties the box
 * and refits it to the moved corners.
 */
#include "bolt/3d/geometry/AABB.h"

#include <algorithm>

namespace bolt {

namespace aabb_detail {
// Growing an empty box gives exact bounds for coordinates from -99999 to 99999, since a point has
// to pass these starting values to replace them.
constexpr float kEmptyExtent = 99999.0f;

bool withinRange(float value, float low, float high) {
    return value >= low && value <= high;
}
}  // namespace aabb_detail

AABB::AABB() {
    reset();
}

AABB::AABB(const Vec3& min, const Vec3& max) : _min(min), _max(max) {}

void AABB::reset() {
    using aabb_detail::kEmptyExtent;
    _min.set(kEmptyExtent, kEmptyExtent, kEmptyExtent);
    _max.set(-kEmptyExtent, -kEmptyExtent, -kEmptyExtent);
}

void AABB::set(const Vec3& min, const Vec3& max) {
    _min = min;
    _max = max;
}

Vec3 AABB::getCenter() const {
    return (_min + _max) * 0.5f;
}

void AABB::getCorners(Vec3* dst) const {
    dst[0].set(_min.x, _max.y, _max.z);
    dst[1].set(_min.x, _min.y, _max.z);
    dst[2].set(_max.x, _min.y, _max.z);
    dst[3].set(_max.x, _max.y, _max.z);
    dst[4].set(_max.x, _max.y, _min.z);
    dst[5].set(_max.x, _min.y, _min.z);
    dst[6].set(_min.x, _min.y, _min.z);
    dst[7].set(_min.x, _max.y, _min.z);
}

bool AABB::containPoint(const Vec3& point) const {
    using aabb_detail::withinRange;
    return withinRange(point.x, _min.x, _max.x) && withinRange(point.y, _min.y, _max.y) &&
           withinRange(point.z, _min.z, _max.z);
}

bool AABB::isEmpty() const {
    return _min.x > _max.x || _min.y > _max.y || _min.z > _max.z;
}

void AABB::updateMinMax(const Vec3* points, int count) {
    for (int i = 0; i < count; ++i) {
        const Vec3& p = points[i];
        // Minimum and maximum are tested independently, not with an else, because the first point
        // put into an empty box must set both.
        if (_min.x > p.x) _min.x = p.x;
        if (_min.y > p.y) _min.y = p.y;
        if (_min.z > p.z) _min.z = p.z;
        if (_max.x < p.x) _max.x = p.x;
        if (_max.y < p.y) _max.y = p.y;
        if (_max.z < p.z) _max.z = p.z;
    }
}

void AABB::transform(const Mat4& mat) {
    Vec3 corners[8];
    getCorners(corners);
    for (Vec3& corner : corners) mat.transformVector(corner.x, corner.y, corner.z, 1.0f, &corner);
    // The old bounds must go before refitting, or the result would also span the box's former
    // place.
    reset();
    updateMinMax(corners, 8);
}

bool AABB::intersects(const AABB& other) const {
    using aabb_detail::withinRange;
    auto overlaps = [](float aMin, float aMax, float bMin, float bMax) {
        // Two ranges overlap exactly when one of them starts inside the other. Both tests are
        // needed: for a = 0 to 10 and b = 2 to 3, a does not start inside b, but b starts inside
        // a.
        return withinRange(aMin, bMin, bMax) || withinRange(bMin, aMin, aMax);
    };
    return overlaps(_min.x, _max.x, other._min.x, other._max.x) &&
           overlaps(_min.y, _max.y, other._min.y, other._max.y) &&
           overlaps(_min.z, _max.z, other._min.z, other._max.z);
}

void AABB::expandToInclude(const AABB& other) {
    _min.set(std::min(_min.x, other._min.x), std::min(_min.y, other._min.y), std::min(_min.z, other._min.z));
    _max.set(std::max(_max.x, other._max.x), std::max(_max.y, other._max.y), std::max(_max.z, other._max.z));
}

}  // namespace bolt
