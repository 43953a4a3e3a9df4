#pragma once

#include "bolt/particle3d/affectors/forces/PUBaseForceAffector.h"

namespace bolt {

// A constant force, weighed by the affector's specialisation when added.
class PULinearForceAffector : public PUBaseForceAffector {
public:
    static PULinearForceAffector* create();

    void preUpdate(float deltaTime) override;
    void affectParticle(PUParticle3D* particle, float deltaTime) override;

protected:
    PULinearForceAffector() = default;
};

}  // namespace bolt
