#pragma once

#include "bolt/foundation/Ref.h"

namespace bolt {

class Particle3D;
class ParticleSystem3D;

// Base of every affector a particle system holds.
class Particle3DAffector : public Ref {
public:
    ~Particle3DAffector() override = default;

    virtual void updateParticle(Particle3D* particle, float deltaTime) {}

    virtual void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }
    ParticleSystem3D* getParticleSystem() const { return _particleSystem; }
    void setParticleSystem(ParticleSystem3D* system) { _particleSystem = system; }

protected:
    Particle3DAffector() = default;

    ParticleSystem3D* _particleSystem = nullptr;  // the owner, not retained
    bool _isEnabled = true;
};

}  // namespace bolt
