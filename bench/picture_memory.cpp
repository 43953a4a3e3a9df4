// Resident memory over a game's large pictures, each made and let go a few hundred times by a game
// script (bench/lua/picture_memory.lua, run by the script host) while the game goes on drawing: a
// window-size render texture drawn into (rt), a scene changed through a cross-fade (crossfade, two
// snapshots of the screen), a tiled grid transition (grid, the grid's copy of the screen) and a
// radial progress transition (progress, one snapshot), a window-size PNG loaded into the texture
// cache, shown and taken out of it (texture), a screenshot saved to a file (capture) and the PNG
// decoded into an image and dropped (image). The surface is the client's default, 1334 x 750; a
// transition lasts 0.1 s and a scene change comes every 20 frames, the other pictures every 10.
// Each path runs in a process of its own, so that what one leaves in the heap does not move
// another's figures. Prints one line:
//
//   picture_memory width=W height=H count=N allocator=client|other
//       <path>_kb=<n> <path>_minflt=<n> <path>_ms=<n> ...
//
// for each path asked for (rt crossfade grid progress texture capture image by default).
//
// <path>_kb is the resident memory (VmRSS) the process gained per picture over the N measured
// ones, after ten made first (the first pictures bring the driver's fixed costs), each end of the
// span read after a full collection of the script's garbage (what a picture leaves to the
// script lives until the collector gets to it, which a short run may not reach); <path>_minflt
// the process's minor page faults per picture (fresh pages from the system, the price of giving
// them back); <path>_ms the median wall time of the frame that makes the picture (a transition
// takes its snapshots in the frame that starts it), the GPU's work included. allocator says whether
// the process runs with the client's allocator settings (bench/ClientAllocator.h) or another's (a
// sanitizer's, or glibc's as GLIBC_TUNABLES sets it). A path that gains more than --most-kb per
// picture (default 256) fails the run: the line is printed and the program exits with status 1.
//
//   picture_memory [--count N] [--paths rt,crossfade,...] [--most-kb K]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "bench/BenchCommandLine.h"
#include "bench/ClientAllocator.h"
#include "bench/SceneBenchSupport.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/foundation/image/Image.h"
#include "bolt/scripting/lua-bindings/host/LuaEngine.h"
#include "sim/Clock.h"

#ifndef MIRBOLT_PICTURE_MEMORY_SCRIPT
#error "MIRBOLT_PICTURE_MEMORY_SCRIPT names bench/lua/picture_memory.lua"
#endif

namespace bolt {
namespace picture_memory_bench {

constexpr int kWidth = 1334;
constexpr int kHeight = 750;
constexpr int kWarmUp = 10;
constexpr double kStep = 1.0 / 60.0;

struct Options {
    int count = 300;
    int mostKb = 256;
    std::vector<std::string> paths{"rt", "crossfade", "grid", "progress", "texture", "capture", "image"};
};

struct Figures {
    double kb = 0.0, minflt = 0.0, ms = 0.0;
};

// A path and the frames from one of its pictures to the next.
struct Path {
    const char* name;
    int frames;
};

const Path kPaths[] = {{"rt", 10},      {"crossfade", 20}, {"grid", 20}, {"progress", 20},
                       {"texture", 10}, {"capture", 10},   {"image", 10}};

const Path* findPath(const std::string& name) {
    for (const Path& path : kPaths) {
        if (name == path.name) return &path;
    }
    return nullptr;
}

long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// A window-size PNG with a pattern that compresses like art, written by the engine's own writer.
bool writePicture(const std::string& file) {
    std::vector<unsigned char> pixels(static_cast<std::size_t>(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            unsigned char* p = &pixels[(static_cast<std::size_t>(y) * kWidth + x) * 4];
            p[0] = static_cast<unsigned char>(x * 255 / kWidth);
            p[1] = static_cast<unsigned char>(y * 255 / kHeight);
            p[2] = static_cast<unsigned char>((x ^ y) & 0xFF);
            p[3] = 255;
        }
    }
    auto* image = new Image();
    const bool written = image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), kWidth,
                                                kHeight, 8, false) &&
                         image->saveToFile(file, false);
    image->release();
    return written;
}

