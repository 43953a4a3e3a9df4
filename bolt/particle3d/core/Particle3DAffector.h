#pragma once

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/WeakRef.h"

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
    // The system that holds this one; null once that system is gone.
    ParticleSystem3D* getParticleSystem() const { return _particleSystem.get(); }
    void setParticleSystem(ParticleSystem3D* system);

protected:
    Particle3DAffector() = default;

    // The owner holds this one: the link back observes. A script can hand the component to another
    // system that dies first.
    WeakRef<ParticleSystem3D> _particleSystem;
    bool _isEnabled = true;
};

}  // namespace bolt
