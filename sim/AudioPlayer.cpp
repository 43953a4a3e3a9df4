/*
 * Plays a sound file by streaming it: open checks the file and starts a worker thread, which from
 * then on reads the file and drives an OpenAL source in a context of its own. The control methods
 * only record a wish (state, seek, volume) and wake the thread, which acts on it in a later pass.
 * While playing, a pass reclaims the slices already heard, refills them and publishes the
 * position. The mutex guards the wishes and the delegate; atomics carry the values read without
 * it. The end of the sound is posted to the main run loop.
 */
#include "sim/AudioPlayer.h"

#include <AL/al.h>
#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <vector>

#include "sim/AudioOutput.h"
#include "sim/AudioSession.h"
#include "sim/RunLoop.h"

namespace sim {

namespace audio_player_detail {

constexpr int kSliceFrames = 4096;  // about 93 ms at 44.1 kHz
// Three slices hold 12288 frames, about 279 ms at 44.1 kHz: that is how late the thread may be
// before the sound breaks off.
constexpr int kSliceCount = 3;
constexpr int kMaxRate = 384000;
constexpr double kMaxSeconds = 24.0 * 3600.0;

std::atomic<int> playersAlive{0};

using SetThreadContext = ALCboolean (*)(ALCcontext*);
using GetThreadContext = ALCcontext* (*)();

// The player's thread works on its context alone (OpenAL's thread-local context), so the main
// thread's current context, whichever engine it belongs to, is never touched.
void useContextOnThisThread(ALCcontext* context) {
    // Looked up once, by whichever player's thread comes first; null when the OpenAL library lacks
    // the extension.
    static SetThreadContext set = [] {
        if (!alcIsExtensionPresent(nullptr, "ALC_EXT_thread_local_context")) return SetThreadContext(nullptr);
        return reinterpret_cast<SetThreadContext>(alcGetProcAddress(nullptr, "alcSetThreadContext"));
    }();
    if (set) {
        set(context);
    } else if (context && alcGetCurrentContext() != context) {
        alcMakeContextCurrent(context);
    }
}

}  // namespace audio_player_detail

using namespace audio_player_detail;

// What the worker thread plays from. Once run has started, the other methods read only info, which
// no longer changes; the rest is used without a lock.
struct AudioPlayer::Stream {
    SNDFILE* file = nullptr;
    int fd = -1;  // the descriptor `file` reads, closed after it
    SF_INFO info{};
    ALenum format = 0;
    ALuint source = 0;
    ALuint buffers[kSliceCount] = {};
    std::vector<ALuint> freeBuffers;
    // One slice on the source, with the file frame it was read from. The entries keep the order of
    // the source's own queue, so the front one is the oldest slice still on it.
    struct Queued {
        ALuint buffer;
        int64_t start;
        int64_t frames;
    };
    std::deque<Queued> queued;
    int64_t readFrame = 0;  // where the next slice is read from
    // Counts rewinds, not plays: with two loops asked it reaches 2 while the file is heard three
    // times.
    int64_t loopsPlayed = 0;
    bool atEnd = false;  // the last loop has been read whole
    std::vector<short> scratch;
    // setVolume lets no negative value through, so the first pass is sure to set the gain.
    float appliedVolume = -1.0f;

