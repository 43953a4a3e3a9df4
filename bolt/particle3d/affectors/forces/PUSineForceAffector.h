#pragma once

#include "bolt/particle3d/affectors/forces/PUBaseForceAffector.h"

namespace bolt {

// A force modulated by a sine wave; at the end of each period the next frequency is drawn from the
// range between the minimum and the maximum.
class PUSineForceAffector : public PUBaseForceAffector {
public:
    static PUSineForceAffector* create();

    void preUpdate(float deltaTime) override;
    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;

    // Also becomes the current frequency when it exceeds the maximum.
    void setFrequencyMin(float frequency);
    float getFrequencyMin() const { return _frequencyMin; }
    // Also becomes the current frequency.
    void setFrequencyMax(float frequency);
    float getFrequencyMax() const { return _frequencyMax; }
    float getFrequency() const { return _frequency; }
    float getAngle() const { return _angle; }

protected:
    PUSineForceAffector() = default;

    // Starts past a full turn, so the first update starts a new period.
    float _angle = 361.0f;
    float _frequencyMin = 1.0f;
    float _frequencyMax = 1.0f;
    float _frequency = 1.0f;
};

}  // namespace bolt
