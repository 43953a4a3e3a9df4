/*
 * Builds, shares and tears down the one audio manager, and turns application and session events
 * into calls on its sound engine and two long-sound channels. Creation and release are serialised
 * by classLock, while the state can be read without it. The mode yields both a session category
 * and _willPlayBackgroundMusic, which later decides whether music may start, resume or come back
 * after a resign. Interruptions take the OpenAL context away and their end restores it, with
 * _interrupted pairing the two. Everything but the static functions expects init to have run.
 */
#include "bolt/audio/ios/manager/CDAudioManager.h"

#include <AL/al.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "bolt/audio/ios/sound/CDNotifications.h"
#include "sim/AudioSession.h"

namespace bolt {

const char* const kAudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
const char* const kAudioSessionCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
const char* const kAudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";
const char* const kAudioSessionCategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";
const char* const kUIApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";
const char* const kUIApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
const char* const kUIApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";

namespace audio_manager_detail {
// Recursive: an observer of kCDN_AudioManagerInitialised may ask for the manager again.
std::recursive_mutex classLock;
CDAudioManager* sharedManagerInstance = nullptr;
// Read only when a manager is built, so configure has no effect on one that exists already.
int configuredMode = MUSIC_IF_NO_OTHER_AUDIO;
bool modeConfigured = false;
// Atomic so that sharedManagerState can answer without classLock, which is held for the whole of a
// build.
std::atomic<int> managerState{UNINITIALISED};
std::thread asynchInitialiser;
std::atomic<double> sessionRetryDelay{0.5};
constexpr int kSessionRetries = 10;
}  // namespace audio_manager_detail

using namespace audio_manager_detail;

CDAudioManager* CDAudioManager::sharedManager() {
    std::lock_guard<std::recursive_mutex> lock(classLock);
    if (!sharedManagerInstance) {
        const int mode = modeConfigured ? configuredMode : MUSIC_IF_NO_OTHER_AUDIO;
        auto* manager = new CDAudioManager();
        manager->init(mode);
        // Stored before the notification goes out: an observer that asks for the manager then gets
        // this one instead of starting a second build.
        sharedManagerInstance = manager;
        managerState = INITIALISED;
        CDNotificationCenter::postNotification(kCDN_AudioManagerInitialised);
    }
    return sharedManagerInstance;
}

CDAudioManager* CDAudioManager::existingManager() {
    // Waits for a build in progress on another thread, so the caller gets the finished manager or
    // null, not one half initialised.
    std::lock_guard<std::recursive_mutex> lock(classLock);
    return sharedManagerInstance;
}

int CDAudioManager::sharedManagerState() {
    return managerState.load();
}

void CDAudioManager::configure(int mode) {
    std::lock_guard<std::recursive_mutex> lock(classLock);
    configuredMode = mode;
    modeConfigured = true;
}

void CDAudioManager::initAsynchronously(int mode) {
    std::lock_guard<std::recursive_mutex> lock(classLock);
    // Once a build has begun or finished, the call is ignored together with its mode, until end
    // resets the state.
    if (managerState != UNINITIALISED) return;
    managerState = INITIALISING;
    configure(mode);
    // The new thread blocks in sharedManager until this function lets go of classLock.
    asynchInitialiser = std::thread([] { sharedManager(); });
}

void CDAudioManager::end() {
    // A manager still being built is finished first, so that it is not left behind.
    std::thread initialiser;
    {
        std::lock_guard<std::recursive_mutex> lock(classLock);
        initialiser = std::move(asynchInitialiser);
    }
    // Joined without classLock, because the initialiser needs that lock to finish; holding it here
    // would deadlock.
    if (initialiser.joinable()) initialiser.join();
    std::lock_guard<std::recursive_mutex> lock(classLock);
    if (sharedManagerInstance) sharedManagerInstance->release();
    sharedManagerInstance = nullptr;
    managerState = UNINITIALISED;
}

void CDAudioManager::setSessionRetryDelay(double seconds) {
    sessionRetryDelay = seconds;
}

bool CDAudioManager::init(int mode) {
    _sessionObserver = sim::AudioSession::addInterruptionObserver([this](long type) {
        if (type == sim::kAudioSessionInterruptionBegan) {
            beginInterruption();
        } else if (type == sim::kAudioSessionInterruptionEnded) {
            endInterruption();
        }
    });
    _mode = mode;
    _isObservingAppEvents = _mute = _resigned = _interrupted = _audioSessionActive = false;
    enabled_ = true;
    // Chooses the category before the sound engine is created on the next lines.
    setMode(mode);
    _soundEngine = new CDSoundEngine();
    _soundEngine->init();
    for (int channel = 0; channel < 2; ++channel) {
        auto* source = new CDLongAudioSource();
        source->init();
        source->setBackgroundMusic(channel == kASC_Left);
        // The long sources mix into the sound engine's context, the one output of the manager.
        source->setOutputContext(_soundEngine->openALContext());
        _audioSourceChannels.push_back(source);
    }
    _backgroundMusic = _audioSourceChannels[kASC_Left];
    // Only the background channel gets a delegate, so the completion listener does not hear of the
    // other channel's sounds.
    _backgroundMusic->setDelegate(this);
    _observers.push_back(CDNotificationCenter::addObserver(
        kCDN_BadAlContext, [this](const std::string&) { badAlContextHandler(); }));
    return true;
}

CDAudioManager::~CDAudioManager() {
    stopBackgroundMusic();
    // The callbacks capture this, so they are withdrawn before the members they use are torn down.
    for (int token : _observers) CDNotificationCenter::removeObserver(token);
    _observers.clear();
    sim::AudioSession::removeInterruptionObserver(_sessionObserver);
    audioSessionSetActive(false);
    // The channels' players mix into the sound engine's context: they go first.
    for (CDLongAudioSource* source : _audioSourceChannels) {
        // Cleared before the release: a source that someone else still holds would otherwise
        // report to a destroyed manager.
        source->setDelegate(nullptr);
        source->release();
    }
    _audioSourceChannels.clear();
    _backgroundMusic = nullptr;
    if (_soundEngine) _soundEngine->release();
    _soundEngine = nullptr;
}

// Also called again on return to activity, so the choice for MUSIC_IF_NO_OTHER_AUDIO follows what
// is playing at that moment. Changing the mode does not stop music that is already running; the
// new flag counts at the next play or resume.
void CDAudioManager::setMode(int mode) {
    _mode = mode;
    switch (mode) {
        case EFFECTS_ONLY:
            _audioSessionCategory = kAudioSessionCategoryAmbient;
            _willPlayBackgroundMusic = false;
            break;
        case EFFECTS_AND_MUSIC:
            _audioSessionCategory = kAudioSessionCategorySoloAmbient;
            _willPlayBackgroundMusic = true;
            break;
        case MEDIA_PLAYBACK:
            _audioSessionCategory = kAudioSessionCategoryPlayback;
            _willPlayBackgroundMusic = true;
            break;
        case PLAY_AND_RECORD:
            _audioSessionCategory = kAudioSessionCategoryPlayAndRecord;
            _willPlayBackgroundMusic = true;
            break;
        // Takes MUSIC_IF_NO_OTHER_AUDIO and any value outside the enum. With mode 2 and another
        // application playing, the category becomes ambient and playBackgroundMusic loads its file
        // without starting it.
        default:
            // Another application's audio wins over our music.
            if (isOtherAudioPlaying()) {
                _audioSessionCategory = kAudioSessionCategoryAmbient;
                _willPlayBackgroundMusic = false;
            } else {
                _audioSessionCategory = kAudioSessionCategorySoloAmbient;
                _willPlayBackgroundMusic = true;
            }
            break;
    }
    audioSessionSetCategory(_audioSessionCategory);
}

bool CDAudioManager::audioSessionSetActive(bool active) {
    // The flag changes only on success (0), so after a refused request it still tells the last
    // state that was reached.
    if (sim::AudioSession::setActive(active) != 0) return false;
    _audioSessionActive = active;
    return true;
}

bool CDAudioManager::audioSessionSetCategory(const std::string& category) {
    sim::AudioSession::setCategory(category);
    return true;
}

bool CDAudioManager::isOtherAudioPlaying() const {
    return sim::AudioSession::isOtherAudioPlaying();
}

// Infers muting from the session naming no output route; the manager's own _mute plays no part.
bool CDAudioManager::isDeviceMuted() const {
    return sim::AudioSession::routeName().empty();
}

CDLongAudioSource* CDAudioManager::audioSourceForChannel(int channel) const {
    // With the two channels built by init, 0 and 1 are valid; -1 or 2 gives null.
    if (channel < 0 || channel >= int(_audioSourceChannels.size())) return nullptr;
    return _audioSourceChannels[size_t(channel)];
}

CDLongAudioSource* CDAudioManager::audioSourceLoad(const std::string& filePath, int channel) {
    CDLongAudioSource* source = audioSourceForChannel(channel);
    if (source) source->load(filePath);
    // Null means a channel out of range. Whether the file loaded is not reported here.
    return source;
}

void CDAudioManager::setMute(bool mute) {
    if (mute == _mute) return;
    _mute = mute;
    _soundEngine->setMute(mute);
    for (CDLongAudioSource* source : _audioSourceChannels) source->setMute(mute);
}

void CDAudioManager::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    _soundEngine->setEnabled(enabled);
    for (CDLongAudioSource* source : _audioSourceChannels) source->setEnabled(enabled);
}

