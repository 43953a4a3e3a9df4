/*
 * Tests particles against a scaled axis-aligned box and turns or damps the motion of those that
 * hit it. preUpdate derives the box and its six face limits from the current position and scale,
 * so it must run before affectParticle. affectParticle checks the present position first, then the
 * predicted one, and respond picks the face to react to.
 */
#include "bolt/particle3d/affectors/colliders/PUBoxCollider.h"

#include <algorithm>

#include "bolt/particle3d/core/PUParticle3D.h"

namespace bolt {

PUBoxCollider* PUBoxCollider::create() {
    auto* collider = new PUBoxCollider();
    collider->autorelease();
    return collider;
}

void PUBoxCollider::preUpdate(float deltaTime) {
    PUBaseCollider::preUpdate(deltaTime);
    const Vec3 centre = getDerivedPosition();
    const Vec3 extent(_scale.x * _width, _scale.y * _height, _scale.z * _depth);
    // The box serves the inside test and the limits below serve the face search, so both must come
    // from the same centre and extent. Width 100 at scale 2 puts the x faces 100 either side of
    // the centre.
    boxAround(_box, centre, extent.x, extent.y, extent.z);
    _xMin = centre.x - 0.5f * extent.x;
    _xMax = centre.x + 0.5f * extent.x;
    _yMin = centre.y - 0.5f * extent.y;
    _yMax = centre.y + 0.5f * extent.y;
    _zMin = centre.z - 0.5f * extent.z;
    _zMax = centre.z + 0.5f * extent.z;
}

bool PUBoxCollider::isInside(const PUParticle3D* particle, const Vec3& position) const {
    if (_intersectionType == Point) {
        return _box.containPoint(position);
    }
    AABB particleBox;
    boxAround(particleBox, position, particle->width, particle->height, particle->depth);
    return particleBox.intersects(_box);
}

void PUBoxCollider::affectParticle(PUParticle3D* particle, float /*deltaTime*/) {
    if (_intersectionType != Point && _intersectionType != Box) {
        return;
    }
    const Vec3 step = particle->motion * _stepScale;
    _predictedPosition = particle->position + step;
    // Being inside is wrong for an outer collider and right for an inner one, so one comparison
    // covers both modes. With box particles, touching the box at all counts as inside.
    if (isInside(particle, particle->position) != _innerCollision) {
        // Already on the wrong side: undo this update's step before responding.
        particle->position -= step;
    } else if (isInside(particle, _predictedPosition) == _innerCollision) {
        return;
    }
    respond(particle);
    finishCollision(particle);
}

void PUBoxCollider::respond(PUParticle3D* particle) const {
    if (_collisionType == None) {
        return;
    }
    const Vec3& p = particle->position;
    const float distances[6] = {p.x - _xMin, _xMax - p.x, p.y - _yMin, _yMax - p.y, p.z - _zMin, _zMax - p.z};
    // Distances are positive inside and negative beyond a face. With x limits -50 and 50, x = 48
    // gives 98 and 2, while x = 53 gives 103 and -3.
    const float nearest = *std::min_element(std::begin(distances), std::end(distances));
    // The axis of the nearest face, x before y before z on ties; -1 when no distance compares
    // (a position that is not a number).
    int axis = -1;
    for (int face = 0; face < 6; ++face) {
        if (distances[face] <= nearest) {
            // Faces come in min and max pairs, so halving the index gives the axis: 0 and 1 are x,
            // 2 and 3 are y, 4 and 5 are z.
            axis = face / 2;
            break;
        }
    }
    Vec3& motion = particle->motion;
    float* component = axis == 0 ? &motion.x : axis == 1 ? &motion.y : axis == 2 ? &motion.z : nullptr;
    if (_collisionType == Bounce) {
        if (component) {
            *component = -*component;
        }
        motion *= _bouncyness;
    } else if (_collisionType == Flow) {
        if (component) {
            *component = 0.0f;
        }
        motion *= -_friction;
    }
}

void PUBoxCollider::copyAttributesTo(PUAffector* affector) {
    PUBaseCollider::copyAttributesTo(affector);
    auto* target = static_cast<PUBoxCollider*>(affector);
    // The box and face limits are not copied; the target works them out in its own preUpdate.
    target->_width = _width;
    target->_height = _height;
    target->_depth = _depth;
    target->_innerCollision = _innerCollision;
}

}  // namespace bolt
