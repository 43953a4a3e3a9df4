/*
 * Runs each active particle through the emitter and then the affectors, and manages the run state
 * and the ownership of the components. Starting schedules the node's updates, and an update does
 * its work only in the RUNNING state, walking the pool through its shared cursor. A component is
 * retained when taken and released when replaced, removed or when the system dies.
 */
#include "bolt/particle3d/core/ParticleSystem3D.h"

#include <algorithm>

#include "bolt/foundation/Log.h"
#include "bolt/particle3d/core/Particle3D.h"
#include "bolt/particle3d/core/Particle3DAffector.h"
#include "bolt/particle3d/core/Particle3DEmitter.h"
#include "bolt/particle3d/core/Particle3DRender.h"

namespace bolt {

void Particle3DEmitter::setParticleSystem(ParticleSystem3D* system) { _particleSystem = system; }
void Particle3DAffector::setParticleSystem(ParticleSystem3D* system) { _particleSystem = system; }
void Particle3DRender::setParticleSystem(ParticleSystem3D* system) { _particleSystem = system; }

ParticleSystem3D::ParticleSystem3D() = default;

ParticleSystem3D::~ParticleSystem3D() {
    removeAllAffector();
    if (_emitter) _emitter->release();
    _emitter = nullptr;
    if (_render) _render->release();
    _render = nullptr;
    // The particles belong to whoever created them (the scripted system destroys its own).
    _particlePool.clearWithoutDestroying();
}

void ParticleSystem3D::startParticleSystem() {
    // A paused system passes this test, so starting it tells the render again, whereas resuming
    // only changes the state.
    if (_state == State::RUNNING) return;
    if (_render) _render->onSystemStart();
    scheduleUpdate();
    _state = State::RUNNING;
}

void ParticleSystem3D::stopParticleSystem() {
    if (_state == State::STOP) return;
    if (_render) _render->onSystemStop();
    unscheduleUpdate();
    _state = State::STOP;
}

void ParticleSystem3D::pauseParticleSystem() {
    // The update stays scheduled while paused; update itself returns early until the state is
    // RUNNING again.
    if (_state == State::RUNNING) _state = State::PAUSE;
}

void ParticleSystem3D::resumeParticleSystem() {
    if (_state == State::PAUSE) _state = State::RUNNING;
}

// The base count is zero, so draw reaches the render only in a derived system that overrides this.
int ParticleSystem3D::getAliveParticleCount() const { return 0; }

bool ParticleSystem3D::holdsComponent(const Ref* component) const {
    return component && (component == _emitter || component == _render ||
                         std::find(_affectors.begin(), _affectors.end(), component) != _affectors.end());
}

bool ParticleSystem3D::mayTake(const ParticleSystem3D* owner, const Ref* component, const char* kind) const {
    // The owner is asked whether it still holds the component, because removal leaves the
    // component's link in place: an affector removed from one system can still name it and yet be
    // taken by another.
    if (!owner || owner == this || !owner->holdsComponent(component)) return true;
    printLog("ParticleSystem3D: the %s belongs to another particle system and is not taken", kind);
    return false;
}

void ParticleSystem3D::setEmitter(Particle3DEmitter* emitter) {
    // Setting the same emitter again must stop here: the release below could drop its last
    // reference just before it is stored.
    if (_emitter == emitter) return;
    if (emitter && !mayTake(emitter->getParticleSystem(), emitter, "emitter")) return;
    if (_emitter) _emitter->release();
    _emitter = emitter;
    if (_emitter) {
        _emitter->setParticleSystem(this);
        _emitter->retain();
    }
}

void ParticleSystem3D::setRender(Particle3DRender* render) {
    if (_render == render) return;
    if (render && !mayTake(render->getParticleSystem(), render, "render")) return;
    if (_render) _render->release();
    _render = render;
    if (_render) {
        _render->setParticleSystem(this);
        _render->retain();
    }
}

void ParticleSystem3D::addAffector(Particle3DAffector* affector) {
    // An affector is listed once at most, so it runs once per particle and its single retain
    // matches a single release.
    if (!affector || std::find(_affectors.begin(), _affectors.end(), affector) != _affectors.end()) return;
    if (!mayTake(affector->getParticleSystem(), affector, "affector")) return;
    affector->setParticleSystem(this);
    affector->retain();
    _affectors.push_back(affector);
}

void ParticleSystem3D::removeAffector(int index) {
    // The sign is tested before the cast, since -1 as a size_t would become a huge value.
    if (index < 0 || static_cast<std::size_t>(index) >= _affectors.size()) return;
    Particle3DAffector* affector = _affectors[static_cast<std::size_t>(index)];
    // Erased before the release, so an affector destroyed by it is no longer in the list.
    _affectors.erase(_affectors.begin() + index);
    affector->release();
}

void ParticleSystem3D::removeAllAffector() {
    // Emptied first so that a dying affector never finds itself still listed.
    std::vector<Particle3DAffector*> affectors;
    affectors.swap(_affectors);
    for (Particle3DAffector* affector : affectors) affector->release();
}

Particle3DAffector* ParticleSystem3D::getAffectorAt(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= _affectors.size()) return nullptr;
    return _affectors[static_cast<std::size_t>(index)];
}

void ParticleSystem3D::setBlendFunc(const BlendFunc& blendFunc) { _blend = blendFunc; }

const BlendFunc& ParticleSystem3D::getBlendFunc() const { return _blend; }

void ParticleSystem3D::update(float delta) {
    if (_state != State::RUNNING) return;
    Particle3D* particle = _particlePool.getFirstActive();
    while (particle) {
        if (_emitter) _emitter->updateParticle(particle, delta);
        // Affectors run in the order they were added, each seeing what the earlier ones changed.
        // They must not add or remove affectors from here, as that would invalidate this loop's
        // iterators.
        for (Particle3DAffector* affector : _affectors) affector->updateParticle(particle, delta);
        particle = _particlePool.getNextActive();
    }
}

void ParticleSystem3D::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/) {
    if (getAliveParticleCount() != 0 && _render) _render->drawParticles(renderer, transform, this);
}

}  // namespace bolt
