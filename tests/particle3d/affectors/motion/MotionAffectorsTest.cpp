#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include "bolt/particle3d/affectors/kinds/PUAffectorAttributes.h"
#include "bolt/particle3d/affectors/motion/PUGravityAffector.h"
#include "bolt/particle3d/affectors/motion/PUJetAffector.h"
#include "bolt/particle3d/affectors/motion/PULineAffector.h"
#include "bolt/particle3d/affectors/motion/PURandomiser.h"
#include "bolt/particle3d/affectors/motion/PUVortexAffector.h"
#include "bolt/particle3d/core/PUDynamicAttribute.h"
#include "tests/particle3d/support/puaffect2Support.h"

namespace bolt {
namespace motion_affectors_test {

using affector_attributes::fixedValue;
using affector_test::AffectorTest;
using affector_test::CountedTechnique;
using affector_test::expectVec3Near;
using affector_test::RandReplay;
using affector_test::runUpdates;

constexpr float kPi = 3.14159265f;

struct MotionCase {
    const char* name;
    std::function<PUAffector*()> make;
    Vec3 position;
    Vec3 motion;
    Vec3 emissionDirection;
    bool frozen;
    int updates;
    float deltaTime;
    Vec3 expectedPosition;
    Vec3 expectedMotion;
};

class MotionAffectorsTest : public AffectorTest {};

// Deterministic motion affectors, each on one particle for a few updates of a fixed delta time.
TEST_F(MotionAffectorsTest, MoveAParticleAsTheirFormulasSay) {
    const MotionCase cases[] = {
        // Pull (0.5 per update of 0.5 s): d = (-2, 0, 0), |d|^2 = 4, f = 2 / 4.
        {"gravity",
         [] {
             auto* g = PUGravityAffector::create();
             g->setGravity(2.0f);
             return g;
         },
         Vec3(2, 0, 0), Vec3(), Vec3(), false, 2, 0.5f, Vec3(2, 0, 0), Vec3(-1, 0, 0)},
        // A particle on the affector has no direction to be pulled in.
        {"gravity at its own position", [] { return PUGravityAffector::create(); }, Vec3(0, 0, 0),
         Vec3(1, 2, 3), Vec3(), false, 3, 0.5f, Vec3(0, 0, 0), Vec3(1, 2, 3)},
        // At rest the jet pushes along the emission direction, then along the motion itself.
        {"jet",
         [] {
             auto* j = PUJetAffector::create();
             j->setAcceleration(fixedValue(2.0f));
             return j;
         },
         Vec3(), Vec3(), Vec3(0, 1, 0), false, 2, 0.5f, Vec3(), Vec3(0, 2, 0)},
        {"jet with no direction", [] { return PUJetAffector::create(); }, Vec3(), Vec3(), Vec3(), false, 2,
         0.5f, Vec3(), Vec3()},
        // A quarter turn per update about z through the affector at the origin.
        {"vortex",
         [] {
             auto* v = PUVortexAffector::create();
             v->setRotationVector(Vec3(0, 0, 1));
             v->setRotationSpeed(fixedValue(kPi));
             return v;
         },
         Vec3(1, 0, 0), Vec3(1, 0, 0), Vec3(), false, 2, 0.5f, Vec3(-1, 0, 0), Vec3(-1, 0, 0)},
        {"vortex on a frozen particle",
         [] {
             auto* v = PUVortexAffector::create();
             v->setRotationVector(Vec3(0, 0, 1));
             return v;
         },
         Vec3(1, 0, 0), Vec3(1, 0, 0), Vec3(), true, 2, 0.5f, Vec3(1, 0, 0), Vec3(1, 0, 0)},
    };
    for (const MotionCase& c : cases) {
        SCOPED_TRACE(c.name);
        PUAffector* affector = c.make();
        PUParticle3D particle;
        particle.position = c.position;
        particle.motion = c.motion;
        particle.emissionDirection = c.emissionDirection;
        particle.frozen = c.frozen;
        runUpdates(affector, {&particle}, c.deltaTime, c.updates);
        expectVec3Near(particle.position, c.expectedPosition);
        expectVec3Near(particle.motion, c.expectedMotion);
    }
}

TEST_F(MotionAffectorsTest, GravityHonoursTheLifeSpecialisationAndBothMasses) {
    auto* gravity = PUGravityAffector::create();
    gravity->setMass(3.0f);
    gravity->setAffectSpecialisation(PUAffector::AffectSpecialisation::SpecialTtlIncrease);
    PUParticle3D particle;
    particle.position = Vec3(0, 2, 0);
    particle.mass = 2.0f;
    particle.lifeSpan = 4.0f;
    particle.lifeLeft = 2.0f;  // half its life: factor 0.5
    runUpdates(gravity, {&particle}, 0.5f, 1);
    // f = 1 x 2 x 3 / 4; motion += (0, -2, 0) x f x 0.5 x 0.5.
    expectVec3Near(particle.motion, Vec3(0, -0.75f, 0));
}

TEST_F(MotionAffectorsTest, VortexTurnsOrientationEvenWithoutAnAxis) {
    auto* vortex = PUVortexAffector::create();
    vortex->setRotationSpeed(fixedValue(kPi));
    PUParticle3D particle;
    particle.position = Vec3(1, 2, 3);
    particle.motion = Vec3(4, 5, 6);
    runUpdates(vortex, {&particle}, 0.5f, 1);
    expectVec3Near(particle.position, Vec3(1, 2, 3));
    expectVec3Near(particle.motion, Vec3(4, 5, 6));
    // The quaternion of a zero axis keeps only its scalar part, cos(pi / 4).
    EXPECT_NEAR(particle.orientation.w, std::cos(kPi / 4.0f), 1e-6f);
}

// The randomiser jitters motion, or position scaled by the affector's scale, from the C library's
// generator in x, y, z order, and only in updates that find particles alive.
TEST_F(MotionAffectorsTest, RandomiserJittersFromTheSeededGenerator) {
    for (bool direction : {true, false}) {
        SCOPED_TRACE(direction ? "motion" : "position");
        auto* randomiser = PURandomiser::create();
        auto* technique = CountedTechnique::create(1);
        technique->addAffector(randomiser);
        randomiser->setMaxDeviationX(1.0f);
        randomiser->setMaxDeviationY(2.0f);
        randomiser->setMaxDeviationZ(3.0f);
        randomiser->setRandomDirection(direction);
        Vec3 scale(2.0f, 2.0f, 2.0f);
        randomiser->onRescaled(scale);
        PUParticle3D particle;
        PUParticle3D frozen;
        frozen.frozen = true;
        std::srand(11);
        runUpdates(randomiser, {&particle, &frozen}, 0.1f, 2);
        technique->alive = 0;  // nothing alive: no step, no draw
        runUpdates(randomiser, {&particle, &frozen}, 0.1f, 1);

        RandReplay replay(11);
        Vec3 jitter;
        Vec3 frozenJitter;
        for (int update = 0; update < 2; ++update) {
            jitter += Vec3(replay.signedUnit(), 2.0f * replay.signedUnit(), 3.0f * replay.signedUnit());
            if (direction) {
                frozenJitter +=
                    Vec3(replay.signedUnit(), 2.0f * replay.signedUnit(), 3.0f * replay.signedUnit());
            }
        }
        if (direction) {
            expectVec3Near(particle.motion, jitter);
            expectVec3Near(frozen.motion, frozenJitter);  // motion of frozen particles jitters too
            expectVec3Near(particle.position, Vec3());
        } else {
            expectVec3Near(particle.position, jitter * 2.0f);
            expectVec3Near(frozen.position, Vec3());
            expectVec3Near(particle.motion, Vec3());
        }
    }
}

// Exposes the line affector's step state.
class LineProbe : public PULineAffector {
public:
    static LineProbe* create() {
        auto* probe = new LineProbe();
        probe->autorelease();
        return probe;
    }
    bool stepDue() const { return _update; }
    float accumulated() const { return _timeSinceLastUpdate; }
};

// A moved particle goes a drift's share of the way to a random point beside its emission position,
// perpendicular to the line's direction; with no direction the point is the emission position.
TEST_F(MotionAffectorsTest, LineMovesEveryParticleButTheFirstTowardsAPointBesideItsPath) {
    constexpr int kCount = 8;
    for (const Vec3& end : {Vec3(0, 0, 1), Vec3()}) {
        SCOPED_TRACE(end.z);
        auto* line = PULineAffector::create();
        auto* technique = CountedTechnique::create(kCount);
        technique->addAffector(line);
        line->setEnd(end);
        line->setMaxDeviation(2.0f);
        line->setDrift(0.25f);
        line->setTimeStep(0.1f);
        PUParticle3D particles[kCount];
        std::vector<PUParticle3D*> all;
        for (int i = 0; i < kCount; ++i) {
            particles[i].position = Vec3(float(i), 1, 0);
            particles[i].emissionPosition = Vec3(float(i), 0, 0);
            all.push_back(&particles[i]);
        }
        std::srand(5);
        runUpdates(line, all, 0.15f, 1);

        RandReplay replay(5);
        replay.unit();  // the first particle draws its chance but is never moved
        expectVec3Near(particles[0].position, Vec3(0, 1, 0));
        int moved = 0;
        for (int i = 1; i < kCount; ++i) {
            Vec3 expected(float(i), 1, 0);
            if (replay.unit() > 0.5f) {
                Vec3 random(replay.signedUnit(), replay.signedUnit(), replay.signedUnit());
                Vec3 perpendicular;
                Vec3::crossStatic(end, random, &perpendicular);
                perpendicular.normalize();
                // The deviation is scaled by the length of the affector's scale, (1, 1, 1).
                const Vec3 target =
                    Vec3(float(i), 0, 0) + perpendicular * (2.0f * std::sqrt(3.0f) * replay.unit());
                expected = target * 0.25f + expected * 0.75f;
                ++moved;
            }
            expectVec3Near(particles[i].position, expected);
        }
        EXPECT_GT(moved, 0);  // the seed moves some particles, or the test would show nothing
        if (end == Vec3()) {
            for (int i = 1; i < kCount; ++i)
                EXPECT_TRUE(particles[i].position.y == 1.0f || particles[i].position.y == 0.75f);
        }
    }
}

TEST_F(MotionAffectorsTest, LineStepsAtItsTimeStepAndOnlyWithParticlesAlive) {
    auto* line = LineProbe::create();
    auto* technique = CountedTechnique::create(1);
    technique->addAffector(line);
    PUParticle3D particle;
    runUpdates(line, {&particle}, 0.35f, 1);  // 0.35 - 3 x 0.1 steps remain
    EXPECT_NEAR(line->accumulated(), 0.05f, 1e-5f);
    line->preUpdate(0.04f);
    EXPECT_FALSE(line->stepDue());
    line->postUpdate(0.04f);
    technique->alive = 0;
    line->preUpdate(1.0f);
    EXPECT_FALSE(line->stepDue());
    EXPECT_NEAR(line->accumulated(), 0.09f, 1e-5f);
}

// A time step of zero or less, or one far below a frame, once spun for ever in the step loop; each
// now finishes, with a step due in every update that has particles alive.
TEST_F(MotionAffectorsTest, LineTimeStepsThatCannotBeSubtractedStillEndTheUpdate) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (float timeStep : {0.0f, -0.5f, 1e-9f}) {
        SCOPED_TRACE(timeStep);
        EXPECT_EXIT(
            {
                alarm(10);  // a loop that never ends fails the test instead of hanging it
                auto* line = LineProbe::create();
                auto* technique = CountedTechnique::create(1);
                technique->addAffector(line);
                line->setTimeStep(timeStep);
                bool dueEachTime = true;
                for (int i = 0; i < 3; ++i) {
                    line->preUpdate(1.0f);
                    dueEachTime = dueEachTime && line->stepDue();
                    line->postUpdate(1.0f);
                }
                const bool bounded = line->accumulated() <= std::fmax(timeStep, 0.0f);
                std::exit(dueEachTime && bounded ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST_F(MotionAffectorsTest, TimeStepSettersDifferOnTheAccumulatedTime) {
    auto* randomiser = PURandomiser::create();
    auto* technique = CountedTechnique::create(1);
    technique->addAffector(randomiser);
    randomiser->setTimeStep(1.0f);  // restarts the clock at the step: the next update is due
    PUParticle3D particle;
    randomiser->setMaxDeviationX(1.0f);
    std::srand(3);
    runUpdates(randomiser, {&particle}, 0.01f, 1);
    EXPECT_NE(particle.motion.x, 0.0f);

    auto* line = LineProbe::create();
    technique->addAffector(line);
    line->setTimeStep(1.0f);  // keeps the clock
    line->preUpdate(0.5f);
    EXPECT_NEAR(line->accumulated(), 0.5f, 1e-6f);
}

TEST_F(MotionAffectorsTest, CopiesCarrySettingsButNotTheStepClock) {
    auto* line = PULineAffector::create();
    line->setMaxDeviation(3.0f);
    line->setEnd(Vec3(1, 2, 3));
    line->setTimeStep(0.25f);
    line->setDrift(0.75f);
    auto* lineCopy = PULineAffector::create();
    Vec3 scale(0, 3, 4);
    lineCopy->onRescaled(scale);
    line->copyAttributesTo(lineCopy);
    EXPECT_EQ(lineCopy->getMaxDeviation(), 3.0f);
    // Rescaled by the scale copied from the source, (1, 1, 1).
    EXPECT_NEAR(lineCopy->getScaledMaxDeviation(), 3.0f * std::sqrt(3.0f), 1e-5f);
    EXPECT_EQ(lineCopy->getEnd(), Vec3(1, 2, 3));
    EXPECT_EQ(lineCopy->getTimeStep(), 0.25f);
    EXPECT_EQ(lineCopy->getDrift(), 0.75f);

    auto* jet = PUJetAffector::create();
    jet->setAcceleration(fixedValue(4.0f));
    auto* jetCopy = PUJetAffector::create();
    jet->copyAttributesTo(jetCopy);
    ASSERT_NE(jetCopy->getAcceleration(), jet->getAcceleration());  // a clone, not shared
    EXPECT_EQ(jetCopy->getAcceleration()->getValue(0.0f), 4.0f);

    auto* vortex = PUVortexAffector::create();
    vortex->setRotationVector(Vec3(0, 1, 0));
    vortex->setRotationSpeed(fixedValue(2.0f));
    auto* vortexCopy = PUVortexAffector::create();
    vortex->copyAttributesTo(vortexCopy);
    EXPECT_EQ(vortexCopy->getRotationVector(), Vec3(0, 1, 0));
    EXPECT_EQ(vortexCopy->getRotationSpeed()->getValue(0.0f), 2.0f);

    auto* randomiser = PURandomiser::create();
    randomiser->setMaxDeviationY(5.0f);
    randomiser->setTimeStep(0.5f);
    randomiser->setRandomDirection(false);
    auto* randomiserCopy = PURandomiser::create();
    randomiser->copyAttributesTo(randomiserCopy);
    EXPECT_EQ(randomiserCopy->getMaxDeviation(), Vec3(0, 5, 0));
    EXPECT_EQ(randomiserCopy->getTimeStep(), 0.5f);
    EXPECT_FALSE(randomiserCopy->isRandomDirection());

    auto* gravity = PUGravityAffector::create();
    gravity->setGravity(7.0f);
    auto* gravityCopy = PUGravityAffector::create();
    gravity->copyAttributesTo(gravityCopy);
    EXPECT_EQ(gravityCopy->getGravity(), 7.0f);
}

}  // namespace motion_affectors_test
}  // namespace bolt
