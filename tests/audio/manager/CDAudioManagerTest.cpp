#include <thread>

#include "bolt/audio/ios/manager/CDBufferManager.h"
#include "tests/audio/manager/ManagerTestSupport.h"

namespace bolt {
namespace manager_test {
namespace {

using sound_test::loudStretches;

class CDAudioManagerTest : public ManagerFixture {};

TEST_F(CDAudioManagerTest, ModesPickTheCategoryAndWhetherMusicPlays) {
    struct Case {
        int mode;
        bool otherAudio;
        const char* category;
        bool music;
    } cases[] = {
        {EFFECTS_ONLY, false, kAudioSessionCategoryAmbient, false},
        {EFFECTS_AND_MUSIC, true, kAudioSessionCategorySoloAmbient, true},
        {MUSIC_IF_NO_OTHER_AUDIO, false, kAudioSessionCategorySoloAmbient, true},
        {MUSIC_IF_NO_OTHER_AUDIO, true, kAudioSessionCategoryAmbient, false},
        {MEDIA_PLAYBACK, true, kAudioSessionCategoryPlayback, true},
        {PLAY_AND_RECORD, false, kAudioSessionCategoryPlayAndRecord, true},
        {42, true, kAudioSessionCategoryAmbient, false},  // any other value behaves as the default
    };
    CDAudioManager* m = manager();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " other audio " << c.otherAudio);
        sim::AudioSession::setOtherAudioPlaying(c.otherAudio);
        m->setMode(c.mode);
        EXPECT_EQ(sim::AudioSession::category(), c.category);
        EXPECT_EQ(m->willPlayBackgroundMusic(), c.music);
    }
}

TEST_F(CDAudioManagerTest, SharedManagerIsBuiltOnceAndAnnounced) {
    int announced = 0;
    CDNotificationCenter::addObserver(kCDN_AudioManagerInitialised, [&](const std::string&) { ++announced; });
    EXPECT_EQ(CDAudioManager::sharedManagerState(), UNINITIALISED);
    CDAudioManager* first = manager(MUSIC_IF_NO_OTHER_AUDIO);
    EXPECT_EQ(CDAudioManager::sharedManager(), first);
    EXPECT_EQ(CDAudioManager::sharedManagerState(), INITIALISED);
    EXPECT_EQ(announced, 1);
    ASSERT_NE(first->soundEngine(), nullptr);
    EXPECT_TRUE(first->soundEngine()->functioning());
    EXPECT_TRUE(first->backgroundMusic()->backgroundMusic());
    EXPECT_EQ(first->audioSourceForChannel(kASC_Left), first->backgroundMusic());
    EXPECT_FALSE(first->audioSourceForChannel(kASC_Right)->backgroundMusic());
    EXPECT_EQ(first->audioSourceForChannel(2), nullptr);

    CDAudioManager::end();
    EXPECT_EQ(CDAudioManager::existingManager(), nullptr);
    EXPECT_EQ(CDAudioManager::sharedManagerState(), UNINITIALISED);

    // Built on a thread of its own, once.
    CDAudioManager::initAsynchronously(EFFECTS_ONLY);
    CDAudioManager::initAsynchronously(EFFECTS_AND_MUSIC);
    ASSERT_TRUE(runMainLoopUntil([] { return CDAudioManager::sharedManagerState() == INITIALISED; }, 30.0));
    EXPECT_EQ(CDAudioManager::sharedManager()->mode(), EFFECTS_ONLY);
    EXPECT_EQ(announced, 2);
}

// One rendered clip: music that plays, pauses, resumes, is muted and unmuted, and a restart of
// the loaded file from its start; silence where paused or muted, signal where playing.
TEST_F(CDAudioManagerTest, BackgroundMusicIsHeardOnlyWhilePlaying) {
    const std::string music = toneFile("music.wav", 3.0);
    CDAudioManager* m = manager();
    m->playBackgroundMusic(music, false);
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
    // Each stretch lasts until the mix has grown by its length, from where the music was heard.
    double heardAt = 0.0;
    audio_test::MixMoment heard;
    ASSERT_TRUE(waitHeard(m->backgroundMusic(), heardAt, heard));
    ASSERT_TRUE(runMix(0.3));
    const audio_test::MixMoment paused = atMix([&] { m->pauseBackgroundMusic(); });
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    EXPECT_TRUE(m->backgroundMusic()->paused());
    ASSERT_TRUE(runMix(0.3));
    const audio_test::MixMoment resumed = atMix([&] { m->resumeBackgroundMusic(); });
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
    ASSERT_TRUE(runMix(0.3));

    const audio_test::MixMoment muted = atMix([&] { m->setMute(true); });
    EXPECT_EQ(m->backgroundMusic()->audioSourcePlayer()->volume(), 0.0f);
    EXPECT_TRUE(m->soundEngine()->mute());
    ASSERT_TRUE(runMix(0.3));
    const audio_test::MixMoment unmuted = atMix([&] { m->setMute(false); });
    EXPECT_EQ(m->backgroundMusic()->audioSourcePlayer()->volume(), 1.0f);
    EXPECT_FALSE(m->soundEngine()->mute());
    ASSERT_TRUE(runMix(0.3));

    // Playing the loaded file again starts it from the beginning: no further on than the mix has
    // run since.
    const double before = m->backgroundMusic()->audioSourcePlayer()->currentTime();
    EXPECT_GT(before, 0.4);
    const audio_test::MixMoment restarted = atMix([&] { m->playBackgroundMusic(music, false); });
    double position = 0.0;
    const audio_test::MixMoment read =
        atMix([&] { position = m->backgroundMusic()->audioSourcePlayer()->currentTime(); });
    EXPECT_LT(position, (read.after - restarted.before) + 0.1);
    ASSERT_TRUE(runMix(0.2));
    const audio_test::MixMoment stopped = atMix([&] { m->stopBackgroundMusic(); });
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    m->resumeBackgroundMusic();  // a stopped channel is not paused: nothing happens
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    // The backend drops the period under way when the device closes: the mix runs on past the stop.
    ASSERT_TRUE(runMix(0.1));

    const audio_test::Mix mix = finishMix();
    const auto loud = loudStretches(mix);
    // Played, paused (quiet), resumed, muted (quiet), unmuted until the stop; each as long as the
    // mix ran between the calls that bound it, the first from the music's start.
    ASSERT_EQ(loud.size(), 3u) << "mix of " << mix.seconds() << " s";
    EXPECT_TRUE(audio_test::mixSpan(loud[0].length() - heardAt, heard, paused, 0.12));
    EXPECT_TRUE(audio_test::mixSpan(loud[1].from - loud[0].to, paused, resumed, 0.12));
    EXPECT_TRUE(audio_test::mixSpan(loud[1].length(), resumed, muted, 0.12));
    EXPECT_TRUE(audio_test::mixSpan(loud[2].from - loud[1].to, muted, unmuted, 0.12));
    EXPECT_TRUE(audio_test::mixSpan(loud[2].length(), unmuted, stopped, 0.15));
    // A mono tone of amplitude 0.5 (level 0.35) spread over two channels.
    const double level = mix.rms(loud[0].from + 0.05, loud[0].to - 0.05);
    EXPECT_GT(level, 0.15);
    EXPECT_LT(level, 0.4);
}

TEST_F(CDAudioManagerTest, MusicIsNotStartedWhereTheModeOrMuteForbidsIt) {
    const std::string music = toneFile("music.wav", 1.0);
    sim::AudioSession::setOtherAudioPlaying(true);
    CDAudioManager* m = manager(MUSIC_IF_NO_OTHER_AUDIO);
    m->playBackgroundMusic(music, true);
    EXPECT_EQ(m->backgroundMusic()->state(), 1);
    EXPECT_EQ(m->backgroundMusic()->audioSourceFilePath(), music);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    // Not even by playing the loaded file again.
    m->playBackgroundMusic(music, true);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());

