/*
 * Ties the emission of one technique to that of another. prepare() looks up the master technique
 * by name and registers this emitter as its listener. When the master emits, onParticleEmitted()
 * stores that particle's position and motion and forces one emission on this emitter's own
 * technique; the two assign methods then copy the stored values into the new particle. unprepare()
 * and the destructor end the registration.
 */
#include "bolt/particle3d/emitters/PUSlaveEmitter.h"

#include <new>

#include "bolt/particle3d/core/PUBehaviour.h"
#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/core/PUParticleSystem3D.h"
#include "bolt/particle3d/emitters/PUEmitterPropertyValues.h"

namespace bolt {

namespace pu_slave_emitter_detail {
const char* const kSlaveBehaviourType = "Slave";
}  // namespace pu_slave_emitter_detail

PUSlaveEmitter* PUSlaveEmitter::create() { return autoreleased(new (std::nothrow) PUSlaveEmitter()); }

PUSlaveEmitter::~PUSlaveEmitter() { detachFromMaster(); }

void PUSlaveEmitter::setMasterEmitterName(const std::string& name) {
    _masterEmitterName = name;
    _masterEmitterNameSet = true;
}

PUParticleSystem3D* PUSlaveEmitter::findMasterTechnique() const {
    PUParticleSystem3D* technique = getParticleSystem();
    PUParticleSystem3D* container = technique ? technique->getParentParticleSystem() : nullptr;
    if (!container) {
        return nullptr;
    }
    // The first child with the name settles the search: if it is not a particle system the result
    // is null, even if a later child has the same name.
    for (Node* child : container->getChildren()) {
        if (child->getName() == _masterTechniqueName) {
            return dynamic_cast<PUParticleSystem3D*>(child);
        }
    }
    return nullptr;
}

// Does nothing when no master is held, so unprepare() and the destructor can both call it.
void PUSlaveEmitter::detachFromMaster() {
    PUParticleSystem3D* master = _masterTechnique.get();
    _masterTechnique.reset();
    if (master) {
        master->removeListener(this);
    }
}

void PUSlaveEmitter::onSystemStart() {
    PUEmitter::onSystemStart();
    // Undoes any enabling by the start, so that the emitter does not begin to emit by its own
    // rate.
    setEnabled(false);
}

void PUSlaveEmitter::prepare() {
    PUEmitter::prepare();
    PUParticleSystem3D* technique = getParticleSystem();
    if (!technique || !technique->getParentParticleSystem()) {
        return;
    }
    PUParticleSystem3D* master = findMasterTechnique();
    // Preparing again with the same master keeps the one registration. If the name now leads
    // elsewhere, or nowhere, the old master is left first.
    if (master != _masterTechnique.get()) {
        detachFromMaster();
        if (master) {
            master->addListener(this);
            _masterTechnique = master;
        }
    }
    // From here on the slave emits only when triggered; the technique sees it as finished.
    _isEnabled = false;
}

void PUSlaveEmitter::unprepare() {
    PUEmitter::unprepare();
    detachFromMaster();
}

void PUSlaveEmitter::onParticleEmitted(PUParticleSystem3D* /*system*/, PUParticle3D* particle) {
    // One particle per master particle: what this slave emits does not trigger it again, or slaves
    // in a cycle would emit until the pools are full, one stack level per particle.
    if (_emitting) {
        return;
    }
    // Once a name has been set, a particle with no emitter recorded does not trigger either.
    if (_masterEmitterNameSet && (!particle->emittedBy || particle->emittedBy->getName() != _masterEmitterName)) {
        return;
    }
    // Stored before the forced emission, because the assign methods take their values from these
    // fields.
    _masterPosition = particle->position;
    _masterDirection = particle->motion;
    _masterParticle = particle;
    PUParticleSystem3D* technique = getParticleSystem();
    if (!technique) {
        return;
    }
    // Enabled just for this call and for exactly one particle; both flags are put back afterwards,
    // so the next master particle can trigger again.
    _isEnabled = true;
    _emitting = true;
    technique->forceEmission(this, 1);
    _emitting = false;
    _isEnabled = false;
}

void PUSlaveEmitter::onParticleExpired(PUParticleSystem3D* /*system*/, PUParticle3D* /*particle*/) {}

void PUSlaveEmitter::assignParticlePosition(PUParticle3D* particle) {
    particle->position = _masterPosition;
    particle->emissionPosition = _masterPosition;
}

void PUSlaveEmitter::assignParticleDirection(PUParticle3D* particle) {
    particle->motion = _masterDirection;
    particle->emissionDirection = _masterDirection;
    // The motion is copied without normalizing, so the new particle starts at the master's speed
    // and its length is recorded here.
    particle->emissionDirectionLength = _masterDirection.length();
    for (PUBehaviour* behaviour : particle->ownBehaviours) {
        // The type name is the only check before the static_cast, so a behaviour that reports this
        // name must be a PUSlaveBehaviour.
        if (behaviour->getBehaviourType() == pu_slave_emitter_detail::kSlaveBehaviourType) {
            static_cast<PUSlaveBehaviour*>(behaviour)->masterParticle = _masterParticle;
        }
    }
}

PUSlaveEmitter* PUSlaveEmitter::clone() { return cloneInto(create()); }

void PUSlaveEmitter::copyAttributesTo(PUEmitter* emitter) {
    PUEmitter::copyAttributesTo(emitter);
    auto* slave = dynamic_cast<PUSlaveEmitter*>(emitter);
    if (!slave) {
        return;
    }
    // Only the names are copied, not the registration: the clone finds its own master in
    // prepare(). The flag goes with the emitter name because a name that was set filters even when
    // it is empty.
    slave->_masterTechniqueName = _masterTechniqueName;
    slave->_masterEmitterName = _masterEmitterName;
    slave->_masterEmitterNameSet = _masterEmitterNameSet;
}

bool PUSlaveEmitterTranslator::handleChildProperty(PUScriptCompiler* /*compiler*/, PUAbstractNode* node) {
    using namespace pu_emitter_values;
    auto* slave = emitterOfProperty<PUSlaveEmitter>(node);
    if (!slave) {
        return false;
    }
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    if (isKeyword(property, KW_MASTER_TECHNIQUE_NAME)) {
        return applyString(slave, property, &PUSlaveEmitter::setMasterTechniqueName);
    }
    if (isKeyword(property, KW_MASTER_EMITTER_NAME)) {
        return applyString(slave, property, &PUSlaveEmitter::setMasterEmitterName);
    }
    return false;
}

}  // namespace bolt

