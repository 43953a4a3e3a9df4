#pragma once

// The process-wide audio manager under the simple audio engine: it picks the audio-session
// category from a mode, owns the sound engine for effects and two long-sound channels (channel 0
// is the background music), and follows audio-session interruptions, a lost OpenAL context and,
// when asked to, the application resigning and regaining activity.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "bolt/audio/ios/manager/CDLongAudioSource.h"
#include "bolt/audio/ios/sound/CDSoundEngine.h"
#include "bolt/foundation/Ref.h"

namespace bolt {

enum AudioManagerMode : int {
    EFFECTS_ONLY = 0,
    EFFECTS_AND_MUSIC = 1,
    MUSIC_IF_NO_OTHER_AUDIO = 2,
    MEDIA_PLAYBACK = 3,
    PLAY_AND_RECORD = 4
};
enum ResignBehavior : int { RESIGN_IGNORE = 0, RESIGN_STOP_AND_MARK = 1, RESIGN_STOP = 2 };
enum ManagerState : int { UNINITIALISED = 0, INITIALISING = 1, INITIALISED = 2 };
enum { kASC_Left = 0, kASC_Right = 1 };

extern const char* const kAudioSessionCategoryAmbient;        // "AVAudioSessionCategoryAmbient"
extern const char* const kAudioSessionCategorySoloAmbient;    // "AVAudioSessionCategorySoloAmbient"
extern const char* const kAudioSessionCategoryPlayback;       // "AVAudioSessionCategoryPlayback"
extern const char* const kAudioSessionCategoryPlayAndRecord;  // "AVAudioSessionCategoryPlayAndRecord"

// The application-activity notifications the manager follows once asked to.
extern const char* const kUIApplicationWillResignActiveNotification;
extern const char* const kUIApplicationDidBecomeActiveNotification;
extern const char* const kUIApplicationWillTerminateNotification;

class CDAudioManager : public Ref, public CDLongAudioSourceDelegate {
public:
    // Builds the manager on first use (in the configured mode, else MUSIC_IF_NO_OTHER_AUDIO) and
    // posts kCDN_AudioManagerInitialised.
    static CDAudioManager* sharedManager();
    // The manager when there is one; never builds it.
    static CDAudioManager* existingManager();
    static int sharedManagerState();
    // Builds the manager on a thread of its own, once.
    static void initAsynchronously(int mode);
    static void configure(int mode);
    // Releases the manager; the next sharedManager builds a new one.
    static void end();

    bool init(int mode);
    ~CDAudioManager() override;

    void setMode(int mode);
    int mode() const { return _mode; }
    bool audioSessionSetActive(bool active);
    bool audioSessionSetCategory(const std::string& category);
    const std::string& audioSessionCategory() const { return _audioSessionCategory; }
    bool isOtherAudioPlaying() const;
    bool isDeviceMuted() const;

    CDLongAudioSource* audioSourceForChannel(int channel) const;
    CDLongAudioSource* audioSourceLoad(const std::string& filePath, int channel);

    bool mute() const { return _mute; }
    void setMute(bool mute);
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    CDLongAudioSource* backgroundMusic() const { return _backgroundMusic; }
    CDSoundEngine* soundEngine() const { return _soundEngine; }
    bool willPlayBackgroundMusic() const { return _willPlayBackgroundMusic; }

    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    // Called on the main thread when the music has played every loop.
    void setBackgroundMusicCompletionListener(std::function<void()> listener);

    // With autoHandle the manager follows the application's activity notifications itself.
    void setResignBehavior(int behavior, bool autoHandle);
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillTerminate();

    void cdAudioSourceDidFinishPlaying(CDLongAudioSource* audioSource) override;

    // Audio-session interruptions.
    void beginInterruption() { audioSessionInterrupted(); }
    void endInterruption() { audioSessionResumed(); }
    void audioSessionInterrupted();
    void audioSessionResumed();
    void badAlContextHandler();
    bool interrupted() const { return _interrupted; }

    // Seconds slept between two tries to reactivate the session after an interruption (tests).
    static void setSessionRetryDelay(double seconds);

private:
    CDSoundEngine* _soundEngine = nullptr;
    CDLongAudioSource* _backgroundMusic = nullptr;
    std::vector<CDLongAudioSource*> _audioSourceChannels;
    std::string _audioSessionCategory;
    int _mode = MUSIC_IF_NO_OTHER_AUDIO;
    std::function<void()> _backgroundMusicCompletionListener;
    bool _willPlayBackgroundMusic = false;
    bool _mute = false;
    bool _resigned = false;
    bool _interrupted = false;
    bool _audioSessionActive = false;
    bool enabled_ = true;
    bool _isObservingAppEvents = false;
    int _resignBehavior = RESIGN_IGNORE;
    std::vector<int> _observers;  // notification-centre tokens
    int _sessionObserver = 0;
};

}  // namespace bolt
