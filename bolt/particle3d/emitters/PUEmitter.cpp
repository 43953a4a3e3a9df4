#include "bolt/particle3d/emitters/PUEmitter.h"

namespace bolt {

PUEmitter::PUEmitter() = default;

PUEmitter::~PUEmitter() { particleSystem = nullptr; }

void PUEmitter::updateParticle(Particle3D* /*particle*/, float /*deltaTime*/) {}
void PUEmitter::emitCount(int /*count*/) {}
void PUEmitter::onSystemStart() {}
void PUEmitter::onSystemStop() {}
void PUEmitter::onSystemPause() {}
void PUEmitter::onSystemResume() {}
void PUEmitter::onRescaled(const Vec3& scale) { _emitterScale = scale; }
void PUEmitter::prepare() {}
void PUEmitter::unprepare() {}
void PUEmitter::preUpdate(float /*deltaTime*/) {}
void PUEmitter::postUpdate(float /*deltaTime*/) {}
unsigned int PUEmitter::countParticlesToEmit(float /*deltaTime*/) { return 0; }
void PUEmitter::copyAttributesTo(PUEmitter* /*emitter*/) {}

void PUEmitter::assignParticlePosition(PUParticle3D* /*particle*/) {}
void PUEmitter::assignParticleDirection(PUParticle3D* /*particle*/) {}
void PUEmitter::assignParticleOrientation(PUParticle3D* /*particle*/) {}
void PUEmitter::assignParticleSpeed(PUParticle3D* /*particle*/) {}
void PUEmitter::assignParticleMass(PUParticle3D* /*particle*/) {}
void PUEmitter::assignParticleColor(PUParticle3D* /*particle*/) {}
void PUEmitter::assignParticleFrame(PUParticle3D* /*particle*/) {}
float PUEmitter::computeLifeSpan() { return 0.0f; }
void PUEmitter::assignParticleSize(PUParticle3D* /*particle*/) {}
void PUEmitter::onParticleEmitted(PUParticle3D* /*particle*/) {}

const Vec3& PUEmitter::getDerivedPosition() { return _derivedPosition; }
void PUEmitter::setDirection(const Vec3& direction) { _givenDirection = direction; }
void PUEmitter::setOrientationRangeStart(const Quaternion& orientation) { _orientationRangeStart = orientation; }
void PUEmitter::setOrientationRangeEnd(const Quaternion& orientation) { _orientationRangeEnd = orientation; }
void PUEmitter::setAngle(PUDynamicAttribute* angle) { _angle = angle; }
void PUEmitter::setEmissionRate(PUDynamicAttribute* rate) { _emissionRate = rate; }
void PUEmitter::setTimeToLive(PUDynamicAttribute* timeToLive) { _timeToLive = timeToLive; }
void PUEmitter::setMass(PUDynamicAttribute* mass) { _mass = mass; }
void PUEmitter::setVelocity(PUDynamicAttribute* velocity) { _velocity = velocity; }
void PUEmitter::setDuration(PUDynamicAttribute* duration) { _duration = duration; }
void PUEmitter::setRepeatDelay(PUDynamicAttribute* repeatDelay) { _repeatDelay = repeatDelay; }
void PUEmitter::setAllParticleDimensions(PUDynamicAttribute* dimensions) { _allParticleDimensions = dimensions; }
void PUEmitter::setParticleWidth(PUDynamicAttribute* width) { _particleWidth = width; }
void PUEmitter::setParticleHeight(PUDynamicAttribute* height) { _particleHeight = height; }
void PUEmitter::setParticleDepth(PUDynamicAttribute* depth) { _particleDepth = depth; }
void PUEmitter::setEmitsName(const std::string& name) { _emitsName = name; }
void PUEmitter::setColorRangeStart(const Vec4& color) { _colorRangeStart = color; }
void PUEmitter::setColorRangeEnd(const Vec4& color) { _colorRangeEnd = color; }
void PUEmitter::setTextureCoordsStart(uint16_t frame) { _textureCoordsStart = frame; }
void PUEmitter::setTextureCoordsEnd(uint16_t frame) { _textureCoordsEnd = frame; }
void PUEmitter::setForceEmission(bool forceEmission) { _forceEmission = forceEmission; }
void PUEmitter::setEnabled(bool value) { enabled = value; }
bool PUEmitter::makeParticleLocal(PUParticle3D* /*particle*/) { return false; }

float PUEmitter::elapsedTime() const { return 0.0f; }
float PUEmitter::randomSpreadAngle() const { return 0.0f; }
void PUEmitter::refreshTimers() {}

}  // namespace bolt
