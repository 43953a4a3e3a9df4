#pragma once

#include "bolt/foundation/math/Quaternion.h"
#include "bolt/foundation/math/Vec3.h"
#include "bolt/particle3d/affectors/PUAffector.h"

namespace bolt {

class PUDynamicAttribute;

// Spins each particle's orientation about a common axis or, without one, about a random axis
// that every new particle draws (with a random starting orientation).
class PUGeometryRotator : public PUAffector {
public:
    static PUGeometryRotator* create();

    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void onParticleEmitted(PUParticle3D* particle) override;
    void copyAttributesTo(PUAffector* affector) override;

    void setRotationAxis(const Vec3& axis) {
        _rotationAxis = axis;
        _rotationAxisSet = true;
    }
    const Vec3& getRotationAxis() const { return _rotationAxis; }
    bool isRotationAxisSet() const { return _rotationAxisSet; }
    // Takes ownership; the previous attribute is released.
    void setRotationSpeed(PUDynamicAttribute* rotationSpeed);
    PUDynamicAttribute* getRotationSpeed() const { return _rotationSpeed; }
    // True: the speed is evaluated once per particle, when it is emitted.
    void setUseOwnRotationSpeed(bool useOwnRotationSpeed) { _useOwnRotationSpeed = useOwnRotationSpeed; }
    bool useOwnRotationSpeed() const { return _useOwnRotationSpeed; }

protected:
    PUGeometryRotator();
    ~PUGeometryRotator() override;

    float _scaledRotationSpeed = 0.0f;
    bool _useOwnRotationSpeed = false;
    PUDynamicAttribute* _rotationSpeed = nullptr;
    Quaternion _rotation;
    Vec3 _rotationAxis;
    bool _rotationAxisSet = false;
};

}  // namespace bolt