void CDAudioManager::preloadBackgroundMusic(const std::string& filePath) {
    _backgroundMusic->load(filePath);
}

void CDAudioManager::playBackgroundMusic(const std::string& filePath, bool loop) {
    _backgroundMusic->load(filePath);
    // -1 repeats without end, 0 plays the file once.
    _backgroundMusic->setNumberOfLoops(loop ? -1 : 0);
    // The file is loaded either way; a mode without music or an active mute only holds back the
    // start.
    if (_willPlayBackgroundMusic && !_mute) _backgroundMusic->play();
}

void CDAudioManager::stopBackgroundMusic() {
    // The destructor comes through here too, and a manager that was never initialised has no music
    // channel.
    if (_backgroundMusic) _backgroundMusic->stop();
}

void CDAudioManager::pauseBackgroundMusic() {
    _backgroundMusic->pause();
}

void CDAudioManager::resumeBackgroundMusic() {
    if (!_willPlayBackgroundMusic || _mute) return;
    // Music that was stopped rather than paused is not started by a resume.
    if (_backgroundMusic->paused()) _backgroundMusic->resume();
}

void CDAudioManager::rewindBackgroundMusic() {
    _backgroundMusic->rewind();
}

bool CDAudioManager::isBackgroundMusicPlaying() const {
    return _backgroundMusic->isPlaying();
}

