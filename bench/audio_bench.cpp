// The audio-instance engine's costs on the main thread: starting 32 effects in one frame (their
// files decoded already) and the per-frame work (the engine's tick) with 32 sources playing.
// OpenAL Soft runs on its null backend: nothing is heard, the mixer still works.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "bolt/audio/ios/engine/AudioEngine.h"
#include "bolt/audio/ios/engine/AudioEngineImpl.h"
#include "bolt/director/Director.h"
#include "bolt/director/Scheduler.h"

namespace bolt {
namespace audio_bench {

using experimental::AudioEngine;

// Eight short effects, written once per run to a scratch folder.
struct Effects {
    std::string dir;
    std::vector<std::string> paths;
    Effects() {
        setenv("ALSOFT_DRIVERS", "null", 0);
        char pattern[] = "/tmp/bolt-audio-bench-XXXXXX";
        if (!mkdtemp(pattern)) return;
        dir = pattern;
        for (int i = 0; i < 8; ++i) {
            std::string path = dir + "/effect" + std::to_string(i) + ".wav";
            SF_INFO info{};
            info.samplerate = 44100;
            info.channels = 1;
            info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
            SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
            if (!file) continue;
            std::vector<short> pcm(22050);
            for (size_t k = 0; k < pcm.size(); ++k)
                pcm[k] = short(8000 * std::sin(2.0 * M_PI * (220.0 + 60.0 * i) * double(k) / 44100.0));
            sf_writef_short(file, pcm.data(), sf_count_t(pcm.size()));
            sf_close(file);
            paths.push_back(path);
        }
    }
    ~Effects() {
        AudioEngine::end();
        for (auto& p : paths) unlink(p.c_str());
        if (!dir.empty()) rmdir(dir.c_str());
    }
};

Effects& effects() {
    static Effects e;
    return e;
}

// Plays every effect once and waits until all are decoded and playing.
bool warmUp() {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    std::vector<int> ids;
    for (auto& path : effects().paths) ids.push_back(AudioEngine::play2d(path, true, 0.1f));
    for (int spin = 0; spin < 400; ++spin) {
        bool all = true;
        for (int id : ids) all = all && AudioEngine::getState(id) == AudioEngine::PLAYING;
        if (all) break;
        usleep(5000);
        scheduler->runFrame(0.05f);
    }
    AudioEngine::stopAll();
    return effects().paths.size() == 8 && experimental::audio_detail::currentAudioEngineImpl();
}

void BM_Start32EffectsInOneFrame(benchmark::State& state) {
    if (!warmUp()) {
        state.SkipWithError("no audio device or effects");
        return;
    }
    const auto& paths = effects().paths;
    for (auto _ : state) {
        for (int i = 0; i < 32; ++i) benchmark::DoNotOptimize(AudioEngine::play2d(paths[i % 8], false, 0.5f));
        state.PauseTiming();
        AudioEngine::stopAll();
        state.ResumeTiming();
    }
    state.counters["effects_per_frame"] = 32;
}
BENCHMARK(BM_Start32EffectsInOneFrame)->Unit(benchmark::kMicrosecond);

void BM_UpdateWith32PlayingSources(benchmark::State& state) {
    if (!warmUp()) {
        state.SkipWithError("no audio device or effects");
        return;
    }
    const auto& paths = effects().paths;
    for (int i = 0; i < 32; ++i) AudioEngine::play2d(paths[i % 8], true, 0.5f);
    experimental::AudioEngineImpl* impl = experimental::audio_detail::currentAudioEngineImpl();
    for (auto _ : state) impl->tick(1.0f / 60.0f);
    state.counters["playing_sources"] = impl->sourcesInUse();
    AudioEngine::stopAll();
}
BENCHMARK(BM_UpdateWith32PlayingSources)->Unit(benchmark::kMicrosecond);

}  // namespace audio_bench
}  // namespace bolt
