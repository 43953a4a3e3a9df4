/*
 * Puts each new particle on a sphere around the emitter's derived position, stretched to an
 * ellipsoid when the emitter scale is uneven. assignParticlePosition stores a fresh unit vector in
 * _randomVector and assignParticleDirection reads it back under automatic direction, so for each
 * particle the position has to be assigned first. The translator sets the radius from the script.
 */
#include "bolt/particle3d/emitters/PUSphereSurfaceEmitter.h"

#include <new>

#include "bolt/particle3d/core/PUDirections.h"
#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/emitters/PUEmitterPropertyValues.h"
#include "bolt/particle3d/emitters/PUEmitterRandom.h"

namespace bolt {

PUSphereSurfaceEmitter* PUSphereSurfaceEmitter::create() {
    return autoreleased(new (std::nothrow) PUSphereSurfaceEmitter());
}

void PUSphereSurfaceEmitter::assignParticlePosition(PUParticle3D* particle) {
    using namespace pu_emitter_detail;
    // Three draws, x then y then z.
    const float rx = randomFraction();
    // Separate statements fix the order of the draws; as arguments of one constructor call they
    // could be evaluated in any order.
    const float ry = randomFraction();
    const float rz = randomFraction();
    // Maps each fraction from 0..1 to -1..1 before normalizing: draws of 0.75, 0.5, 0.5 give (0.5,
    // 0, 0) and then (1, 0, 0).
    _randomVector = Vec3(2.0f * rx - 1.0f, 2.0f * ry - 1.0f, 2.0f * rz - 1.0f).getNormalized();
    // Scaling comes before rotation, so the stretched axes turn with the technique. With radius 10
    // and scale (2, 1, 1), the vector (1, 0, 0) lands 20 units along the rotated x axis.
    particle->position = getDerivedPosition() +
                         rotateDirection(techniqueOrientation(), multiplyComponents(_randomVector, _emitterScale) * _radius);
    particle->emissionPosition = particle->position;
}

void PUSphereSurfaceEmitter::assignParticleDirection(PUParticle3D* particle) {
    if (!_autoDirection) {
        PUEmitter::assignParticleDirection(particle);
        return;
    }
    const float angle = randomSpreadAngle();
    particle->motion = angle != 0.0f ? randomDeviantDirection(_randomVector, angle, _upVector) : _randomVector;
    particle->emissionDirection = particle->motion;
}

PUSphereSurfaceEmitter* PUSphereSurfaceEmitter::clone() { return cloneInto(create()); }

void PUSphereSurfaceEmitter::copyAttributesTo(PUEmitter* emitter) {
    PUEmitter::copyAttributesTo(emitter);
    // The radius is copied only into another sphere emitter; _randomVector is left out because
    // every position assignment redraws it.
    if (auto* sphere = dynamic_cast<PUSphereSurfaceEmitter*>(emitter)) {
        sphere->_radius = _radius;
    }
}

bool PUSphereSurfaceEmitterTranslator::handleChildProperty(PUScriptCompiler* /*compiler*/, PUAbstractNode* node) {
    using namespace pu_emitter_values;
    auto* sphere = emitterOfProperty<PUSphereSurfaceEmitter>(node);
    if (!sphere) {
        return false;
    }
    auto* property = static_cast<PUPropertyAbstractNode*>(node);
    if (isEitherKeyword(property, KW_RADIUS, KW_SPHERE_SURFACE_EM_RADIUS)) {
        return applyFloat(sphere, property, &PUSphereSurfaceEmitter::setRadius);
    }
    return false;
}

}  // namespace bolt
