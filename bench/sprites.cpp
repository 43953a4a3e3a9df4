// The sprite benchmark: N blended 32x32 sprites cut from one 64x64 sheet of 2x2 cells, each moving
// at up to 200 px/s on each axis, turning at up to 3 rad/s, bouncing inside the 960x640 screen and
// given a colour every frame, drawn by the director's frame loop on a headless surface. With
// --batch on the sprites are children of sprite batch nodes (one atlas draw each); with --batch off
// they are plain children of the scene and the renderer merges their quads. --count 0 draws the
// empty scene. Prints one line:
//
//   sprites count=N frames=M batch=on|off frame_ms=<mean> median_ms=<median> update_ms=<mean>
//       submit_ms=<mean> gl_wait_ms=<mean> draw_calls=<per frame> new_per_frame=<n>
//       engine_malloc_per_frame=<n> malloc_per_frame=<n> minflt_per_frame=<n> main_minflt_per_frame=<n>
//       peak_kb=<VmHWM> heap_kb=<n> main_cpu_ms=<mean> sizeof_sprite=<n> sizeof_node=<n>
//
// A frame is split at the director's "after update" event and at glFinish:
// - update: the sprites' own update (position, rotation, colour) and the director's scheduler;
// - submit: the director's visit of the scene and the renderer's command processing until its GL
//   calls return (and the frame's autorelease pool);
// - gl_wait: glFinish, the software rasteriser finishing the frame's drawing.
// new_per_frame counts calls of the global operator new, malloc_per_frame calls of
// malloc/calloc/realloc from any thread (operator new's included; the GL driver allocates with
// malloc), engine_malloc_per_frame the malloc family called straight from the program's own code
// (the engine's, besides operator new), all over the measured frames, after the warm-up. minflt_per_frame is
// the process's minor page faults (getrusage), main_minflt_per_frame the main thread's. heap_kb is the C
// heap's bytes in use at the end of the warm-up. Memory per sprite is measured between two runs, at N and at
// 1 sprite (the first sprite drawn brings the driver's fixed costs, such as compiled shaders): (peak_kb(N) -
// peak_kb(1)) / (N - 1); bench/run-sprite-table.sh does that. main_cpu_ms is the main thread's CPU time per
// frame (update and submission, page faults included; the wait in glFinish sleeps), which the machine's load
// disturbs less than the frame's wall time.

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "bench/BenchCommandLine.h"
#include "bench/SceneBenchSupport.h"
#include "bolt/director/events/EventCustom.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/renderer/textures/TextureAtlas.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/scene/sprites/SpriteBatchNode.h"

// Allocation counting: the program's own malloc family forwards to glibc's and counts, and its own
// global operator new counts and allocates through that malloc. Left out under the sanitizers,
// which own the allocator.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define BOLT_SPRITES_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define BOLT_SPRITES_COUNT_ALLOCATIONS 0
#endif
#endif
#ifndef BOLT_SPRITES_COUNT_ALLOCATIONS
#define BOLT_SPRITES_COUNT_ALLOCATIONS 1
#endif

namespace {
std::atomic<std::uint64_t> g_mallocCalls{0};
std::atomic<std::uint64_t> g_programMallocCalls{0};
std::atomic<std::uint64_t> g_newCalls{0};
}  // namespace

#if BOLT_SPRITES_COUNT_ALLOCATIONS
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void __libc_free(void* pointer);
// The program's code, the engine's included (it is linked in statically), set by the linker.
extern const char __executable_start;
extern const char etext;
}

