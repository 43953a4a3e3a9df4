#pragma once

#include <string>

#include "bolt/foundation/WeakRef.h"
#include "bolt/particle3d/core/PUListener.h"
#include "bolt/particle3d/emitters/PUEmitter.h"
#include "bolt/particle3d/script/PUScriptTranslator.h"

namespace bolt {

// Emits one particle of its own technique each time a master technique of the same system emits
// one, where that master particle starts and along its motion. It listens to the master technique
// and is enabled only for the one forced emission each trigger makes; it never emits by its rate.
class PUSlaveEmitter : public PUEmitter, public PUListener {
public:
    static PUSlaveEmitter* create();

    ~PUSlaveEmitter() override;

    const std::string& getMasterTechniqueName() const { return _masterTechniqueName; }
    void setMasterTechniqueName(const std::string& name) { _masterTechniqueName = name; }
    const std::string& getMasterEmitterName() const { return _masterEmitterName; }
    // Only particles of the master technique's emitter of that name trigger from now on.
    void setMasterEmitterName(const std::string& name);
    PUParticle3D* getMasterParticle() const { return _masterParticle; }
    const Vec3& getMasterPosition() const { return _masterPosition; }
    const Vec3& getMasterDirection() const { return _masterDirection; }

    void onSystemStart() override;
    void prepare() override;
    void unprepare() override;
    void assignParticlePosition(PUParticle3D* particle) override;
    void assignParticleDirection(PUParticle3D* particle) override;
    PUSlaveEmitter* clone() override;
    void copyAttributesTo(PUEmitter* emitter) override;

    // Listener of the master technique.
    void onParticleEmitted(PUParticleSystem3D* system, PUParticle3D* particle) override;
    void onParticleExpired(PUParticleSystem3D* system, PUParticle3D* particle) override;
    // The emitter's own emission step (the technique calls it for each particle it takes).
    using PUEmitter::onParticleEmitted;

protected:
    PUSlaveEmitter() = default;

    // The first child of the container named as the master technique, or null.
    PUParticleSystem3D* findMasterTechnique() const;
    // Stops listening to the master technique it registered with.
    void detachFromMaster();

    PUParticle3D* _masterParticle = nullptr;
    std::string _masterTechniqueName;
    std::string _masterEmitterName;
    Vec3 _masterPosition;
    Vec3 _masterDirection;
    bool _masterEmitterNameSet = false;
    // The technique this slave listens to. A technique holds its listeners unretained, so the slave
    // leaves it before going away; it does not keep it alive, since the slaves of two techniques may
    // name each other (and a slave may name its own technique).
    WeakRef<PUParticleSystem3D> _masterTechnique;
    // Inside its own forced emission: the particle it adds is heard again when the slave listens to
    // its own technique, or through a slave of the master that listens to this slave's technique.
    bool _emitting = false;
};

// "master_technique_name" and "master_emitter_name".
class PUSlaveEmitterTranslator : public PUScriptTranslator {
public:
    bool handleChildProperty(PUScriptCompiler* compiler, PUAbstractNode* node) override;
};

}  // namespace bolt