void CDAudioManager::setBackgroundMusicCompletionListener(std::function<void()> listener) {
    _backgroundMusicCompletionListener = std::move(listener);
}

void CDAudioManager::cdAudioSourceDidFinishPlaying(CDLongAudioSource*) {
    if (_backgroundMusicCompletionListener) _backgroundMusicCompletionListener();
}

void CDAudioManager::setResignBehavior(int behavior, bool autoHandle) {
    _resignBehavior = behavior;
    // The behaviour above can be changed at any time, but the observers are added once. A later
    // call with autoHandle false does not remove them; that is left to the destructor.
    if (!autoHandle || _isObservingAppEvents) return;
    _observers.push_back(
        CDNotificationCenter::addObserver(kUIApplicationWillResignActiveNotification,
                                          [this](const std::string&) { applicationWillResignActive(); }));
    _observers.push_back(
        CDNotificationCenter::addObserver(kUIApplicationDidBecomeActiveNotification,
                                          [this](const std::string&) { applicationDidBecomeActive(); }));
    _observers.push_back(CDNotificationCenter::addObserver(
        kUIApplicationWillTerminateNotification, [this](const std::string&) { applicationWillTerminate(); }));
    _isObservingAppEvents = true;
}

void CDAudioManager::applicationWillResignActive() {
    _resigned = true;
    // Replaces the category only, not _mode, from which applicationDidBecomeActive works it out
    // again.
    audioSessionSetCategory(kAudioSessionCategoryAmbient);
    if (_resignBehavior == RESIGN_STOP) {
        for (CDLongAudioSource* source : _audioSourceChannels) source->stop();
    } else if (_resignBehavior == RESIGN_STOP_AND_MARK) {
        for (CDLongAudioSource* source : _audioSourceChannels) {
            // Playing state and position are both read before the stop. A channel that was silent
            // gets its mark cleared, so an old mark cannot start it later.
            source->systemPaused = source->isPlaying();
            if (source->systemPaused && source->audioSourcePlayer())
                source->systemPauseLocation = source->audioSourcePlayer()->currentTime();
            source->stop();
        }
    }
}

