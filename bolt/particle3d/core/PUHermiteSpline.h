#pragma once

#include <cstdint>
#include <vector>

#include "bolt/foundation/math/Vec3.h"

namespace bolt {

// A cubic Hermite spline through a list of points; tangents are derived from the neighbours
// (Catmull-Rom style) unless the owner sets them. Used by curved attributes and path followers.
class PUHermiteSpline {
public:
    PUHermiteSpline() = default;

    void addPoint(const Vec3& point);
    void clear();
    // The point at index, or the last point when index is past the end (zero when empty).
    const Vec3& getPoint(unsigned short index) const;
    unsigned short getPointCount() const { return static_cast<unsigned short>(_points.size()); }
    void updatePoint(unsigned short index, const Vec3& value);
    void recalculateTangents();
    void setAutoCalculate(bool autoCalc) { _autoCalc = autoCalc; }
    bool isAutoCalculate() const { return _autoCalc; }

    // Over the whole spline, t in 0..1 (clamped).
    Vec3 interpolate(float t) const;
    // Within the segment that starts at fromIndex, t in 0..1.
    Vec3 interpolate(unsigned int fromIndex, float t) const;

    const std::vector<Vec3>& getPoints() const { return _points; }
    const std::vector<Vec3>& getTangents() const { return _tangents; }

    // The cubic Hermite basis, column-major.
    static const float COEFFICIENTS[16];

private:
    bool _autoCalc = true;
    std::vector<Vec3> _points;
    std::vector<Vec3> _tangents;
};

}  // namespace bolt
