#pragma once

// Shared by the audio tests: OpenAL Soft renders to a WAV file through its wave backend (set up for
// the whole test program before its first OpenAL call, see WaveBackend.cpp), tiny sound files are
// written with libsndfile, and the rendered mix is read back and measured.

#include <AL/alc.h>
#include <AL/alext.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/director/Scheduler.h"

namespace bolt {
namespace audio_test {

// The file the wave backend writes; complete once the device that wrote it is closed.
const std::string& waveOutputPath();

// A sine tone written with libsndfile; format is a libsndfile major format (SF_FORMAT_WAV ...).
inline bool writeTone(const std::string& path, int64_t frames, int rate, int channels,
                      double frequency = 440.0, double amplitude = 0.5,
                      int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    std::vector<short> block(4096 * static_cast<size_t>(channels));
    int64_t written = 0;
    while (written < frames) {
        int64_t n = std::min<int64_t>(4096, frames - written);
        for (int64_t i = 0; i < n; ++i) {
            double v = amplitude * std::sin(2.0 * M_PI * frequency * double(written + i) / rate);
            for (int c = 0; c < channels; ++c)
                block[size_t(i * channels + c)] = short(std::lround(v * 32767.0));
        }
        sf_writef_short(file, block.data(), n);
        written += n;
    }
    sf_close(file);
    return true;
}

struct Mix {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;  // interleaved
    double seconds() const { return rate && channels ? double(samples.size()) / channels / rate : 0.0; }
    // Root mean square of one channel (or all, -1) between two times in seconds.
    double rms(double from, double to, int channel = -1) const {
        if (!rate || !channels) return 0.0;
        int64_t a = std::max<int64_t>(0, int64_t(from * rate)),
                b = std::min<int64_t>(int64_t(to * rate), int64_t(samples.size() / channels));
        double sum = 0.0;
        int64_t n = 0;
        for (int64_t f = a; f < b; ++f)
            for (int c = 0; c < channels; ++c)
                if (channel < 0 || c == channel) {
                    double v = samples[size_t(f * channels + c)];
                    sum += v * v;
                    ++n;
                }
        return n ? std::sqrt(sum / double(n)) : 0.0;
    }
    // The start of the first 10 ms window whose level reaches the threshold; the length when none does.
    double onset(double threshold) const {
        for (double t = 0.0; t + 0.01 <= seconds(); t += 0.005)
            if (rms(t, t + 0.01) >= threshold) return t;
        return seconds();
    }
};

inline Mix readMix(const std::string& path = waveOutputPath()) {
    Mix mix;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return mix;
    mix.rate = info.samplerate;
    mix.channels = info.channels;
    mix.samples.resize(size_t(info.frames) * size_t(info.channels));
    sf_count_t got = sf_readf_float(file, mix.samples.data(), info.frames);
    mix.samples.resize(size_t(got) * size_t(info.channels));
    sf_close(file);
    return mix;
}

inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs the director's scheduler (and so the audio tick) on this thread for a while of real time.
inline void pump(double seconds) {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    auto start = std::chrono::steady_clock::now();
    auto last = start;
    while (secondsSince(start) < seconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        auto now = std::chrono::steady_clock::now();
        scheduler->runFrame(float(std::chrono::duration<double>(now - last).count()));
        last = now;
    }
}

// The mix's own clock: seconds of sound the device has mixed since it started, which the wave
// backend has written. The backend mixes whole periods on a thread of its own, paced by the wall
// clock; on a loaded machine that thread runs late and catches up in bursts, and when the device
// closes the period under way is dropped. So the wall clock says little about where a moment lands
// in the file, while this clock says where the next mixed period (which hears a change made now)
// begins. -1 when the device has no clock.
inline double mixClock(ALCdevice* device) {
    using GetInteger64 = void(ALC_APIENTRY*)(ALCdevice*, ALCenum, ALsizei, ALCint64SOFT*);
    if (!device || !alcIsExtensionPresent(device, "ALC_SOFT_device_clock")) return -1.0;
    auto get = reinterpret_cast<GetInteger64>(alcGetProcAddress(device, "alcGetInteger64vSOFT"));
    if (!get) return -1.0;
    ALCint64SOFT nanoseconds = -1;
    get(device, ALC_DEVICE_CLOCK_SOFT, 1, &nanoseconds);
    return nanoseconds < 0 ? -1.0 : double(nanoseconds) / 1e9;
}

// Pumps until the condition holds or the time is up; true when it held.
template <class Condition>
bool pumpUntil(Condition condition, double timeout = 30.0) {
    auto start = std::chrono::steady_clock::now();
    while (!condition()) {
        if (secondsSince(start) > timeout) return false;
        pump(0.01);
    }
    return true;
}

// Where a call lands in a device's mix: the mix's clock just before it and just after. What the
// call changes is heard from a period that begins between the two, or from the next one; a thread
// switch between the call and a clock reading only widens the bracket.
struct MixMoment {
    double before = -1.0;
    double after = -1.0;
};

template <class Call>
MixMoment atMix(ALCdevice* device, Call call) {
    MixMoment moment;
    moment.before = mixClock(device);
    call();
    moment.after = mixClock(device);
    return moment;
}

// Whether a length heard in the mix is the time the mix ran from one call to another, give or take
// the margin: at least from just after the first to just before the second, at most from just
// before the first to just after the second.
inline ::testing::AssertionResult mixSpan(double length, const MixMoment& from, const MixMoment& to,
                                          double margin) {
    const double least = to.before - from.after - margin, most = to.after - from.before + margin;
    if (length >= least && length <= most) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << length << " s is not within [" << least << ", " << most << "] s";
}

// Waits until the device's mix has grown by the seconds; `waitUntil(condition, timeout)` is the
// test's own way of waiting (pumpUntil, or a run loop's), so that what it pumps keeps running. The
// time-out is real time and generous: a loaded machine makes the mixer late, never the mix shorter.
template <class WaitUntil>
bool waitMix(ALCdevice* device, double seconds, WaitUntil waitUntil, double timeout = 30.0) {
    const double from = mixClock(device);
    if (from < 0.0) return false;
    return waitUntil([&] { return mixClock(device) >= from + seconds; }, timeout);
}

// A scratch folder for one test's sound files, removed with its contents afterwards.
std::string makeScratchDir();
void removeScratchDir(const std::string& dir);

}  // namespace audio_test
}  // namespace bolt
