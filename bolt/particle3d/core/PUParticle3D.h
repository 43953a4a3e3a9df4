#pragma once

#include <cstdint>
#include <vector>

#include "bolt/particle3d/core/Particle3D.h"

namespace bolt {

class PUBehaviour;
class PUEmitter;
class Ref;

// The particle record of scripted systems. Besides visual particles the same record carries an
// emitted emitter or an emitted technique, which then move and expire like particles.
class PUParticle3D : public Particle3D {
public:
    enum Kind : int32_t { VISUAL = 0, TECHNIQUE = 1, EMITTER = 2, AFFECTOR = 3, SYSTEM = 4 };
    enum EventFlags : uint32_t { EVENT_EXPIRED = 1, EVENT_EMITTED = 2, EVENT_COLLIDED = 4 };

    // Emitters override these at emission.
    static constexpr float DEFAULT_TTL = 10.0f;
    static constexpr float DEFAULT_MASS = 1.0f;

    PUParticle3D() = default;
    ~PUParticle3D() override;
    PUParticle3D(const PUParticle3D&) = delete;
    PUParticle3D& operator=(const PUParticle3D&) = delete;

    float currentSpeed() const;
    // Each non-zero extent replaces the current one; marks the size as the particle's own.
    void setOwnSize(float newWidth, float newHeight, float newDepth);
    void updateRadius();
    // Sets lifeFraction, then runs the particle's own behaviours.
    void processBehaviours(float deltaTime);
    // Gives the particle a retained clone of each template, in order.
    void adoptBehaviourTemplates(const std::vector<PUBehaviour*>& templates);

    bool hasEvent(uint32_t flag) const { return (events & flag) != 0; }
    void addEvent(uint32_t flag) { events |= flag; }
    void removeEvent(uint32_t flag) { events &= ~flag; }

    // A PUEmitter for an emitter particle, a PUParticleSystem3D for a technique particle; null for
    // a visual particle. The technique that owns the pool retains and releases it.
    Ref* carriedComponent = nullptr;
    PUEmitter* emittedBy = nullptr;  // not retained
    void* renderData = nullptr;      // owned by the render that attached it
    Kind kind = VISUAL;
    Vec3 emissionPosition{0.0f, 0.0f, 0.0f};
    Vec3 previousPosition{0.0f, 0.0f, 0.0f};
    Vec3 motion{0.0f, 0.0f, 0.0f};
    Vec3 emissionDirection{0.0f, 0.0f, 0.0f};
    float emissionDirectionLength = 0.0f;
    float emissionSpeed = 0.0f;
    float emissionMotionLength = 0.0f;
    Vec3 spinAxis{0.0f, 0.0f, 1.0f};
    Vec4 emissionColor{1.0f, 1.0f, 1.0f, 1.0f};
    float textureSpinSpeed = 0.0f;
    Quaternion emissionOrientation;
    float spinSpeed = 0.0f;
    float radius = 0.87f;
    std::vector<PUBehaviour*> ownBehaviours;  // each retained
    bool hasOwnSize = false;
    uint32_t events = 0;
    bool frozen = false;
    float lifeLeft = DEFAULT_TTL;
    float lifeSpan = DEFAULT_TTL;
    float lifeFraction = 0.0f;
    float mass = DEFAULT_MASS;
    float frameTime = 0.1f;
    float frameTimeElapsed = 0.0f;
    uint16_t frameIndex = 0;
    bool frameStepForward = true;
    float textureSpin = 0.0f;
};

}  // namespace bolt
