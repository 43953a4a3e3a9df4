// The scripted 3D particle benchmark: one technique with one point emitter and a billboard quad
// render, N particles alive (each living 2 s, the emitter replacing them as they die), drawn by the
// director's frame on the headless surface.
//
//   particle3d_bench [--count N] [--affectors 0|3] [--ribbon-elements E] [--frames M]
//
// Without --count or --ribbon-elements it runs N = 10,000 and 50,000, first bare and then with three
// affectors on the technique (a linear force, a colour table and a scale), then the ribbon-trail
// table. One line per run:
//
//   particle3d_bench count=N affectors=A alive=<mean> frames=M sim_ns_per_particle=<mean>
//       render_ns_per_particle=<mean> engine_ns_per_particle=<mean> main_cpu_ns_per_particle=<mean>
//       frame_ms=<median>
//       draw_calls=<per frame> draw_calls_per_technique=<per frame> allocations_per_frame=<mean>
//
// The technique is updated with a fixed 1/60 s step before each director frame, so runs compare
// whatever the frame time. All figures are the main thread's CPU time per particle alive per frame:
// sim_ns_per_particle the update alone; render_ns_per_particle the render's drawParticles alone
// (building the frame's vertices and handing them to their GPU buffers), timed in frames of their
// own whose commands are drawn outside the timing; engine_ns_per_particle the two together, the engine's own
// work; main_cpu_ns_per_particle the whole director frame on the main thread with the update, where
// a software GL driver also does its vertex processing. allocations_per_frame counts every operator
// new of the director frames. Measure in the release tree.
//
// The ribbon-trail runs draw the same fountain through a ribbon-trail render of 10 elements a
// particle, E = 1,000, 4,000 and 16,000 ribbon elements (E / 10 particles alive), one line each:
//
//   particle3d_bench ribbon elements=E alive=<mean> frames=M update_ns_per_element=<mean>
//       render_ns_per_element=<mean> frame_ms=<median>
//
// update_ns_per_element is the technique's update (the trails move on once a frame, whatever the
// number of particles) per ribbon element: a figure that stays level across E shows an update
// linear in the elements.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/AllocationCounter.h"
#include "bench/BenchCommandLine.h"
#include "bench/SceneBenchSupport.h"
#include "bolt/foundation/TextUtils.h"
#include "bolt/particle3d/affectors/colour/PUColorAffector.h"
#include "bolt/particle3d/affectors/colour/PUScaleAffector.h"
#include "bolt/particle3d/affectors/forces/PULinearForceAffector.h"
#include "bolt/particle3d/core/PUDynamicAttribute.h"
#include "bolt/particle3d/core/PUParticleSystem3D.h"
#include "bolt/particle3d/emitters/PUPointEmitter.h"
#include "bolt/particle3d/render/PUParticle3DQuadRender.h"
#include "bolt/particle3d/render/PURibbonTrailRender.h"

