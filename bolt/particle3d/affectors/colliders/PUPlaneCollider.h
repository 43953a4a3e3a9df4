#pragma once

#include "bolt/particle3d/affectors/colliders/PUBaseCollider.h"

namespace bolt {

// Keeps particles on the side of a plane through the affector that its normal points to. The
// normal is used as given, never normalised, and the plane moves only on rescale, on a new normal
// and on copy.
class PUPlaneCollider : public PUBaseCollider {
public:
    static constexpr Vec3 kDefaultNormal{0.0f, 0.0f, 0.0f};

    static PUPlaneCollider* create();

    // Redefines the plane through the derived position; the scale is not stored.
    void onRescaled(const Vec3& scale) override;
    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;

    void setNormal(const Vec3& normal);
    const Vec3& getNormal() const { return _normal; }
    const Vec3& getPlaneNormal() const { return _planeNormal; }
    float getPlaneOffset() const { return _planeOffset; }

protected:
    PUPlaneCollider() = default;

    void redefinePlane();
    float signedDistance(const Vec3& point) const { return _planeNormal.dot(point) + _planeOffset; }
    void respond(PUParticle3D* particle, float deltaTime) const;

    Vec3 _normal = kDefaultNormal;
    Vec3 _predictedPosition;
    Vec3 _planeNormal;
    float _planeOffset = 0.0f;
};

}  // namespace bolt
