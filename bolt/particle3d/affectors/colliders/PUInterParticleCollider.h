/*
 * Adds an adjustment and an interaction type to the shared collider settings. The empty overrides
 * mean that running it on a particle has no effect, though the inherited preUpdate still refreshes
 * the step scale.
 */
#pragma once

#include "bolt/particle3d/affectors/colliders/PUBaseCollider.h"

namespace bolt {

// Carries the settings of collisions between particles; it never changes a particle.
class PUParticle3DInterParticleCollider : public PUBaseCollider {
public:
    // The script translator casts a keyword's index to this type, so the values must stay in step
    // with its keyword list.
    enum InteractionType : int32_t {
        AverageVelocity = 0,
        AngleBasedVelocity = 1,
    };

    static PUParticle3DInterParticleCollider* create();

    void prepare() override {}
    void unprepare() override {}
    void affectParticle(PUParticle3D* /*particle*/, float /*deltaTime*/) override {}
    void copyAttributesTo(PUAffector* affector) override;

    void setAdjustment(float adjustment) { _adjustment = adjustment; }
    float getAdjustment() const { return _adjustment; }
    void setInteractionType(InteractionType type) { _interactionType = type; }
    InteractionType getInteractionType() const { return _interactionType; }

protected:
    PUParticle3DInterParticleCollider() = default;

    float _adjustment = 1.0f;
    InteractionType _interactionType = AverageVelocity;
};

}  // namespace bolt
