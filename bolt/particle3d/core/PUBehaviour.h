#pragma once

#include <string>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/math/Vec3.h"

namespace bolt {

class PUParticle3D;
class PUParticleSystem3D;

// Per-particle logic that travels with each particle: a technique holds templates and every
// particle of every pool gets its own clone of each when the pools are filled.
class PUBehaviour : public Ref {
public:
    ~PUBehaviour() override = default;

    virtual void onRescaled(const Vec3& scale) { _behaviourScale = scale; }
    virtual void prepare() {}
    virtual void unprepare() {}
    virtual void updateParticle(PUParticle3D* particle, float deltaTime) {}
    virtual void onParticleEmitted(PUParticle3D* particle) {}
    virtual void onParticleExpired(PUParticle3D* particle, float deltaTime) {}
    // A new autoreleased behaviour of the same class with the same settings.
    virtual PUBehaviour* clone();
    virtual void copyAttributesTo(PUBehaviour* behaviour);

    const std::string& getBehaviourType() const { return _behaviourType; }
    void setBehaviourType(const std::string& behaviourType) { _behaviourType = behaviourType; }
    PUParticleSystem3D* getParticleSystem() const { return _particleSystem; }
    void setParticleSystem(PUParticleSystem3D* system) { _particleSystem = system; }
    const Vec3& getBehaviourScale() const { return _behaviourScale; }

    static PUBehaviour* create();

protected:
    PUBehaviour() = default;

    PUParticleSystem3D* _particleSystem = nullptr;  // the technique holding the template
    std::string _behaviourType;
    Vec3 _behaviourScale{1.0f, 1.0f, 1.0f};
};

// Makes a particle sit on a master particle of another technique and move with it until the
// master expires. The slave emitter sets the master when it emits the particle.
class PUSlaveBehaviour : public PUBehaviour {
public:
    static PUSlaveBehaviour* create();

    void updateParticle(PUParticle3D* particle, float deltaTime) override;
    PUSlaveBehaviour* clone() override;
    void copyAttributesTo(PUBehaviour* behaviour) override;

    PUParticle3D* masterParticle = nullptr;  // not retained, not copied

protected:
    PUSlaveBehaviour() = default;
};

}  // namespace bolt
