/*
 * Steps the base particle system through fixed time spans and checks emission, motion, lifetime,
 * capacity and blending. A subclass stores the positions handed to its quad writer, so motion can
 * be compared with hand-worked values and nothing needs to be drawn. Tests set up a system first
 * and then update it, since a particle takes its starting values when it is born. Many use a
 * helper with room for one particle, which ties the recorded positions one to one to the updates.
 * The rest read the particle records, the counts or the blend state directly.
 */
#include <cmath>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "tests/effects/particles/ParticleTestSupport.h"

namespace bolt {
namespace {

using particle_test::ParticleTest;

// A system that keeps the positions it is asked to draw at.
class RecordingSystem : public ParticleSystem {
public:
    // Creation has two steps: a system whose initialisation fails is deleted here and null
    // returned, while a good one goes to the autorelease pool. Callers do not own the result and
    // must retain it if it has to outlive its other holders.
    static RecordingSystem* make(int capacity) {
        auto* system = new (std::nothrow) RecordingSystem();
        if (!system || !system->initWithCapacity(capacity)) {
            delete system;
            return nullptr;
        }
        system->autorelease();
        return system;
    }
    // Runs once per live particle in an update and appends, so with one particle entry n belongs
    // to update n, counting from 0. The position is the one to draw at, in the system's own space,
    // which can differ from the one kept in the particle's state.
    void writeParticleQuad(ParticleState*, const Vec2& newPosition) override {
        written.push_back(newPosition);
    }
    std::vector<Vec2> written;
};

// One particle that lives 10 s, emitted by the first update.
RecordingSystem* oneParticleSystem() {
    RecordingSystem* system = RecordingSystem::make(1);
    system->setLife(10);
    // Even a step of 0.01 s makes 10 particles due at this rate, so the first update is sure to
    // fill the single place.
    system->setEmissionRate(1000);
    system->setDuration(ParticleSystem::DURATION_INFINITY);
    system->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    return system;
}

// One row of the motion table: setUp adjusts the one-particle system before its only update, which
// lasts dt seconds, and expected is the position recorded by that update.
struct MotionCase {
    const char* name;
    std::function<void(ParticleSystem*)> setUp;
    float dt;
    Vec2 expected;
};

class ParticleMotionTest : public ParticleTest, public ::testing::WithParamInterface<MotionCase> {};

TEST_P(ParticleMotionTest, FirstUpdateMovesTheNewParticle) {
    const MotionCase& c = GetParam();
    RecordingSystem* system = oneParticleSystem();
    ASSERT_NE(system, nullptr);
    c.setUp(system);
    // This one call both emits the particle and moves it by the full dt. At speed 100 it is
    // already 10 units away after 0.1 s.
    system->update(c.dt);
    ASSERT_EQ(system->getParticleCount(), 1u);
    ASSERT_EQ(system->written.size(), 1u);
    EXPECT_NEAR(system->written[0].x, c.expected.x, 1e-3f) << c.name;
    EXPECT_NEAR(system->written[0].y, c.expected.y, 1e-3f) << c.name;
}

// Acceleration changes the velocity before the velocity moves the particle. Gravity of -100 over
// 0.1 s gives a velocity of -10 and then a move of -1, not the -0.5 of the exact formula; swapping
// the two steps would give 0.
INSTANTIATE_TEST_SUITE_P(
    EmitterModes, ParticleMotionTest,
    ::testing::Values(MotionCase{"speed along the angle", [](ParticleSystem* s) { s->setSpeed(100); }, 0.1f,
                                 Vec2(10, 0)},
                      MotionCase{"speed upward", [](ParticleSystem* s) { s->setSpeed(100), s->setAngle(90); },
                                 0.1f, Vec2(0, 10)},
                      MotionCase{"gravity accelerates",
                                 [](ParticleSystem* s) { s->setGravity(Vec2(0, -100)); }, 0.1f, Vec2(0, -1)},
                      MotionCase{"radial acceleration pushes away from the emitter",
                                 [](ParticleSystem* s) {
                                     // The particle is born 10 units right of the emitter, so
                                     // outward is +x: 50 * 0.1 = 5 units per second, and 5 * 0.1
                                     // moves it by 0.5.
                                     s->setSourcePosition(Vec2(10, 0));
                                     s->setRadialAccel(50);
                                 },
                                 0.1f, Vec2(10.5f, 0)},
                      MotionCase{"tangential acceleration turns",
                                 [](ParticleSystem* s) {
                                     // The tangential push is the outward direction turned a
                                     // quarter counterclockwise, here +y, with the same 0.5 move
                                     // as in the radial case.
                                     s->setSourcePosition(Vec2(10, 0));
                                     s->setTangentialAccel(50);
                                 },
                                 0.1f, Vec2(10, 0.5f)},
                      MotionCase{"a particle on the emitter gets no radial or tangential push",
                                 [](ParticleSystem* s) {
                                     // At distance zero there is no outward direction to
                                     // normalise, so the push has to come out as zero and not as
                                     // an invalid number.
                                     s->setRadialAccel(50);
                                     s->setTangentialAccel(50);
                                 },
                                 0.1f, Vec2(0, 0)},
                      MotionCase{"radius mode starts on its circle",
                                 [](ParticleSystem* s) {
                                     // Radius mode places the particle at minus the cosine and
                                     // minus the sine of its angle times the radius, so angle 0
                                     // lies on the left at (-50, 0).
                                     s->setEmitterMode(ParticleSystem::Mode::RADIUS);
                                     s->setStartRadius(50);
                                     s->setEndRadius(ParticleSystem::START_RADIUS_EQUAL_TO_END_RADIUS);
                                 },
                                 0.1f, Vec2(-50, 0)},
                      MotionCase{"radius mode turns by its rate",
                                 [](ParticleSystem* s) {
                                     s->setEmitterMode(ParticleSystem::Mode::RADIUS);
                                     s->setStartRadius(50);
                                     s->setEndRadius(ParticleSystem::START_RADIUS_EQUAL_TO_END_RADIUS);
                                     // The angle goes from 90 to 180 degrees in 1 s, and -cos(180)
                                     // * 50 = 50 puts the particle on the right.
                                     s->setAngle(90);
                                     s->setRotatePerSecond(90);
                                 },
                                 1.0f, Vec2(50, 0)},
                      MotionCase{"radius mode shrinks toward the end radius",
                                 [](ParticleSystem* s) {
                                     // The radius falls by (100 - 0) / 2 = 50 per second, leaving
                                     // 50 after 1 s.
                                     s->setEmitterMode(ParticleSystem::Mode::RADIUS);
                                     s->setStartRadius(100);
                                     s->setEndRadius(0);
                                     s->setLife(2);
                                 },
                                 1.0f, Vec2(-50, 0)}));

// Seeded runs repeat exactly only if every spawn draws the same number of random values: a
// constant end size draws none for it, a constant end radius still draws its value.
TEST_F(ParticleTest, SpawnDrawsAFixedNumberOfRandomValuesPerMode) {
    struct Case {
        ParticleSystem::Mode mode;
        float endSize;
        float endRadius;
        int draws;
    };
    // Only the constant end size saves a draw, 18 instead of 19. A constant end radius keeps the
    // count at 19, so a change that skips its unused value would shift the random numbers of later
    // spawns.
    const Case cases[] = {
        {ParticleSystem::Mode::GRAVITY, 10, 0, 19},
        {ParticleSystem::Mode::GRAVITY, ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE, 0, 18},
        {ParticleSystem::Mode::RADIUS, 10, 20, 19},
        {ParticleSystem::Mode::RADIUS, 10, ParticleSystem::START_RADIUS_EQUAL_TO_END_RADIUS, 19},
    };
    for (const Case& c : cases) {
        RecordingSystem* system = oneParticleSystem();
        system->setEmitterMode(c.mode);
        system->setEndSize(c.endSize);
        system->setEndRadius(c.endRadius);
        // Seeding comes right before the update, so that only the spawn draws from the sequence.
        // The capacity of 1 limits that to one spawn.
        std::srand(7);
        system->update(0.01f);
        ASSERT_EQ(system->getParticleCount(), 1u);
        // The value after the spawn is compared with the one found by reseeding and throwing away
        // the expected number of draws. They agree when the spawn used exactly that many; one more
        // or fewer would land on a neighbouring value.
        const int next = std::rand();
        std::srand(7);
        for (int i = 0; i < c.draws; ++i) std::rand();
        EXPECT_EQ(next, std::rand()) << "mode " << int(c.mode) << ", end size " << c.endSize
                                     << ", end radius " << c.endRadius;
    }
}

TEST_F(ParticleTest, VariancesStayWithinTheirRangeAndColoursAreClamped) {
    RecordingSystem* system = RecordingSystem::make(200);
    system->setLife(5);
    system->setLifeVar(1);
    system->setEmissionRate(100000);
    system->setStartSize(20);
    system->setStartSizeVar(5);
    system->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    system->setStartColor(Color4F(0.9f, 0.5f, 0.1f, 1));
    system->setStartColorVar(Color4F(0.5f, 0, 0.5f, 0));
    // 1000 particles are due in this step, so all 200 places fill and the ranges are tested on a
    // wide sample.
    system->update(0.01f);
    ASSERT_EQ(system->getParticleCount(), 200u);
    for (unsigned i = 0; i < system->getParticleCount(); ++i) {
        const ParticleState& p = system->getParticles()[i];
        EXPECT_GE(p.size, 15.0f);
        EXPECT_LE(p.size, 25.0f);
        // Lives start between 4 and 6 s, but the update that emits a particle also ages it by 0.01
        // s; the extra 0.001 allows for rounding.
        EXPECT_GE(p.timeToLive, 4.0f - 0.011f);
        EXPECT_LE(p.timeToLive, 6.0f);
        // Red is drawn from 0.9 - 0.5 = 0.4 up to 1.4 and cut to 1. Blue could reach 0.1 - 0.5 =
        // -0.4 and is cut to 0, with 0.6 as its upper end.
        EXPECT_GE(p.color.r, 0.4f);
        EXPECT_LE(p.color.r, 1.0f);
        EXPECT_GE(p.color.b, 0.0f);
        EXPECT_LE(p.color.b, 0.6f);
    }
}

TEST_F(ParticleTest, DurationStopsEmissionUntilReset) {
    RecordingSystem* system = RecordingSystem::make(100);
    system->setLife(10);
    system->setEmissionRate(100);
    system->setDuration(0.1f);
    system->update(0.05f);
    EXPECT_TRUE(system->isActive());
    // The total of 0.11 s passes the duration of 0.1 s, which ends emission, and the elapsed time
    // is held at 0.1 instead of running past it.
    system->update(0.06f);
    EXPECT_FALSE(system->isActive());
    EXPECT_FLOAT_EQ(system->getElapsed(), 0.1f);
    const unsigned emitted = system->getParticleCount();
    // Lives of 10 s outlast this step, so an unchanged count means that nothing was born, not that
    // births and deaths balanced.
    system->update(1.0f);
    EXPECT_EQ(system->getParticleCount(), emitted);

    system->resetSystem();
    EXPECT_TRUE(system->isActive());
    system->updateWithNoTime();
    EXPECT_EQ(system->getParticleCount(), 0u) << "a reset kills every live particle at the next update";
    system->update(0.05f);
    EXPECT_GT(system->getParticleCount(), 0u);
}

// The rate is left at zero. Without one, even 5 s does not use up a duration of 0.1 s, so the
// system is still active and can emit once it is given a rate.
TEST_F(ParticleTest, ZeroEmissionRateNeitherEmitsNorAges) {
    RecordingSystem* system = RecordingSystem::make(10);
    system->setLife(1);
    system->setDuration(0.1f);
    system->update(5.0f);
    EXPECT_EQ(system->getParticleCount(), 0u);
    EXPECT_TRUE(system->isActive());
    EXPECT_FLOAT_EQ(system->getElapsed(), 0.0f);
}

TEST_F(ParticleTest, AFullSystemDoesNotSaveUpEmissionTime) {
    RecordingSystem* system = RecordingSystem::make(1);
    system->setLife(0.25f);
    system->setEmissionRate(10);
    system->setDuration(ParticleSystem::DURATION_INFINITY);
    // At 10 per second a particle costs 0.1 s, so this step emits one and leaves 0.05 s on the
    // emission clock.
    system->update(0.15f);
    ASSERT_EQ(system->getParticleCount(), 1u);
    system->update(1.0f);  // full all along; the particle dies
    EXPECT_EQ(system->getParticleCount(), 0u);
    // The second spent full added nothing to the clock: 0.05 + 0.01 = 0.06 s is short of the 0.1 s
    // needed, and the next 0.05 s brings it to 0.11. Had the full second counted, a particle would
    // appear here.
    system->update(0.01f);
    EXPECT_EQ(system->getParticleCount(), 0u) << "emission resumes at the normal rate, not at once";
    system->update(0.05f);
    EXPECT_EQ(system->getParticleCount(), 1u);
}

TEST_F(ParticleTest, ConstantEndSizeAndRadiusHoldThroughLife) {
    RecordingSystem* system = oneParticleSystem();
    system->setStartSize(12);
    system->setEmitterMode(ParticleSystem::Mode::RADIUS);
    system->setStartRadius(30);
    system->setEndRadius(ParticleSystem::START_RADIUS_EQUAL_TO_END_RADIUS);
    // The variance must have no effect while the end radius is tied to the start radius; otherwise
    // the radius would drift from 30 over the 2.5 s that follow.
    system->setEndRadiusVar(100);
    for (int i = 0; i < 5; ++i) system->update(0.5f);
    ASSERT_EQ(system->getParticleCount(), 1u);
    EXPECT_FLOAT_EQ(system->getParticles()[0].size, 12.0f);
    EXPECT_FLOAT_EQ(system->getParticles()[0].radius, 30.0f);
}

TEST_F(ParticleTest, AutoRemoveOnlyWhenTheLastParticleDies) {
    Node* parent = Node::create();
    // Removal depends on a particle dying, not on the count being zero, or a system would vanish
    // from its parent before its first emission.
    RecordingSystem* never = RecordingSystem::make(1);
    never->setAutoRemoveOnFinish(true);
    parent->addChild(never);
    never->update(1.0f);
    EXPECT_EQ(never->getParent(), parent) << "a system that never emitted stays";

    RecordingSystem* system = oneParticleSystem();
    system->setLife(0.5f);
    // This replaces the helper's endless duration: the first update emits the particle and also
    // ends emission, so its death in the next update finishes the system.
    system->setDuration(0.01f);
    system->setAutoRemoveOnFinish(true);
    parent->addChild(system);
    // Removal makes the parent drop its reference, so the test holds its own in order to read the
    // system afterwards.
    system->retain();
    system->update(0.02f);
    EXPECT_EQ(system->getParticleCount(), 1u);
    system->update(1.0f);
    EXPECT_EQ(system->getParent(), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 1u);
    system->release();
}

// Free particles stay where they were born in the world, relative ones follow the parent, grouped
// ones follow the system.
TEST_F(ParticleTest, PositionTypesDecideWhatParticlesFollow) {
    struct Case {
        ParticleSystem::PositionType type;
        Vec2 afterParentMoves;
        Vec2 afterSystemMoves;
    };
    // Positions are relative to the system. Moving the parent 30 right leaves a free particle at
    // -30 as seen from the system, and raising the system by 20 then adds -20 in y. A relative
    // particle shows only the second move, a grouped one neither.
    const Case cases[] = {
        {ParticleSystem::PositionType::FREE, Vec2(-30, 0), Vec2(-30, -20)},
        {ParticleSystem::PositionType::RELATIVE, Vec2(0, 0), Vec2(0, -20)},
        {ParticleSystem::PositionType::GROUPED, Vec2(0, 0), Vec2(0, 0)},
    };
    for (const Case& c : cases) {
        Node* parent = Node::create();
        RecordingSystem* system = oneParticleSystem();
        parent->addChild(system);
        system->setPosition(100, 100);
        system->setPositionType(c.type);
        system->update(0.01f);
        parent->setPosition(30, 0);
        // An update of no time records the position again without ageing or moving the particle,
        // so a difference between entries comes from the nodes alone.
        system->updateWithNoTime();
        system->setPosition(100, 120);
        system->updateWithNoTime();
        ASSERT_EQ(system->written.size(), 3u);
        EXPECT_NEAR(system->written[1].x, c.afterParentMoves.x, 1e-3f) << int(c.type);
        EXPECT_NEAR(system->written[1].y, c.afterParentMoves.y, 1e-3f) << int(c.type);
        EXPECT_NEAR(system->written[2].x, c.afterSystemMoves.x, 1e-3f) << int(c.type);
        EXPECT_NEAR(system->written[2].y, c.afterSystemMoves.y, 1e-3f) << int(c.type);
    }
}

TEST_F(ParticleTest, BaseCreatorsAnswerNullForImpossibleCapacities) {
    EXPECT_EQ(ParticleSystem::createWithTotalParticles(-1), nullptr);
    EXPECT_EQ(ParticleSystem::createWithTotalParticles(ParticleSystem::kMaxParticles + 1), nullptr);
    ParticleSystem* system = ParticleSystem::createWithTotalParticles(20);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getTotalParticles(), 20);
    EXPECT_TRUE(system->isActive());
    EXPECT_EQ(system->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
}

// The base system does not reallocate: a larger count than its records is refused, so emission
// can never write past them.
TEST_F(ParticleTest, BaseSystemRefusesACapacityBeyondItsRecords) {
    RecordingSystem* system = RecordingSystem::make(4);
    system->setLife(10);
    system->setEmissionRate(100000);
    system->setTotalParticles(64);
    EXPECT_EQ(system->getTotalParticles(), 4);
    // Lowering the limit is accepted, since the records are already there. The next update has
    // 10000 particles due and must stop at 2.
    system->setTotalParticles(2);
    EXPECT_EQ(system->getTotalParticles(), 2);
    system->update(0.1f);
    EXPECT_EQ(system->getParticleCount(), 2u);
}

// With the default blend function, a premultiplied texture makes the quads premultiply their
// colour; a straight one switches the blend function instead.
TEST_F(ParticleTest, BlendFunctionFollowsTheTexture) {
    Texture2D* premultiplied = whiteTexture();
    ASSERT_NE(premultiplied, nullptr);
    ASSERT_TRUE(premultiplied->hasPremultipliedAlpha());
    // A texture built from raw pixels is not marked as premultiplied, which the assertion below
    // confirms before the blend checks rely on it.
    auto* straight = new Texture2D();
    const unsigned char texel[4] = {255, 255, 255, 255};
    ASSERT_TRUE(straight->initWithRawData(texel, 4, PixelFormat::RGBA8888, 1, 1, Size(1, 1)));
    straight->autorelease();
    ASSERT_FALSE(straight->hasPremultipliedAlpha());

    ParticleSystem* system = ParticleSystem::createWithTotalParticles(1);
    system->setTexture(premultiplied);
    EXPECT_EQ(system->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_TRUE(system->isOpacityModifyRGB());

    // A new system starts from the default blend function again, so the first texture's effect
    // cannot carry over.
    system = ParticleSystem::createWithTotalParticles(1);
    system->setTexture(straight);
    EXPECT_EQ(system->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_FALSE(system->isOpacityModifyRGB());
    system->setBlendAdditive(true);
    EXPECT_TRUE(system->isBlendAdditive());
    // Leaving additive mode picks the function that suits the current texture, which for a
    // straight one is not the default the system was created with.
    system->setBlendAdditive(false);
    EXPECT_EQ(system->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
}

}  // namespace
}  // namespace bolt
