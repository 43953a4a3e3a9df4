/*
 * Builds a look-at matrix from an eye, a centre and an up vector and hands it to the target node.
 * The plain camera recomputes the matrix only when a setter is called. The orbiting one derives a
 * new eye from the progress on each update and passes it to setEye, which refreshes the node.
 * Start values given as NaN are measured from the current eye when the action starts. Angles are
 * stored in degrees, with radian copies for the arithmetic of each update.
 */
#include "bolt/scene/actions/ActionCamera.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/math/Mat4.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/scene/actions/ReverseTime.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {
namespace action_camera_detail {

constexpr float kDegToRad = 0.0174532924f;
constexpr float kRadToDeg = 57.29578f;

// Rounding can push a ratio of a component to its length a hair past 1, where acos and asin give
// NaN; the eye is then on an axis and the angle is the axis's.
inline float clampUnit(float v) {
    return std::min(1.0f, std::max(-1.0f, v));
}

}  // namespace action_camera_detail

// ---- ActionCamera ----

ActionCamera::ActionCamera()
    : _center(0.0f, 0.0f, 0.0f), _eye(0.0f, 0.0f, FLT_EPSILON), _up(0.0f, 1.0f, 0.0f) {}

void ActionCamera::setEye(const Vec3& eye) {
    _eye = eye;
    updateTransform();
}

void ActionCamera::setEye(float x, float y, float z) {
    setEye(Vec3(x, y, z));
}

void ActionCamera::setCenter(const Vec3& center) {
    _center = center;
    updateTransform();
}

void ActionCamera::setUp(const Vec3& up) {
    _up = up;
    updateTransform();
}

void ActionCamera::updateTransform() {
    // Set up before it runs: there is no node to hand the matrix to yet.
    if (!_target) return;

    Mat4 lookAt;
    Mat4::createLookAt(_eye, _center, _up, &lookAt);

    const Vec2& anchor = _target->getAnchorPointInPoints();
    const bool pivoted = !anchor.equalsWithin(Vec2::ZERO);
    // Turn about the anchor point, not the node's origin.
    Mat4 mv;
    // For an anchor at (50, 20) the look-at matrix sits between a move by (50, 20) and one by
    // (-50, -20), so the order of these three calls matters. A zero anchor needs neither move.
    if (pivoted) mv.translate(anchor.x, anchor.y, 0.0f);
    mv.multiply(lookAt);
    if (pivoted) mv.translate(-anchor.x, -anchor.y, 0.0f);
    _target->setAdditionalTransform(&mv);
}

ActionCamera* ActionCamera::clone() const {
    auto* camera = new (std::nothrow) ActionCamera();
    if (camera) camera->autorelease();
    return camera;
}

ActionInterval* ActionCamera::reverse() const {
    return ReverseTime::create(const_cast<ActionCamera*>(this));
}

void ActionCamera::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
}

// Progress changes nothing here; OrbitCamera overrides this to move the eye.
void ActionCamera::update(float t) {}

// ---- OrbitCamera ----

OrbitCamera* OrbitCamera::create(float duration, float radius, float deltaRadius, float angleZ,
                                 float deltaAngleZ, float angleX, float deltaAngleX) {
    auto* camera = new (std::nothrow) OrbitCamera();
    if (!camera) return nullptr;
    if (!camera->initWithDuration(duration, radius, deltaRadius, angleZ, deltaAngleZ, angleX, deltaAngleX)) {
        // Not yet autoreleased, so the failed object has to be released by hand.
        camera->release();
        return nullptr;
    }
    camera->autorelease();
    return camera;
}

bool OrbitCamera::initWithDuration(float duration, float radius, float deltaRadius, float angleZ,
                                   float deltaAngleZ, float angleX, float deltaAngleX) {
    if (!ActionInterval::initWithDuration(duration)) return false;
    _radius = radius;
    _deltaRadius = deltaRadius;
    _angleZ = angleZ;
    _deltaAngleZ = deltaAngleZ;
    _angleX = angleX;
    _deltaAngleX = deltaAngleX;
    // The deltas can be converted now, but the start angles may still be NaN, so startWithTarget
    // converts those.
    _radDeltaZ = deltaAngleZ * action_camera_detail::kDegToRad;
    _radDeltaX = deltaAngleX * action_camera_detail::kDegToRad;
    return true;
}

void OrbitCamera::sphericalRadius(float* newRadius, float* zenith, float* azimuth) const {
    const float x = _eye.x - _center.x;
    const float y = _eye.y - _center.y;
    const float z = _eye.z - _center.z;

    float r = std::sqrt(x * x + y * y + z * z);
    float s = std::sqrt(x * x + y * y);
    // Avoids dividing 0 by 0. An eye on the Z axis has s = 0 and gets azimuth 0; an eye exactly at
    // the centre has r = 0 too and reads as radius 1 with a zenith of 90 degrees.
    if (s == 0.0f) s = FLT_EPSILON;
    if (r == 0.0f) r = FLT_EPSILON;

    if (zenith) *zenith = std::acos(action_camera_detail::clampUnit(z / r));
    if (azimuth) {
        // asin only covers -90 to 90 degrees, so an eye with negative x is mirrored: for offsets x
        // = -1, y = 1 it gives 45 degrees and the azimuth becomes 135.
        const float a = std::asin(action_camera_detail::clampUnit(y / s));
        *azimuth = x < 0.0f ? static_cast<float>(M_PI) - a : a;
    }
    // Undoes the FLT_EPSILON scaling that update applies to the radius.
    if (newRadius) *newRadius = r / FLT_EPSILON;
}

OrbitCamera* OrbitCamera::clone() const {
    return OrbitCamera::create(_duration, _radius, _deltaRadius, _angleZ, _deltaAngleZ, _angleX,
                               _deltaAngleX);
}

void OrbitCamera::startWithTarget(Node* target) {
    ActionCamera::startWithTarget(target);

    float r = 0.0f, zenith = 0.0f, azimuth = 0.0f;
    sphericalRadius(&r, &zenith, &azimuth);
    // The measured values replace the NaNs for good: starting this action again, or cloning it
    // from now on, uses them instead of measuring anew.
    if (std::isnan(_radius)) _radius = r;
    if (std::isnan(_angleZ)) _angleZ = zenith * action_camera_detail::kRadToDeg;
    if (std::isnan(_angleX)) _angleX = azimuth * action_camera_detail::kRadToDeg;

    // Has to follow the NaN replacement above, or update would compute with NaN angles.
    _radZ = _angleZ * action_camera_detail::kDegToRad;
    _radX = _angleX * action_camera_detail::kDegToRad;
}

void OrbitCamera::update(float t) {
    // With radius 1, both start angles 0 and deltaAngleZ 90, the eye begins on the +Z side of the
    // centre, is at 45 degrees between +Z and +X at t = 0.5, and ends on the +X side.
    const float r = (_radius + _deltaRadius * t) * FLT_EPSILON;
    const float za = _radZ + _radDeltaZ * t;
    const float xa = _radX + _radDeltaX * t;

    setEye(_center.x + r * std::sin(za) * std::cos(xa), _center.y + r * std::sin(za) * std::sin(xa),
           _center.z + r * std::cos(za));
}

}  // namespace bolt
