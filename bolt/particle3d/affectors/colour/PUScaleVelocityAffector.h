#pragma once

#include "bolt/particle3d/affectors/PUAffector.h"

namespace bolt {

class PUDynamicAttribute;

// Lengthens or shortens each particle's motion at a rate per second, optionally refusing a change
// that would reverse the motion along any axis.
class PUScaleVelocityAffector : public PUAffector {
public:
    static PUScaleVelocityAffector* create();

    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;

    // Takes ownership; the previous attribute is released.
    void setVelocityScale(PUDynamicAttribute* velocityScale);
    PUDynamicAttribute* getVelocityScale() const { return _velocityScale; }
    void setSinceStartSystem(bool sinceStartSystem) { _sinceStartSystem = sinceStartSystem; }
    bool isSinceStartSystem() const { return _sinceStartSystem; }
    void setStopAtFlip(bool stopAtFlip) { _stopAtFlip = stopAtFlip; }
    bool isStopAtFlip() const { return _stopAtFlip; }

protected:
    PUScaleVelocityAffector();
    ~PUScaleVelocityAffector() override;

    PUDynamicAttribute* _velocityScale = nullptr;
    bool _sinceStartSystem = false;
    bool _stopAtFlip = false;
};

}  // namespace bolt
