/*
 * Decodes an audio file to 16-bit PCM for OpenAL. readDataTask checks the header and chooses by
 * size: a large file gets only its first chunks loaded for streaming, a smaller one goes into a
 * single OpenAL buffer. The decode holds readMutex, which the destructor takes to wait for it, and
 * stopReading makes the readStatic loops end early. callbackMutex guards the ready callbacks,
 * which run once there is something to play or the decode has failed.
 */
#include "bolt/audio/ios/engine/AudioCache.h"

#include <AL/alc.h>

#include <cstring>
#include <new>

#include "bolt/foundation/Log.h"

namespace bolt {
namespace experimental {

namespace {
const char* const kReadDataTask = "void bolt::experimental::AudioCache::readDataTask()";
}  // namespace

// Null when the implementation lacks the function; readStatic then takes its copying path.
AlBufferDataStaticProc alBufferDataStaticProc() {
    // Looked up once for the process.
    static AlBufferDataStaticProc proc =
        reinterpret_cast<AlBufferDataStaticProc>(alcGetProcAddress(nullptr, "alBufferDataStatic"));
    return proc;
}

AudioCache::AudioCache() = default;

AudioCache::~AudioCache() {
    // Set before waiting for the lock, so that a loop in readStatic ends after its current chunk
    // and not after the whole file.
    stopReading = true;
    // A running decode holds readMutex; wait until it has left before freeing what it writes.
    { std::lock_guard<std::mutex> lock(readMutex); }
    // The buffer goes before pcmData because a static attach leaves it reading that memory in
    // place.
    if (_bufferMade) alDeleteBuffers(1, &alBuffer);
    delete[] pcmData;
    for (auto*& chunk : streamBuffers) {
        delete[] chunk;
        chunk = nullptr;
    }
}

void AudioCache::readDataTask() {
    bool ok = false;
    {
        std::lock_guard<std::mutex> lock(readMutex);
        AudioFileReader reader;
        long status = reader.open(fullPath);
        if (status != 0) {
            BOLT_LOG("%s: ExtAudioFileOpenURL FAILED, Error = %ld", kReadDataTask, status);
        } else if (reader.fileChannels() > 2) {
            BOLT_LOG("%s: Unsupported Format, channel count is greater than stereo", kReadDataTask);
        } else if (reader.fileChannels() < 1 || !(reader.fileSampleRate() >= kMinSampleRate) ||
                   reader.fileSampleRate() > kMaxSampleRate) {
            BOLT_LOG("%s: ExtAudioFileGetProperty(kExtAudioFileProperty_FileDataFormat) FAILED, Error = %ld",
                     kReadDataTask, -1L);
        } else {
            int channels = reader.fileChannels();
            clientFormat.sampleRate = reader.fileSampleRate();
            clientFormat.channelsPerFrame = static_cast<uint32_t>(channels);
            clientFormat.bitsPerChannel = 16;
            clientFormat.framesPerPacket = 1;
            // A packet is one frame of 2-byte samples: 2 bytes for mono, 4 for stereo.
            clientFormat.bytesPerFrame = clientFormat.bytesPerPacket = 2u * static_cast<uint32_t>(channels);
            bytesPerFrame = 2 * channels;

            int64_t frames = reader.fileLengthFrames();
            if (frames <= 0) {
                BOLT_LOG(
                    "%s: ExtAudioFileGetProperty(kExtAudioFileProperty_FileLengthFrames) FAILED, Error = %ld",
                    kReadDataTask, static_cast<long>(frames));
            } else if (frames > kMaxPcmBytes / bytesPerFrame) {
                // Computed in 64 bits and bounded: a header may claim any length.
                BOLT_LOG(
                    "%s: %s announces %lld frames, more than the %lld bytes of PCM a file may have; refused",
                    kReadDataTask, fullPath.c_str(), static_cast<long long>(frames),
                    static_cast<long long>(kMaxPcmBytes));
            } else {
                // The check above divides the limit instead of multiplying the frame count, so a
                // huge announced length cannot overflow it. Ten seconds of 44100 Hz stereo are
                // 441000 frames of 4 bytes, 1764000 bytes in all.
                pcmSize = static_cast<int32_t>(frames * bytesPerFrame);
                alFormat = channels > 1 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
                sampleRate = static_cast<int32_t>(clientFormat.sampleRate);
                duration = static_cast<float>(frames) / static_cast<float>(clientFormat.sampleRate);
                if (pcmSize > kStreamThreshold)
                    ok = readStreamChunks(reader, frames);
                else
                    ok = readStatic(reader, frames);
            }
        }
    }
    // A failed decode stays not ready: its waiting players end through the engine's tick.
    if (ok && streamBufferFrames != 0) ready = true;
    // Runs after a failure too, so that waiting callbacks are not left queued. When readStatic has
    // already run them the list is empty, and none runs twice.
    runReadyCallbacks();
}

bool AudioCache::readStreamChunks(AudioFileReader& reader, int64_t frames) {
    // With chunks of 0.1 s, 44100 Hz stereo gives 4410 frames and 17640 bytes per chunk. A nonzero
    // streamBufferFrames also makes readDataTask set ready; readStatic sets it itself.
    streamBufferFrames = static_cast<uint32_t>(clientFormat.sampleRate * kStreamChunkSeconds);
    streamBufferBytes = streamBufferFrames * static_cast<uint32_t>(bytesPerFrame);
    for (int i = 0; i < kStreamChunkCount; ++i) {
        streamBuffers[i] = new (std::nothrow) int16_t[streamBufferBytes / 2];
        if (!streamBuffers[i]) {
            BOLT_LOG("%s: out of memory for the stream chunks of %s", kReadDataTask, fullPath.c_str());
            // Chunks already allocated stay in streamBuffers, where the destructor frees them.
            return false;
        }
        int64_t got = reader.readFrames(streamBuffers[i], streamBufferFrames);
        streamBufferSizes[i] = static_cast<int32_t>(got * bytesPerFrame);
        // More than three chunks are announced (the PCM is over the threshold), so a short chunk
        // means the file ends before its header says.
        if (got < static_cast<int64_t>(streamBufferFrames)) {
            BOLT_LOG("%s: %s is truncated (%lld frames announced); refused", kReadDataTask, fullPath.c_str(),
                     static_cast<long long>(frames));
            return false;
        }
    }
    return true;
}

bool AudioCache::readStatic(AudioFileReader& reader, int64_t frames) {
    // The trailing parentheses zero the block, which a static attach relies on: playback can start
    // before the rest is decoded.
    pcmData = new (std::nothrow) int16_t[static_cast<size_t>(pcmSize) / 2]();
    if (!pcmData) {
        BOLT_LOG("%s: out of memory for the PCM of %s", kReadDataTask, fullPath.c_str());
        return false;
    }
    // Clears any earlier error, so that the check below sees only what alGenBuffers did.
    alGetError();
    alGenBuffers(1, &alBuffer);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        BOLT_LOG("%s: attaching audio to buffer fail: %x", kReadDataTask, error);
        return false;
    }
    // Set only once the name exists, so the destructor never deletes a buffer that was not
    // generated.
    _bufferMade = true;

