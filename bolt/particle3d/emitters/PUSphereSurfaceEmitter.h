#pragma once

#include "bolt/particle3d/emitters/PUEmitter.h"
#include "bolt/particle3d/script/PUScriptTranslator.h"

namespace bolt {

// Emits particles on a sphere around the emitter, optionally flying outward from its centre. The
// points are cube points projected onto the sphere, so they are not spread evenly.
class PUSphereSurfaceEmitter : public PUEmitter {
public:
    static constexpr float DEFAULT_RADIUS = 10.0f;

    static PUSphereSurfaceEmitter* create();

    float getRadius() const { return _radius; }
    void setRadius(float radius) { _radius = radius; }

    void assignParticlePosition(PUParticle3D* particle) override;
    void assignParticleDirection(PUParticle3D* particle) override;
    PUSphereSurfaceEmitter* clone() override;
    void copyAttributesTo(PUEmitter* emitter) override;

protected:
    PUSphereSurfaceEmitter() = default;

    float _radius = DEFAULT_RADIUS;
    Vec3 _randomVector;
};

// "radius" (or "sphere_surface_em_radius").
class PUSphereSurfaceEmitterTranslator : public PUScriptTranslator {
public:
    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

}  // namespace bolt
