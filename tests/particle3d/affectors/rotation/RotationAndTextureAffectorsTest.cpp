#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "bolt/foundation/TextUtils.h"
#include "bolt/particle3d/affectors/kinds/PUAffectorAttributes.h"
#include "bolt/particle3d/affectors/rotation/PUGeometryRotator.h"
#include "bolt/particle3d/affectors/rotation/PUTextureAnimator.h"
#include "bolt/particle3d/affectors/rotation/PUTextureRotator.h"
#include "bolt/particle3d/core/PUDynamicAttribute.h"
#include "tests/particle3d/support/puaffect2Support.h"

namespace bolt {
namespace rotation_texture_affectors_test {

using affector_attributes::fixedValue;
using affector_test::AffectorTest;
using affector_test::expectQuaternionNear;
using affector_test::expectVec3Near;
using affector_test::RandReplay;
using affector_test::runUpdate;
using affector_test::runUpdates;
using Animation = PUTextureAnimator::TextureAnimationType;

class RotationAndTextureAffectorsTest : public AffectorTest {};

TEST_F(RotationAndTextureAffectorsTest, GeometryRotatorSpinsAboutItsAxisOrARandomOne) {
    // With an axis: new particles keep what they were emitted with, and each update turns them by
    // speed x delta time about that axis.
    auto* rotator = PUGeometryRotator::create();
    rotator->setRotationAxis(Vec3(0, 0, 2));
    rotator->setRotationSpeed(fixedValue(1.0f));
    PUParticle3D particle;
    particle.orientation = Quaternion(Vec3(1, 0, 0), 0.3f);
    particle.spinAxis = Vec3(0, 1, 0);
    rotator->onParticleEmitted(&particle);
    expectQuaternionNear(particle.orientation, Quaternion(Vec3(1, 0, 0), 0.3f));
    runUpdates(rotator, {&particle}, 0.25f, 2);
    expectQuaternionNear(particle.orientation,
                         Quaternion(Vec3(0, 0, 1), 0.5f) * Quaternion(Vec3(1, 0, 0), 0.3f));

    // Without one: a random orientation (four signed fractions, normalised) and a random spin axis
    // in the positive octant (three unit fractions, normalised), from the C library's generator.
    auto* random = PUGeometryRotator::create();
    random->setUseOwnRotationSpeed(true);  // the speed is read once, at emission
    random->setRotationSpeed(fixedValue(2.0f));
    PUParticle3D emitted;
    std::srand(21);
    random->onParticleEmitted(&emitted);
    RandReplay replay(21);
    Quaternion orientation(replay.signedUnit(), replay.signedUnit(), replay.signedUnit(),
                           replay.signedUnit());
    orientation.normalize();
    Vec3 axis(replay.unit(), replay.unit(), replay.unit());
    axis.normalize();
    expectQuaternionNear(emitted.orientation, orientation);
    expectVec3Near(emitted.spinAxis, axis);
    EXPECT_EQ(emitted.spinSpeed, 2.0f);
    random->setRotationSpeed(fixedValue(100.0f));  // no longer consulted for this particle
    runUpdate(random, {&emitted}, 0.5f);
    expectQuaternionNear(emitted.orientation, Quaternion(axis, 1.0f) * orientation);
}

TEST_F(RotationAndTextureAffectorsTest, TextureRotatorWrapsPositiveAnglesOnceAndNegativeOnesNever) {
    struct Case {
        const char* name;
        float initial;
        float speed;
        int updates;
        float expected;  // after updates of 0.5 s
    };
    const Case cases[] = {
        {"turns", 1.0f, 2.0f, 2, 3.0f},
        {"passes a full turn and wraps", 6.0f, 1.0f, 1, 6.5f - 6.2831855f},
        {"falls below zero unwrapped", 0.5f, -4.0f, 2, -3.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* rotator = PUTextureRotator::create();
        rotator->setRotation(fixedValue(c.initial));
        rotator->setRotationSpeed(fixedValue(c.speed));
        PUParticle3D particle;
        rotator->onParticleEmitted(&particle);
        EXPECT_EQ(particle.textureSpin, c.initial);
        EXPECT_EQ(particle.textureSpinSpeed, c.speed);
        runUpdates(rotator, {&particle}, 0.5f, c.updates);
        EXPECT_NEAR(particle.textureSpin, c.expected, 1e-5f);
    }

    // With its own speed the particle keeps the speed it was emitted with.
    auto* own = PUTextureRotator::create();
    own->setUseOwnRotationSpeed(true);
    PUParticle3D particle;
    own->onParticleEmitted(&particle);  // default speed 10
    own->setRotationSpeed(fixedValue(0.0f));
    runUpdate(own, {&particle}, 0.1f);
    EXPECT_NEAR(particle.textureSpin, 1.0f, 1e-5f);
}

struct FrameCase {
    const char* name;
    Animation type;
    uint16_t start;
    uint16_t end;
    float lifeSpan;
    float deltaTime;
    std::vector<uint16_t> frames;  // at emission, then after each update
};

// Each particle on its own clock: the frame time comes from its life at emission, so a loop shows
// the whole range once over the life and an up-down animation goes up and back.
TEST_F(RotationAndTextureAffectorsTest, TextureAnimatorStepsThroughTheRange) {
    const FrameCase cases[] = {
        // 2 s over four cells: a cell every 0.5 s; updates of 0.35 s.
        {"loop", Animation::Loop, 0, 3, 2.0f, 0.35f, {0, 0, 1, 2, 2, 3, 0}},
        // 2 x (4 - 2) + 1 = 5 frames over 5 s: a frame per second.
        {"up and down", Animation::UpDown, 2, 4, 5.0f, 1.1f, {2, 3, 4, 3, 2, 3}},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* animator = PUTextureAnimator::create();
        animator->setTextureAnimationType(c.type);
        animator->setTextureCoordsStart(c.start);
        animator->setTextureCoordsEnd(c.end);
        animator->setStartRandom(false);
        PUParticle3D particle;
        particle.lifeSpan = particle.lifeLeft = c.lifeSpan;
        animator->onParticleEmitted(&particle);
        std::vector<uint16_t> seen{particle.frameIndex};
        for (size_t i = 1; i < c.frames.size(); ++i) {
            runUpdate(animator, {&particle}, c.deltaTime);
            seen.push_back(particle.frameIndex);
        }
        EXPECT_EQ(seen, c.frames);
    }
}

TEST_F(RotationAndTextureAffectorsTest, TextureAnimatorCommonClockAndRandomCells) {
    // A common step moves every particle together, however long each has to live.
    auto* animator = PUTextureAnimator::create();
    animator->setStartRandom(false);
    animator->setTextureCoordsEnd(5);
    animator->setAnimationTimeStep(0.25f);
    PUParticle3D shortLived;
    PUParticle3D longLived;
    shortLived.lifeSpan = shortLived.lifeLeft = 1.0f;
    longLived.lifeSpan = longLived.lifeLeft = 100.0f;
    for (PUParticle3D* p : {&shortLived, &longLived}) animator->onParticleEmitted(p);
    EXPECT_EQ(shortLived.frameTime, 0.1f);  // the per-particle clock is left alone
    runUpdates(animator, {&shortLived, &longLived}, 0.3f, 3);
    EXPECT_EQ(shortLived.frameIndex, 3);
    EXPECT_EQ(longLived.frameIndex, 3);

    // Random cells come from the shared engine and stay inside the range, its last cell included.
    auto* random = PUTextureAnimator::create();
    random->setTextureCoordsStart(7);
    random->setTextureCoordsEnd(7);
    PUParticle3D single;
    random->onParticleEmitted(&single);
    EXPECT_EQ(single.frameIndex, 7);
    random->setTextureCoordsStart(2);
    random->setTextureCoordsEnd(4);
    random->setTextureAnimationType(Animation::Random);
    sharedRandomEngine().seed(9);
    std::vector<uint16_t> cells;
    for (int i = 0; i < 200; ++i) {
        random->onParticleEmitted(&single);
        cells.push_back(single.frameIndex);
    }
    sharedRandomEngine().seed(9);
    for (int i = 0; i < 200; ++i) {
        const double fraction = static_cast<double>(sharedRandomEngine()()) / 4294967296.0;
        EXPECT_EQ(cells[i],
                  static_cast<uint16_t>(2.0f + (4.0f + 0.999f - 2.0f) * static_cast<float>(fraction)));
    }
    EXPECT_NE(std::find(cells.begin(), cells.end(), 4), cells.end());

    auto* copy = PUTextureAnimator::create();
    animator->setTextureAnimationType(Animation::UpDown);
    animator->copyAttributesTo(copy);
    EXPECT_TRUE(copy->isAnimationTimeStepSet());
    EXPECT_EQ(copy->getAnimationTimeStep(), 0.25f);
    EXPECT_EQ(copy->getTextureCoordsEnd(), 5);
    EXPECT_FALSE(copy->isStartRandom());
    EXPECT_EQ(copy->getTextureAnimationType(), Animation::UpDown);
}

// Random cells at the top of the 16-bit range stay inside it: the pick worked in float lands on
// end + 1 from cell 32768 on (40000 + 0.999 rounds to 40001) and past the last cell at 65535.
TEST_F(RotationAndTextureAffectorsTest, RandomCellsAtTheTopOfTheRangeStayInside) {
    auto* random = PUTextureAnimator::create();
    random->setTextureAnimationType(Animation::Random);
    PUParticle3D particle;
    sharedRandomEngine().seed(9);
    for (uint16_t cell : {uint16_t{40000}, uint16_t{65535}}) {
        random->setTextureCoordsStart(cell);
        random->setTextureCoordsEnd(cell);
        for (int i = 0; i < 4000; ++i) {
            random->onParticleEmitted(&particle);
            ASSERT_EQ(particle.frameIndex, cell) << i;
        }
    }
    random->setTextureCoordsStart(65534);
    std::vector<uint16_t> cells;
    for (int i = 0; i < 200; ++i) {
        random->onParticleEmitted(&particle);
        cells.push_back(particle.frameIndex);
    }
    EXPECT_EQ(*std::min_element(cells.begin(), cells.end()), 65534);
    EXPECT_EQ(*std::max_element(cells.begin(), cells.end()), 65535);
}

}  // namespace rotation_texture_affectors_test
}  // namespace bolt
