/*
 * Tests point particles against a sphere around the affector and either mirrors their motion or
 * moves them onto the surface. preUpdate comes first, then affectParticle measures the offset from
 * the centre for the present position and, if that is fine, for the predicted one. The offset and
 * distance that revealed the collision are what respond works with.
 */
#include "bolt/particle3d/affectors/colliders/PUSphereCollider.h"

#include "bolt/particle3d/core/PUParticle3D.h"

namespace bolt {

PUSphereCollider* PUSphereCollider::create() {
    auto* collider = new PUSphereCollider();
    collider->autorelease();
    return collider;
}

void PUSphereCollider::preUpdate(float deltaTime) {
    PUBaseCollider::preUpdate(deltaTime);
    // The result is not used here: affectParticle and respond read the _derivedPosition member, so
    // this call has to come before them.
    getDerivedPosition();
}

float PUSphereCollider::scaledRadius() const {
    // The sphere stays round under uneven scaling by using the mean scale: radius 10 at scale (1,
    // 1, 4) gives about 20.
    return _radius * ((_scale.x + _scale.y + _scale.z) * 0.3333f);
}

void PUSphereCollider::affectParticle(PUParticle3D* particle, float /*deltaTime*/) {
    if (_intersectionType != Point) {
        return;
    }
    const Vec3 step = particle->motion * _stepScale;
    _predictedPosition = particle->position + step;
    const float radius = scaledRadius();
    Vec3 offset = particle->position - _derivedPosition;
    float distance = offset.length();
    // A particle exactly on the surface counts as inside, which is wrong for an outer collider and
    // right for an inner one.
    if ((distance > radius) == _innerCollision) {
        // Already on the wrong side: undo this update's step; the response uses the offset found
        // before the step back.
        particle->position -= step;
    } else {
        offset = _predictedPosition - _derivedPosition;
        distance = offset.length();
        if ((distance > radius) != _innerCollision) {
            return;
        }
    }
    respond(particle, offset, distance);
    finishCollision(particle);
}

void PUSphereCollider::respond(PUParticle3D* particle, Vec3 offset, float distance) const {
    if (_collisionType == Flow) {
        // A particle at the very centre has no line to the surface: it stays where it is.
        if (distance > 0.0f) {
            // An offset of length 5 and a radius of 10 give a factor of 2, which puts the particle
            // on the surface in the same direction. Motion is left unchanged.
            particle->position = _derivedPosition + offset * (scaledRadius() / distance);
        }
    } else if (_collisionType == Bounce) {
        Vec3& motion = particle->motion;
        // The speed is saved because normalizing discards it; the mirrored direction gets it back
        // before bouncyness scales it.
        const float speed = motion.length();
        motion.normalize();
        offset.normalize();
        // With offset direction (0, 1, 0), direction (0.6, -0.8, 0) has a dot product of -0.8, so
        // 1.6 is added to y, giving (0.6, 0.8, 0).
        motion = motion + offset * (-2.0f * motion.dot(offset));
        motion *= speed;
        motion *= _bouncyness;
    }
}

void PUSphereCollider::copyAttributesTo(PUAffector* affector) {
    PUBaseCollider::copyAttributesTo(affector);
    auto* target = static_cast<PUSphereCollider*>(affector);
    target->_radius = _radius;
    target->_innerCollision = _innerCollision;
}

}  // namespace bolt
