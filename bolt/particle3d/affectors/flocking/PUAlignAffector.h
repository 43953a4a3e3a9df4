#pragma once

#include "bolt/particle3d/affectors/PUAffector.h"

namespace bolt {

// Turns every particle towards the particle handed over before it and can stretch it to reach
// that particle, so a stream of particles lines up.
class PUAlignAffector : public PUAffector {
public:
    static PUAlignAffector* create();

    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void onFirstParticle(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;

    void setResize(bool resize) { _resize = resize; }
    bool isResize() const { return _resize; }

protected:
    PUAlignAffector() = default;
    ~PUAlignAffector() override = default;

    bool _resize = false;
    // A particle of the system's pools, valid only while the update that set it runs.
    PUParticle3D* _previousParticle = nullptr;
};

}  // namespace bolt
