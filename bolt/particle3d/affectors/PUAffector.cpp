/*
 * Runs the part of a particle affector that every kind shares: it applies the emitter exclusions
 * before a particle reaches the subclass's affectParticle, and it works out the world position and
 * the life-based weight. Both getDerivedPosition and getParticleSystem depend on the system held
 * in _particleSystem, and they still answer when it is not a scripted technique.
 */
#include "bolt/particle3d/affectors/PUAffector.h"

#include <algorithm>

#include "bolt/foundation/math/Mat4.h"
#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/core/PUParticleSystem3D.h"
#include "bolt/particle3d/emitters/PUEmitter.h"

namespace bolt {

PUAffector::PUAffector() = default;

PUAffector::~PUAffector() {
    _particleSystem = nullptr;
}

void PUAffector::copyAttributesTo(PUAffector* affector) {
    affector->_name = _name;
    affector->_isEnabled = _isEnabled;
    affector->_particleSystem = _particleSystem;
    affector->_scale = _scale;
    affector->_affectSpecialisation = _affectSpecialisation;
}

PUParticleSystem3D* PUAffector::getParticleSystem() const {
    return dynamic_cast<PUParticleSystem3D*>(_particleSystem.get());
}

void PUAffector::processParticle(PUParticle3D* particle, bool firstParticle, float deltaTime) {
    // Runs ahead of the exclusion test, so the hook fires even when the first particle comes from
    // an excluded emitter.
    if (firstParticle) {
        onFirstParticle(particle, deltaTime);
    }
    if (!_excludedEmitters.empty() && particle->emittedBy != nullptr) {
        const std::string& emitterName = particle->emittedBy->getName();
        if (std::find(_excludedEmitters.begin(), _excludedEmitters.end(), emitterName) != _excludedEmitters.end()) {
            return;
        }
    }
    affectParticle(particle, deltaTime);
}

const Vec3& PUAffector::getDerivedPosition() {
    PUParticleSystem3D* technique = getParticleSystem();
    if (technique == nullptr) {
        _derivedPosition = _position;
        return _derivedPosition;
    }
    // Scaling comes before rotation, so it acts along the technique's own axes: position (1, 2, 0)
    // with scale (2, 3, 1) gives (2, 6, 0), which is then turned.
    const Vec3 scaled(_position.x * _scale.x, _position.y * _scale.y, _position.z * _scale.z);
    Mat4 rotation;
    Mat4::createRotation(technique->getDerivedOrientation(), &rotation);
    Vec3 rotated;
    rotation.transformVector(scaled, &rotated);
    _derivedPosition = technique->getDerivedPosition() + rotated;
    return _derivedPosition;
}

// At lifeFraction 0.25 the increasing mode gives 0.25 and the decreasing mode 0.75; a null
// particle gives 1.
float PUAffector::specialisationFactor(const PUParticle3D* particle) const {
    if (particle != nullptr) {
        if (_affectSpecialisation == SpecialTtlIncrease) {
            return particle->lifeFraction;
        }
        if (_affectSpecialisation == SpecialTtlDecrease) {
            return 1.0f - particle->lifeFraction;
        }
    }
    return 1.0f;
}

void PUAffector::addExcludedEmitter(const std::string& emitterName) {
    if (std::find(_excludedEmitters.begin(), _excludedEmitters.end(), emitterName) == _excludedEmitters.end()) {
        _excludedEmitters.push_back(emitterName);
    }
}

}  // namespace bolt