    m->setMode(EFFECTS_AND_MUSIC);
    m->setMute(true);
    m->playBackgroundMusic(music, true);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    m->setMute(false);
    m->playBackgroundMusic(music, true);
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
    EXPECT_EQ(m->backgroundMusic()->numberOfLoops(), -1);
}

TEST_F(CDAudioManagerTest, UnplayableFileLeavesTheChannelQuiet) {
    const std::string bogus = dir + "/bogus.wav";
    FILE* f = fopen(bogus.c_str(), "w");
    fputs("not a sound", f);
    fclose(f);
    CDAudioManager* m = manager();
    for (const std::string& path : {bogus, dir + "/missing.ogg"}) {
        m->playBackgroundMusic(path, false);
        EXPECT_EQ(m->backgroundMusic()->state(), 1);
        EXPECT_EQ(m->backgroundMusic()->audioSourcePlayer(), nullptr);
        EXPECT_FALSE(m->isBackgroundMusicPlaying());
        m->pauseBackgroundMusic();
        m->resumeBackgroundMusic();
        m->rewindBackgroundMusic();
        m->stopBackgroundMusic();
        EXPECT_FALSE(m->isBackgroundMusicPlaying());
    }
}

TEST_F(CDAudioManagerTest, FinishedMusicCallsTheListenerOnTheMainThreadAfterEveryLoop) {
    const std::string music = toneFile("short.wav", 0.15);
    CDAudioManager* m = manager();
    int finished = 0;
    std::thread::id where;
    m->setBackgroundMusicCompletionListener([&] {
        ++finished;
        where = std::this_thread::get_id();
    });
    m->playBackgroundMusic(music, false);
    m->backgroundMusic()->setNumberOfLoops(2);  // three plays
    // As late as the player's thread and the mixer run.
    ASSERT_TRUE(runMainLoopUntil([&] { return finished > 0; }, 30.0));
    EXPECT_EQ(where, std::this_thread::get_id());
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    // No more after the last loop, and the mix runs on past its end before the device closes.
    ASSERT_TRUE(runMix(0.2));
    EXPECT_EQ(finished, 1);

    const audio_test::Mix mix = finishMix();
    const auto loud = loudStretches(mix);
    ASSERT_FALSE(loud.empty());
    // The three plays follow one another without a gap.
    EXPECT_NEAR(loud.front().length(), 0.45, 0.06);
    EXPECT_EQ(loud.size(), 1u);
}

