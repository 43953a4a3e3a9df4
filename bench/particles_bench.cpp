// One particle emitter through the director's frame on the headless 960x640 surface, with 1,000,
// 10,000 and 50,000 particles alive: blended, textured 8-point quads from the centre of the screen,
// each living 2 s, the emitter replacing them as they die (bench/peers/particles has the same
// scene for the comparison peer).
//
// Counters: frame_ms (median of the frames: update, drawing and the GPU's work, glFinish
// included), cpu_ns_per_particle (main-thread CPU time of the frame before the GPU wait, divided by
// the particles alive), process_cpu_ns_per_particle (the CPU time of every thread over the whole
// frame, a software GL driver's rasteriser threads included: what the peer's os.clock measures),
// sim_ns_per_particle (the particle update alone), draw_calls per frame as the
// renderer counts them, and alive (particles alive on average).

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "bench/SceneBenchSupport.h"
#include "bolt/effects/particles/ParticleExamples.h"
#include "bolt/effects/particles/ParticleSystemQuad.h"

namespace bolt {
namespace particles_bench {

using bench_support::kHeight;
using bench_support::kWidth;
constexpr float kLife = 2.0f;
constexpr float kFrame = 1.0f / 60.0f;

double cpuSeconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
double threadCpuSeconds() {
    return cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}

// A fountain: particles leave the centre upward in a 60-degree fan, fall back under gravity and
// fade from orange to transparent red.
ParticleSystemQuad* makeEmitter(int count) {
    ParticleSystemQuad* system = ParticleSystemQuad::createWithTotalParticles(count);
    if (!system) return nullptr;
    system->setTexture(builtinParticleTexture());
    system->setBlendAdditive(false);
    system->setDuration(ParticleSystem::DURATION_INFINITY);
    system->setEmitterMode(ParticleSystem::Mode::GRAVITY);
    system->setGravity(Vec2(0, -150));
    system->setSpeed(220);
    system->setSpeedVar(60);
    system->setAngle(90);
    system->setAngleVar(30);
    system->setLife(kLife);
    system->setLifeVar(0);
    system->setStartSize(8);
    system->setEndSize(ParticleSystem::START_SIZE_EQUAL_TO_END_SIZE);
    system->setStartColor(Color4F(1.0f, 0.6f, 0.2f, 1.0f));
    system->setEndColor(Color4F(1.0f, 0.1f, 0.1f, 0.0f));
    system->setEmissionRate(static_cast<float>(count) / kLife);
    system->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    return system;
}

void particles(benchmark::State& state) {
    bench_support::SceneBenchContext& c = bench_support::sceneBenchContext();
    if (!c.renderer) {
        state.SkipWithError("no GL surface");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    std::srand(1);
    Scene* scene = bench_support::runEmptyScene(c.director);
    ParticleSystemQuad* system = makeEmitter(count);
    if (!system) {
        state.SkipWithError("no particle system");
        return;
    }
    // Warm up to the steady state (a full life of emission) in simulated frames; from then on the
    // director's own frames drive it.
    for (int i = 0; i < static_cast<int>(kLife / kFrame) + 10; ++i) system->update(kFrame);
    scene->addChild(system);
    // Updated by the loop below with a fixed step, so that runs compare whatever the frame time.
    system->unscheduleUpdate();
    bench_support::drawFrame(c.director);

    std::vector<double> frameSeconds;
    double engineSeconds = 0;
    double processSeconds = 0;
    double simSeconds = 0;
    double drawCalls = 0;
    double alive = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuSeconds();
        const double processStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        // The frame's particle update, measured alone, then the director's frame.
        const double simStart = threadCpuSeconds();
        system->update(kFrame);
        simSeconds += threadCpuSeconds() - simStart;
        c.director->drawScene();
        engineSeconds += threadCpuSeconds() - cpuStart;
        glFinish();
        processSeconds += cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processStart;
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        frameSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        drawCalls += static_cast<double>(c.renderer->getDrawCallCount());
        alive += static_cast<double>(system->getParticleCount());
    }
    const double frames = static_cast<double>(state.iterations());
    std::nth_element(frameSeconds.begin(), frameSeconds.begin() + frameSeconds.size() / 2, frameSeconds.end());
    const double perParticle = std::max(1.0, alive / frames);
    state.counters["frame_ms"] = frameSeconds[frameSeconds.size() / 2] * 1e3;
    state.counters["cpu_ns_per_particle"] = engineSeconds * 1e9 / frames / perParticle;
    state.counters["process_cpu_ns_per_particle"] = processSeconds * 1e9 / frames / perParticle;
    state.counters["sim_ns_per_particle"] = simSeconds * 1e9 / frames / perParticle;
    state.counters["draw_calls"] = drawCalls / frames;
    state.counters["alive"] = alive / frames;
    scene->removeChild(system);
}
BENCHMARK(particles)->Arg(1000)->Arg(10000)->Arg(50000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace particles_bench
}  // namespace bolt
