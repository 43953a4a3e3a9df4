#pragma once

#include "bolt/foundation/math/Quaternion.h"
#include "bolt/foundation/math/Vec3.h"
#include "bolt/particle3d/affectors/PUAffector.h"

namespace bolt {

class PUDynamicAttribute;

// Turns particles, their motion and their orientation about an axis through the affector, at an
// angular speed (radians per second) that varies with the system's running time.
class PUVortexAffector : public PUAffector {
public:
    static PUVortexAffector* create();

    void preUpdate(float deltaTime) override;
    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;

    void setRotationVector(const Vec3& rotationVector) { _rotationVector = rotationVector; }
    const Vec3& getRotationVector() const { return _rotationVector; }
    // Takes ownership; the previous attribute is released.
    void setRotationSpeed(PUDynamicAttribute* rotationSpeed);
    PUDynamicAttribute* getRotationSpeed() const { return _rotationSpeed; }
    const Quaternion& getRotation() const { return _rotation; }

protected:
    PUVortexAffector();
    ~PUVortexAffector() override;

    Vec3 _rotationVector;
    Quaternion _rotation;  // the turn of the current update, rebuilt by preUpdate
    PUDynamicAttribute* _rotationSpeed = nullptr;
};

}  // namespace bolt
