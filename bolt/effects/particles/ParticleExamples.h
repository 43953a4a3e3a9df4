#pragma once

#include "bolt/effects/particles/ParticleSystemQuad.h"

namespace bolt {

class Texture2D;

// The shared texture of the ready-made systems: a 32x32 white disc whose alpha falls off from the
// centre, decoded once and kept in the director's texture cache. Null when it cannot be made.
Texture2D* builtinParticleTexture();

// Ready-made quad systems whose settings are filled in code. Each only chooses its default
// capacity (init) and its settings (initWithCapacity).
#define BOLT_PARTICLE_PRESET(Name, defaultCapacity)                        \
    class Name : public ParticleSystemQuad {                               \
    public:                                                                \
        static Name* create();                                             \
        static Name* createWithTotalParticles(int numberOfParticles);      \
        bool init() override { return initWithCapacity(defaultCapacity); } \
        bool initWithCapacity(int numberOfParticles) override;             \
                                                                           \
    protected:                                                             \
        Name() = default;                                                  \
    }

BOLT_PARTICLE_PRESET(ParticleFire, 250);
BOLT_PARTICLE_PRESET(ParticleFireworks, 1500);
BOLT_PARTICLE_PRESET(ParticleSun, 350);
BOLT_PARTICLE_PRESET(ParticleGalaxy, 200);
BOLT_PARTICLE_PRESET(ParticleFlower, 250);
BOLT_PARTICLE_PRESET(ParticleMeteor, 150);
BOLT_PARTICLE_PRESET(ParticleSpiral, 500);
BOLT_PARTICLE_PRESET(ParticleExplosion, 700);
BOLT_PARTICLE_PRESET(ParticleSmoke, 200);
BOLT_PARTICLE_PRESET(ParticleSnow, 700);
BOLT_PARTICLE_PRESET(ParticleRain, 1000);

#undef BOLT_PARTICLE_PRESET

}  // namespace bolt
