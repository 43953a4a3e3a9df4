/*
 * Tests point particles against a plane and bounces them or pushes them along the normal. The
 * plane is cached as a normal and an offset, which redefinePlane must refresh whenever either
 * source changes, since affectParticle reads only the cache.
 */
#include "bolt/particle3d/affectors/colliders/PUPlaneCollider.h"

#include "bolt/particle3d/core/PUParticle3D.h"

namespace bolt {

PUPlaneCollider* PUPlaneCollider::create() {
    auto* collider = new PUPlaneCollider();
    collider->autorelease();
    return collider;
}

void PUPlaneCollider::redefinePlane() {
    _planeNormal = _normal;
    // With normal (0, 1, 0) and position (0, 5, 0) the offset is -5, so a point at y = 7 has
    // distance 2 and one at y = 3 has -2.
    _planeOffset = -_normal.dot(getDerivedPosition());
}

void PUPlaneCollider::onRescaled(const Vec3& /*scale*/) {
    redefinePlane();
}

void PUPlaneCollider::setNormal(const Vec3& normal) {
    _normal = normal;
    redefinePlane();
}

void PUPlaneCollider::affectParticle(PUParticle3D* particle, float deltaTime) {
    if (_intersectionType != Point) {
        return;
    }
    const Vec3 step = particle->motion * _stepScale;
    _predictedPosition = particle->position + step;
    if (signedDistance(particle->position) <= 0.0f) {
        particle->position -= step;
    } else if (!(signedDistance(_predictedPosition) <= 0.0f)) {
        return;
    }
    respond(particle, deltaTime);
    finishCollision(particle);
}

void PUPlaneCollider::respond(PUParticle3D* particle, float deltaTime) const {
    Vec3& motion = particle->motion;
    const float speed = motion.length();
    if (_collisionType == Flow) {
        // Motion keeps its value: speed 10 over 0.1 seconds moves the particle by one length of
        // the normal.
        particle->position += _normal * (speed * deltaTime);
    } else if (_collisionType == Bounce) {
        motion.normalize();
        const Vec3 inward = -_normal;
        // With normal (0, 1, 0), motion (3, -4, 0) becomes (0.6, -0.8, 0), is mirrored to (0.6,
        // 0.8, 0) and returns to (3, 4, 0) before bouncyness.
        motion = motion + inward * (-2.0f * motion.dot(inward));
        motion *= speed;
        motion *= _bouncyness;
    }
}

void PUPlaneCollider::copyAttributesTo(PUAffector* affector) {
    PUBaseCollider::copyAttributesTo(affector);
    auto* target = static_cast<PUPlaneCollider*>(affector);
    target->_normal = _normal;
    // Must follow the new normal; the offset is computed from the target's own position, not
    // copied.
    target->redefinePlane();
}

}  // namespace bolt
