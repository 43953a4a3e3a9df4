#include "bolt/particle3d/affectors/motion/PULineAffector.h"

#include <cmath>

#include "bolt/particle3d/affectors/kinds/PUAffectorRandom.h"
#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/core/PUParticleSystem3D.h"

namespace bolt {

namespace line_affector_detail {

// Past this many steps in one update the remainder is taken with fmod rather than by subtracting
// step after step: a tiny step against a long frame would otherwise spin for a very long time, or
// for ever once the step falls below the accumulated time's precision.
constexpr float kMaxStepsBySubtraction = 1024.0f;

}  // namespace line_affector_detail

PULineAffector* PULineAffector::create() {
    auto* affector = new (std::nothrow) PULineAffector();
    if (affector) affector->autorelease();
    return affector;
}

void PULineAffector::setMaxDeviation(float maxDeviation) {
    _maxDeviation = maxDeviation;
    _scaledMaxDeviation = maxDeviation * getScale().length();
}

void PULineAffector::setDrift(float drift) {
    _drift = drift;
    _oneMinusDrift = 1.0f - drift;
}

void PULineAffector::onRescaled(const Vec3& scale) {
    _scaledMaxDeviation = _maxDeviation * scale.length();
}

void PULineAffector::preUpdate(float deltaTime) {
    PUParticleSystem3D* technique = getParticleSystem();
    if (!technique) return;
    if (technique->getAliveParticleCount() >= 1) {
        _timeSinceLastUpdate += deltaTime;
        if (!(_timeStep > 0.0f)) {
            // A step of zero or less (a script may give one) is due in every update.
            _timeSinceLastUpdate = 0.0f;
            _update = true;
        } else if (_timeSinceLastUpdate > _timeStep) {
            if (_timeSinceLastUpdate > _timeStep * line_affector_detail::kMaxStepsBySubtraction) {
                _timeSinceLastUpdate = std::fmod(_timeSinceLastUpdate, _timeStep);
            }
            while (_timeSinceLastUpdate > _timeStep) _timeSinceLastUpdate -= _timeStep;
            _update = true;
        }
    }
    technique->rotationOffset(_end);
}

void PULineAffector::onFirstParticle(PUParticle3D* /*particle*/, float /*deltaTime*/) {
    _first = true;
}

void PULineAffector::affectParticle(PUParticle3D* particle, float /*deltaTime*/) {
    PUParticleSystem3D* technique = getParticleSystem();
    if (technique) technique->rotationOffset(particle->emissionPosition);
    if (_update && affector_random::unitFraction() > 0.5f && !_first) {
        Vec3 random;
        random.x = affector_random::signedFraction();
        random.y = affector_random::signedFraction();
        random.z = affector_random::signedFraction();
        Vec3 perpendicular;
        Vec3::crossStatic(_end, random, &perpendicular);
        perpendicular.normalize();
        const Vec3 target = particle->emissionPosition +
                            perpendicular * (_scaledMaxDeviation * affector_random::unitFraction());
        particle->position = target * _drift + particle->position * _oneMinusDrift;
        if (technique) technique->rotationOffset(particle->position);
    }
    _first = false;
}

void PULineAffector::postUpdate(float /*deltaTime*/) {
    _update = false;
}

void PULineAffector::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* line = static_cast<PULineAffector*>(affector);
    line->setMaxDeviation(_maxDeviation);
    line->_end = _end;
    line->_timeStep = _timeStep;
    line->_drift = _drift;
    line->_oneMinusDrift = _oneMinusDrift;
}

}  // namespace bolt
