#pragma once

#include <cstdint>

#include "bolt/3d/geometry/AABB.h"
#include "bolt/particle3d/affectors/PUAffector.h"

namespace bolt {

// What every collider shares: the response to a collision and how a particle is tested. Colliders
// predict each particle's position after this update from its motion and the step scale, and react
// when the particle is on the forbidden side of the shape already or would cross to it.
class PUBaseCollider : public PUAffector {
public:
    enum IntersectionType : int32_t {
        // The particle is its position.
        Point = 0,
        // The particle is a box of its own width, height and depth around its position.
        Box = 1,
    };
    enum CollisionType : int32_t {
        // Only the spin change and the collided event.
        None = 0,
        Bounce = 1,
        Flow = 2,
    };

    // Refreshes the step scale from the delta time and the technique's speed factor.
    void preUpdate(float deltaTime) override;
    void copyAttributesTo(PUAffector* affector) override;

    void setFriction(float friction) { _friction = friction; }
    float getFriction() const { return _friction; }
    void setBouncyness(float bouncyness) { _bouncyness = bouncyness; }
    float getBouncyness() const { return _bouncyness; }
    void setIntersectionType(IntersectionType type) { _intersectionType = type; }
    IntersectionType getIntersectionType() const { return _intersectionType; }
    void setCollisionType(CollisionType type) { _collisionType = type; }
    CollisionType getCollisionType() const { return _collisionType; }
    float getStepScale() const { return _stepScale; }

    // The box of the given extents centred on the point.
    void boxAround(AABB& box, const Vec3& centre, float width, float height, float depth) const;
    // Scrambles the spin of a visual particle after a collision: both spin speeds are multiplied by
    // (friction - 1) or its negation, chosen at random.
    void applySpinAfterCollision(PUParticle3D* particle) const;

protected:
    PUBaseCollider() = default;

    // The tail of every collision: the spin change and the collided event bit.
    void finishCollision(PUParticle3D* particle) const;

    float _friction = 0.0f;
    float _bouncyness = 1.0f;
    IntersectionType _intersectionType = Point;
    CollisionType _collisionType = Bounce;
    float _stepScale = 1.0f;
};

}  // namespace bolt
