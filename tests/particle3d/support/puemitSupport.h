#pragma once

// What the emitter tests share: seeded random sources, a technique to attach emitters to, fixed
// attributes, and particles emitted one at a time without a pool.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/TextUtils.h"
#include "bolt/particle3d/core/PUDynamicAttribute.h"
#include "bolt/particle3d/core/PUParticle3D.h"
#include "bolt/particle3d/core/PUParticleSystem3D.h"
#include "bolt/particle3d/emitters/PUEmitter.h"

namespace bolt {
namespace puemit_test {

constexpr unsigned kRandSeed = 1234;
constexpr unsigned kEngineSeed = 99;

inline PUDynamicAttribute* fixed(float value) { return PUEmitter::createFixedAttribute(value); }

inline PUDynamicAttribute* randomBetween(float min, float max) {
    auto* attribute = new PUDynamicAttributeRandom();
    attribute->setMinMax(min, max);
    return attribute;
}

// The C library draws an emitter makes, replayed: srand(seed) and the first `count` fractions.
inline std::vector<float> randDraws(unsigned seed, int count) {
    std::srand(seed);
    std::vector<float> draws;
    for (int i = 0; i < count; ++i) draws.push_back(static_cast<float>(std::rand()) / 2147483648.0f);
    std::srand(seed);
    return draws;
}

inline void expectVec3Near(const Vec3& actual, const Vec3& expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline float degreesBetween(const Vec3& a, const Vec3& b) {
    const float cosine = a.dot(b) / (a.length() * b.length());
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, cosine))) * 57.29578f;
}

// Seeded random sources and a technique to attach emitters to; fixtures set it up and tear it down.
class EmitterBench {
protected:
    void setUpBench() {
        std::srand(kRandSeed);
        sharedRandomEngine().seed(kEngineSeed);
        technique = PUParticleSystem3D::create();
        technique->retain();
    }

    void tearDownBench() {
        particles.clear();
        if (technique) technique->release();
        technique = nullptr;
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    }

    // The emitter works for the test technique (which does not hold it: the autorelease pool does
    // until the test ends) and is started.
    template <class T>
    T* attach(T* emitter) {
        emitter->setParticleSystem(technique);
        emitter->onSystemStart();
        return emitter;
    }

    // One particle through the emitter's emission sequence, as the technique hands it over.
    PUParticle3D* emit(PUEmitter* emitter) {
        particles.emplace_back(new PUParticle3D());
        emitter->onParticleEmitted(particles.back().get());
        return particles.back().get();
    }

    PUParticleSystem3D* technique = nullptr;
    std::vector<std::unique_ptr<PUParticle3D>> particles;
};

class EmitterTest : public ::testing::Test, protected EmitterBench {
protected:
    void SetUp() override { setUpBench(); }
    void TearDown() override { tearDownBench(); }
};

}  // namespace puemit_test
}  // namespace bolt
