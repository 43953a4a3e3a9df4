/*
 * Checks the ready-made particle presets against a table of expected settings, then a few
 * behaviours the table cannot show. Each PresetCase row carries a factory and the values its
 * system must report, and one parameterised test compares them all through getters. The remaining
 * tests run on the plain ParticleTest fixture and cover the explosion's short emission, the
 * sharing of the built-in texture, blending flags and refused capacities.
 */
#include <functional>
#include <string>

#include "bolt/director/Director.h"
#include "bolt/effects/particles/ParticleExamples.h"
#include "tests/effects/particles/ParticleTestSupport.h"

namespace bolt {
namespace {

using particle_test::ParticleTest;

struct PresetCase {
    const char* name;
    // A factory and not a finished system, because the table is built before any fixture's SetUp
    // has run; the preset is created inside the test body.
    std::function<ParticleSystemQuad*()> create;
    int capacity;
    // Seconds of emission. The rows use -1 for presets that go on emitting, and only the explosion
    // has a finite 0.1.
    float duration;
    Vec2 gravity;
    // Angles are in degrees, so the snow and rain rows point down with -90 and a variance of 360
    // covers every direction.
    float speed, angle, angleVar;
    // Position as parts of the window plus points.
    float xPart, yPart, yPoints;
    // The rate is mostly capacity divided by life: fire has 250 / 3, and with a capacity of 30 it
    // has 30 / 3 = 10. The explosion divides by its duration instead, 700 / 0.1 = 7000. Snow and
    // rain have fixed rates of 10 and 20, so snow with a capacity of 50 still expects 10.
    float life, startSize, emissionRate;
    bool additive;
    Color4F startColor, endColor;
};

// Adds only the parameter interface, since ParticleTest already brings in ::testing::Test and
// TestWithParam would inherit it a second time.
class ParticlePresetTest : public ParticleTest, public ::testing::WithParamInterface<PresetCase> {};

TEST_P(ParticlePresetTest, SettingsMatchThePreset) {
    const PresetCase& c = GetParam();
    ParticleSystemQuad* preset = c.create();
    ASSERT_NE(preset, nullptr);
    const Size win = director->getWinSize();
    // With a window of zero width the horizontal position check would compare 0 with 0 and prove
    // nothing.
    ASSERT_GT(win.width, 0);
    EXPECT_EQ(preset->getTotalParticles(), c.capacity);
    EXPECT_FLOAT_EQ(preset->getDuration(), c.duration);
    EXPECT_EQ(preset->getEmitterMode(), ParticleSystem::Mode::GRAVITY);
    EXPECT_EQ(preset->getGravity(), c.gravity);
    EXPECT_FLOAT_EQ(preset->getSpeed(), c.speed);
    EXPECT_FLOAT_EQ(preset->getAngle(), c.angle);
    EXPECT_FLOAT_EQ(preset->getAngleVar(), c.angleVar);
    EXPECT_FLOAT_EQ(preset->getPositionX(), win.width * c.xPart);
    // Snow has yPart 1 and yPoints 10, which puts it ten points above the top edge; fire has 0 and
    // 60, sixty points above the bottom.
    EXPECT_FLOAT_EQ(preset->getPositionY(), win.height * c.yPart + c.yPoints);
    EXPECT_FLOAT_EQ(preset->getLife(), c.life);
    EXPECT_FLOAT_EQ(preset->getStartSize(), c.startSize);
    EXPECT_FLOAT_EQ(preset->getEndSize(), ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    EXPECT_FLOAT_EQ(preset->getEmissionRate(), c.emissionRate);
    EXPECT_EQ(preset->isBlendAdditive(), c.additive);
    EXPECT_EQ(preset->getStartColor(), c.startColor);
    EXPECT_EQ(preset->getEndColor(), c.endColor);
    // Spin and start radius have no column in the table because every preset is expected to leave
    // them at zero.
    EXPECT_FLOAT_EQ(preset->getStartSpin(), 0.0f);
    EXPECT_FLOAT_EQ(preset->getStartRadius(), 0.0f);
    EXPECT_EQ(preset->getTexture(), builtinParticleTexture());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Presets, ParticlePresetTest,
    ::testing::Values(
        PresetCase{"fire", [] { return ParticleFire::create(); }, 250, -1, Vec2(0, 0), 60, 90, 10, 0.5f, 0, 60,
                   3, 54, 250 / 3.0f, true, Color4F(0.76f, 0.25f, 0.12f, 1), Color4F(0, 0, 0, 1)},
        PresetCase{"fireworks", [] { return ParticleFireworks::create(); }, 1500, -1, Vec2(0, -90), 180, 90, 20,
                   0.5f, 0.5f, 0, 3.5f, 8, 1500 / 3.5f, false, Color4F(0.5f, 0.5f, 0.5f, 1),
                   Color4F(0.1f, 0.1f, 0.1f, 0.2f)},
        PresetCase{"sun", [] { return ParticleSun::create(); }, 350, -1, Vec2(0, 0), 20, 90, 360, 0.5f, 0.5f, 0,
                   1, 30, 350, true, Color4F(0.76f, 0.25f, 0.12f, 1), Color4F(0, 0, 0, 1)},
        PresetCase{"galaxy", [] { return ParticleGalaxy::create(); }, 200, -1, Vec2(0, 0), 60, 90, 360, 0.5f,
                   0.5f, 0, 4, 37, 50, true, Color4F(0.12f, 0.25f, 0.76f, 1), Color4F(0, 0, 0, 1)},
        PresetCase{"flower", [] { return ParticleFlower::create(); }, 250, -1, Vec2(0, 0), 80, 90, 360, 0.5f,
                   0.5f, 0, 4, 30, 62.5f, true, Color4F(0.5f, 0.5f, 0.5f, 1), Color4F(0, 0, 0, 1)},
        PresetCase{"meteor", [] { return ParticleMeteor::create(); }, 150, -1, Vec2(-200, 200), 15, 90, 360, 0.5f,
                   0.5f, 0, 2, 60, 75, true, Color4F(0.2f, 0.4f, 0.7f, 1), Color4F(0, 0, 0, 1)},
        PresetCase{"spiral", [] { return ParticleSpiral::create(); }, 500, -1, Vec2(0, 0), 150, 90, 0, 0.5f,
                   0.5f, 0, 12, 20, 500 / 12.0f, false, Color4F(0.5f, 0.5f, 0.5f, 1),
                   Color4F(0.5f, 0.5f, 0.5f, 1)},
        PresetCase{"explosion", [] { return ParticleExplosion::create(); }, 700, 0.1f, Vec2(0, 0), 70, 90, 360,
                   0.5f, 0.5f, 0, 5, 15, 7000, false, Color4F(0.7f, 0.1f, 0.2f, 1), Color4F(0.5f, 0.5f, 0.5f, 0)},
        PresetCase{"smoke", [] { return ParticleSmoke::create(); }, 200, -1, Vec2(0, 0), 25, 90, 5, 0.5f, 0, 0,
                   4, 60, 50, false, Color4F(0.8f, 0.8f, 0.8f, 1), Color4F(0, 0, 0, 1)},
        PresetCase{"snow", [] { return ParticleSnow::create(); }, 700, -1, Vec2(0, -1), 5, -90, 5, 0.5f, 1, 10,
                   45, 10, 10, false, Color4F(1, 1, 1, 1), Color4F(1, 1, 1, 0)},
        PresetCase{"rain", [] { return ParticleRain::create(); }, 1000, -1, Vec2(10, -10), 130, -90, 5, 0.5f, 1, 0,
                   4.5f, 4, 20, false, Color4F(0.7f, 0.8f, 1, 1), Color4F(0.7f, 0.8f, 1, 0.5f)},
        PresetCase{"snow of another capacity", [] { return ParticleSnow::createWithTotalParticles(50); }, 50, -1,
                   Vec2(0, -1), 5, -90, 5, 0.5f, 1, 10, 45, 10, 10, false, Color4F(1, 1, 1, 1), Color4F(1, 1, 1, 0)},
        PresetCase{"fire of another capacity", [] { return ParticleFire::createWithTotalParticles(30); }, 30, -1,
                   Vec2(0, 0), 60, 90, 10, 0.5f, 0, 60, 3, 54, 10, true, Color4F(0.76f, 0.25f, 0.12f, 1),
                   Color4F(0, 0, 0, 1)}),
    [](const ::testing::TestParamInfo<PresetCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in parameter names, and they
        // must be unique, so "snow of another capacity" becomes "snow_of_another_capacity".
        std::string name = info.param.name;
        for (char& ch : name) {
            if (ch == ' ') ch = '_';
        }
        return name;
    });
// clang-format on

TEST_F(ParticleTest, ExplosionSpendsItsCapacityInTheFirstFrames) {
    ParticleExplosion* explosion = ParticleExplosion::create();
    ASSERT_NE(explosion, nullptr);
    // Seven steps of 1/60 s come to about 0.117 s, just past the 0.1 s duration. At 7000 particles
    // a second about 116.7 are due per step, so six steps already account for the capacity of 700;
    // the lower bound of 690 leaves room for rounding.
    for (int frame = 0; frame < 7; ++frame) explosion->update(1.0f / 60);
    EXPECT_FALSE(explosion->isActive());
    const unsigned emitted = explosion->getParticleCount();
    EXPECT_GE(emitted, 690u);
    EXPECT_LE(emitted, 700u);
    for (int frame = 0; frame < 30; ++frame) explosion->update(1.0f / 60);
    // An upper bound and not an equality, so particles that die during this further half second do
    // not fail the test.
    EXPECT_LE(explosion->getParticleCount(), emitted) << "nothing is emitted after the duration";
}

TEST_F(ParticleTest, BuiltinTextureIsDecodedOnceAndShared) {
    Texture2D* texture = builtinParticleTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(textures->getTextureForKey("/__firePngData"), texture);
    EXPECT_EQ(texture->getPixelsWide(), 32);
    EXPECT_EQ(texture->getPixelsHigh(), 32);
    // Pointer equality shows that presets share the one cached texture and do not decode copies of
    // their own.
    EXPECT_EQ(ParticleGalaxy::create()->getTexture(), texture);
    EXPECT_EQ(ParticleRain::create()->getTexture(), texture);
}

// The sun is additive before its texture comes in, so the texture leaves it additive and without
// premultiplied colours; fire receives the texture with the default blend function first.
TEST_F(ParticleTest, PresetsInstallTheTextureBeforeOrAfterChoosingAdditiveBlending) {
    ParticleSun* sun = ParticleSun::create();
    ASSERT_NE(sun, nullptr);
    EXPECT_TRUE(sun->isBlendAdditive());
    EXPECT_FALSE(sun->isOpacityModifyRGB());
    ParticleFire* fire = ParticleFire::create();
    ASSERT_NE(fire, nullptr);
    EXPECT_TRUE(fire->isBlendAdditive());
    // Compared with the texture's own flag, so the check holds whether or not the decoded image
    // has premultiplied alpha.
    EXPECT_EQ(fire->isOpacityModifyRGB(), fire->getTexture()->hasPremultipliedAlpha());
}

TEST_F(ParticleTest, PresetsAnswerNullForImpossibleCapacities) {
    // One capacity below and one just above the accepted range: the factory has to answer null and
    // not hand out a half-initialised system.
    EXPECT_EQ(ParticleRain::createWithTotalParticles(-1), nullptr);
    EXPECT_EQ(ParticleSmoke::createWithTotalParticles(ParticleSystem::kMaxParticles + 1), nullptr);
}

}  // namespace
}  // namespace bolt
