/*
 * Gives emitters a reference-counted base whose per-particle and count hooks do nothing until a
 * subclass overrides them, with a link back to the owning system.
 */
#pragma once

#include "bolt/foundation/Ref.h"

namespace bolt {

class Particle3D;
class ParticleSystem3D;

// Base of every emitter a particle system holds.
class Particle3DEmitter : public Ref {
public:
    ~Particle3DEmitter() override = default;

    virtual void updateParticle(Particle3D* particle, float deltaTime) {}
    virtual void emitCount(int count) {}

    // Only stores the flag: ParticleSystem3D::update calls updateParticle whether or not it is
    // set.
    virtual void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }
    ParticleSystem3D* getParticleSystem() const { return _particleSystem; }
    void setParticleSystem(ParticleSystem3D* system) { _particleSystem = system; }

protected:
    Particle3DEmitter() = default;

    ParticleSystem3D* _particleSystem = nullptr;  // the owner, not retained
    bool _isEnabled = true;
};

}  // namespace bolt
