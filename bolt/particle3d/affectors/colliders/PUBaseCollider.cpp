/*
 * Gives colliders their per-update step scale and the common end of a collision. preUpdate has to
 * run before particles are tested, because the shapes multiply each particle's motion by the scale
 * it leaves behind. finishCollision comes last, once the shape has changed the motion or position.
 */
#include "bolt/particle3d/affectors/colliders/PUBaseCollider.h"

#include "bolt/particle3d/core/PURandom.h"
#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/core/PUParticleSystem3D.h"

namespace bolt {

void PUBaseCollider::preUpdate(float deltaTime) {
    const PUParticleSystem3D* technique = getParticleSystem();
    // Without a technique the factor is 1; a delta of 0.02 at a speed factor of 2 gives 0.04.
    _stepScale = deltaTime * (technique ? technique->getParticleSystemScaleVelocity() : 1.0f);
}

void PUBaseCollider::copyAttributesTo(PUAffector* affector) {
    PUAffector::copyAttributesTo(affector);
    auto* target = static_cast<PUBaseCollider*>(affector);
    target->_friction = _friction;
    target->_bouncyness = _bouncyness;
    target->_intersectionType = _intersectionType;
    target->_collisionType = _collisionType;
}

void PUBaseCollider::boxAround(AABB& box, const Vec3& centre, float width, float height, float depth) const {
    const Vec3 half(0.5f * width, 0.5f * height, 0.5f * depth);
    box.set(centre - half, centre + half);
}

void PUBaseCollider::applySpinAfterCollision(PUParticle3D* particle) const {
    if (particle->kind != PUParticle3D::VISUAL) {
        return;
    }
    const float r = pu_random::randomFraction();
    // Friction 0.25 gives -0.75 here, so spin is multiplied by 0.75 or -0.75; friction 1 stops it.
    const float f = _friction - 1.0f;
    const float factor = r > 0.5f ? -f : f;
    particle->spinSpeed *= factor;
    particle->textureSpinSpeed *= factor;
}

void PUBaseCollider::finishCollision(PUParticle3D* particle) const {
    applySpinAfterCollision(particle);
    particle->events |= PUParticle3D::EVENT_COLLIDED;
}

}  // namespace bolt
