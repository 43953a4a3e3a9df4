#pragma once

#include "bolt/foundation/math/Vec3.h"
#include "bolt/particle3d/affectors/PUAffector.h"

namespace bolt {

// Steers particles towards the average position of the particles seen in the previous update
// (towards the affector itself before any particle was seen).
class PUFlockCenteringAffector : public PUAffector {
public:
    static PUFlockCenteringAffector* create();

    void preUpdate(float deltaTime) override;
    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;

    const Vec3& getAverage() const { return _average; }

protected:
    PUFlockCenteringAffector() = default;
    ~PUFlockCenteringAffector() override = default;

    Vec3 _sum;
    Vec3 _average;
    float _count = 0.0f;
};

}  // namespace bolt