namespace {
// Counts one call of the malloc family, and one of the program's own when its caller's code is
// in the program rather than in a shared library (the GL driver, the C library).
inline void countMalloc(const void* caller) {
    g_mallocCalls.fetch_add(1, std::memory_order_relaxed);
    const char* code = static_cast<const char*>(caller);
    if (code >= &__executable_start && code < &etext)
        g_programMallocCalls.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

extern "C" {
__attribute__((noinline)) void* malloc(std::size_t size) {
    countMalloc(__builtin_return_address(0));
    return __libc_malloc(size);
}

__attribute__((noinline)) void* calloc(std::size_t count, std::size_t size) {
    countMalloc(__builtin_return_address(0));
    return __libc_calloc(count, size);
}

__attribute__((noinline)) void* realloc(void* pointer, std::size_t size) {
    countMalloc(__builtin_return_address(0));
    return __libc_realloc(pointer, size);
}

void free(void* pointer) {
    __libc_free(pointer);
}
}  // extern "C"

namespace {
// Counted as a new and as a malloc, not as one of the program's own mallocs.
void* countedNew(std::size_t size) {
    g_newCalls.fetch_add(1, std::memory_order_relaxed);
    g_mallocCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size ? size : 1);
}
}  // namespace

void* operator new(std::size_t size) {
    if (void* p = countedNew(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = countedNew(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return countedNew(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return countedNew(size);
}
void operator delete(void* pointer) noexcept {
    std::free(pointer);
}
void operator delete[](void* pointer) noexcept {
    std::free(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept {
    std::free(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
    std::free(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept {
    std::free(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept {
    std::free(pointer);
}
#endif  // BOLT_SPRITES_COUNT_ALLOCATIONS

namespace bolt {
namespace sprites_bench {

using bench::parseNumber;
using bench::peakResidentKilobytes;
using bench::readFlags;
using bench::threadCpuSeconds;

using bench_support::kHeight;
using bench_support::kWidth;
using Clock = std::chrono::steady_clock;

constexpr int kWarmUpFrames = 10;

struct Options {
    int count = 1000;
    int frames = 300;
    bool batch = true;
};

void usage() {
    std::fprintf(stderr, "usage: sprites [--count N] [--frames M] [--batch on|off]\n");
}

// Accepts "--flag value" and "--flag=value".
bool parseOptions(int argc, char** argv, Options* options) {
    return readFlags(argc, argv, [options](const std::string& flag, const std::string& value) {
        if (flag == "--count") {
            if (!parseNumber(value, 0, 1000000, &options->count)) return false;
        } else if (flag == "--frames") {
            if (!parseNumber(value, 1, 1000000, &options->frames)) return false;
        } else if (flag == "--batch") {
            if (value != "on" && value != "off") return false;
            options->batch = value == "on";
        } else {
            return false;
        }
        return true;
    });
}

// Bytes of the C heap in use, every arena and the large blocks mapped on their own.
double heapBytesInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks) + static_cast<double>(info.hblkhd);
}

long minorFaults(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_minflt;
}

struct Mover {
    Sprite* sprite;
    float x, y, vx, vy, spin, angle;
};

// The frame's split point: when the director's update (scheduler and actions) is done.
Clock::time_point g_afterUpdate;

int run(const Options& options) {
    bench_support::SceneBenchContext& context = bench_support::sceneBenchContext();
    if (!context.director) {
        std::fprintf(stderr, "sprites: no GL surface\n");
        return 1;
    }
    Director* director = context.director;
    Renderer* renderer = context.renderer;
    Texture2D* sheet = bench_support::makeSpriteSheet();
    if (!sheet) {
        std::fprintf(stderr, "sprites: no sprite sheet\n");
        return 1;
    }
    director->getEventDispatcher()->addCustomEventListener(
        Director::EVENT_AFTER_UPDATE, [](EventCustom*) { g_afterUpdate = Clock::now(); });
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();

    Scene* scene = Scene::create();
    // An atlas holds at most MAX_QUADS quads, so large counts take several batch nodes.
    std::vector<SpriteBatchNode*> batches;
    const int perBatch = static_cast<int>(TextureAtlas::MAX_QUADS);
    if (options.batch) {
        for (int made = 0; made < options.count; made += perBatch) {
            SpriteBatchNode* batch =
                SpriteBatchNode::createWithTexture(sheet, std::min(perBatch, options.count - made));
            if (!batch) {
                std::fprintf(stderr, "sprites: no batch node\n");
                return 1;
            }
            scene->addChild(batch);
            batches.push_back(batch);
        }
    }

    std::vector<bench_support::SpriteMotion> motions = bench_support::spriteMotions(options.count);
    std::vector<Mover> movers;
    movers.reserve(motions.size());
    for (int i = 0; i < options.count; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "bench_%02d.png", i % bench_support::kSheetFrameCount);
        Sprite* sprite = Sprite::createWithSpriteFrameName(name);
        if (!sprite) {
            std::fprintf(stderr, "sprites: no sprite\n");
            return 1;
        }
        const bench_support::SpriteMotion& m = motions[static_cast<std::size_t>(i)];
        sprite->setPosition(m.x, m.y);
        if (options.batch) {
            batches[static_cast<std::size_t>(i / perBatch)]->addChild(sprite);
        } else {
            scene->addChild(sprite);
        }
        movers.push_back(Mover{sprite, m.x, m.y, m.vx, m.vy, m.spin, 0.0f});
    }
    // The starting values are set-up data, not the scene's: gone before memory is measured.
    std::vector<bench_support::SpriteMotion>().swap(motions);
    director->runWithScene(scene);
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();

    const int frames = options.frames;
    std::vector<double> frameMs(static_cast<std::size_t>(frames));
    double updateSeconds = 0.0, submitSeconds = 0.0, waitSeconds = 0.0, cpuSeconds = 0.0;
    int64_t drawCalls = 0;
    std::uint64_t newCalls = 0, mallocCalls = 0, programMallocCalls = 0;
    long faults = 0, mainFaults = 0;
    double heapAfterWarmUp = 0.0;
    for (int frame = 0; frame < kWarmUpFrames + frames; ++frame) {
        if (frame == kWarmUpFrames) {
            heapAfterWarmUp = heapBytesInUse();
            newCalls = g_newCalls.load();
            mallocCalls = g_mallocCalls.load();
            programMallocCalls = g_programMallocCalls.load();
            faults = minorFaults(RUSAGE_SELF);
            mainFaults = minorFaults(RUSAGE_THREAD);
        }
        const double cpuStart = threadCpuSeconds();
        const Clock::time_point start = Clock::now();
        g_afterUpdate = start;
        int index = 0;
        for (Mover& m : movers) {
            bench_support::bounceStep(&m.x, &m.vx, kWidth);
            bench_support::bounceStep(&m.y, &m.vy, kHeight);
            m.angle += m.spin * bench_support::kSpriteStep;
            m.sprite->setPosition(m.x, m.y);
            m.sprite->setRotation(m.angle);
            m.sprite->setColor(bench_support::spriteColor(m.x, m.y, index++));
        }
        director->drawScene();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        const Clock::time_point submitted = Clock::now();
        glFinish();
        const Clock::time_point end = Clock::now();
        const double cpuEnd = threadCpuSeconds();
        if (frame >= kWarmUpFrames) {
            cpuSeconds += cpuEnd - cpuStart;
            frameMs[static_cast<std::size_t>(frame - kWarmUpFrames)] =
                std::chrono::duration<double, std::milli>(end - start).count();
            updateSeconds += std::chrono::duration<double>(g_afterUpdate - start).count();
            submitSeconds += std::chrono::duration<double>(submitted - g_afterUpdate).count();
            waitSeconds += std::chrono::duration<double>(end - submitted).count();
            drawCalls += renderer->getDrawCallCount();
        }
    }
    newCalls = g_newCalls.load() - newCalls;
    mallocCalls = g_mallocCalls.load() - mallocCalls;
    programMallocCalls = g_programMallocCalls.load() - programMallocCalls;
    faults = minorFaults(RUSAGE_SELF) - faults;
    mainFaults = minorFaults(RUSAGE_THREAD) - mainFaults;

    double totalMs = 0.0;
    for (double ms : frameMs) totalMs += ms;
    const double medianMs = bench::median(frameMs);
    const double perFrame = 1.0 / frames;
    char newPerFrame[32] = "n/a", programMallocPerFrame[32] = "n/a", mallocPerFrame[32] = "n/a";
    if (BOLT_SPRITES_COUNT_ALLOCATIONS) {
        std::snprintf(newPerFrame, sizeof(newPerFrame), "%.2f", static_cast<double>(newCalls) * perFrame);
        std::snprintf(programMallocPerFrame, sizeof(programMallocPerFrame), "%.2f",
                      static_cast<double>(programMallocCalls) * perFrame);
        std::snprintf(mallocPerFrame, sizeof(mallocPerFrame), "%.2f",
                      static_cast<double>(mallocCalls) * perFrame);
    }

    std::printf(
        "sprites count=%d frames=%d batch=%s frame_ms=%.3f median_ms=%.3f update_ms=%.3f submit_ms=%.3f "
        "gl_wait_ms=%.3f draw_calls=%.1f new_per_frame=%s engine_malloc_per_frame=%s malloc_per_frame=%s "
        "minflt_per_frame=%.1f "
        "main_minflt_per_frame=%.1f peak_kb=%ld heap_kb=%.0f main_cpu_ms=%.3f sizeof_sprite=%zu "
        "sizeof_node=%zu\n",
        options.count, frames, options.batch ? "on" : "off", totalMs * perFrame, medianMs,
        updateSeconds * 1000.0 * perFrame, submitSeconds * 1000.0 * perFrame, waitSeconds * 1000.0 * perFrame,
        static_cast<double>(drawCalls) * perFrame, newPerFrame, programMallocPerFrame, mallocPerFrame,
        static_cast<double>(faults) * perFrame, static_cast<double>(mainFaults) * perFrame,
        peakResidentKilobytes(), heapAfterWarmUp / 1024.0, cpuSeconds * 1000.0 * perFrame, sizeof(Sprite),
        sizeof(Node));
    std::fflush(stdout);
    return 0;
}

}  // namespace sprites_bench
}  // namespace bolt

int main(int argc, char** argv) {
    bolt::sprites_bench::Options options;
    if (!bolt::sprites_bench::parseOptions(argc, argv, &options)) {
        bolt::sprites_bench::usage();
        return 2;
    }
    return bolt::sprites_bench::run(options);
}
