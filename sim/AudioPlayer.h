#pragma once

// Our stand-in for the device's long-sound player (music and other long files): it streams one
// file, decoded a slice at a time with libsndfile, into an OpenAL context it is given (the device
// mixes everything there), on a thread of its own so that a stalled frame loop does not starve it.
// Loops as often as asked; the end of the last loop reaches the delegate on the main run loop. It
// also hears the audio session's interruptions: a playing player pauses when one begins and tells
// its delegate, which decides whether to play again when it ends.

#include <AL/alc.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace sim {

class AudioPlayer;

// Told on the main run loop (finish) or on the thread that delivers the interruption.
class AudioPlayerDelegate {
public:
    virtual ~AudioPlayerDelegate() = default;
    virtual void audioPlayerDidFinishPlaying(AudioPlayer* player, bool successfully) = 0;
    virtual void audioPlayerBeginInterruption(AudioPlayer* player) = 0;
    virtual void audioPlayerEndInterruption(AudioPlayer* player) = 0;
};

class AudioPlayer {
public:
    // Null with a reason when the file is not a regular file (a FIFO is refused, not waited on),
    // cannot be read as sound, has more than two channels or an implausible rate or length, or
    // when there is no context to play into.
    static std::unique_ptr<AudioPlayer> open(const std::string& path, ALCcontext* output, std::string* error);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Fills the first slices so that play starts at once.
    bool prepareToPlay();
    bool play();
    void pause();
    // Stops and keeps the position, as the device's player does.
    void stop();
    bool isPlaying() const { return _state.load() == kPlaying; }

    double duration() const;
    double currentTime() const;
    void setCurrentTime(double seconds);

    float volume() const { return _volume.load(); }
    void setVolume(float volume);
    // -1 loops for ever, 0 plays once, n plays n + 1 times.
    int64_t numberOfLoops() const { return _numberOfLoops.load(); }
    void setNumberOfLoops(int64_t loops) { _numberOfLoops = loops; }

    // Not retained; the delegate clears itself before it goes.
    void setDelegate(AudioPlayerDelegate* delegate);
    AudioPlayerDelegate* delegate() const;
    const std::string& path() const { return _path; }

    // Players alive in the process (tests).
    static int liveCount();

private:
    enum State { kStopped = 0, kPlaying = 1, kPaused = 2 };
    struct Stream;

    AudioPlayer() = default;
    void run();
    void handleInterruption(long type);

    std::string _path;
    ALCcontext* _output = nullptr;
    // The shared output device, held while the player's own context is on it (null for a device
    // of someone else's).
    ALCdevice* _heldDevice = nullptr;
    std::unique_ptr<Stream> _stream;
    std::atomic<int> _state{kStopped};
    std::atomic<float> _volume{1.0f};
    std::atomic<int64_t> _numberOfLoops{0};
    std::atomic<int64_t> _positionFrames{0};

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    bool _quit = false;
    bool _stateChanged = false;
    int64_t _seekTo = -1;  // a frame to move to, asked from the main thread
    AudioPlayerDelegate* _delegate = nullptr;
    bool _interruptedWhilePlaying = false;
    int _sessionObserver = 0;
    std::shared_ptr<std::atomic<bool>> _alive;
    std::thread _thread;
};

}  // namespace sim
