/*
 * Pins down how many particles an emitter asks for at each update and what state a new particle
 * gets. Most tests attach a point emitter to the fixture's technique, then either call the
 * counting method with explicit time steps or emit single particles and inspect them. Counting
 * changes the emitter: it carries a fraction over and spends duration and delay, so the order of
 * calls is part of each expectation. The last two tests run whole techniques, where the counts
 * show up as live particles or as emitted emitters and techniques.
 */
#include "bolt/particle3d/emitters/PUEmitter.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "bolt/particle3d/emitters/PUPointEmitter.h"
#include "tests/particle3d/support/puemitSupport.h"

namespace bolt {
namespace {

using puemit_test::EmitterTest;
using puemit_test::fixed;
using puemit_test::randomBetween;

// Each call moves the emitter's clock forward, so the returned list depends on the calls made
// before, and a second call continues from where the first ended.
std::vector<unsigned> countsOver(PUEmitter* emitter, int updates, float deltaTime) {
    std::vector<unsigned> counts;
    for (int i = 0; i < updates; ++i) counts.push_back(emitter->countParticlesToEmit(deltaTime));
    return counts;
}

using PUEmitterTest = EmitterTest;

TEST_F(PUEmitterTest, RateCarriesItsFractionToTheNextUpdate) {
    PUPointEmitter* emitter = attach(PUPointEmitter::create());
    emitter->setEmissionRate(fixed(2.5f));
    std::vector<float> remainders;
    std::vector<unsigned> counts;
    // Each update adds 2.5 * 0.5 = 1.25 to the remainder and emits the whole part: 1.25 gives 1
    // and leaves 0.25, then 1.5 leaves 0.5, 1.75 leaves 0.75, and 2.0 gives 2 and leaves nothing.
    // These values are exact in binary, so the floats can be compared for equality.
    for (int i = 0; i < 4; ++i) {
        counts.push_back(emitter->countParticlesToEmit(0.5f));
        remainders.push_back(emitter->getEmissionRemainder());
    }
    EXPECT_EQ(counts, (std::vector<unsigned>{1, 1, 1, 2}));
    EXPECT_EQ(remainders, (std::vector<float>{0.25f, 0.5f, 0.75f, 0.0f}));
}

TEST_F(PUEmitterTest, RatesThatCannotBeCountedEmitNothing) {
    PUPointEmitter* emitter = attach(PUPointEmitter::create());
    // A script rate is any float: a huge one is capped rather than converted out of range, and a
    // negative or non-finite one counts as none.
    const struct {
        float rate;
        unsigned expected;
    } cases[] = {{-20.0f, 0}, {NAN, 0}, {INFINITY, 0}, {1e30f, 65535}};
    for (const auto& c : cases) {
        emitter->setEmissionRate(fixed(c.rate));
        emitter->onSystemStart();
        EXPECT_EQ(emitter->countParticlesToEmit(1.0f), c.expected) << c.rate;
        // The second count shows that nothing bad was carried over: a NaN or oversized remainder
        // from the first call would spoil this one.
        EXPECT_EQ(emitter->countParticlesToEmit(1.0f), c.expected) << c.rate;
    }
}

TEST_F(PUEmitterTest, ForcedBurstComesOncePerStart) {
    PUPointEmitter* emitter = attach(PUPointEmitter::create());
    emitter->setEmissionRate(fixed(30.0f));
    emitter->setForceEmission(true);
    emitter->onSystemStart();
    // At a rate of 30, a step of 0.1 s would normally give 3. A forced emission gives the whole 30
    // at the first count, whatever the step, and nothing after that.
    EXPECT_EQ(countsOver(emitter, 3, 0.1f), (std::vector<unsigned>{30, 0, 0}));
    // A stop unprepares the emitter; the next start bursts again.
    emitter->unprepare();
    emitter->onSystemStart();
    EXPECT_EQ(countsOver(emitter, 2, 0.1f), (std::vector<unsigned>{30, 0}));
}

TEST_F(PUEmitterTest, DurationAndRepeatDelayMakeACycle) {
    PUPointEmitter* emitter = attach(PUPointEmitter::create());
    emitter->setDuration(fixed(2.0f));
    emitter->setRepeatDelay(fixed(1.0f));
    emitter->onSystemStart();
    // Four updates of 0.5 s spend the duration (the fourth disables it), two spend the delay (the
    // second enables it with a new duration), then it emits again.
    EXPECT_EQ(countsOver(emitter, 8, 0.5f), (std::vector<unsigned>{5, 5, 5, 5, 0, 0, 5, 5}));
    // The last two of the eight updates spend only 1 s of the new 2 s duration, so the emitter is
    // still enabled here.
    EXPECT_TRUE(emitter->isEnabled());
    EXPECT_FALSE(emitter->isFinished());
}

TEST_F(PUEmitterTest, DurationWithoutRepeatDelayFinishesUntilTheNextStart) {
    PUPointEmitter* emitter = attach(PUPointEmitter::create());
    emitter->setDuration(fixed(2.0f));
    emitter->onSystemStart();
    // The update that uses up the duration still emits: 10 per second over 0.5 s gives 5, four
    // times, and the zeros begin with the fifth update.
    EXPECT_EQ(countsOver(emitter, 6, 0.5f), (std::vector<unsigned>{5, 5, 5, 5, 0, 0}));
    EXPECT_TRUE(emitter->isFinished());
    emitter->onSystemStart();
    EXPECT_FALSE(emitter->isFinished());
    EXPECT_EQ(emitter->countParticlesToEmit(0.5f), 5u);
}

TEST_F(PUEmitterTest, FirstEnabledSettingIsTheOneEveryStartRestores) {
    PUPointEmitter* emitter = PUPointEmitter::create();
    // The order matters: the first call also fixes the value restored at a start, while the second
    // changes just the current state. Attaching then brings back the disabled state.
    emitter->setEnabled(false);
    emitter->setEnabled(true);
    EXPECT_TRUE(emitter->isEnabled());
    attach(emitter);
    EXPECT_FALSE(emitter->isEnabled());
    EXPECT_TRUE(emitter->isFinished());
}

TEST_F(PUEmitterTest, DefaultEmitterGivesTheDocumentedParticle) {
    PUPointEmitter* emitter = attach(PUPointEmitter::create());
    // Direction is drawn at random within the spread angle, so one particle would prove little.
    // The bound of 20.001 degrees leaves room for float rounding around the default angle of 20.
    for (int i = 0; i < 50; ++i) {
        PUParticle3D* particle = emit(emitter);
        EXPECT_EQ(particle->emittedBy, emitter);
        EXPECT_FLOAT_EQ(particle->lifeLeft, 3.0f);
        EXPECT_FLOAT_EQ(particle->lifeSpan, 3.0f);
        EXPECT_FLOAT_EQ(particle->mass, 1.0f);
        EXPECT_FLOAT_EQ(particle->emissionSpeed, 100.0f);
        EXPECT_NEAR(particle->motion.length(), 100.0f, 1e-3f);
        EXPECT_LE(puemit_test::degreesBetween(particle->motion, Vec3(0, 1, 0)), 20.001f);
        EXPECT_EQ(particle->color, Vec4(1, 1, 1, 1));
        EXPECT_EQ(particle->position, Vec3(0, 0, 0));
        EXPECT_EQ(particle->previousPosition, Vec3(0, 0, 0));
    }
}

TEST_F(PUEmitterTest, SpreadAngleFixedIsAnUpperBoundOtherKindsAreExact) {
    PUPointEmitter* emitter = attach(PUPointEmitter::create());
    // A direction of length 2 shows that length does not add to speed: with velocity 1 the motion
    // below is exactly (0, 0, 1).
    emitter->setDirection(Vec3(0, 0, 2));
    emitter->setVelocity(fixed(1.0f));
    emitter->setAngle(fixed(0.0f));
    puemit_test::expectVec3Near(emit(emitter)->motion, Vec3(0, 0, 1), 0.0f);

    // A random attribute with equal ends can only yield 10, which makes the draw predictable.
    // Being a kind other than fixed, it is used as the exact angle, where a fixed 10 would allow
    // anything from 0 to 10 degrees.
    emitter->setAngle(randomBetween(10.0f, 10.0f));
    for (int i = 0; i < 20; ++i) {
        EXPECT_NEAR(puemit_test::degreesBetween(emit(emitter)->motion, Vec3(0, 0, 1)), 10.0f, 0.01f);
    }
}

TEST_F(PUEmitterTest, RangesDrawColoursAndFramesWithinTheirEnds) {
    PUPointEmitter* emitter = attach(PUPointEmitter::create());
    emitter->setColorRangeStart(Vec4(1, 0, 0, 1));
    emitter->setColorRangeEnd(Vec4(0, 0, 1, 1));
    emitter->setTextureCoordsStart(2);
    emitter->setTextureCoordsEnd(4);
    std::set<uint16_t> frames;
    bool redDiffersFromBlue = false;
    for (int i = 0; i < 200; ++i) {
        PUParticle3D* particle = emit(emitter);
        const Vec4& c = particle->color;
        EXPECT_GE(c.x, 0.0f);
        EXPECT_LE(c.x, 1.0f);
        EXPECT_GE(c.z, 0.0f);
        EXPECT_LE(c.z, 1.0f);
        // Green is 0 at both ends of the range and alpha is 1 at both, so these two must come out
        // exact, while red and blue may fall anywhere from 0 to 1.
        EXPECT_EQ(c.y, 0.0f);
        EXPECT_EQ(c.w, 1.0f);
        EXPECT_EQ(particle->emissionColor, c);
        // A single draw may happen to have equal red and blue, so it is enough that one of the 200
        // differs.
        redDiffersFromBlue = redDiffersFromBlue || c.x != c.z;
        frames.insert(particle->frameIndex);
    }
    EXPECT_TRUE(redDiffersFromBlue);
    EXPECT_EQ(frames, (std::set<uint16_t>{2, 3, 4}));
}

// A range of one cell gives that cell at the top of the 16-bit range too (in float, 40000 + 0.999
// rounds to 40001).
TEST_F(PUEmitterTest, AOneCellRangeGivesThatCellAtTheTopOfTheRange) {
    PUPointEmitter* emitter = attach(PUPointEmitter::create());
    for (uint16_t cell : {uint16_t{40000}, uint16_t{65535}}) {
        emitter->setTextureCoordsStart(cell);
        emitter->setTextureCoordsEnd(cell);
        // Floats between 32768 and 65536 are 1/256 apart, so a fraction above about 0.998 would
        // round up to the next cell. That is roughly one draw in 512, hence thousands of draws to
        // meet it. For 65535 the next cell would not even fit in 16 bits.
        for (int i = 0; i < 4000; ++i) ASSERT_EQ(emit(emitter)->frameIndex, cell) << i;
    }
}

TEST_F(PUEmitterTest, SizeComesFromTheTechniqueUnlessTheEmitterSetsIt) {
    PUPointEmitter* emitter = attach(PUPointEmitter::create());
    emitter->onRescaled(Vec3(2, 3, 4));
    PUParticle3D* particle = emit(emitter);
    // The technique's default size is 50 in each dimension, multiplied by the scale per axis: 50 *
    // 2, 50 * 3 and 50 * 4.
    EXPECT_EQ(Vec3(particle->width, particle->height, particle->depth), Vec3(100, 150, 200));
    EXPECT_FALSE(particle->hasOwnSize);

    emitter->setParticleWidth(fixed(5.0f));
    particle = emit(emitter);
    // Once the emitter sets one dimension, the technique's size no longer applies: width is 5 * 2,
    // and the two dimensions left unset become a plain 1, without the scale.
    EXPECT_EQ(Vec3(particle->width, particle->height, particle->depth), Vec3(10, 1, 1));
    EXPECT_TRUE(particle->hasOwnSize);

    emitter->setAllParticleDimensions(fixed(7.0f));
    particle = emit(emitter);
    // The common dimension takes over from the width of 5 set above, and is scaled per axis: 7 *
    // 2, 7 * 3, 7 * 4.
    EXPECT_EQ(Vec3(particle->width, particle->height, particle->depth), Vec3(14, 21, 28));
}

TEST_F(PUEmitterTest, CloneCopiesSettingsIntoItsOwnAttributes) {
    PUPointEmitter* emitter = attach(PUPointEmitter::create());
    emitter->setName("spark");
    emitter->setTypeName("Point");
    emitter->setPosition(Vec3(1, 2, 3));
    emitter->setEmissionRate(fixed(42.0f));
    emitter->setDuration(fixed(2.0f));
    emitter->setColor(Vec4(0.5f, 0.5f, 0.5f, 1));
    emitter->setEnabled(false);

    PUPointEmitter* copy = emitter->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getName(), "spark");
    EXPECT_EQ(copy->getTypeName(), "Point");
    // Position and the enabled flag are not carried over: the copy starts at the origin and
    // enabled, although the source was moved and disabled.
    EXPECT_EQ(copy->getPosition(), Vec3(0, 0, 0));
    EXPECT_TRUE(copy->isEnabled());
    EXPECT_EQ(copy->getColor(), Vec4(0.5f, 0.5f, 0.5f, 1));
    // The pointers must differ, because each emitter has its own attribute objects; the value is
    // compared separately.
    ASSERT_NE(copy->getEmissionRate(), emitter->getEmissionRate());
    EXPECT_EQ(copy->getEmissionRate()->getValue(0), 42.0f);
    ASSERT_NE(copy->getDuration(), emitter->getDuration());
    EXPECT_EQ(copy->getDuration()->getValue(0), 2.0f);
}

// The same counts seen from a running technique, driven by explicit frame times.
TEST_F(PUEmitterTest, TechniqueEmitsWhatItsEmitterCounts) {
    auto* steady = PUPointEmitter::create();
    steady->setEmissionRate(fixed(2.5f));
    technique->addEmitter(steady);
    technique->startParticleSystem();
    std::vector<int> emitted;
    // Differences in the live count equal the emitted numbers only while no particle dies. The
    // four updates cover 2 s and the default life is 3 s, so none expires in between.
    int before = technique->getAliveParticleCount();
    for (int i = 0; i < 4; ++i) {
        technique->forceUpdate(0.5f);
        emitted.push_back(technique->getAliveParticleCount() - before);
        before = technique->getAliveParticleCount();
    }
    EXPECT_EQ(emitted, (std::vector<int>{1, 1, 1, 2}));

    steady->setEmissionRate(fixed(30.0f));
    steady->setForceEmission(true);
    for (int start = 0; start < 2; ++start) {
        // Starting a technique that already runs begins afresh: the count is 30 both times,
        // without the 5 particles from above or the 30 of the previous round, and the forced burst
        // is due again.
        technique->startParticleSystem();
        technique->forceUpdate(0.1f);
        EXPECT_EQ(technique->getAliveParticleCount(), 30);
        technique->forceUpdate(0.1f);
        EXPECT_EQ(technique->getAliveParticleCount(), 30);
    }
}

TEST_F(PUEmitterTest, EmittedEmittersAndTechniquesAreFoundByName) {
    // An emitter of the same technique...
    auto* source = PUPointEmitter::create();
    source->setEmitsKind(PUEmitter::EMITS_EMITTER);
    source->setEmitsName("child");
    auto* child = PUPointEmitter::create();
    child->setName("child");
    // The source is added before the emitter it names, so the name cannot be resolved at this
    // point; it has to be looked up later, once the technique runs.
    technique->addEmitter(source);
    technique->addEmitter(child);
    technique->startParticleSystem();
    technique->forceUpdate(1.0f);
    EXPECT_EQ(source->getEmitsComponent(), child);
    EXPECT_TRUE(child->isMarkedForEmission());
    // Pools of emitted emitters are keyed by the emitter's name. The source has the default rate
    // of 10, so one second gives 10.
    EXPECT_EQ(technique->getEmittedEmitterParticlePool()["child"].getActiveCount(), 10u);

    // ...and a sibling technique of the same system.
    PUParticleSystem3D* system = PUParticleSystem3D::create();
    PUParticleSystem3D* emitting = PUParticleSystem3D::create();
    PUParticleSystem3D* emitted = PUParticleSystem3D::create();
    emitted->setName("sparks");
    system->addChild(emitting);
    system->addChild(emitted);
    auto* launcher = PUPointEmitter::create();
    launcher->setEmitsKind(PUEmitter::EMITS_TECHNIQUE);
    launcher->setEmitsName("sparks");
    emitting->addEmitter(launcher);
    emitted->addEmitter(PUPointEmitter::create());
    // Starting the parent also starts its children, so the emitting technique can be updated on
    // its own in the next step.
    system->startParticleSystem();
    emitting->forceUpdate(1.0f);
    EXPECT_EQ(launcher->getEmitsComponent(), emitted);
    EXPECT_TRUE(emitted->isMarkedForEmission());
    EXPECT_EQ(emitting->getEmittedSystemParticlePool()["sparks"].getActiveCount(), 10u);
    system->stopParticleSystem();
}

}  // namespace
}  // namespace bolt