    // sf_open_fd is told to leave the descriptor open, so it is closed here, also when open gives
    // up early.
    ~Stream() {
        if (file) sf_close(file);
        if (fd >= 0) ::close(fd);
    }
};

// Each refusal returns before the player exists, so the Stream's destructor is all the cleaning up
// a failed open needs.
std::unique_ptr<AudioPlayer> AudioPlayer::open(const std::string& path, ALCcontext* output,
                                               std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return std::unique_ptr<AudioPlayer>();
    };
    if (!output) return fail("no audio output to play into");
    auto stream = std::make_unique<Stream>();
    // Like the device's player, only a regular file plays. Opened without waiting and looked at
    // once open: a FIFO with no writer would otherwise hold the caller (the main thread) for good.
    stream->fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (stream->fd < 0) return fail("cannot read " + path + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(stream->fd, &st) != 0 || !S_ISREG(st.st_mode)) return fail(path + ": not a regular file");
    // Not waiting matters for the opening alone; reads go back to blocking.
    const int flags = ::fcntl(stream->fd, F_GETFL);
    if (flags >= 0) ::fcntl(stream->fd, F_SETFL, flags & ~O_NONBLOCK);
    stream->file = sf_open_fd(stream->fd, SFM_READ, &stream->info, SF_FALSE);
    if (!stream->file) return fail(std::string("cannot read ") + path + ": " + sf_strerror(nullptr));
    const SF_INFO& info = stream->info;
    if (info.channels < 1 || info.channels > 2) return fail(path + ": only mono and stereo files play");
    if (info.samplerate < 1 || info.samplerate > kMaxRate) return fail(path + ": implausible sample rate");
    if (info.frames <= 0 || double(info.frames) / info.samplerate > kMaxSeconds)
        return fail(path + ": empty or implausibly long");
    stream->format = info.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    // libsndfile counts frames here, so a full stereo slice needs 8192 shorts.
    stream->scratch.resize(size_t(kSliceFrames) * size_t(info.channels));

    std::unique_ptr<AudioPlayer> player(new AudioPlayer());
    player->_path = path;
    player->_output = output;
    // The player's thread puts a context of its own on the output's device: the device must not
    // close under it when the engine that gave the output goes first.
    ALCdevice* device = alcGetContextsDevice(output);
    if (AudioOutput::holdDevice(device)) player->_heldDevice = device;
    player->_stream = std::move(stream);
    // Shared with the observer and the posted finish call, copies of which may outlive the player:
    // they look at it before they use the raw pointer.
    player->_alive = std::make_shared<std::atomic<bool>>(true);
    std::shared_ptr<std::atomic<bool>> alive = player->_alive;
    AudioPlayer* raw = player.get();
    player->_sessionObserver = AudioSession::addInterruptionObserver([alive, raw](long type) {
        if (*alive) raw->handleInterruption(type);
    });
    // Started last, since run uses the stream, the output and the alive flag at once and without a
    // lock.
    player->_thread = std::thread([raw] { raw->run(); });
    ++playersAlive;
    return player;
}

// The thread is joined before the hold on the device is let go, because run destroys its context
// on that device only as it leaves.
AudioPlayer::~AudioPlayer() {
    AudioSession::removeInterruptionObserver(_sessionObserver);
    *_alive = false;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _quit = true;
    }
    _wake.notify_all();
    if (_thread.joinable()) _thread.join();
    AudioOutput::closeDevice(_heldDevice);
    --playersAlive;
}

int AudioPlayer::liveCount() {
    return audio_player_detail::playersAlive.load();
}

bool AudioPlayer::prepareToPlay() {
    return _stream != nullptr;
}

// Returns before anything sounds: isPlaying is true from here on, and the thread starts the source
// in its next pass.
bool AudioPlayer::play() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _state = kPlaying;
        _stateChanged = true;
    }
    _wake.notify_all();
    return true;
}

void AudioPlayer::pause() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // A stopped player stays stopped, so its next play still counts the loops afresh.
        if (_state == kPlaying) _state = kPaused;
        _stateChanged = true;
    }
    _wake.notify_all();
}

// The thread pauses the source for this just as for pause; the difference is that a play after a
// stop starts the loop count again.
void AudioPlayer::stop() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _state = kStopped;
        _stateChanged = true;
    }
    _wake.notify_all();
}

double AudioPlayer::duration() const {
    return double(_stream->info.frames) / _stream->info.samplerate;
}

double AudioPlayer::currentTime() const {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // A seek the thread has not taken yet answers first, so a caller reads back what it has
        // just set.
        if (_seekTo >= 0) return double(_seekTo) / _stream->info.samplerate;
    }
    return double(_positionFrames.load()) / _stream->info.samplerate;
}

void AudioPlayer::setCurrentTime(double seconds) {
    // Written as a negation so that NaN becomes 0 as well as negative times.
    if (!(seconds >= 0.0)) seconds = 0.0;
    // At 44100 Hz, 1.5 seconds is frame 66150. A time past the end gives the frame count itself,
    // where the next read finds nothing and the player loops or finishes.
    int64_t frame = std::min<int64_t>(int64_t(seconds * _stream->info.samplerate), _stream->info.frames);
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _seekTo = frame;
        _stateChanged = true;
    }
    _wake.notify_all();
}