TEST_F(CDAudioManagerTest, InterruptionReleasesTheContextAndRetriesTheSession) {
    CDAudioManager::setSessionRetryDelay(0.01);
    CDAudioManager* m = manager();
    ALCcontext* own = m->soundEngine()->openALContext();
    ASSERT_TRUE(m->audioSessionSetActive(true));
    sim::AudioSession::injectInterruption(sim::kAudioSessionInterruptionBegan);
    EXPECT_TRUE(m->interrupted());
    EXPECT_FALSE(sim::AudioSession::isActive());
    EXPECT_EQ(alcGetCurrentContext(), nullptr);

    // The session refuses to come back: the first try and ten more, then the manager goes on.
    sim::AudioSession::setActivationStatus(560557684);
    const int callsBefore = sim::AudioSession::activationCalls();
    sim::AudioSession::injectInterruption(sim::kAudioSessionInterruptionEnded);
    EXPECT_EQ(sim::AudioSession::activationCalls() - callsBefore, 11);
    EXPECT_FALSE(m->interrupted());
    EXPECT_EQ(alcGetCurrentContext(), own);

    // A play that found no context brings the context back while interrupted.
    sim::AudioSession::setActivationStatus(0);
    m->audioSessionInterrupted();
    ASSERT_EQ(alcGetCurrentContext(), nullptr);
    CDNotificationCenter::postNotification(kCDN_BadAlContext);
    EXPECT_FALSE(m->interrupted());
    EXPECT_TRUE(sim::AudioSession::isActive());
    EXPECT_EQ(alcGetCurrentContext(), own);
}

TEST_F(CDAudioManagerTest, InterruptedMusicPlaysAgainOnlyWhereMusicIsAllowed) {
    const std::string music = toneFile("music.wav", 2.0);
    CDAudioManager* m = manager();
    m->playBackgroundMusic(music, true);
    sim::AudioSession::injectInterruption(sim::kAudioSessionInterruptionBegan);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    sim::AudioSession::injectInterruption(sim::kAudioSessionInterruptionEnded);
    EXPECT_TRUE(m->isBackgroundMusicPlaying());

    sim::AudioSession::injectInterruption(sim::kAudioSessionInterruptionBegan);
    m->setMode(EFFECTS_ONLY);
    sim::AudioSession::injectInterruption(sim::kAudioSessionInterruptionEnded);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
}

