#include "bolt/particle3d/affectors/PUAffector.h"

#include <algorithm>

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

void PUAffector::processParticle(PUParticle3D* particle, bool firstParticle, float deltaTime) {
    if (firstParticle) {
        onFirstParticle(particle, deltaTime);
    }
    affectParticle(particle, deltaTime);
}

const Vec3& PUAffector::getDerivedPosition() {
    _derivedPosition = _position;
    return _derivedPosition;
}

float PUAffector::specialisationFactor(const PUParticle3D* particle) const {
    return 1.0f;
}

void PUAffector::addExcludedEmitter(const std::string& emitterName) {
    if (std::find(_excludedEmitters.begin(), _excludedEmitters.end(), emitterName) == _excludedEmitters.end()) {
        _excludedEmitters.push_back(emitterName);
    }
}

}  // namespace bolt