// NaN, which is unequal to itself, becomes full volume and a negative value silence. No state
// change is flagged, so the thread's wait goes on and the gain follows when its 10 ms run out.
void AudioPlayer::setVolume(float volume) {
    _volume = std::max(0.0f, volume == volume ? volume : 1.0f);
    _wake.notify_all();
}

void AudioPlayer::setDelegate(AudioPlayerDelegate* delegate) {
    std::lock_guard<std::mutex> lock(_mutex);
    _delegate = delegate;
}

AudioPlayerDelegate* AudioPlayer::delegate() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _delegate;
}

// Only a player that was playing is paused and told, and only that one hears of the end, so the
// delegate gets its calls in pairs. The pause comes first, so the delegate already finds the
// player not playing; nothing here resumes it.
void AudioPlayer::handleInterruption(long type) {
    if (type == kAudioSessionInterruptionBegan) {
        if (!isPlaying()) return;
        pause();
        _interruptedWhilePlaying = true;
        if (AudioPlayerDelegate* d = delegate()) d->audioPlayerBeginInterruption(this);
    } else if (type == kAudioSessionInterruptionEnded) {
        if (!_interruptedWhilePlaying) return;
        _interruptedWhilePlaying = false;
        if (AudioPlayerDelegate* d = delegate()) d->audioPlayerEndInterruption(this);
    }
}