void CDAudioManager::applicationDidBecomeActive() {
    // Becoming active without an earlier resign, as at launch, changes nothing.
    if (!_resigned) return;
    _resigned = false;
    // Must precede the test below, because it refreshes _willPlayBackgroundMusic. If another
    // application began playing meanwhile in mode 2, the marked channels stay stopped.
    setMode(_mode);
    if (_resignBehavior != RESIGN_STOP_AND_MARK || !_willPlayBackgroundMusic) return;
    for (CDLongAudioSource* source : _audioSourceChannels) {
        if (!source->systemPaused) continue;
        // The marked channels go on from where they were when the application resigned.
        if (source->audioSourcePlayer())
            source->audioSourcePlayer()->setCurrentTime(source->systemPauseLocation);
        // Music stopped at 12.5 seconds, for instance, has been set back to 12.5 by now and plays
        // on from there.
        source->play();
        source->systemPaused = false;
    }
}

void CDAudioManager::applicationWillTerminate() {
    stopBackgroundMusic();
}

void CDAudioManager::audioSessionInterrupted() {
    // A repeated begin is ignored, so the session is deactivated once per interruption.
    if (_interrupted) return;
    _interrupted = true;
    audioSessionSetActive(false);
    if (alcGetCurrentContext()) {
        alcMakeContextCurrent(nullptr);
        alGetError();
    }
}

void CDAudioManager::audioSessionResumed() {
    if (!_interrupted) return;
    // Cleared before the retries, so that a repeated call returns at once instead of starting a
    // second round.
    _interrupted = false;
    bool active = audioSessionSetActive(true);
    // Blocks the calling thread: one try has been made above, and up to ten more follow, each
    // after a sleep. At the default 0.5 seconds that is about five seconds in the worst case.
    for (int retry = 0; !active && retry < kSessionRetries; ++retry) {
        std::this_thread::sleep_for(std::chrono::duration<double>(sessionRetryDelay.load()));
        active = audioSessionSetActive(true);
    }
    // Done even if the session never became active, but only when no context is current, so that
    // one set by other code in the meantime is kept.
    if (!alcGetCurrentContext() && _soundEngine->openALContext()) {
        alcMakeContextCurrent(_soundEngine->openALContext());
        alGetError();
    }
}

void CDAudioManager::badAlContextHandler() {
    // Lets a bad-context notice end an interruption whose end event has not arrived. Outside an
    // interruption, or with a context current, the notice is ignored.
    if (_interrupted && !alcGetCurrentContext()) audioSessionResumed();
}

}  // namespace bolt
