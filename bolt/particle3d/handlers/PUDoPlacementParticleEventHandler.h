#pragma once

#include <string>

#include "bolt/foundation/WeakRef.h"
#include "bolt/particle3d/core/PUListener.h"
#include "bolt/particle3d/handlers/PUEventHandlerKindTranslator.h"

namespace bolt {

class PUEmitter;

// Places new particles where the observed particle is: at each event a named emitter (of the
// technique or of a sibling) emits a batch at once, and each particle of that batch takes the chosen
// attributes of the particle that triggered the event. The handler hears of the batch as a listener
// of the technique that holds the emitter; emissions it did not cause are left alone.
class PUDoPlacementParticleEventHandler : public PUEventHandler, public PUListener {
public:
    // Most particles one event places: scripts arrive by hot update, and the batch is emitted in one
    // go inside the technique's update.
    static constexpr unsigned MAX_PARTICLES_PER_EVENT = 10000;

    static PUDoPlacementParticleEventHandler* create();
    ~PUDoPlacementParticleEventHandler() override;

    void handle(PUParticleSystem3D* technique, PUParticle3D* particle, float elapsed) override;
    void copyAttributesTo(PUEventHandler* eventHandler) override;
    void onParticleEmitted(PUParticleSystem3D* technique, PUParticle3D* particle) override;
    void onParticleExpired(PUParticleSystem3D* technique, PUParticle3D* particle) override {}

    const std::string& getForceEmitterName() const { return _forceEmitterName; }
    void setForceEmitterName(const std::string& name) { _forceEmitterName = name; }
    unsigned getNumberOfParticles() const { return _numberOfParticles; }
    // Capped at MAX_PARTICLES_PER_EVENT.
    void setNumberOfParticles(unsigned count);
    PUEmitter* getForceEmitter() const { return _forceEmitter.get(); }
    PUParticleSystem3D* getEmitterTechnique() const { return _emitterTechnique.get(); }

    bool isInheritPosition() const { return _inheritPosition; }
    void setInheritPosition(bool inherit) { _inheritPosition = inherit; }
    bool isInheritDirection() const { return _inheritDirection; }
    void setInheritDirection(bool inherit) { _inheritDirection = inherit; }
    bool isInheritOrientation() const { return _inheritOrientation; }
    void setInheritOrientation(bool inherit) { _inheritOrientation = inherit; }
    bool isInheritTimeToLive() const { return _inheritTimeToLive; }
    void setInheritTimeToLive(bool inherit) { _inheritTimeToLive = inherit; }
    bool isInheritMass() const { return _inheritMass; }
    void setInheritMass(bool inherit) { _inheritMass = inherit; }
    bool isInheritTextureCoordinate() const { return _inheritTextureCoordinate; }
    void setInheritTextureCoordinate(bool inherit) { _inheritTextureCoordinate = inherit; }
    bool isInheritColour() const { return _inheritColour; }
    void setInheritColour(bool inherit) { _inheritColour = inherit; }
    bool isInheritParticleWidth() const { return _inheritParticleWidth; }
    void setInheritParticleWidth(bool inherit) { _inheritParticleWidth = inherit; }
    bool isInheritParticleHeight() const { return _inheritParticleHeight; }
    void setInheritParticleHeight(bool inherit) { _inheritParticleHeight = inherit; }
    bool isInheritParticleDepth() const { return _inheritParticleDepth; }
    void setInheritParticleDepth(bool inherit) { _inheritParticleDepth = inherit; }

private:
    // Finds the emitter in the technique or a sibling and becomes a listener of its technique; the
    // search is repeated at each event until it succeeds, and again once what it found is gone.
    void findEmitter(PUParticleSystem3D* technique);
    // Stops listening and forgets what findEmitter found.
    void forgetEmitter();

    std::string _forceEmitterName;
    unsigned _numberOfParticles = 1;
    // The handler is a listener of this technique and leaves it before going away. Neither link owns:
    // handlers of two sibling techniques may name each other's emitters, and the technique owns
    // the emitter.
    WeakRef<PUParticleSystem3D> _emitterTechnique;
    WeakRef<PUEmitter> _forceEmitter;
    bool _emitterFound = false;
    PUParticle3D* _baseParticle = nullptr;  // set only while this handler's own emission runs
    bool _inheritPosition = true;
    bool _inheritDirection = false;
    bool _inheritOrientation = false;
    bool _inheritTimeToLive = false;
    bool _inheritMass = false;
    bool _inheritTextureCoordinate = false;
    bool _inheritColour = false;
    bool _inheritParticleWidth = false;
    bool _inheritParticleHeight = false;
    bool _inheritParticleDepth = false;
};

// "force_emitter" <name>, "number_of_particles" <unsigned>, and one boolean per inherited attribute:
// "inherit_position", "inherit_direction", "inherit_orientation", "inherit_time_to_live",
// "inherit_mass", "inherit_texture_coord", "inherit_colour", "inherit_width", "inherit_height",
// "inherit_depth".
class PUDoPlacementParticleEventHandlerTranslator : public PUEventHandlerKindTranslator {
public:
    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

}  // namespace bolt