void setField(lua_State* L, const char* name, const std::string& value) {
    lua_pushstring(L, value.c_str());
    lua_setfield(L, -2, name);
}

void makePicture(LuaStack* stack, const char* path) {
    lua_State* L = stack->getLuaState();
    lua_getglobal(L, "makePicture");
    lua_pushstring(L, path);
    stack->callFunctionOnTop(1);
}

double picturesMade(lua_State* L) {
    lua_getglobal(L, "picturesMade");
    const double made = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return made;
}

// Runs one path in this process: false when it could not be measured (said on standard error).
bool measure(const Path& path, const Options& options, const std::string& folder, Figures* figures) {
    bench_support::sceneBenchSize() = {kWidth, kHeight};
    bench_support::SceneBenchContext& context = bench_support::sceneBenchContext();
    if (!context.director || !bench_support::makeSpriteSheet()) {
        std::fprintf(stderr, "picture_memory: no GL surface\n");
        return false;
    }
    const std::string picture = folder + "/picture.png";
    if ((std::string(path.name) == "texture" || std::string(path.name) == "image") &&
        !writePicture(picture)) {
        std::fprintf(stderr, "picture_memory: could not write %s\n", picture.c_str());
        return false;
    }
    sim::ScopedVirtualClock clock(1000.0);
    LuaEngine* engine = LuaEngine::getInstance();
    ScriptEngineRegistry::getInstance()->setEngine(engine);
    LuaStack* stack = engine->getLuaStack();
    lua_State* L = stack->getLuaState();
    // The stack reports a script error itself ("error: ..."); a picture not made is counted below.
    stack->runScriptFile(MIRBOLT_PICTURE_MEMORY_SCRIPT);
    lua_getglobal(L, "startPictureBench");
    lua_newtable(L);
    lua_pushinteger(L, kWidth);
    lua_setfield(L, -2, "width");
    lua_pushinteger(L, kHeight);
    lua_setfield(L, -2, "height");
    setField(L, "frame", "bench_00.png");
    setField(L, "picture", picture);
    setField(L, "capture", folder + "/capture.png");
    stack->callFunctionOnTop(1);

    using WallClock = std::chrono::steady_clock;
    std::vector<double> pictureMs;
    long startKb = 0, startFaults = 0;
    for (int item = 0; item < kWarmUp + options.count; ++item) {
        if (item == kWarmUp) {
            lua_gc(L, LUA_GCCOLLECT, 0);
            startKb = bench::residentKilobytes();
            startFaults = minorFaults();
        }
        for (int frame = 0; frame < path.frames; ++frame) {
            const WallClock::time_point start = WallClock::now();
            if (frame == 0) makePicture(stack, path.name);
            clock.advance(kStep);
            bench_support::drawFrame(context.director);
            if (frame == 0 && item >= kWarmUp)
                pictureMs.push_back(
                    std::chrono::duration<double, std::milli>(WallClock::now() - start).count());
        }
    }
    lua_gc(L, LUA_GCCOLLECT, 0);
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    figures->kb = static_cast<double>(bench::residentKilobytes() - startKb) / options.count;
    figures->minflt = static_cast<double>(minorFaults() - startFaults) / options.count;
    figures->ms = bench::median(pictureMs);
    if (picturesMade(L) != kWarmUp + options.count) {
        std::fprintf(stderr, "picture_memory: the script made %.0f of %d pictures\n", picturesMade(L),
                     kWarmUp + options.count);
        return false;
    }
    return true;
}