void AudioPlayer::run() {
    Stream& s = *_stream;
    // A context of its own on the output's device: the device mixes it with the others, and the
    // output's listener gain (an effects volume, a mute) does not reach the music.
    ALCdevice* device = alcGetContextsDevice(_output);
    ALCcontext* own = device ? alcCreateContext(device, nullptr) : nullptr;
    useContextOnThisThread(own);
    // Clears any older error, so that the check below speaks for the source and buffers alone.
    alGetError();
    alGenSources(1, &s.source);
    alGenBuffers(kSliceCount, s.buffers);
    const bool usable = own && alGetError() == AL_NO_ERROR;
    if (usable) {
        // Placed on the listener itself, so that a mono file is neither panned nor weakened by
        // distance.
        alSourcei(s.source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(s.source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        s.freeBuffers.assign(s.buffers, s.buffers + kSliceCount);
    }
    const int rate = s.info.samplerate;
    const int channels = s.info.channels;

    // Moves every queued slice off the source; the position stays where the caller puts it.
    auto dropQueue = [&] {
        // Stopping marks every queued buffer as processed, which lets the next line detach them
        // all at once.
        alSourceStop(s.source);
        alSourcei(s.source, AL_BUFFER, 0);
        s.queued.clear();
        s.freeBuffers.assign(s.buffers, s.buffers + kSliceCount);
    };
    // Slices read ahead belong to the old place and are dropped first. The loop count is kept: a
    // seek does not earn extra loops.
    auto seek = [&](int64_t frame) {
        dropQueue();
        s.readFrame = frame;
        s.atEnd = false;
        sf_seek(s.file, frame, SEEK_SET);
        _positionFrames = frame;
    };
    auto fill = [&] {
        while (!s.freeBuffers.empty() && !s.atEnd) {
            sf_count_t got = sf_readf_short(s.file, s.scratch.data(), kSliceFrames);
            // A short slice is not the end, only an empty read is: a file of 10000 frames gives
            // 4096, 4096 and 1808, and the fourth read rewinds or ends.
            if (got <= 0) {
                const int64_t loops = _numberOfLoops.load();
                if (loops < 0 || s.loopsPlayed < loops) {
                    ++s.loopsPlayed;
                    sf_seek(s.file, 0, SEEK_SET);
                    s.readFrame = 0;
                    // A file that gives nothing even from its start would spin here.
                    got = sf_readf_short(s.file, s.scratch.data(), kSliceFrames);
                    if (got <= 0) {
                        s.atEnd = true;
                        break;
                    }
                } else {
                    s.atEnd = true;
                    break;
                }
            }
            ALuint buffer = s.freeBuffers.back();
            s.freeBuffers.pop_back();
            // OpenAL copies the samples, so scratch can be reused at once. A full stereo slice is
            // 4096 * 2 * 2 = 16384 bytes.
            alBufferData(buffer, s.format, s.scratch.data(), ALsizei(got * channels * ALsizei(sizeof(short))),
                         rate);
            alSourceQueueBuffers(s.source, 1, &buffer);
            s.queued.push_back({buffer, s.readFrame, int64_t(got)});
            s.readFrame += got;
        }
    };

    int lastState = kStopped;
    for (;;) {
        int state;
        int64_t seekTo;
        {
            std::unique_lock<std::mutex> lock(_mutex);
            // The timeout keeps the queue fed when nobody calls, and is far shorter than the sound
            // queued ahead at common rates.
            _wake.wait_for(lock, std::chrono::milliseconds(10), [&] { return _quit || _stateChanged; });
            if (_quit) break;
            _stateChanged = false;
            state = _state.load();
            seekTo = _seekTo;
            _seekTo = -1;
        }
        // Without a context or source the thread makes no sound but still waits here for the quit.
        if (!usable) continue;
        const float volume = _volume.load();
        if (volume != s.appliedVolume) {
            alSourcef(s.source, AL_GAIN, volume);
            s.appliedVolume = volume;
        }
        // Taken before the check for a finished file: a seek clears atEnd, so a play that follows
        // it starts at the place asked for.
        if (seekTo >= 0) seek(seekTo);
        if (state == kPlaying && lastState != kPlaying && s.atEnd && s.queued.empty()) {
            // Playing again after the end: from the start.
            s.loopsPlayed = 0;
            seek(0);
        }
        // A resume from pause keeps the count of loops already made.
        if (state == kPlaying && lastState == kStopped) s.loopsPlayed = 0;
        lastState = state;

        ALint sourceState = AL_STOPPED;
        alGetSourcei(s.source, AL_SOURCE_STATE, &sourceState);
        if (state != kPlaying) {
            // Paused rather than stopped, with its slices left queued, so that playing goes on
            // from the very same sample.
            if (sourceState == AL_PLAYING) alSourcePause(s.source);
            continue;
        }
        ALint processed = 0;
        alGetSourcei(s.source, AL_BUFFERS_PROCESSED, &processed);
        while (processed-- > 0 && !s.queued.empty()) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(s.source, 1, &buffer);
            s.queued.pop_front();
            s.freeBuffers.push_back(buffer);
        }
        fill();
        // fill leaves the queue empty only when the file has nothing more to give.
        if (s.queued.empty()) {
            // The last loop has been heard whole.
            _positionFrames = 0;
            s.loopsPlayed = 0;
            s.atEnd = true;
            {
                std::lock_guard<std::mutex> lock(_mutex);
                // A play or seek that came during this pass has set _stateChanged; the state then
                // stays playing and the next pass starts anew.
                if (_state == kPlaying && !_stateChanged) _state = kStopped;
            }
            lastState = kStopped;
            std::shared_ptr<std::atomic<bool>> alive = _alive;
            RunLoop::main().post([alive, this] {
                if (!*alive) return;
                if (AudioPlayerDelegate* d = delegate()) d->audioPlayerDidFinishPlaying(this, true);
            });
            continue;
        }
        alGetSourcei(s.source, AL_SOURCE_STATE, &sourceState);
        // Covers the first start, a resume and a source that ran dry, which stops by itself and
        // must be started again.
        if (sourceState != AL_PLAYING) alSourcePlay(s.source);
        ALint offset = 0;
        alGetSourcei(s.source, AL_SAMPLE_OFFSET, &offset);
        // The offset counts from the start of the queue: with a front slice from frame 8192 and an
        // offset of 100, the position is 8292.
        _positionFrames = s.queued.front().start + offset;
    }
    // Done while the context is still there, and with the queue emptied first, as OpenAL refuses
    // to delete a buffer in use.
    if (usable) {
        dropQueue();
        alDeleteSources(1, &s.source);
        alDeleteBuffers(kSliceCount, s.buffers);
    }
    useContextOnThisThread(nullptr);
    if (own) alcDestroyContext(own);
}

}  // namespace sim
