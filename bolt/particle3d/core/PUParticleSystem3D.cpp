#include "bolt/particle3d/core/PUParticleSystem3D.h"

#include <algorithm>
#include <new>

#include "bolt/particle3d/core/PUParticle3D.h"

namespace bolt {

PUParticleSystem3D* PUParticleSystem3D::create() {
    auto* system = new (std::nothrow) PUParticleSystem3D();
    if (system) system->autorelease();
    return system;
}

PUParticleSystem3D::PUParticleSystem3D() { _particleQuota = DEFAULT_PARTICLE_QUOTA; }

PUParticleSystem3D::~PUParticleSystem3D() { _particlePool.destroyAllParticles(); }

void PUParticleSystem3D::update(float delta) {}
void PUParticleSystem3D::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {}
void PUParticleSystem3D::startParticleSystem() {}
void PUParticleSystem3D::stopParticleSystem() {}
void PUParticleSystem3D::pauseParticleSystem() {}
void PUParticleSystem3D::resumeParticleSystem() {}
int PUParticleSystem3D::getAliveParticleCount() const { return 0; }
PUParticleSystem3D* PUParticleSystem3D::clone() { return create(); }
void PUParticleSystem3D::copyAttributesTo(PUParticleSystem3D* system) {}
void PUParticleSystem3D::forceUpdate(float delta) {}
void PUParticleSystem3D::addEmitter(PUEmitter* emitter) {}
void PUParticleSystem3D::removeAllEmitter() {}
PUEmitter* PUParticleSystem3D::getEmitter(const std::string& name) const { return nullptr; }
PUAffector* PUParticleSystem3D::getAffector(const std::string& name) const { return nullptr; }
void PUParticleSystem3D::addObserver(PUObserver* observer) {}
void PUParticleSystem3D::removerAllObserver() {}
PUObserver* PUParticleSystem3D::getObserver(const std::string& name) const { return nullptr; }
void PUParticleSystem3D::addBehaviourTemplate(PUBehaviour* behaviour) {}
void PUParticleSystem3D::removeAllBehaviourTemplate() {}

void PUParticleSystem3D::addListener(PUListener* listener) {
    if (std::find(_listeners.begin(), _listeners.end(), listener) == _listeners.end()) _listeners.push_back(listener);
}

void PUParticleSystem3D::removeListener(PUListener* listener) {
    auto found = std::find(_listeners.begin(), _listeners.end(), listener);
    if (found != _listeners.end()) _listeners.erase(found);
}

void PUParticleSystem3D::removeAllListener() { _listeners.clear(); }
PURender* PUParticleSystem3D::getPURender() const { return nullptr; }
void PUParticleSystem3D::forceEmission(PUEmitter* emitter, unsigned int count) {}
void PUParticleSystem3D::clearAllParticles() {}
bool PUParticleSystem3D::makeParticleLocal(PUParticle3D* particle) { return false; }
void PUParticleSystem3D::rotationOffset(Vec3& pos) {}
void PUParticleSystem3D::calulateRotationOffset() {}

void PUParticleSystem3D::setMaxVelocity(float maxVelocity) {
    _maxVelocity = maxVelocity;
    _maxVelocitySet = true;
}

void PUParticleSystem3D::setEmittedEmitterQuota(unsigned int quota) { _emittedEmitterQuota = quota; }
void PUParticleSystem3D::setEmittedSystemQuota(unsigned int quota) { _emittedSystemQuota = quota; }
Vec3 PUParticleSystem3D::getDerivedPosition() { return getPosition3D(); }
Quaternion PUParticleSystem3D::getDerivedOrientation() { return getRotationQuat(); }
Vec3 PUParticleSystem3D::getDerivedScale() { return Vec3(getScaleX(), getScaleY(), getScaleZ()); }
void PUParticleSystem3D::prepareComponents() {}
void PUParticleSystem3D::unprepareComponents() {}
void PUParticleSystem3D::rescaleComponents(const Vec3& scale) {}
void PUParticleSystem3D::runPreUpdates(float delta) {}
void PUParticleSystem3D::runPostUpdates(float delta) {}
void PUParticleSystem3D::emitFromEmitters(float delta) {}
void PUParticleSystem3D::emitRequested(PUEmitter* emitter, unsigned int requested, float delta) {}
void PUParticleSystem3D::emitIntoPool(ParticlePool& pool, PUEmitter* emitter, unsigned int requested, float delta) {}
void PUParticleSystem3D::updateParticles(float delta) {}
void PUParticleSystem3D::processPool(ParticlePool& pool, float delta, bool& firstActive, bool& firstParticle) {}
void PUParticleSystem3D::expireParticle(PUParticle3D* particle, float delta) {}
void PUParticleSystem3D::moveParticle(PUParticle3D* particle, float delta) {}
void PUParticleSystem3D::finishStop() {}
void PUParticleSystem3D::fillPools() {}
void PUParticleSystem3D::destroyPools() {}

}  // namespace bolt
