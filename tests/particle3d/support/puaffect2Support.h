#pragma once

// What the tests of the motion, flocking, follower, colour and rotation affectors share: a fixture
// that drains the autorelease pool, particles on the stack, one update's worth of affector hooks in
// the order a technique calls them, and a technique whose alive count the test fixes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/math/Quaternion.h"
#include "bolt/foundation/math/Vec3.h"
#include "bolt/foundation/math/Vec4.h"
#include "bolt/particle3d/affectors/PUAffector.h"
#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/core/PUParticleSystem3D.h"

namespace bolt {
namespace affector_test {

class AffectorTest : public ::testing::Test {
protected:
    void TearDown() override { AutoreleasePoolManager::getInstance()->getCurrentPool()->clear(); }
};

// One technique update as the affectors see it: preUpdate, each particle in order through
// processParticle (the first one flagged), postUpdate. Before a particle is processed its life
// fraction is brought up to date, and afterwards its life shrinks by the delta time, as the
// technique does around the affectors.
inline void runUpdate(PUAffector* affector, const std::vector<PUParticle3D*>& particles, float deltaTime) {
    affector->preUpdate(deltaTime);
    bool first = true;
    for (PUParticle3D* particle : particles) {
        particle->lifeFraction = (particle->lifeSpan - particle->lifeLeft) / particle->lifeSpan;
        affector->processParticle(particle, first, deltaTime);
        particle->lifeLeft -= deltaTime;
        first = false;
    }
    affector->postUpdate(deltaTime);
}

inline void runUpdates(PUAffector* affector, const std::vector<PUParticle3D*>& particles, float deltaTime,
                       int count) {
    for (int i = 0; i < count; ++i) runUpdate(affector, particles, deltaTime);
}

// A technique at the origin, unrotated, whose alive count the test sets: the affectors that only
// step while particles are alive ask it.
class CountedTechnique : public PUParticleSystem3D {
public:
    static CountedTechnique* create(int alive) {
        auto* technique = new CountedTechnique();
        technique->alive = alive;
        technique->autorelease();
        return technique;
    }
    int getAliveParticleCount() const override { return alive; }

    int alive = 0;
};

// The C library's generator replayed from a seed, giving the fractions the affectors draw.
class RandReplay {
public:
    explicit RandReplay(unsigned seed) { std::srand(seed); }
    float unit() { return static_cast<float>(std::rand()) * 4.656613e-10f; }
    float signedUnit() { return 2.0f * unit() - 1.0f; }
};

inline void expectVec3Near(const Vec3& actual, const Vec3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Colours and quaternions alike: x, y, z, w each within the tolerance.
template <class Four>
void expectFourNear(const Four& actual, const Four& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}
inline void expectVec4Near(const Vec4& actual, const Vec4& expected) {
    expectFourNear(actual, expected);
}
inline void expectQuaternionNear(const Quaternion& actual, const Quaternion& expected) {
    expectFourNear(actual, expected);
}

}  // namespace affector_test
}  // namespace bolt
