#include <cmath>
#include <limits>

#include "bolt/audio/ios/manager/SimpleAudioEngine.h"
#include "bolt/audio/ios/manager/SimpleAudioEngineNative.h"
#include "bolt/audio/ios/sound/CDSoundSource.h"
#include "tests/audio/manager/ManagerTestSupport.h"

namespace bolt {
namespace manager_test {
namespace {

using sound_test::loudStretches;

class SimpleAudioEngineTest : public ManagerFixture {
protected:
    void SetUp() override {
        ManagerFixture::SetUp();
        CDAudioManager::configure(EFFECTS_AND_MUSIC);
        engine = SimpleSound::SimpleAudioEngine::getInstance();
        ASSERT_NE(engine, nullptr);
    }
    void TearDown() override {
        SimpleSound::SimpleAudioEngine::end();
        ManagerFixture::TearDown();
    }
    audio_test::Mix finishEngineMix() {
        SimpleSound::SimpleAudioEngine::end();
        return audio_test::readMix();
    }
    SimpleSound::SimpleAudioEngine* engine = nullptr;
};

TEST_F(SimpleAudioEngineTest, VolumesAreClampedBeforeTheyArePassedOn) {
    struct Case {
        float given, music, effects;
    } cases[] = {
        {1.7f, 1.0f, 1.0f},
        {-0.5f, 0.0f, 0.0f},
        {0.25f, 0.25f, 0.25f},
        {std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        engine->setBackgroundMusicVolume(c.given);
        engine->setEffectsVolume(c.given);
        EXPECT_FLOAT_EQ(engine->getBackgroundMusicVolume(), c.music);
        EXPECT_FLOAT_EQ(engine->getEffectsVolume(), c.effects);
    }
}

TEST_F(SimpleAudioEngineTest, EffectsPlayFromLoadedBuffersAndMissingFilesAreRefused) {
    EXPECT_EQ(engine->playEffect((dir + "/missing.wav").c_str()), 267312043u);
    const std::string effect = toneFile("effect.wav", 0.2);
    CDSoundEngine* sounds = CDAudioManager::sharedManager()->soundEngine();
    engine->preloadEffect(effect.c_str());
    EXPECT_EQ(sounds->bufferLoadState(0), BUFFER_LOADED);
    const unsigned int id = engine->playEffect(effect.c_str(), true, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(id, sounds->sourceName(0));  // effects play in source group 0: every source
    engine->pauseEffect(id);
    engine->resumeEffect(id);
    engine->stopEffect(id);
    engine->unloadEffect(effect.c_str());
    EXPECT_NE(sounds->bufferLoadState(0), BUFFER_LOADED);

    CDSoundSource* source = SimpleAudioEngine::sharedEngine()->soundSourceForFile(effect);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(SimpleAudioEngine::sharedEngine()->soundSourceForFile(dir + "/missing.wav"), nullptr);
}

TEST_F(SimpleAudioEngineTest, MuteReachesTheManagerOnlyWhenItChanges) {
    SimpleAudioEngine* native = SimpleAudioEngine::sharedEngine();
    CDAudioManager* manager = CDAudioManager::sharedManager();
    // The manager muted behind the engine's back: setting the engine's unchanged value leaves it.
    manager->setMute(true);
    native->setMute(false);
    EXPECT_TRUE(manager->mute());
    native->setMute(true);
    native->setMute(false);
    EXPECT_FALSE(manager->mute());
    native->setEnabled(false);
    EXPECT_FALSE(manager->enabled());
    EXPECT_FALSE(manager->soundEngine()->enabled());
    native->setEnabled(true);
    EXPECT_TRUE(manager->enabled());
}

// One rendered clip: an effect panned hard right over the music, then the music alone with the
// effects volume at zero (it reaches effects only), then nothing after the music stops.
TEST_F(SimpleAudioEngineTest, MusicAndEffectsMixAndStopWhereAsked) {
    const std::string music = toneFile("music.wav", 3.0, 0.3);
    // Another pitch than the music's, so that the two never cancel out in the mix.
    const std::string effect = toneFile("effect.wav", 0.3, 0.5, 1000.0);
    engine->playBackgroundMusic(music.c_str(), true);
    EXPECT_TRUE(engine->isBackgroundMusicPlaying());
    EXPECT_TRUE(engine->willPlayBackgroundMusic());
    // Each stretch lasts until the mix has grown by its length, from where the music was heard.
    double heardAt = 0.0;
    audio_test::MixMoment heard;
    ASSERT_TRUE(waitHeard(CDAudioManager::sharedManager()->backgroundMusic(), heardAt, heard));
    ASSERT_TRUE(runMix(0.2));
    const audio_test::MixMoment effected =
        atMix([&] { engine->playEffect(effect.c_str(), false, 1.0f, 1.0f, 1.0f); });
    ASSERT_TRUE(runMix(0.5));
    engine->setEffectsVolume(0.0f);
    engine->playEffect(effect.c_str());
    ASSERT_TRUE(runMix(0.4));
    // The flag changes nothing.
    const audio_test::MixMoment stopped = atMix([&] { engine->stopBackgroundMusic(true); });
    EXPECT_FALSE(engine->isBackgroundMusicPlaying());
    engine->resumeBackgroundMusic();
    EXPECT_FALSE(engine->isBackgroundMusicPlaying());
    ASSERT_TRUE(runMix(0.3));

    const audio_test::Mix mix = finishEngineMix();
    const auto loud = loudStretches(mix);
    ASSERT_EQ(loud.size(), 1u);
    // The music sounds from its start until the stop, as long as the mix ran in between.
    EXPECT_TRUE(audio_test::mixSpan(loud[0].length() - heardAt, heard, stopped, 0.15));
    // While the effect plays on the right, the right channel is well above the left.
    const auto effectOnset = [&] {
        for (double t = loud[0].from; t < loud[0].to; t += 0.01)
            if (mix.rms(t, t + 0.01, 1) > 1.4 * mix.rms(t, t + 0.01, 0)) return t;
        return -1.0;
    }();
    ASSERT_GT(effectOnset, 0.0);
    EXPECT_TRUE(audio_test::mixSpan(effectOnset - loud[0].from - heardAt, heard, effected, 0.1));
    const double left = mix.rms(effectOnset + 0.05, effectOnset + 0.25, 0);
    const double right = mix.rms(effectOnset + 0.05, effectOnset + 0.25, 1);
    // Music alone is the same on both sides; the effect adds to the right only.
    EXPECT_GT(right, 1.6 * left);
    // Afterwards only the music: both sides alike, the silenced effect not heard.
    const double lateLeft = mix.rms(loud[0].to - 0.3, loud[0].to - 0.05, 0);
    const double lateRight = mix.rms(loud[0].to - 0.3, loud[0].to - 0.05, 1);
    EXPECT_NEAR(lateLeft, lateRight, 0.03);
    EXPECT_GT(lateLeft, 0.1);
}

TEST_F(SimpleAudioEngineTest, EndTearsEverythingDownAndTheNextUseBuildsItAgain) {
    const std::string music = toneFile("music.wav", 1.0);
    engine->playBackgroundMusic(music.c_str(), false);
    CDAudioManager* first = CDAudioManager::existingManager();
    ASSERT_NE(first, nullptr);
    SimpleSound::SimpleAudioEngine::end();
    EXPECT_EQ(CDAudioManager::existingManager(), nullptr);
    EXPECT_EQ(sim::AudioPlayer::liveCount(), 0);

    engine = SimpleSound::SimpleAudioEngine::getInstance();
    engine->playBackgroundMusic(music.c_str(), false);
    EXPECT_NE(CDAudioManager::existingManager(), nullptr);
    EXPECT_TRUE(engine->isBackgroundMusicPlaying());
}

}  // namespace
}  // namespace manager_test
}  // namespace bolt
