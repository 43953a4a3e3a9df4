#pragma once

#include "bolt/foundation/math/Vec3.h"
#include "bolt/scene/actions/ActionInterval.h"

namespace bolt {

// Looks at its target through a virtual camera: the eye, centre and up vectors become a look-at
// matrix that the node takes as its additional transform, pivoting about its anchor point. The node
// keeps the last matrix after the action ends.
class ActionCamera : public ActionInterval {
public:
    // Duration 0, the eye a hair in front of the centre so the look-at matrix is defined.
    ActionCamera();

    // Each setter stores the vector and, while the action runs on a node, refreshes the node's
    // matrix; before that the vector is only stored and takes effect at the next refresh.
    void setEye(const Vec3& eye);
    void setEye(float x, float y, float z);
    void setCenter(const Vec3& center);
    void setUp(const Vec3& up);
    const Vec3& getEye() const { return _eye; }
    const Vec3& getCenter() const { return _center; }
    const Vec3& getUp() const { return _up; }

    // A default camera: the vectors and the duration are not copied.
    ActionCamera* clone() const override;
    // A reverse-time wrapper: a camera has no opposite of its own.
    ActionInterval* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    void updateTransform();

    Vec3 _center;
    Vec3 _eye;
    Vec3 _up;
};

// Moves the eye over a sphere around the centre: radius, zenith (from +Z) and azimuth (in the XY
// plane from +X) each go from a start value to start + delta over the duration. Radii are counted
// in units of FLT_EPSILON, so that a radius of 1 is the default eye's distance.
class OrbitCamera : public ActionCamera {
public:
    // NaN for radius, angleZ or angleX means "where the eye is when the action starts".
    static OrbitCamera* create(float duration, float radius, float deltaRadius, float angleZ,
                               float deltaAngleZ, float angleX, float deltaAngleX);

    bool initWithDuration(float duration, float radius, float deltaRadius, float angleZ, float deltaAngleZ,
                          float angleX, float deltaAngleX);

    // The eye relative to the centre as radius (FLT_EPSILON units), zenith and azimuth (radians).
    void sphericalRadius(float* newRadius, float* zenith, float* azimuth) const;

    OrbitCamera* clone() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    OrbitCamera() = default;

    float _radius = 0.0f;
    float _deltaRadius = 0.0f;
    float _angleZ = 0.0f;
    float _deltaAngleZ = 0.0f;
    float _angleX = 0.0f;
    float _deltaAngleX = 0.0f;
    float _radZ = 0.0f;
    float _radDeltaZ = 0.0f;
    float _radX = 0.0f;
    float _radDeltaX = 0.0f;
};

}  // namespace bolt
