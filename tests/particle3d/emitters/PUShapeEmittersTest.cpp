/*
 * Checks where the box, circle, line, position-list and sphere-surface emitters put their
 * particles and which way they send them. A test attaches an emitter to the fixture, configures
 * it, then calls emit and compares the particle with a position worked out by hand or from
 * replayed random numbers. Two random sources are in play: the C library generator, replayed
 * through randDraws, and the engine's std::mt19937, replayed from kEngineSeed. Emitters that walk
 * (circle by step, line by increment, positions in sequence) carry state from one particle to the
 * next, and onSystemStart rewinds it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "bolt/particle3d/emitters/BTPUBoxEmitter.h"
#include "bolt/particle3d/emitters/PUCircleEmitter.h"
#include "bolt/particle3d/emitters/PULineEmitter.h"
#include "bolt/particle3d/emitters/PUPositionEmitter.h"
#include "bolt/particle3d/emitters/PUSphereSurfaceEmitter.h"
#include "tests/particle3d/support/puemitSupport.h"

namespace bolt {
namespace {

using puemit_test::expectVec3Near;
using puemit_test::fixed;
using Draws = std::vector<float>;

using PUShapeEmittersTest = puemit_test::EmitterTest;

// Each kind's first particle after srand(seed): where it starts and where it heads, from the C
// library draws the kind takes (positions first, in x, y, z order), with speed 1 and no spread.
struct ShapeCase {
    std::string name;
    // A factory rather than a ready emitter, so that an emitter is built only when its own case
    // runs.
    std::function<PUEmitter*()> make;
    // Gets the same draws the emitter is about to consume, so the index used in d fixes the order
    // in which the emitter must take them.
    std::function<Vec3(const Draws&)> position;
    std::function<Vec3(const Draws&)> direction;
};

TEST_F(PUShapeEmittersTest, FirstParticleOfEachShapeAtAFixedSeed) {
    const Vec3 up(0, 1, 0);
    const std::vector<ShapeCase> cases = {
        {"box segment along x",
         [] {
             // Width 10 gives a half extent of 5: a draw of 0.75 becomes (1.5 - 1) * 5 = 2.5. The
             // zero height and depth pin y and z to 0 whatever their draws are.
             auto* box = BTPUBoxEmitter::create();
             box->setWidth(10);
             box->setHeight(0);
             box->setDepth(0);
             return box;
         },
         [](const Draws& d) { return Vec3((2 * d[0] - 1) * 5, 0, 0); }, [up](const Draws&) { return up; }},
        {"box scaled",
         [] {
             // No size is set, so the default side of 100 shows: scaled by 1, 2 and 3 and halved,
             // it gives the extents 50, 100 and 150. A y draw of 0.25 lands at (0.5 - 1) * 100 =
             // -50.
             auto* box = BTPUBoxEmitter::create();
             box->onRescaled(Vec3(1, 2, 3));
             return box;
         },
         [](const Draws& d) { return Vec3((2 * d[0] - 1) * 50, (2 * d[1] - 1) * 100, (2 * d[2] - 1) * 150); },
         [up](const Draws&) { return up; }},
        {"sphere outward",
         [] {
             // Three draws pick a point in the cube from -1 to 1, and normalizing it projects it
             // onto the sphere. Draws of 1, 0.5 and 0.5 give (1, 0, 0), hence position (10, 0, 0)
             // at the default radius; the automatic direction is that same unit vector.
             auto* sphere = PUSphereSurfaceEmitter::create();
             sphere->setAutoDirection(true);
             return sphere;
         },
         [](const Draws& d) { return Vec3(2 * d[0] - 1, 2 * d[1] - 1, 2 * d[2] - 1).getNormalized() * 10; },
         [](const Draws& d) { return Vec3(2 * d[0] - 1, 2 * d[1] - 1, 2 * d[2] - 1).getNormalized(); }},
        {"line random point",
         [] {
             // With no increments set, a single draw picks the fraction of the way to the end: 0.3
             // gives x = 30.
             auto* line = PULineEmitter::create();
             line->setEnd(Vec3(100, 0, 0));
             line->onRescaled(Vec3(1, 1, 1));
             return line;
         },
         [](const Draws& d) { return Vec3(100 * d[0], 0, 0); }, [up](const Draws&) { return up; }},
        {"line sideways direction",
         [] {
             // Here the direction takes the first three draws and the position the fourth.
             // Crossing the line with a random vector leaves a direction at right angles to it:
             // draws of 1, 0.5 and 0.5 give (1, 0, 0), the cross product is (0, 50, 0), and the
             // particle heads along +y.
             auto* line = PULineEmitter::create();
             line->setEnd(Vec3(0, 0, 50));
             line->setAutoDirection(true);
             line->onRescaled(Vec3(1, 1, 1));
             return line;
         },
         [](const Draws& d) { return Vec3(0, 0, 50 * d[3]); },
         [](const Draws& d) {
             Vec3 perpendicular;
             Vec3::crossStatic(Vec3(0, 0, 50), Vec3(2 * d[0] - 1, 2 * d[1] - 1, 2 * d[2] - 1), &perpendicular);
             return perpendicular.getNormalized();
         }},
        {"circle one step on",
         [] {
             // The step is taken before the particle is placed, so the first one sits at angle 0.5
             // and not at 0. The automatic direction points outward from the centre, and no draw
             // enters the expected values.
             auto* circle = PUCircleEmitter::create();
             circle->setEmitRandom(false);
             circle->setStep(0.5f);
             circle->setAutoDirection(true);
             return circle;
         },
         [](const Draws&) { return Vec3(std::cos(0.5f) * 100, 0, std::sin(0.5f) * 100); },
         [](const Draws&) { return Vec3(std::cos(0.5f), 0, std::sin(0.5f)); }},
        {"position random never the last",
         [] {
             auto* positions = PUPositionEmitter::create();
             positions->addPosition(Vec3(1, 2, 3));
             positions->addPosition(Vec3(9, 9, 9));
             return positions;
         },
         [](const Draws&) { return Vec3(1, 2, 3); }, [up](const Draws&) { return up; }},
    };

    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        PUEmitter* emitter = attach(c.make());
        emitter->setVelocity(fixed(1.0f));
        emitter->setAngle(fixed(0.0f));
        // The emission must see the same sequence as these draws, so nothing that calls rand may
        // come between this line and emit. Eight are more than enough: the cases read no further
        // than d[3].
        const Draws draws = puemit_test::randDraws(777, 8);
        PUParticle3D* particle = emit(emitter);
        expectVec3Near(particle->position, c.position(draws));
        EXPECT_EQ(particle->emissionPosition, particle->position);
        expectVec3Near(particle->motion, c.direction(draws));
        // The length is not finite as soon as one component is NaN or infinite, so one check
        // covers all three.
        EXPECT_TRUE(std::isfinite(particle->position.length()));
    }
}

TEST_F(PUShapeEmittersTest, CircleWalksByItsStepAndWraps) {
    auto* circle = attach(PUCircleEmitter::create());
    circle->setEmitRandom(false);
    circle->setStep(0.5f);
    circle->setCircleAngle(6.0f);
    circle->onSystemStart();
    // From 6.0 the first step reaches 6.5, which is past a full turn of 6.2832 and wraps to about
    // 0.2168; the second goes on from there to about 0.7168. Restarting the wrapped walk at 0
    // would fail here.
    const float expected[] = {6.5f - 6.2831853f, 0.5f + 6.5f - 6.2831853f};
    for (float angle : expected) {
        expectVec3Near(emit(circle)->position, Vec3(std::cos(angle) * 100, 0, std::sin(angle) * 100));
        EXPECT_NEAR(circle->getCircleAngle(), angle, 1e-5f);
    }
    // Every start walks again from the start angle.
    circle->onSystemStart();
    EXPECT_NEAR(circle->getCircleAngle(), 6.0f, 1e-6f);
}

// An untilted circle lies in the xz plane with its normal along +y. Normal +z is a quarter turn
// about x, which takes (x, 0, z) to (x, -z, 0). The opposite normal -y has no unique rotation
// axis, and the expected value fixes a half turn about x, flipping z. A zero normal has no
// direction and must leave the circle flat.
TEST_F(PUShapeEmittersTest, CircleNormalTiltsItsPlane) {
    const struct {
        Vec3 normal;
        Vec3 expected;  // the particle at angle 1 (radius 100), as (cos 1, 0, sin 1) turned by the tilt
    } cases[] = {
        {Vec3(0, 1, 0), Vec3(std::cos(1.0f), 0, std::sin(1.0f)) * 100},
        {Vec3(0, 0, 1), Vec3(std::cos(1.0f), -std::sin(1.0f), 0) * 100},
        {Vec3(0, -1, 0), Vec3(std::cos(1.0f), 0, -std::sin(1.0f)) * 100},
        {Vec3(0, 0, 0), Vec3(std::cos(1.0f), 0, std::sin(1.0f)) * 100},
    };
    for (const auto& c : cases) {
        auto* circle = attach(PUCircleEmitter::create());
        circle->setEmitRandom(false);
        // One step of 1 from the initial angle 0 puts the first particle at angle 1, the angle
        // used in the table.
        circle->setStep(1.0f);
        circle->setNormal(c.normal);
        expectVec3Near(emit(circle)->position, c.expected);
    }
}

TEST_F(PUShapeEmittersTest, CircleStartKeepsTheRunningStateOfTheRate) {
    // Unlike every other kind, a start of the circle only rewinds its angle.
    auto* circle = attach(PUCircleEmitter::create());
    circle->setEmissionRate(fixed(2.5f));
    // A rate of 2.5 over 0.5 seconds is 1.25 particles: the whole one is due now and 0.25 is
    // carried over. That remainder must survive the start below.
    circle->countParticlesToEmit(0.5f);
    circle->onSystemStart();
    EXPECT_FLOAT_EQ(circle->getEmissionRemainder(), 0.25f);
}

TEST_F(PUShapeEmittersTest, RandomCircleAnglesComeFromTheEngine) {
    auto* circle = attach(PUCircleEmitter::create());
    std::mt19937 replay(puemit_test::kEngineSeed);
    for (int i = 0; i < 5; ++i) {
        // One angle consumes two 32-bit outputs, the low half first. Separate statements keep that
        // order, which would be unspecified for two calls within one expression.
        const double low = replay();
        const double high = replay();
        // The two halves form a 64-bit number that is divided by 2^64 and stretched to a full
        // turn: low 0 with high 2147483648 gives 0.5, so an angle of pi.
        const auto angle = static_cast<float>((low + high * 4294967296.0) / 18446744073709551616.0 * 6.283185307179586);
        // The spread of the base direction draws from the C library, never from the engine.
        expectVec3Near(emit(circle)->position, Vec3(std::cos(angle), 0, std::sin(angle)) * 100);
    }
}

TEST_F(PUShapeEmittersTest, IncrementalLineWalksToItsEndOncePerRun) {
    // Increments scale with the length of the technique's scale: sqrt(3) for a unit scale.
    const float unit = std::sqrt(3.0f);
    auto* line = attach(PULineEmitter::create());
    line->setEnd(Vec3(100, 0, 0));
    line->setMinIncrement(10);
    line->setMaxIncrement(20);
    line->setEmissionRate(fixed(1.0f));
    line->onRescaled(Vec3(1, 1, 1));
    for (int run = 0; run < 2; ++run) {
        line->onSystemStart();
        // A run that emitted nothing would leave -1 here and fail the check against 100 after the
        // loop.
        float previous = -1;
        int emitted = 0;
        // Rate 1 over 1 second asks for one particle per pass. The loop ends only when the line
        // reports 0, which it must do once its end is reached.
        while (unsigned count = line->countParticlesToEmit(1.0f)) {
            for (unsigned i = 0; i < count; ++i, ++emitted) {
                const float x = emit(line)->position.x;
                if (emitted == 0) {
                    EXPECT_EQ(x, 0.0f);
                } else {
                    EXPECT_GE(x - previous, 10.0f * unit - 1e-3f);
                    EXPECT_LE(x - previous, 20.0f * unit + 1e-3f);
                }
                previous = x;
            }
        }
        EXPECT_TRUE(line->isDone());
        // The last step may overshoot, so the final particle lies at the end or beyond it.
        EXPECT_GE(previous, 100.0f);
        EXPECT_GE(emitted, 4);  // 0, then steps of 17.3 to 34.6 until 100 is reached
        // The shortest steps of 17.32 need 6 to pass 100 and the longest of 34.64 need 3; adding
        // the particle at 0 gives 7 and 4.
        EXPECT_LE(emitted, 7);
    }
}

TEST_F(PUShapeEmittersTest, LineWithoutLengthKeepsItsParticlesAtTheEmitter) {
    // A walk along a line of no length used to divide by that length: NaN positions.
    for (float deviation : {0.0f, 5.0f}) {
        auto* line = attach(PULineEmitter::create());
        line->setEnd(Vec3(0, 0, 0));
        line->setMinIncrement(1);
        line->setMaxIncrement(2);
        line->setMaxDeviation(deviation);
        line->onRescaled(Vec3(1, 1, 1));
        for (int i = 0; i < 3; ++i) {
            // Exact comparison also rejects NaN, which equals nothing. A deviation of 5 must not
            // move the particle either, as there is no line to deviate from.
            EXPECT_EQ(emit(line)->position, Vec3(0, 0, 0)) << "particle " << i << ", deviation " << deviation;
        }
        EXPECT_TRUE(line->isDone());
        EXPECT_EQ(line->countParticlesToEmit(1.0f), 0u);
    }
}

TEST_F(PUShapeEmittersTest, LineWithEqualIncrementsPlacesAtRandom) {
    auto* line = attach(PULineEmitter::create());
    line->setEnd(Vec3(100, 0, 0));
    line->setMinIncrement(10);
    line->setMaxIncrement(10);
    // Equal increments switch the walk off even though they are not zero. A walk would put its
    // first particle at x = 0; the expected value is a random fraction of the line instead.
    line->onRescaled(Vec3(1, 1, 1));
    const Draws draws = puemit_test::randDraws(5, 1);
    expectVec3Near(emit(line)->position, Vec3(100 * draws[0], 0, 0));
}

TEST_F(PUShapeEmittersTest, SequentialPositionsAreEachUsedOncePerRun) {
    auto* emitter = attach(PUPositionEmitter::create());
    emitter->setRandomPosition(false);
    // The scale arrives before any position is added, yet the particles must still come out at p *
    // 2, so positions added later are scaled too.
    emitter->onRescaled(Vec3(2, 2, 2));
    const std::vector<Vec3> listed = {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};
    for (const Vec3& p : listed) emitter->addPosition(p);
    for (int run = 0; run < 2; ++run) {
        emitter->onSystemStart();
        // The count is capped by the positions not yet used, and falls to 0 after three emissions
        // until the next start rewinds the list.
        EXPECT_EQ(emitter->countParticlesToEmit(1.0f), 3u);  // the rate asks for 10
        for (const Vec3& p : listed) EXPECT_EQ(emit(emitter)->position, p * 2);
        EXPECT_EQ(emitter->countParticlesToEmit(1.0f), 0u);
    }
}

TEST_F(PUShapeEmittersTest, SphereSurfaceKeepsItsRadius) {
    auto* sphere = attach(PUSphereSurfaceEmitter::create());
    // The radius is never set, so 10 is the default; the tolerance allows for rounding in the
    // normalization.
    for (int i = 0; i < 50; ++i) EXPECT_NEAR(emit(sphere)->position.length(), 10.0f, 1e-4f);
}

TEST_F(PUShapeEmittersTest, ClonesKeepTheShape) {
    auto* line = attach(PULineEmitter::create());
    line->setEnd(Vec3(0, 5, 0));
    line->setMaxIncrement(3);
    PULineEmitter* lineCopy = line->clone();
    EXPECT_EQ(lineCopy->getEnd(), Vec3(0, 5, 0));
    EXPECT_EQ(lineCopy->getMaxIncrement(), 3.0f);

    auto* positions = attach(PUPositionEmitter::create());
    positions->addPosition(Vec3(4, 4, 4));
    positions->setRandomPosition(false);
    PUPositionEmitter* positionsCopy = positions->clone();
    EXPECT_EQ(positionsCopy->getPositions(), positions->getPositions());
    EXPECT_FALSE(positionsCopy->isRandomPosition());

    auto* circle = attach(PUCircleEmitter::create());
    circle->setNormal(Vec3(1, 0, 0));
    circle->setCircleAngle(2.0f);
    PUCircleEmitter* circleCopy = circle->clone();
    // The normal is held as an orientation, so that is what the copy is compared by.
    EXPECT_EQ(circleCopy->getCircleOrientation(), circle->getCircleOrientation());
    EXPECT_EQ(circleCopy->getCircleAngle(), 2.0f);
}

}  // namespace
}  // namespace bolt