namespace bolt {
namespace particle3d_bench {

using bench::parseNumber;
using bench::readFlags;
using bench_support::kHeight;
using bench_support::kWidth;

constexpr float kLife = 2.0f;
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kWarmUpFrames = 10;

constexpr int kRibbonElementsPerParticle = 10;

struct Options {
    int count = -1;           // -1: the whole table
    int ribbonElements = -1;  // -1: the whole ribbon table
    int affectors = -1;       // -1: both 0 and 3
    int frames = 300;
};

void usage() {
    std::fprintf(stderr, "usage: particle3d_bench [--count N] [--affectors 0|3] [--ribbon-elements E] [--frames M]\n");
}

bool parseOptions(int argc, char** argv, Options* options) {
    return readFlags(argc, argv, [options](const std::string& flag, const std::string& value) {
        if (flag == "--count") return parseNumber(value, 1, 100000, &options->count);
        if (flag == "--affectors") {
            if (value != "0" && value != "3") return false;
            options->affectors = value == "3" ? 3 : 0;
            return true;
        }
        if (flag == "--ribbon-elements") return parseNumber(value, 10, 32000, &options->ribbonElements);
        if (flag == "--frames") return parseNumber(value, 1, 1000000, &options->frames);
        return false;
    });
}

PUDynamicAttribute* fixed(float value) {
    auto* attribute = new PUDynamicAttributeFixed();
    attribute->setValue(value);
    return attribute;
}

// A fountain: particles leave the centre upward in a 30-degree cone at 200 px/s, drawn by the
// given render (billboards when none is given).
// The three affectors of the affected runs: a pull down, a fade through a colour table and a growth.
bool addAffectors(PUParticleSystem3D* technique) {
    PULinearForceAffector* pull = PULinearForceAffector::create();
    PUColorAffector* fade = PUColorAffector::create();
    PUScaleAffector* grow = PUScaleAffector::create();
    if (!pull || !fade || !grow) return false;
    pull->setForceVector(Vec3(0.0f, -150.0f, 0.0f));
    fade->addColour(0.0f, Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    fade->addColour(0.5f, Vec4(0.6f, 0.8f, 1.0f, 0.8f));
    fade->addColour(1.0f, Vec4(0.2f, 0.4f, 1.0f, 0.0f));
    grow->setScaleXYZ(fixed(2.0f));
    technique->addAffector(pull);
    technique->addAffector(fade);
    technique->addAffector(grow);
    return true;
}

PUParticleSystem3D* makeSystem(int count, PUParticleSystem3D** techniqueOut, PURender* render = nullptr,
                               int affectors = 0) {
    PUParticleSystem3D* system = PUParticleSystem3D::create();
    PUParticleSystem3D* technique = PUParticleSystem3D::create();
    PUPointEmitter* emitter = PUPointEmitter::create();
    if (!render) render = PUParticle3DQuadRender::create();
    if (!system || !technique || !emitter || !render) return nullptr;
    technique->setParticleQuota(static_cast<unsigned int>(count));
    technique->setDefaultWidth(6.0f);
    technique->setDefaultHeight(6.0f);
    technique->setDefaultDepth(6.0f);
    emitter->setEmissionRate(fixed(static_cast<float>(count) / kLife));
    emitter->setTimeToLive(fixed(kLife));
    emitter->setVelocity(fixed(200.0f));
    emitter->setAngle(fixed(0.5f));
    emitter->setDirection(Vec3(0.0f, 1.0f, 0.0f));
    technique->addEmitter(emitter);
    technique->setRender(render);
    if (affectors > 0 && !addAffectors(technique)) return nullptr;
    system->addChild(technique);
    system->setPosition3D(Vec3(kWidth / 2.0f, kHeight / 4.0f, 0.0f));
    *techniqueOut = technique;
    return system;
}

// The fountain in an empty running scene, started and warmed up to its steady state (a full life
// of emission); the caller drives its technique with a fixed step, so that runs compare whatever
// the frame time.
PUParticleSystem3D* startFountain(Director* director, int count, PURender* render,
                                  PUParticleSystem3D** technique, int affectors = 0) {
    Scene* scene = bench_support::runEmptyScene(director);
    PUParticleSystem3D* system = makeSystem(count, technique, render, affectors);
    if (!system) {
        std::fprintf(stderr, "particle3d_bench: no particle system\n");
        return nullptr;
    }
    scene->addChild(system);
    system->startParticleSystem();
    system->unscheduleUpdate();
    (*technique)->unscheduleUpdate();
    for (int i = 0; i < static_cast<int>(kLife / kFrame) + 10; ++i) (*technique)->update(kFrame);
    bench_support::drawFrame(director);
    return system;
}

bool runOnce(int count, int affectors, int frames) {
    bench_support::SceneBenchContext& context = bench_support::sceneBenchContext();
    Director* director = context.director;
    std::srand(1);
    sharedRandomEngine().seed(1);
    PUParticleSystem3D* technique = nullptr;
    PUParticleSystem3D* system = startFountain(director, count, nullptr, &technique, affectors);
    if (!system) return false;

    std::vector<double> frameMs;
    double simSeconds = 0.0, renderSeconds = 0.0, cpuSeconds = 0.0, drawCalls = 0.0, alive = 0.0;
    unsigned long long allocations = 0;
    for (int frame = 0; frame < kWarmUpFrames + frames; ++frame) {
        const auto start = std::chrono::steady_clock::now();
        const unsigned long long allocationsBefore = bench_support::allocationCount();
        const double cpuStart = bench::threadCpuSeconds();
        technique->update(kFrame);
        const double simEnd = bench::threadCpuSeconds();
        director->drawScene();
        const double cpuEnd = bench::threadCpuSeconds();
        const unsigned long long allocationsAfter = bench_support::allocationCount();
        glFinish();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        if (frame < kWarmUpFrames) continue;
        frameMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        simSeconds += simEnd - cpuStart;
        cpuSeconds += cpuEnd - cpuStart;
        allocations += allocationsAfter - allocationsBefore;
        drawCalls += static_cast<double>(context.renderer->getDrawCallCount());
        alive += static_cast<double>(technique->getAliveParticleCount());
    }
    // The render alone, on the same population; its commands are drawn outside the timing.
    for (int frame = 0; frame < frames; ++frame) {
        technique->update(kFrame);
        const double start = bench::threadCpuSeconds();
        technique->getRender()->drawParticles(context.renderer, technique->getNodeToWorldTransform(),
                                              technique);
        renderSeconds += bench::threadCpuSeconds() - start;
        context.renderer->drawAllQueues();
        glFinish();
    }
    system->stopParticleSystem();
    bench_support::runEmptyScene(director);

    const double perFrame = 1.0 / frames;
    const double perParticle = 1e9 * perFrame / std::max(1.0, alive * perFrame);
    // The scene draws nothing else, so every draw call is the one technique's.
    std::printf(
        "particle3d_bench count=%d affectors=%d alive=%.0f frames=%d sim_ns_per_particle=%.1f render_ns_per_particle=%.1f "
        "engine_ns_per_particle=%.1f main_cpu_ns_per_particle=%.1f frame_ms=%.3f draw_calls=%.1f "
        "draw_calls_per_technique=%.1f allocations_per_frame=%.2f\n",
        count, affectors, alive * perFrame, frames, simSeconds * perParticle, renderSeconds * perParticle,
        (simSeconds + renderSeconds) * perParticle, cpuSeconds * perParticle, bench::median(frameMs),
        drawCalls * perFrame, drawCalls * perFrame, static_cast<double>(allocations) * perFrame);
    std::fflush(stdout);
    return true;
}

bool runRibbon(int elements, int frames) {
    bench_support::SceneBenchContext& context = bench_support::sceneBenchContext();
    Director* director = context.director;
    std::srand(1);
    sharedRandomEngine().seed(1);
    PURibbonTrailRender* ribbon = PURibbonTrailRender::create();
    if (!ribbon) return false;
    ribbon->setMaxChainElements(kRibbonElementsPerParticle);
    ribbon->setTrailLength(60.0f);
    ribbon->setTrailWidth(4.0f);
    PUParticleSystem3D* technique = nullptr;
    // Kept across the empty scene's frame, which drains the autorelease pool.
    ribbon->retain();
    PUParticleSystem3D* system =
        startFountain(director, elements / kRibbonElementsPerParticle, ribbon, &technique);
    ribbon->release();
    if (!system) return false;

    std::vector<double> frameMs;
    double updateSeconds = 0.0, renderSeconds = 0.0, alive = 0.0;
    for (int frame = 0; frame < kWarmUpFrames + frames; ++frame) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = bench::threadCpuSeconds();
        technique->update(kFrame);
        const double updateEnd = bench::threadCpuSeconds();
        technique->getRender()->drawParticles(context.renderer, technique->getNodeToWorldTransform(),
                                              technique);
        const double renderEnd = bench::threadCpuSeconds();
        context.renderer->drawAllQueues();
        glFinish();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        if (frame < kWarmUpFrames) continue;
        frameMs.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        updateSeconds += updateEnd - cpuStart;
        renderSeconds += renderEnd - updateEnd;
        alive += static_cast<double>(technique->getAliveParticleCount());
    }
    system->stopParticleSystem();
    bench_support::runEmptyScene(director);

    const double perElement = 1e9 / frames / elements;
    std::printf(
        "particle3d_bench ribbon elements=%d alive=%.0f frames=%d update_ns_per_element=%.1f "
        "render_ns_per_element=%.1f frame_ms=%.3f\n",
        elements, alive / frames, frames, updateSeconds * perElement, renderSeconds * perElement,
        bench::median(frameMs));
    std::fflush(stdout);
    return true;
}

int run(const Options& options) {
    if (!bench_support::sceneBenchContext().director) {
        std::fprintf(stderr, "particle3d_bench: no GL surface\n");
        return 1;
    }
    std::vector<int> counts = {10000, 50000};
    std::vector<int> ribbonElements = {1000, 4000, 16000};
    if (options.count > 0 || options.ribbonElements > 0) {
        counts.clear();
        ribbonElements.clear();
        if (options.count > 0) counts = {options.count};
        if (options.ribbonElements > 0) ribbonElements = {options.ribbonElements};
    }
    std::vector<int> affectorCounts = {0, 3};
    if (options.affectors >= 0) affectorCounts = {options.affectors};
    for (int affectors : affectorCounts)
        for (int count : counts)
            if (!runOnce(count, affectors, options.frames)) return 1;
    for (int elements : ribbonElements)
        if (!runRibbon(elements, options.frames)) return 1;
    return 0;
}

}  // namespace particle3d_bench
}  // namespace bolt

int main(int argc, char** argv) {
    bolt::particle3d_bench::Options options;
    if (!bolt::particle3d_bench::parseOptions(argc, argv, &options)) {
        bolt::particle3d_bench::usage();
        return 2;
    }
    return bolt::particle3d_bench::run(options);
}
