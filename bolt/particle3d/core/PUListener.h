#pragma once

namespace bolt {

class PUParticle3D;
class PUParticleSystem3D;

// Told of every emission and expiry of a technique. A technique holds its listeners without
// retaining them: a listener removes itself before it dies.
class PUListener {
public:
    virtual ~PUListener() = default;
    virtual void onParticleEmitted(PUParticleSystem3D* system, PUParticle3D* particle) = 0;
    virtual void onParticleExpired(PUParticleSystem3D* system, PUParticle3D* particle) = 0;
};

}  // namespace bolt