TEST_F(CDAudioManagerTest, ResigningStopsAndBecomingActiveGoesOnFromTheMark) {
    const std::string music = toneFile("music.wav", 3.0);
    CDAudioManager* m = manager();
    m->setResignBehavior(RESIGN_STOP_AND_MARK, true);
    m->playBackgroundMusic(music, false);
    CDLongAudioSource* channel = m->backgroundMusic();
    // Played until the mix has grown by 0.4 s from where the music was first heard.
    double heardAt = 0.0;
    audio_test::MixMoment heard;
    ASSERT_TRUE(waitHeard(channel, heardAt, heard));
    ASSERT_TRUE(runMix(0.4));
    const audio_test::MixMoment resigned =
        atMix([] { CDNotificationCenter::postNotification(kUIApplicationWillResignActiveNotification); });
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    EXPECT_EQ(sim::AudioSession::category(), kAudioSessionCategoryAmbient);
    EXPECT_TRUE(channel->systemPaused);
    // The mark is where the music was when the application resigned: as far on from where it was
    // heard as the mix ran in between.
    const double mark = channel->systemPauseLocation;
    EXPECT_TRUE(audio_test::mixSpan(mark - heardAt, heard, resigned, 0.15));
    EXPECT_FALSE(m->audioSourceForChannel(kASC_Right)->systemPaused);

    const audio_test::MixMoment resumed =
        atMix([] { CDNotificationCenter::postNotification(kUIApplicationDidBecomeActiveNotification); });
    EXPECT_TRUE(m->isBackgroundMusicPlaying());
    EXPECT_FALSE(channel->systemPaused);
    // From the mark on, no further than the mix has run since (the player's thread may not have
    // gone on yet).
    double position = 0.0;
    const audio_test::MixMoment read = atMix([&] { position = channel->audioSourcePlayer()->currentTime(); });
    EXPECT_GE(position, mark - 0.1);
    EXPECT_LE(position, mark + (read.after - resumed.before) + 0.1);
    EXPECT_EQ(sim::AudioSession::category(), kAudioSessionCategorySoloAmbient);

    // RESIGN_STOP: stopped, and nothing restarts.
    m->setResignBehavior(RESIGN_STOP, false);
    m->applicationWillResignActive();
    m->applicationDidBecomeActive();
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    CDNotificationCenter::postNotification(kUIApplicationWillTerminateNotification);
    EXPECT_TRUE(channel->stopped());
}

TEST_F(CDAudioManagerTest, DisabledChannelStaysSilentAndFaderReachesItsTarget) {
    const std::string music = toneFile("music.wav", 2.0);
    CDAudioManager* m = manager();
    m->playBackgroundMusic(music, true);
    m->setEnabled(false);
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    EXPECT_FALSE(m->soundEngine()->enabled());
    m->backgroundMusic()->play();  // a disabled source refuses to play
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
    m->setEnabled(true);
    m->backgroundMusic()->play();
    EXPECT_TRUE(m->isBackgroundMusicPlaying());

    CDLongAudioSourceFader fader;
    ASSERT_FALSE(fader.init(m->soundEngine(), CDFloatInterpolator::LINEAR, 1.0f, 0.0f));
    ASSERT_TRUE(fader.init(m->backgroundMusic(), CDFloatInterpolator::LINEAR, 1.0f, 0.2f));
    fader.setStopTargetWhenComplete(true);
    fader.modify(0.5f);
    EXPECT_NEAR(m->backgroundMusic()->volume(), 0.6f, 1e-5);
    EXPECT_NEAR(m->backgroundMusic()->audioSourcePlayer()->volume(), 0.6f, 1e-5);
    fader.modify(1.0f);
    EXPECT_FLOAT_EQ(m->backgroundMusic()->volume(), 0.2f);
    EXPECT_TRUE(m->backgroundMusic()->paused());
    EXPECT_FALSE(m->isBackgroundMusicPlaying());
}

TEST_F(CDAudioManagerTest, BufferManagerLoadsOnceAndReusesReleasedIds) {
    CDAudioManager* m = manager();
    CDBufferManager buffers;
    buffers.initWithEngine(m->soundEngine());
    const std::string a = toneFile("a.wav", 0.1), b = toneFile("b.wav", 0.1);
    EXPECT_EQ(buffers.bufferForFile(a, false), -1);
    const int idA = buffers.bufferForFile(a, true);
    EXPECT_EQ(idA, 0);
    EXPECT_EQ(buffers.bufferForFile(a, true), idA);
    EXPECT_EQ(buffers.bufferForFile(a, false), idA);
    EXPECT_EQ(m->soundEngine()->bufferLoadState(idA), BUFFER_LOADED);
    // A failed load gives -1 and its id goes to the next file.
    EXPECT_EQ(buffers.bufferForFile(dir + "/missing.wav", true), -1);
    EXPECT_EQ(buffers.bufferForFile(b, true), 1);
    buffers.releaseBufferForFile(a);
    EXPECT_NE(m->soundEngine()->bufferLoadState(idA), BUFFER_LOADED);
    EXPECT_EQ(buffers.bufferForFile(a, false), -1);
    buffers.releaseBufferForFile(a);  // nothing to release
    const std::string c = toneFile("c.wav", 0.1);
    EXPECT_EQ(buffers.bufferForFile(c, true), idA);
}

}  // namespace
}  // namespace manager_test
}  // namespace bolt
