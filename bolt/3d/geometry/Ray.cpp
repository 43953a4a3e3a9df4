/*
 * Casts a ray against axis-aligned and oriented boxes. The direction is normalised whenever it is
 * set or transformed, so the ray parameter is also a distance. The axis-aligned test intersects
 * the ray with the planes of the faces it heads for and keeps the nearest valid hit; the oriented
 * test moves a copy of the ray into the box's own frame and reuses it.
 */
#include "bolt/3d/geometry/Ray.h"

namespace bolt {

namespace ray_detail {
// Whether the point lies within the box on the two axes other than `axis` (bounds inclusive).
bool withinOtherAxes(const Vec3& point, const AABB& box, int axis) {
    const float p[3] = {point.x, point.y, point.z};
    const float lo[3] = {box._min.x, box._min.y, box._min.z};
    const float hi[3] = {box._max.x, box._max.y, box._max.z};
    for (int k = 0; k < 3; ++k) {
        // The tested axis is skipped because rounding may put the computed point slightly off the
        // face's plane.
        if (k == axis) continue;
        if (p[k] < lo[k] || p[k] > hi[k]) return false;
    }
    return true;
}
}  // namespace ray_detail

Ray::Ray() : _origin(0.0f, 0.0f, 0.0f), _direction(0.0f, 0.0f, 1.0f) {}

Ray::Ray(const Vec3& origin, const Vec3& direction) {
    set(origin, direction);
}

void Ray::set(const Vec3& origin, const Vec3& direction) {
    _origin = origin;
    _direction = direction;
    _direction.normalize();
}

void Ray::transform(const Mat4& matrix) {
    matrix.transformVector(_origin.x, _origin.y, _origin.z, 1.0f, &_origin);
    matrix.transformVector(&_direction);
    _direction.normalize();
}

bool Ray::intersects(const AABB& box, float* distance) const {
    const Vec3& o = _origin;
    const Vec3& d = _direction;
    // An origin exactly on a face is not strictly inside; it goes on to the face tests and hits at
    // 0 when the direction points inward.
    if (o.x > box._min.x && o.y > box._min.y && o.z > box._min.z && o.x < box._max.x && o.y < box._max.y &&
        o.z < box._max.z) {
        return true;
    }

    const float origin[3] = {o.x, o.y, o.z};
    const float direction[3] = {d.x, d.y, d.z};
    const float lo[3] = {box._min.x, box._min.y, box._min.z};
    const float hi[3] = {box._max.x, box._max.y, box._max.z};
    bool hit = false;
    float best = 0.0f;
    auto tryFace = [&](int axis, float t) {
        if (t < 0.0f) return;
        const Vec3 point = o + d * t;
        if (!ray_detail::withinOtherAxes(point, box, axis)) return;
        if (!hit || t < best) best = t;
        hit = true;
    };
    for (int axis = 0; axis < 3; ++axis) {
        // A face counts only if the origin is on its outer side and the ray heads towards it,
        // which also rules out dividing by zero. From x = -3 along +x, a box from -1 to 1 is met
        // at (-1 + 3) / 1 = 2.
        if (origin[axis] <= lo[axis] && direction[axis] > 0.0f)
            tryFace(axis, (lo[axis] - origin[axis]) / direction[axis]);
        if (origin[axis] >= hi[axis] && direction[axis] < 0.0f)
            tryFace(axis, (hi[axis] - origin[axis]) / direction[axis]);
    }
    if (distance) *distance = best;
    return hit;
}

bool Ray::intersects(const OBB& box, float* distance) const {
    // In its own frame the box is centred on the origin and reaches from minus to plus its
    // extents.
    const AABB local(-box._extents, box._extents);
    Mat4 frame;
    frame.m[0] = box._xAxis.x;
    frame.m[1] = box._xAxis.y;
    frame.m[2] = box._xAxis.z;
    frame.m[4] = box._yAxis.x;
    frame.m[5] = box._yAxis.y;
    frame.m[6] = box._yAxis.z;
    frame.m[8] = box._zAxis.x;
    frame.m[9] = box._zAxis.y;
    frame.m[10] = box._zAxis.z;
    frame.m[12] = box._center.x;
    frame.m[13] = box._center.y;
    frame.m[14] = box._center.z;
    // The columns hold the axes and the centre, which maps box space to world space; the ray needs
    // the opposite direction. Unit, perpendicular axes preserve lengths, so the distance found
    // also holds in world space.
    frame.inverse();  // a degenerate frame stays as it is
    Ray localRay(*this);
    localRay.transform(frame);
    return localRay.intersects(local, distance);
}

}  // namespace bolt
