/*
 * Fits oriented boxes to points and tests them against points and other boxes. The fitting
 * constructor takes the eigenvectors of the points' covariance as axes, then measures the points
 * along them for centre and extents. containPoint reads axes and extents, while getCorners, and
 * through it intersects, reads the half-axis vectors, so a change to axes or extents must be
 * followed by updateHalfAxes before corners are used.
 */
#include "bolt/3d/geometry/OBB.h"

#include <cmath>

#include "bolt/foundation/math/Quaternion.h"

namespace bolt {

namespace obb_detail {
constexpr int kJacobiMaxSweeps = 50;
constexpr double kJacobiConvergence = 1.1920929e-7;

// One Jacobi rotation of the pair (a, b): a - s(b + a tau), b + s(a - b tau).
void rotatePair(float& a, float& b, double s, double tau) {
    // Both old values are saved first, since the second result needs the a from before the
    // rotation.
    const double g = a;
    const double h = b;
    a = static_cast<float>(g - s * (h + g * tau));
    b = static_cast<float>(h + s * (g - h * tau));
}

// Eigenvectors of the symmetric 3x3 matrix a (destroyed) into the columns of v, by the cyclic
// Jacobi method.
void symmetricEigenvectors(float a[3][3], float v[3][3]) {
    float d[3];
    float b[3];
    float z[3];
    for (int p = 0; p < 3; ++p) {
        for (int q = 0; q < 3; ++q) v[p][q] = p == q ? 1.0f : 0.0f;
        // d is the running diagonal, b the diagonal at the start of the sweep, and z the changes
        // gathered during the sweep.
        d[p] = b[p] = a[p][p];
        z[p] = 0.0f;
    }
    for (int sweep = 0; sweep < kJacobiMaxSweeps; ++sweep) {
        const double sum = std::fabs(a[0][1]) + std::fabs(a[0][2]) + std::fabs(a[1][2]);
        // The matrix is diagonal enough, so v holds the answer. Input that is already diagonal
        // returns on the first pass with the identity, that is, the world axes.
        if (sum < kJacobiConvergence) return;
        // The first three sweeps skip small elements and spend their rotations on the large ones:
        // an off-diagonal sum of 0.9 gives a threshold of 0.02. Later sweeps rotate on any element
        // that is not zero.
        const double threshold = sweep < 3 ? 0.2 * sum / 9.0 : 0.0;
        for (int p = 0; p < 2; ++p) {
            for (int q = p + 1; q < 3; ++q) {
                const double g = 100.0 * std::fabs(a[p][q]);
                // After four sweeps, an element so small that even a hundred times its size does
                // not change either diagonal value in float is set to zero without a rotation.
                if (sweep > 3 && static_cast<float>(std::fabs(d[p]) + g) == std::fabs(d[p]) &&
                    static_cast<float>(std::fabs(d[q]) + g) == std::fabs(d[q])) {
                    a[p][q] = 0.0f;
                    continue;
                }
                if (!(std::fabs(a[p][q]) > threshold)) continue;
                const double h = static_cast<double>(d[q]) - d[p];
                double t;
                // When the diagonal gap h dwarfs the element, the tangent is practically a / h,
                // and theta, which could grow huge, need not be squared.
                if (static_cast<float>(std::fabs(h) + g) == static_cast<float>(std::fabs(h))) {
                    t = a[p][q] / h;
                } else {
                    const double theta = 0.5 * h / a[p][q];
                    // This is the smaller root of t * t + 2 * theta * t - 1 = 0, which keeps the
                    // rotation within 45 degrees. Equal diagonal values give theta = 0 and t = 1,
                    // exactly 45 degrees.
                    t = 1.0 / (std::fabs(theta) + std::sqrt(1.0 + theta * theta));
                    if (theta < 0.0) t = -t;
                }
                const double c = 1.0 / std::sqrt(1.0 + t * t);
                const double s = t * c;
                const double tau = s / (1.0 + c);
                const double amount = t * a[p][q];
                // What one diagonal value loses the other gains, so their sum is kept.
                z[p] = static_cast<float>(z[p] - amount);
                z[q] = static_cast<float>(z[q] + amount);
                d[p] = static_cast<float>(d[p] - amount);
                d[q] = static_cast<float>(d[q] + amount);
                a[p][q] = 0.0f;
                // Only the elements above the diagonal are kept up to date. The three loops cover
                // j before p, between p and q, and after q, swapping the indices where needed to
                // stay in that triangle.
                for (int j = 0; j < p; ++j) rotatePair(a[j][p], a[j][q], s, tau);
                for (int j = p + 1; j < q; ++j) rotatePair(a[p][j], a[j][q], s, tau);
                for (int j = q + 1; j < 3; ++j) rotatePair(a[p][j], a[q][j], s, tau);
                // The same rotation is applied to the columns of v, which thereby gather the
                // product of all rotations.
                for (int j = 0; j < 3; ++j) rotatePair(v[j][p], v[j][q], s, tau);
            }
        }
        for (int p = 0; p < 3; ++p) {
            // The diagonal is rebuilt from its value at the start of the sweep plus the summed
            // changes, which gathers less rounding error than the many small updates to d.
            b[p] += z[p];
            d[p] = b[p];
            z[p] = 0.0f;
        }
    }
}

// The principal axes of the points: the eigenvectors of their covariance matrix, sums in double.
void principalAxes(const Vec3* points, int count, Vec3 axes[3]) {
    double sx = 0, sy = 0, sz = 0, sxx = 0, syy = 0, szz = 0, sxy = 0, sxz = 0, syz = 0;
    for (int i = 0; i < count; ++i) {
        const double x = points[i].x, y = points[i].y, z = points[i].z;
        sx += x;
        sy += y;
        sz += z;
        sxx += x * x;
        syy += y * y;
        szz += z * z;
        sxy += x * y;
        sxz += x * z;
        syz += y * z;
    }
    const float n = static_cast<float>(count);
    auto covariance = [n](double sab, double sa, double sb) {
        // Mean of the products minus product of the means: the values 1 and 3 paired with
        // themselves give (10 - 4 * 4 / 2) / 2 = 1. The subtraction is done in double because the
        // two terms can be large and nearly equal.
        return static_cast<float>(sab - sa * sb / n) / n;
    };
    const float xy = covariance(sxy, sx, sy);
    const float xz = covariance(sxz, sx, sz);
    const float yz = covariance(syz, sy, sz);
    float a[3][3] = {{covariance(sxx, sx, sx), xy, xz}, {xy, covariance(syy, sy, sy), yz}, {xz, yz, covariance(szz, sz, sz)}};
    float v[3][3];
    symmetricEigenvectors(a, v);
    for (int i = 0; i < 3; ++i) axes[i].set(v[0][i], v[1][i], v[2][i]);
}
}  // namespace obb_detail

OBB::OBB() {
    reset();
}

OBB::OBB(const AABB& box) {
    reset();
    _center = (box._min + box._max) * 0.5f;
    _xAxis.set(1.0f, 0.0f, 0.0f);
    _yAxis.set(0.0f, 1.0f, 0.0f);
    _zAxis.set(0.0f, 0.0f, 1.0f);
    _extents = (box._max - box._min) * 0.5f;
    updateHalfAxes();
}

OBB::OBB(const Vec3* points, int count) {
    reset();
    if (!points) return;
    if (count <= 0) {
        // Nothing to fit: the zero box with the world axes.
        _xAxis.set(1.0f, 0.0f, 0.0f);
        _yAxis.set(0.0f, 1.0f, 0.0f);
        _zAxis.set(0.0f, 0.0f, 1.0f);
        return;
    }
    Vec3 axes[3];
    obb_detail::principalAxes(points, count, axes);

    float lo[3];
    float hi[3];
    // Both bounds start at the first point's projection, so the ranges are right wherever the
    // points lie; a single point gives extents of 0.
    for (int k = 0; k < 3; ++k) lo[k] = hi[k] = points[0].dot(axes[k]);
    for (int i = 1; i < count; ++i) {
        for (int k = 0; k < 3; ++k) {
            const float s = points[i].dot(axes[k]);
            if (s < lo[k]) lo[k] = s;
            if (s > hi[k]) hi[k] = s;
        }
    }
    _xAxis = axes[0].getNormalized();
    _yAxis = axes[1].getNormalized();
    _zAxis = axes[2].getNormalized();
    _center.set(0.0f, 0.0f, 0.0f);
    // The projections were measured from the world origin, so adding up each axis times the middle
    // of its range gives the centre in world space. A range of 2 to 6 adds 4 along its axis and
    // has an extent of 2.
    for (int k = 0; k < 3; ++k) _center += axes[k] * ((lo[k] + hi[k]) * 0.5f);
    _extents.set((hi[0] - lo[0]) * 0.5f, (hi[1] - lo[1]) * 0.5f, (hi[2] - lo[2]) * 0.5f);
    updateHalfAxes();
}

void OBB::reset() {
    _center = _xAxis = _yAxis = _zAxis = Vec3();
    _xHalfAxis = _yHalfAxis = _zHalfAxis = Vec3();
    _extents = Vec3();
}

void OBB::set(const Vec3& center, const Vec3& xAxis, const Vec3& yAxis, const Vec3& zAxis, const Vec3& extents) {
    _center = center;
    _xAxis = xAxis;
    _yAxis = yAxis;
    _zAxis = zAxis;
    _extents = extents;
}

bool OBB::containPoint(const Vec3& point) const {
    const Vec3 d = point - _center;
    const Vec3* axes[3] = {&_xAxis, &_yAxis, &_zAxis};
    const float extents[3] = {_extents.x, _extents.y, _extents.z};
    for (int k = 0; k < 3; ++k) {
        // The dot product is a distance along the axis because the axes have unit length, so it
        // compares directly with the extent.
        const float s = d.dot(*axes[k]);
        if (s > extents[k] || s < -extents[k]) return false;
    }
    return true;
}

void OBB::getCorners(Vec3* dst) const {
    const Vec3& c = _center;
    const Vec3& x = _xHalfAxis;
    const Vec3& y = _yHalfAxis;
    const Vec3& z = _zHalfAxis;
    dst[0] = c - x + y + z;
    dst[1] = c - x - y + z;
    dst[2] = c + x - y + z;
    dst[3] = c + x + y + z;
    dst[4] = c + x + y - z;
    dst[5] = c + x - y - z;
    dst[6] = c - x - y - z;
    dst[7] = c - x + y - z;
}

void OBB::projectInterval(const OBB& box, const Vec3& axis, float& min, float& max) {
    Vec3 corners[8];
    box.getCorners(corners);
    const float scale = axis.length();
    // The dot product already carries the axis length once, and this factor adds it again: with an
    // axis of length 2, a true projection of 3 becomes 6, then 12.
    min = max = corners[0].dot(axis) * scale;
    for (int i = 1; i < 8; ++i) {
        const float value = corners[i].dot(axis) * scale;
        if (min > value) min = value;
        if (max < value) max = value;
    }
}

Vec3 OBB::edgeDirection(int index) const {
    // Corner 6 is the minimum on all three axes; corners 5, 7 and 1 differ from it only along x, y
    // and z respectively.
    static constexpr int kEdgeEnds[3] = {5, 7, 1};
    if (index < 0 || index > 2) return Vec3();
    Vec3 corners[8];
    getCorners(corners);
    return (corners[kEdgeEnds[index]] - corners[6]).getNormalized();
}

Vec3 OBB::faceNormal(int index) const {
    // (corner a - corner o) x (corner b - corner o) for each of the three faces.
    static constexpr int kFaces[3][3] = {{2, 1, 0}, {5, 2, 3}, {1, 2, 5}};
    if (index < 0 || index > 2) return Vec3();
    Vec3 corners[8];
    getCorners(corners);
    const int* face = kFaces[index];
    Vec3 normal;
    // The middle entry of each row is the shared corner o. With right-handed axes the rows give
    // +z, +x and -y; the sign does not matter, since a separating axis works in both directions.
    Vec3::crossStatic(corners[face[0]] - corners[face[1]], corners[face[2]] - corners[face[1]], &normal);
    return normal.getNormalized();
}

bool OBB::intersects(const OBB& box) const {
    auto separates = [this, &box](const Vec3& axis) {
        float min1, max1, min2, max2;
        projectInterval(*this, axis, min1, max1);
        projectInterval(box, axis, min2, max2);
        // The comparison is strict, so intervals that share just an end point do not separate the
        // boxes.
        return max1 < min2 || max2 < min1;
    };
    // Fifteen axes settle the question for two boxes: three face normals of each, then the nine
    // cross products of their edges. The first axis with a gap ends the test.
    for (int i = 0; i < 3; ++i)
        if (separates(faceNormal(i))) return false;
    for (int i = 0; i < 3; ++i)
        if (separates(box.faceNormal(i))) return false;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            Vec3 axis;
            // Parallel edges give a zero vector. Both boxes then project to 0 and nothing is
            // separated, so such a pair cannot cause a false miss.
            Vec3::crossStatic(edgeDirection(i), box.edgeDirection(j), &axis);
            if (separates(axis)) return false;
        }
    }
    return true;
}

void OBB::transform(const Mat4& mat) {
    mat.transformVector(_center.x, _center.y, _center.z, 1.0f, &_center);
    for (Vec3* axis : {&_xAxis, &_yAxis, &_zAxis}) {
        mat.transformVector(axis);
        // The axes go back to unit length because the scale is carried by the extents; leaving it
        // in both would count it twice in the half axes.
        axis->normalize();
    }
    Vec3 scale;
    mat.decompose(&scale, nullptr, nullptr);
    _extents.x *= scale.x;
    _extents.y *= scale.y;
    _extents.z *= scale.z;
    updateHalfAxes();
}

void OBB::updateHalfAxes() {
    _xHalfAxis = _xAxis * _extents.x;
    _yHalfAxis = _yAxis * _extents.y;
    _zHalfAxis = _zAxis * _extents.z;
}

}  // namespace bolt
