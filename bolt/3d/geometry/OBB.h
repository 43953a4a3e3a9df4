#pragma once

#include "bolt/3d/geometry/AABB.h"

namespace bolt {

// An oriented box: a centre, three unit axes and the half size along each. The half-axis vectors
// (axis times extent) are derived: the constructors and transform recompute them, set does not.
class OBB {
public:
    // All eight vectors zero.
    OBB();
    // The same box with the world axes.
    explicit OBB(const AABB& box);
    // The box around the points along the principal axes of their covariance. A null array leaves
    // everything zero; a count below 1 gives the zero box with the world axes.
    OBB(const Vec3* points, int count);

    void reset();
    // Stores the values as given; the half-axis vectors keep their previous values.
    void set(const Vec3& center, const Vec3& xAxis, const Vec3& yAxis, const Vec3& zAxis, const Vec3& extents);

    // Bounds inclusive.
    bool containPoint(const Vec3& point) const;
    // In the order of AABB::getCorners: 0-3 on the +z face, 4-7 on the -z face.
    void getCorners(Vec3* dst) const;
    // Separating-axis test; touching boxes intersect.
    bool intersects(const OBB& box) const;
    // Moves the centre, turns the axes and scales the extents by the matrix's scale.
    void transform(const Mat4& mat);

    Vec3 _center;
    Vec3 _xAxis;
    Vec3 _yAxis;
    Vec3 _zAxis;
    Vec3 _xHalfAxis;
    Vec3 _yHalfAxis;
    Vec3 _zHalfAxis;
    Vec3 _extents;

protected:
    void updateHalfAxes();
    // The corners' projections on the axis, scaled by the axis's squared length (the same scale for
    // both boxes tested on one axis).
    static void projectInterval(const OBB& box, const Vec3& axis, float& min, float& max);
    // 0-2: the box's x, y and z edge directions; anything else the zero vector.
    Vec3 edgeDirection(int index) const;
    // 0-2: the normals of the box's faces; anything else the zero vector.
    Vec3 faceNormal(int index) const;
};

}  // namespace bolt
