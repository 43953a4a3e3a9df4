/*
 * Changes a particle's width, height and depth on each update by rates read from dynamic
 * attributes. Once the joint rate is set, the per-axis rates are ignored. The affector owns its
 * four attributes: the constructor fills the slots, the setters replace them, the destructor
 * releases them and copies receive clones. Since each slot starts with a fixed value of 1, the set
 * flags and not the pointers decide which rates apply.
 */
#include "bolt/particle3d/affectors/colour/PUScaleAffector.h"

#include <algorithm>

#include "bolt/particle3d/affectors/kinds/PUAffectorAttributes.h"
#include "bolt/particle3d/core/PUDynamicAttribute.h"
#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/core/PUParticleSystem3D.h"

namespace bolt {

PUScaleAffector::PUScaleAffector()
    : _scaleX(affector_attributes::fixedValue(1.0f)),
      _scaleY(affector_attributes::fixedValue(1.0f)),
      _scaleZ(affector_attributes::fixedValue(1.0f)),
      _scaleXYZ(affector_attributes::fixedValue(1.0f)) {}

PUScaleAffector::~PUScaleAffector() {
    // Replacing with null releases the held attribute and puts nothing in its place.
    for (PUDynamicAttribute** slot : {&_scaleX, &_scaleY, &_scaleZ, &_scaleXYZ})
        affector_attributes::replace(*slot, nullptr);
}

PUScaleAffector* PUScaleAffector::create() {
    auto* affector = new (std::nothrow) PUScaleAffector();
    if (affector) affector->autorelease();
    return affector;
}

void PUScaleAffector::setScaleX(PUDynamicAttribute* scale) {
    affector_attributes::replace(_scaleX, scale);
    // Without the flag affectParticle would ignore the new attribute, even though it is stored.
    _scaleXSet = true;
}

void PUScaleAffector::setScaleY(PUDynamicAttribute* scale) {
    affector_attributes::replace(_scaleY, scale);
    _scaleYSet = true;
}

void PUScaleAffector::setScaleZ(PUDynamicAttribute* scale) {
    affector_attributes::replace(_scaleZ, scale);
    _scaleZSet = true;
}

void PUScaleAffector::setScaleXYZ(PUDynamicAttribute* scale) {
    affector_attributes::replace(_scaleXYZ, scale);
    // From now on this rate shadows the per-axis ones; no setter clears the flag again.
    _scaleXYZSet = true;
}

float PUScaleAffector::rateOf(PUDynamicAttribute* attribute, PUParticle3D* particle) const {
    PUParticleSystem3D* technique = getParticleSystem();
    // The rate is looked up by the system's running time if that is asked for and a system is
    // attached, otherwise by the particle's life fraction.
    const float at =
        (_sinceStartSystem && technique) ? technique->getTimeElapsedSinceStart() : particle->lifeFraction;
    return dynamicValueOrDefault(attribute, at, 0.0f);
}

void PUScaleAffector::affectParticle(PUParticle3D* particle, float deltaTime) {
    const Vec3& scale = getScale();
    float width = 0.0f;
    float height = 0.0f;
    float depth = 0.0f;
    if (_scaleXYZSet) {
        // The specialisation factor applies to the joint rate only; the per-axis rates below go
        // without it.
        const float growth = rateOf(_scaleXYZ, particle) * deltaTime * specialisationFactor(particle);
        // With width 10, rate -4, a deltaTime of 0.5, factor 1 and scale.x 2, growth is -2 and the
        // width becomes 6. Width 3 would reach -1 and is clamped to 0.
        width = std::max(particle->width + growth * scale.x, 0.0f);
        height = std::max(particle->height + growth * scale.y, 0.0f);
        depth = std::max(particle->depth + growth * scale.z, 0.0f);
    } else {
        // Zero means "keep": setOwnSize leaves an extent alone when given 0, so an extent whose
        // rate is not set, or that would shrink to nothing, stays at its last positive value.
        if (_scaleXSet)
            width = std::max(particle->width + rateOf(_scaleX, particle) * deltaTime * scale.x, 0.0f);
        if (_scaleYSet)
            height = std::max(particle->height + rateOf(_scaleY, particle) * deltaTime * scale.y, 0.0f);
        if (_scaleZSet)
            depth = std::max(particle->depth + rateOf(_scaleZ, particle) * deltaTime * scale.z, 0.0f);
    }
    particle->setOwnSize(width, height, depth);
}

void PUScaleAffector::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* target = static_cast<PUScaleAffector*>(affector);
    // Both affectors release their attributes when destroyed, so the target needs clones; a shared
    // pointer would be released twice.
    affector_attributes::replace(target->_scaleX, affector_attributes::cloneOf(_scaleX));
    affector_attributes::replace(target->_scaleY, affector_attributes::cloneOf(_scaleY));
    affector_attributes::replace(target->_scaleZ, affector_attributes::cloneOf(_scaleZ));
    affector_attributes::replace(target->_scaleXYZ, affector_attributes::cloneOf(_scaleXYZ));
    // The flags are copied directly because the public setters would mark all four rates as set,
    // and the joint rate would then win in every copy.
    target->_scaleXSet = _scaleXSet;
    target->_scaleYSet = _scaleYSet;
    target->_scaleZSet = _scaleZSet;
    target->_scaleXYZSet = _scaleXYZSet;
    target->_sinceStartSystem = _sinceStartSystem;
}

}  // namespace bolt
