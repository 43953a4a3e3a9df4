#pragma once

#include "bolt/foundation/math/Vec3.h"
#include "bolt/particle3d/affectors/PUAffector.h"

namespace bolt {

// Makes particles wander beside the line on which they were emitted: at fixed time steps each
// particle but the first of the update may be drawn towards a random point beside its emission
// position, perpendicular to the line's direction.
class PULineAffector : public PUAffector {
public:
    static PULineAffector* create();

    void onRescaled(const Vec3& scale) override;
    void preUpdate(float deltaTime) override;
    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void postUpdate(float deltaTime) override;
    void onFirstParticle(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;

    // Also rescales the deviation by the length of the current scale.
    void setMaxDeviation(float maxDeviation);
    float getMaxDeviation() const { return _maxDeviation; }
    float getScaledMaxDeviation() const { return _scaledMaxDeviation; }
    void setEnd(const Vec3& end) { _end = end; }
    const Vec3& getEnd() const { return _end; }
    // Leaves the time already accumulated as it is.
    void setTimeStep(float timeStep) { _timeStep = timeStep; }
    float getTimeStep() const { return _timeStep; }
    void setDrift(float drift);
    float getDrift() const { return _drift; }

protected:
    PULineAffector() = default;
    ~PULineAffector() override = default;

    float _maxDeviation = 1.0f;
    float _scaledMaxDeviation = 1.0f;
    Vec3 _end;
    float _timeSinceLastUpdate = 0.0f;
    float _timeStep = 0.1f;
    float _drift = 0.0f;
    float _oneMinusDrift = 1.0f;
    bool _update = true;  // a step is due in the current update
    bool _first = true;   // the particle being processed is the first of the update
};

}  // namespace bolt
