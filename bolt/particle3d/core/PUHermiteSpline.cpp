/*
 * Stores points with one tangent each and evaluates a cubic Hermite curve between neighbouring
 * points. Changing a point refreshes the tangents while automatic calculation is on; otherwise the
 * owner has to call recalculateTangents. A position over the whole spline is first turned into a
 * segment index and a local fraction, then evaluated by the segment overload.
 */
#include "bolt/particle3d/core/PUHermiteSpline.h"

#include <algorithm>

namespace bolt {

const float PUHermiteSpline::COEFFICIENTS[16] = {2.0f,  -2.0f, 1.0f, 1.0f, -3.0f, 3.0f, -2.0f, -1.0f,
                                                 0.0f,  0.0f,  1.0f, 0.0f, 1.0f,  0.0f, 0.0f,  0.0f};

namespace hermite_spline_detail {
const Vec3 kOrigin(0.0f, 0.0f, 0.0f);
// A spline is closed only when its ends are exactly the same point.
bool sameExactly(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
}

void PUHermiteSpline::addPoint(const Vec3& point) {
    _points.push_back(point);
    // Adding a point also changes the tangent of the former last point, which now has a neighbour
    // on both sides.
    if (_autoCalc) recalculateTangents();
}

void PUHermiteSpline::clear() {
    _points.clear();
    _tangents.clear();
}

const Vec3& PUHermiteSpline::getPoint(unsigned short index) const {
    if (_points.empty()) return hermite_spline_detail::kOrigin;
    return index < _points.size() ? _points[index] : _points.back();
}

void PUHermiteSpline::updatePoint(unsigned short index, const Vec3& value) {
    if (index >= _points.size()) return;
    _points[index] = value;
    if (_autoCalc) recalculateTangents();
}

void PUHermiteSpline::recalculateTangents() {
    const std::size_t count = _points.size();
    if (count < 2) return;
    const bool closed = hermite_spline_detail::sameExactly(_points.front(), _points.back());
    _tangents.resize(count);
    // Each tangent is half the difference of the neighbouring points, one-sided at open ends.
    // Points at x = 0, 1, 3 get tangents 0.5, 1.5 and 1.
    for (std::size_t i = 0; i < count; ++i) {
        Vec3 tangent;
        if (i == 0) {
            // In a closed spline the last point repeats the first, so the neighbour before the
            // seam is at count - 2.
            tangent = closed ? _points[1] - _points[count - 2] : _points[1] - _points[0];
        } else if (i == count - 1) {
            if (closed) {
                // Sharing the first tangent keeps the curve smooth across the seam.
                _tangents[i] = _tangents[0];
                continue;
            }
            tangent = _points[i] - _points[i - 1];
        } else {
            tangent = _points[i + 1] - _points[i - 1];
        }
        _tangents[i] = tangent * 0.5f;
    }
}

Vec3 PUHermiteSpline::interpolate(float t) const {
    if (_points.empty()) return hermite_spline_detail::kOrigin;
    // Clamped (and a NaN taken as 0) so that the segment index always names a stored point.
    if (!(t > 0.0f)) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    // Segments take equal shares of t, whatever their length. With 5 points, t = 0.6 gives 2.4:
    // segment 2 at 0.4. At t = 1 the index names the last point, which the other overload returns
    // directly.
    const float segment = t * static_cast<float>(_points.size() - 1);
    const auto index = static_cast<unsigned int>(segment);
    return interpolate(index, segment - static_cast<float>(index));
}

Vec3 PUHermiteSpline::interpolate(unsigned int fromIndex, float t) const {
    if (_points.empty()) return hermite_spline_detail::kOrigin;
    if (fromIndex + 1 >= _points.size()) return _points[std::min<std::size_t>(fromIndex, _points.size() - 1)];
    // Returns the stored end points exactly, without rounding from the polynomial.
    if (t == 0.0f) return _points[fromIndex];
    if (t == 1.0f) return _points[fromIndex + 1];
    const Vec3& p = _points[fromIndex];
    const Vec3& q = _points[fromIndex + 1];
    // Tangents are missing when the owner turned automatic tangents off and set none.
    const bool haveTangents = _tangents.size() == _points.size();
    const Vec3 tp = haveTangents ? _tangents[fromIndex] : hermite_spline_detail::kOrigin;
    const Vec3 tq = haveTangents ? _tangents[fromIndex + 1] : hermite_spline_detail::kOrigin;
    const float t2 = t * t;
    const float t3 = t2 * t;
    // The weights hp and hq blend the end points, ht and hu their tangents. At t = 0.5 they are
    // 0.5, 0.5, 0.125 and -0.125, so x = 0, 1, 3 gives 0.375 halfway along the first segment.
    const float hp = 2.0f * t3 - 3.0f * t2 + 1.0f;
    const float hq = -2.0f * t3 + 3.0f * t2;
    const float ht = t3 - 2.0f * t2 + t;
    const float hu = t3 - t2;
    return p * hp + q * hq + tp * ht + tq * hu;
}

}  // namespace bolt
