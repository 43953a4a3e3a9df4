#pragma once

#include "bolt/particle3d/affectors/PUAffector.h"

namespace bolt {

class PUDynamicAttribute;

// Grows or shrinks particles at rates (units per second) that vary over the particle's life or
// the system's running time: either one rate for all three extents or one per extent.
class PUScaleAffector : public PUAffector {
public:
    static PUScaleAffector* create();

    void affectParticle(PUParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;

    // Each setter takes ownership, releases the attribute it replaces and marks the rate as set.
    void setScaleX(PUDynamicAttribute* scale);
    void setScaleY(PUDynamicAttribute* scale);
    void setScaleZ(PUDynamicAttribute* scale);
    void setScaleXYZ(PUDynamicAttribute* scale);
    PUDynamicAttribute* getScaleX() const { return _scaleX; }
    PUDynamicAttribute* getScaleY() const { return _scaleY; }
    PUDynamicAttribute* getScaleZ() const { return _scaleZ; }
    PUDynamicAttribute* getScaleXYZ() const { return _scaleXYZ; }
    bool isScaleXSet() const { return _scaleXSet; }
    bool isScaleYSet() const { return _scaleYSet; }
    bool isScaleZSet() const { return _scaleZSet; }
    bool isScaleXYZSet() const { return _scaleXYZSet; }
    void setSinceStartSystem(bool sinceStartSystem) { _sinceStartSystem = sinceStartSystem; }
    bool isSinceStartSystem() const { return _sinceStartSystem; }

protected:
    PUScaleAffector();
    ~PUScaleAffector() override;

    float rateOf(PUDynamicAttribute* attribute, PUParticle3D* particle) const;

    PUDynamicAttribute* _scaleX = nullptr;
    PUDynamicAttribute* _scaleY = nullptr;
    PUDynamicAttribute* _scaleZ = nullptr;
    PUDynamicAttribute* _scaleXYZ = nullptr;
    bool _scaleXSet = false;
    bool _scaleYSet = false;
    bool _scaleZSet = false;
    bool _scaleXYZSet = false;
    bool _sinceStartSystem = false;
};

}  // namespace bolt
