#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bolt/foundation/math/Vec3.h"
#include "bolt/particle3d/core/Particle3DAffector.h"

namespace bolt {

class PUParticle3D;
class PUParticleSystem3D;

// Base of every affector of a scripted technique. The technique drives it through the hooks below
// and hands each live particle to processParticle, which applies the emitter exclusions before the
// affector's own affectParticle.
class PUAffector : public Particle3DAffector {
public:
    // How specialisationFactor weighs a particle: not at all, by the life used, or by the life left.
    enum AffectSpecialisation : int32_t {
        SpecialDefault = 0,
        SpecialTtlIncrease = 1,
        SpecialTtlDecrease = 2,
    };

    ~PUAffector() override;

    virtual void onSystemStart() {}
    virtual void onSystemStop() {}
    virtual void onSystemPause() {}
    virtual void onSystemResume() {}
    // Remembers the technique's derived scale.
    virtual void onRescaled(const Vec3& scale) { _scale = scale; }
    virtual void prepare() {}
    virtual void unprepare() {}
    virtual void preUpdate(float deltaTime) {}
    virtual void affectParticle(PUParticle3D* particle, float deltaTime) {}
    virtual void postUpdate(float deltaTime) {}
    // Called for the first particle of each update, before the exclusion test.
    virtual void onFirstParticle(PUParticle3D* particle, float deltaTime) {}
    virtual void onParticleEmitted(PUParticle3D* particle) {}
    // Copies the settings shared by every affector. Position, mass, type name and the excluded
    // emitters stay as the target had them; subclasses copy their base first, then their own fields.
    virtual void copyAttributesTo(PUAffector* affector);

    // The technique's entry point for each live particle of each enabled affector.
    void processParticle(PUParticle3D* particle, bool firstParticle, float deltaTime);

    // World position: the position, scaled by the technique's scale and rotated by its orientation,
    // added to the technique's position. Refreshes and returns derivedPosition.
    const Vec3& getDerivedPosition();

    // 1, or the particle's life fraction (or its complement) for the two life specialisations.
    float specialisationFactor(const PUParticle3D* particle) const;

    // Appends the name unless it is already excluded.
    void addExcludedEmitter(const std::string& emitterName);
    const std::vector<std::string>& getExcludedEmitters() const { return _excludedEmitters; }

    // The technique this affector belongs to; null before it is added to one, and for a system that
    // is not a scripted technique.
    PUParticleSystem3D* getParticleSystem() const;

    void setPosition(const Vec3& position) { _position = position; }
    const Vec3& getPosition() const { return _position; }
    void setMass(float mass) { _mass = mass; }
    float getMass() const { return _mass; }
    void setName(const std::string& name) { _name = name; }
    const std::string& getName() const { return _name; }
    void setTypeName(const std::string& typeName) { _typeName = typeName; }
    const std::string& getTypeName() const { return _typeName; }
    void setAffectSpecialisation(AffectSpecialisation specialisation) { _affectSpecialisation = specialisation; }
    AffectSpecialisation getAffectSpecialisation() const { return _affectSpecialisation; }
    const Vec3& getScale() const { return _scale; }

protected:
    PUAffector();

    Vec3 _position;
    Vec3 _scale{1.0f, 1.0f, 1.0f};
    Vec3 _derivedPosition;
    AffectSpecialisation _affectSpecialisation = SpecialDefault;
    std::string _typeName;
    std::vector<std::string> _excludedEmitters;
    std::string _name;
    float _mass = 1.0f;
};

}  // namespace bolt