// The path's figures from a process of its own; false when it could not measure.
bool measureApart(const Path& path, const Options& options, const std::string& folder, Figures* figures) {
    int channel[2];
    if (pipe(channel) != 0) return false;
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        close(channel[0]);
        Figures measured;
        const bool ok = measure(path, options, folder, &measured);
        if (ok) {
            char text[128];
            const int length = std::snprintf(text, sizeof(text), "%.1f %.1f %.3f", measured.kb,
                                             measured.minflt, measured.ms);
            if (write(channel[1], text, static_cast<std::size_t>(length)) != length) _exit(1);
        }
        _exit(ok ? 0 : 1);
    }
    close(channel[1]);
    char text[128] = {};
    std::size_t got = 0;
    ssize_t n = 0;
    while (got < sizeof(text) - 1 && (n = read(channel[0], text + got, sizeof(text) - 1 - got)) > 0)
        got += static_cast<std::size_t>(n);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    return std::sscanf(text, "%lf %lf %lf", &figures->kb, &figures->minflt, &figures->ms) == 3;
}

bool parseOptions(int argc, char** argv, Options* options) {
    return bench::readFlags(argc, argv, [&](const std::string& flag, const std::string& value) {
        if (flag == "--count") return bench::parseNumber(value, 1, 100000, &options->count);
        if (flag == "--most-kb") return bench::parseNumber(value, 0, 1 << 20, &options->mostKb);
        if (flag == "--paths") {
            options->paths.clear();
            std::size_t start = 0;
            while (start <= value.size()) {
                std::size_t end = value.find(',', start);
                if (end == std::string::npos) end = value.size();
                const std::string name = value.substr(start, end - start);
                if (!findPath(name)) return false;
                options->paths.push_back(name);
                start = end + 1;
            }
            return !options->paths.empty();
        }
        return false;
    });
}

int run(const Options& options, bool clientAllocator) {
    char folder[] = "/tmp/bolt-picture-memory-XXXXXX";
    if (!mkdtemp(folder)) {
        std::fprintf(stderr, "picture_memory: no scratch folder\n");
        return 2;
    }
    std::string line = "picture_memory width=" + std::to_string(kWidth) +
                       " height=" + std::to_string(kHeight) + " count=" + std::to_string(options.count) +
                       " allocator=" + (clientAllocator ? "client" : "other");
    std::vector<std::string> grown;
    bool measured = true;
    for (const std::string& name : options.paths) {
        Figures figures;
        if (!measureApart(*findPath(name), options, folder, &figures)) {
            std::fprintf(stderr, "picture_memory: %s could not be measured\n", name.c_str());
            measured = false;
            break;
        }
        char text[160];
        std::snprintf(text, sizeof(text), " %s_kb=%.1f %s_minflt=%.1f %s_ms=%.2f", name.c_str(), figures.kb,
                      name.c_str(), figures.minflt, name.c_str(), figures.ms);
        line += text;
        if (figures.kb > options.mostKb) {
            std::snprintf(text, sizeof(text), "%s %.0f KB", name.c_str(), figures.kb);
            grown.push_back(text);
        }
    }
    for (const char* file : {"picture.png", "capture.png"})
        std::remove((std::string(folder) + "/" + file).c_str());
    rmdir(folder);
    if (!measured) return 2;
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    for (const std::string& path : grown) {
        std::fprintf(stderr, "picture_memory: resident memory grew by more than %d KB a picture: %s\n",
                     options.mostKb, path.c_str());
    }
    return grown.empty() ? 0 : 1;
}

}  // namespace picture_memory_bench
}  // namespace bolt

int main(int argc, char** argv) {
    bolt::picture_memory_bench::Options options;
    if (!bolt::picture_memory_bench::parseOptions(argc, argv, &options)) {
        std::fprintf(
            stderr,
            "usage: picture_memory [--count N] [--paths rt,crossfade,grid,progress,texture,capture,image] "
            "[--most-kb K]\n");
        return 2;
    }
    return bolt::picture_memory_bench::run(options, bolt::bench::clientAllocatorApplied());
}
