#pragma once

#include "bolt/effects/particles/ParticleSystemQuad.h"

namespace bolt {

class Texture2D;

// The shared texture of the ready-made systems: a 32x32 white disc whose alpha falls off from the
// centre, decoded once and kept in the director's texture cache. Null when it cannot be made.
Texture2D* builtinParticleTexture();

// Ready-made quad systems whose settings are filled in code. Each only chooses its default
// capacity (init) and its settings (initWithCapacity). Written out one by one rather than through
// a macro: the binding generator reads the declarations as they stand in the source.

class ParticleFire : public ParticleSystemQuad {
public:
    static ParticleFire* create();
    static ParticleFire* createWithTotalParticles(int numberOfParticles);
    bool init() override { return initWithCapacity(250); }
    bool initWithCapacity(int numberOfParticles) override;

protected:
    ParticleFire() = default;
};

class ParticleFireworks : public ParticleSystemQuad {
public:
    static ParticleFireworks* create();
    static ParticleFireworks* createWithTotalParticles(int numberOfParticles);
    bool init() override { return initWithCapacity(1500); }
    bool initWithCapacity(int numberOfParticles) override;

protected:
    ParticleFireworks() = default;
};

class ParticleSun : public ParticleSystemQuad {
public:
    static ParticleSun* create();
    static ParticleSun* createWithTotalParticles(int numberOfParticles);
    bool init() override { return initWithCapacity(350); }
    bool initWithCapacity(int numberOfParticles) override;

protected:
    ParticleSun() = default;
};

class ParticleGalaxy : public ParticleSystemQuad {
public:
    static ParticleGalaxy* create();
    static ParticleGalaxy* createWithTotalParticles(int numberOfParticles);
    bool init() override { return initWithCapacity(200); }
    bool initWithCapacity(int numberOfParticles) override;

protected:
    ParticleGalaxy() = default;
};

class ParticleFlower : public ParticleSystemQuad {
public:
    static ParticleFlower* create();
    static ParticleFlower* createWithTotalParticles(int numberOfParticles);
    bool init() override { return initWithCapacity(250); }
    bool initWithCapacity(int numberOfParticles) override;

protected:
    ParticleFlower() = default;
};

class ParticleMeteor : public ParticleSystemQuad {
public:
    static ParticleMeteor* create();
    static ParticleMeteor* createWithTotalParticles(int numberOfParticles);
    bool init() override { return initWithCapacity(150); }
    bool initWithCapacity(int numberOfParticles) override;

protected:
    ParticleMeteor() = default;
};

class ParticleSpiral : public ParticleSystemQuad {
public:
    static ParticleSpiral* create();
    static ParticleSpiral* createWithTotalParticles(int numberOfParticles);
    bool init() override { return initWithCapacity(500); }
    bool initWithCapacity(int numberOfParticles) override;

protected:
    ParticleSpiral() = default;
};

class ParticleExplosion : public ParticleSystemQuad {
public:
    static ParticleExplosion* create();
    static ParticleExplosion* createWithTotalParticles(int numberOfParticles);
    bool init() override { return initWithCapacity(700); }
    bool initWithCapacity(int numberOfParticles) override;

protected:
    ParticleExplosion() = default;
};

class ParticleSmoke : public ParticleSystemQuad {
public:
    static ParticleSmoke* create();
    static ParticleSmoke* createWithTotalParticles(int numberOfParticles);
    bool init() override { return initWithCapacity(200); }
    bool initWithCapacity(int numberOfParticles) override;

protected:
    ParticleSmoke() = default;
};

class ParticleSnow : public ParticleSystemQuad {
public:
    static ParticleSnow* create();
    static ParticleSnow* createWithTotalParticles(int numberOfParticles);
    bool init() override { return initWithCapacity(700); }
    bool initWithCapacity(int numberOfParticles) override;

protected:
    ParticleSnow() = default;
};

class ParticleRain : public ParticleSystemQuad {
public:
    static ParticleRain* create();
    static ParticleRain* createWithTotalParticles(int numberOfParticles);
    bool init() override { return initWithCapacity(1000); }
    bool initWithCapacity(int numberOfParticles) override;

protected:
    ParticleRain() = default;
};

}  // namespace bolt
