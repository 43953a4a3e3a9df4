/*
 * Plays one sound on one OpenAL source. A cache whose streamBufferFrames is 0 plays from its
 * single buffer; otherwise three preloaded chunks are queued and a thread of the player's own
 * reads the file on from there, refilling chunks as the source finishes them. Callers steer that
 * thread through atomics: loop, currentTime with seekPending, and exitStream, which the thread
 * also sets itself when the data ends. The source, volume, loop flag and context have to be in
 * place before play2d runs.
 */
#include "bolt/audio/ios/engine/AudioPlayer.h"

#include <chrono>
#include <memory>
#include <new>
#include <vector>

#include "bolt/audio/ios/engine/AlThreadContext.h"
#include "bolt/foundation/Log.h"

namespace bolt {
namespace experimental {

namespace {
const char* const kPlay2d = "bool bolt::experimental::AudioPlayer::play2d(bolt::experimental::AudioCache *)";
const char* const kRotate = "void bolt::experimental::AudioPlayer::rotateBufferThread(int)";
// Longest pause between two looks at the source; the destructor cuts it short through streamWake.
constexpr auto kStreamSleep = std::chrono::milliseconds(75);
}  // namespace

AudioPlayer::AudioPlayer() = default;

AudioPlayer::~AudioPlayer() {
    exitStream = true;
    if (cache && cache->streamBufferFrames != 0) {
        {
            // Taking the mutex keeps the notification from falling between the thread's check of
            // exitStream and its wait, where it would be lost.
            std::lock_guard<std::mutex> lock(streamSleepMutex);
            streamWake.notify_all();
        }
        // The join comes before the buffers are deleted, because the thread may still be unqueuing
        // and refilling them.
        if (streamThread.joinable()) streamThread.join();
        if (_buffersMade) {
            // The buffers are still queued on the source; they can only go once it lets them go.
            alSourceStop(source);
            alSourcei(source, AL_BUFFER, 0);
            alDeleteBuffers(kStreamChunkCount, streamBuffers);
        }
    }
}

bool AudioPlayer::play2d(AudioCache* playCache) {
    if (!playCache || !playCache->ready) return false;
    cache = playCache;
    // Detaches whatever the source held before: OpenAL refuses to queue buffers on a source that
    // has a static one attached.
    alSourcei(source, AL_BUFFER, 0);
    alSourcef(source, AL_PITCH, 1.0f);
    alSourcef(source, AL_GAIN, volume);

    if (cache->streamBufferFrames == 0) {
        alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        alSourcei(source, AL_BUFFER, static_cast<ALint>(cache->alBuffer));
    } else {
        streaming = true;
        // Looping is off even when loop is set, since a looping source never reports its buffers
        // as processed. The thread loops by rewinding its reader instead.
        alSourcei(source, AL_LOOPING, AL_FALSE);
        // Clears an older error, so that the check below speaks for alGenBuffers alone.
        alGetError();
        alGenBuffers(kStreamChunkCount, streamBuffers);
        ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            BOLT_LOG("%s:alGenBuffers error code:%x", kPlay2d, error);
            return false;
        }
        _buffersMade = true;
        for (int i = 0; i < kStreamChunkCount; ++i)
            alBufferData(streamBuffers[i], cache->alFormat, cache->streamBuffers[i],
                         cache->streamBufferSizes[i], cache->sampleRate);
        alSourceQueueBuffers(source, kStreamChunkCount, streamBuffers);
        // The three chunks are queued; the reader takes over just after them.
        int startFrame = static_cast<int>(kStreamChunkCount * cache->streamBufferFrames);
        try {
            streamThread = std::thread(&AudioPlayer::rotateBufferThread, this, startFrame);
        } catch (...) {
            BOLT_LOG("%s: no streaming thread", kPlay2d);
            return false;
        }
    }
    alGetError();
    alSourcePlay(source);
    ready = true;
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        BOLT_LOG("%s:alSourcePlay error code:%x", kPlay2d, error);
        return false;
    }
    return true;
}

void AudioPlayer::rotateBufferThread(int startFrame) {
    audio_detail::setThreadAlContext(alContext);
    AudioFileReader reader;
    long status = reader.open(cache->fullPath);
    if (status != 0) {
        BOLT_LOG("%s: ExtAudioFileOpenURL FAILED, Error = %ld", kRotate, status);
        audio_detail::setThreadAlContext(nullptr);
        return;
    }
    // The size is in bytes and a sample takes two, hence the halving.
    std::vector<int16_t> block(cache->streamBufferBytes / 2);
    if (startFrame != 0) reader.seekFrame(startFrame);

    while (!exitStream) {
        ALint state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        // A paused source is left alone, so its queued chunks and currentTime stay as they are
        // until it plays again.
        if (state == AL_PLAYING) {
            ALint processed = 0;
            alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
            while (processed-- > 0 && !exitStream) {
                if (seekPending) {
                    seekPending = false;
                    reader.seekFrame(static_cast<int64_t>(currentTime * cache->clientFormat.sampleRate));
                } else {
                    float t = currentTime + kStreamChunkSeconds;
                    // Past the end, the reported time wraps to 0 for a looping sound and stays at
                    // the duration for any other.
                    if (t > cache->duration) t = loop ? 0.0f : cache->duration;
                    currentTime = t;
                }
                int64_t frames = reader.readFrames(block.data(), cache->streamBufferFrames);
                if (frames == 0) {
                    if (loop) {
                        reader.seekFrame(0);
                        frames = reader.readFrames(block.data(), cache->streamBufferFrames);
                    } else {
                        // The source plays out what is queued, then reports stopped.
                        exitStream = true;
                        break;
                    }
                }
                ALuint buffer = 0;
                alSourceUnqueueBuffers(source, 1, &buffer);
                alBufferData(buffer, cache->alFormat, block.data(),
                             static_cast<ALsizei>(frames * cache->bytesPerFrame), cache->sampleRate);
                alSourceQueueBuffers(source, 1, &buffer);
            }
        }
        if (exitStream) break;
        std::unique_lock<std::mutex> lock(streamSleepMutex);
        streamWake.wait_for(lock, kStreamSleep, [this] { return exitStream.load(); });
    }
    audio_detail::setThreadAlContext(nullptr);
}

bool AudioPlayer::setStreamLoop(bool value) {
    if (exitStream) return false;
    loop = value;
    return true;
}

bool AudioPlayer::seekStream(float seconds) {
    // Written as a negated comparison so that NaN is refused along with negative times.
    if (exitStream || !cache || !(seconds >= 0.0f) || seconds >= cache->duration) return false;
    // The time goes in before the flag: the thread takes its target from currentTime once it sees
    // seekPending, and could otherwise seek to the old position.
    currentTime = seconds;
    seekPending = true;
    return true;
}

}  // namespace experimental
}  // namespace bolt
