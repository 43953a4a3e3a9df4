#pragma once

#include "bolt/particle3d/affectors/PUAffector.h"

namespace bolt {

class PUDynamicAttribute;

// Turns the angle by which each particle's quad is drawn, wrapping it below a full turn.
class PUTextureRotator : public PUAffector {
public:
    static PUTextureRotator* create();

    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void onParticleEmitted(PUParticle3D* particle) override;
    void copyAttributesTo(PUAffector* affector) override;

    // Both take ownership; the previous attribute is released.
    void setRotation(PUDynamicAttribute* rotation);
    void setRotationSpeed(PUDynamicAttribute* rotationSpeed);
    PUDynamicAttribute* getRotation() const { return _rotation; }
    PUDynamicAttribute* getRotationSpeed() const { return _rotationSpeed; }
    void setUseOwnRotationSpeed(bool useOwnRotationSpeed) { _useOwnRotationSpeed = useOwnRotationSpeed; }
    bool useOwnRotationSpeed() const { return _useOwnRotationSpeed; }

protected:
    PUTextureRotator();
    ~PUTextureRotator() override;

    bool _useOwnRotationSpeed = false;
    float _scaledRotationSpeed = 0.0f;
    float _twoPiRad = 6.2831855f;
    PUDynamicAttribute* _rotation = nullptr;       // initial angle, of the system's running time
    PUDynamicAttribute* _rotationSpeed = nullptr;  // radians per second, of the particle's life
};

}  // namespace bolt