    int64_t chunkFrames =
        static_cast<int64_t>(clientFormat.sampleRate * kStreamChunkSeconds * kStreamChunkCount);
    // A file shorter than the first portion is read in one go. At 44100 Hz stereo 0.3 s is 13230
    // frames or 52920 bytes; a file of 8820 frames has only 35280, so chunkFrames becomes 8820.
    if (chunkFrames * bytesPerFrame > pcmSize) chunkFrames = frames;
    auto readInto = [&](int64_t offsetFrames, int64_t count) {
        // Turns frames into an index of 16-bit samples: stereo frame 100 starts at 100 * 4 / 2 =
        // 200.
        return reader.readFrames(pcmData + offsetFrames * bytesPerFrame / 2, count);
    };

    AlBufferDataStaticProc attachStatic = alBufferDataStaticProc();
    if (attachStatic) {
        // The buffer reads our memory in place: play from the first 0.3 s while the rest decodes.
        attachStatic(alBuffer, alFormat, pcmData, pcmSize, sampleRate);
        int64_t done = readInto(0, chunkFrames);
        ready = true;
        bytesRead = done * bytesPerFrame;
        // Callbacks run here on the decoding thread with readMutex held. They must not destroy
        // this cache, whose destructor waits for that mutex.
        runReadyCallbacks();
        while (!stopReading && done < frames) {
            int64_t want = frames - done < chunkFrames ? frames - done : chunkFrames;
            int64_t got = readInto(done, want);
            done += got;
            bytesRead = done * bytesPerFrame;
            if (got < want) {
                // What is missing stays silent (the PCM was zeroed).
                BOLT_LOG("%s: %s is truncated (%lld of %lld frames)", kReadDataTask, fullPath.c_str(),
                         static_cast<long long>(done), static_cast<long long>(frames));
                break;
            }
        }
        // The full size is reported even after a short read or a stop, because the undecoded rest
        // is zeroed memory.
        bytesRead = pcmSize;
        return true;
    }

    // Without the extension the buffer copies its data, so it can only be filled once the whole
    // file is decoded (at most 1 MiB of PCM); a sound is never left silent.
    int64_t done = 0;
    while (!stopReading && done < frames) {
        int64_t want = frames - done < chunkFrames ? frames - done : chunkFrames;
        int64_t got = readInto(done, want);
        done += got;
        bytesRead = done * bytesPerFrame;
        if (got < want) break;
    }
    // Tested before the length, so that a decode stopped on purpose is not logged as a truncated
    // file.
    if (stopReading) return false;
    if (done < frames) {
        BOLT_LOG("%s: %s is truncated (%lld of %lld frames); refused", kReadDataTask, fullPath.c_str(),
                 static_cast<long long>(done), static_cast<long long>(frames));
        return false;
    }
    alGetError();
    alBufferData(alBuffer, alFormat, pcmData, pcmSize, sampleRate);
    error = alGetError();
    if (error != AL_NO_ERROR) {
        BOLT_LOG("%s: attaching audio to buffer fail: %x", kReadDataTask, error);
        return false;
    }
    bytesRead = pcmSize;
    // Set only after alBufferData has succeeded, unlike the static path, where playing may begin
    // after the first portion.
    ready = true;
    runReadyCallbacks();
    return true;
}

// Checking and queueing under one lock means a callback cannot slip in unseen while
// runReadyCallbacks empties the list. It runs at once on the caller's thread or later on the
// decoding thread, in both cases with callbackMutex held, so it must not add another callback to
// this cache.
void AudioCache::addReadyCallback(const std::function<void()>& callback) {
    std::lock_guard<std::mutex> lock(callbackMutex);
    if (ready || callbacksRan)
        callback();
    else
        readyCallbacks.push_back(callback);
}

void AudioCache::runReadyCallbacks() {
    std::lock_guard<std::mutex> lock(callbackMutex);
    // After a failed decode ready stays false, and this flag alone makes addReadyCallback answer
    // later callers at once.
    callbacksRan = true;
    for (auto& callback : readyCallbacks) callback();
    readyCallbacks.clear();
}

}  // namespace experimental
}  // namespace bolt
