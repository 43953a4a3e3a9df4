#pragma once

#include "bolt/foundation/math/Vec3.h"
#include "bolt/particle3d/affectors/PUAffector.h"

namespace bolt {

// Jitters the motion or the position of every particle at fixed time steps.
class PURandomiser : public PUAffector {
public:
    static PURandomiser* create();

    void preUpdate(float deltaTime) override;
    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void postUpdate(float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;

    void setMaxDeviationX(float deviation) { _maxDeviation.x = deviation; }
    void setMaxDeviationY(float deviation) { _maxDeviation.y = deviation; }
    void setMaxDeviationZ(float deviation) { _maxDeviation.z = deviation; }
    const Vec3& getMaxDeviation() const { return _maxDeviation; }
    // Also restarts the accumulated time at the step, so the next update with particles jitters.
    void setTimeStep(float timeStep) {
        _timeStep = timeStep;
        _timeSinceLastUpdate = timeStep;
    }
    float getTimeStep() const { return _timeStep; }
    // True jitters the motion, false the position.
    void setRandomDirection(bool randomDirection) { _randomDirection = randomDirection; }
    bool isRandomDirection() const { return _randomDirection; }

protected:
    PURandomiser() = default;
    ~PURandomiser() override = default;

    Vec3 _maxDeviation;
    float _timeSinceLastUpdate = 0.0f;
    float _timeStep = 0.0f;
    bool _randomDirection = true;
    bool _update = true;  // a step is due in the current update
};

}  // namespace bolt
