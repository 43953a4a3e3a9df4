#pragma once

#include "bolt/foundation/math/Vec3.h"
#include "bolt/particle3d/affectors/PUAffector.h"

namespace bolt {

// Keeps each particle within a distance of the particle handed over before it, so a stream of
// particles forms a chain; the first particle of each update starts the chain and is not moved.
class PUParticleFollower : public PUAffector {
public:
    static PUParticleFollower* create();

    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void onFirstParticle(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;

    void setMinDistance(float minDistance) { _minDistance = minDistance; }
    float getMinDistance() const { return _minDistance; }
    void setMaxDistance(float maxDistance) { _maxDistance = maxDistance; }
    float getMaxDistance() const { return _maxDistance; }

protected:
    PUParticleFollower() = default;
    ~PUParticleFollower() override = default;

    float _minDistance = 10.0f;
    float _maxDistance = 3.40282e38f;
    Vec3 _positionPreviousParticle;
    bool _first = false;
};

}  // namespace bolt
