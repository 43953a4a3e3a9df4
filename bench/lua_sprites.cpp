// The sprite benchmark with its per-frame logic in a game script: the scene of bench/sprites (N
// sprites from one generated sheet, moving, rotating and coloured every frame, headless 960x640),
// built and moved by bench/lua/sprites_bench.lua through the script host and the generated bindings. The
// program makes the sheet and the sprites' starting motions, loads the script, lets it build and
// run the scene, then draws frames as bench/sprites does. Prints one line of figures:
//
//   lua_sprites count=N frames=M batch=on|off update=scheduler|nodes|native frame_ms=<mean>
//       draw_calls=<per frame> peak_kb=<VmHWM> main_cpu_ms=<mean>
//
// Frame time covers the director's frame (the script's update runs in its scheduler step) and the
// GPU's work (glFinish), as bench/sprites's covers its native update and the same frame. The
// software renderer rasterises on worker threads, so frame time swings with the machine's load;
// main_cpu_ms, the main thread's CPU time per frame (script, scene walk, command building), is the
// steadier measure of what the script layer adds. --update native is the control: the script
// builds the same scene but the bench program moves the sprites with bench/sprites's loop.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "bench/BenchCommandLine.h"
#include "bench/SceneBenchSupport.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/renderer/textures/TextureAtlas.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/scene/sprites/SpriteBatchNode.h"
#include "bolt/scripting/lua-bindings/host/LuaEngine.h"

#ifndef MIRBOLT_LUA_SPRITES_SCRIPT
#error "MIRBOLT_LUA_SPRITES_SCRIPT names bench/lua/sprites_bench.lua"
#endif

namespace bolt {
namespace lua_sprites_bench {

using bench::parseNumber;
using bench::peakResidentKilobytes;
using bench::readFlags;

constexpr int kWarmUpFrames = 10;

struct Options {
    int count = 1000;
    int frames = 300;
    bool batch = true;
    std::string update = "scheduler";  // "nodes": one update handler per sprite; "native": no script
    std::string script = MIRBOLT_LUA_SPRITES_SCRIPT;
};

void usage() {
    std::fprintf(
        stderr,
        "usage: lua_sprites [--count N] [--frames M] [--batch on|off] [--update scheduler|nodes|native]"
        " [--script FILE]\n");
}

// Accepts "--flag value" and "--flag=value".
bool parseOptions(int argc, char** argv, Options* options) {
    return readFlags(argc, argv, [options](const std::string& flag, const std::string& value) {
        if (flag == "--count") {
            if (!parseNumber(value, 1, 1000000, &options->count)) return false;
        } else if (flag == "--frames") {
            if (!parseNumber(value, 1, 1000000, &options->frames)) return false;
        } else if (flag == "--batch") {
            if (value != "on" && value != "off") return false;
            options->batch = value == "on";
        } else if (flag == "--update") {
            if (value != "scheduler" && value != "nodes" && value != "native") return false;
            options->update = value;
        } else if (flag == "--script") {
            if (value.empty()) return false;
            options->script = value;
        } else {
            return false;
        }
        return true;
    });
}

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double globalNumber(lua_State* L, const char* name) {
    lua_getglobal(L, name);
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

// Pushes the script's config table.
void pushConfig(lua_State* L, const Options& options) {
    lua_newtable(L);
    lua_pushinteger(L, options.count);
    lua_setfield(L, -2, "count");
    lua_pushboolean(L, options.batch);
    lua_setfield(L, -2, "batch");
    lua_pushinteger(L, static_cast<lua_Integer>(TextureAtlas::MAX_QUADS));
    lua_setfield(L, -2, "perBatch");
    lua_pushstring(L, bench_support::kSpriteSheetKey);
    lua_setfield(L, -2, "sheetKey");
    lua_pushinteger(L, bench_support::kSheetFrameCount);
    lua_setfield(L, -2, "frames");
    lua_pushstring(L, options.update.c_str());
    lua_setfield(L, -2, "update");
    const std::vector<bench_support::SpriteMotion> motions = bench_support::spriteMotions(options.count);
    lua_createtable(L, static_cast<int>(motions.size() * 5), 0);
    int index = 1;
    for (const bench_support::SpriteMotion& m : motions) {
        for (float value : {m.x, m.y, m.vx, m.vy, m.spin}) {
            lua_pushnumber(L, value);
            lua_rawseti(L, -2, index++);
        }
    }
    lua_setfield(L, -2, "motions");
}

// The native control's movers: the scene's sprites in the order the script made them (the batch
// nodes' children in turn, or the scene's own children), with the same starting motions.
struct Mover {
    Node* sprite;
    float x, y, vx, vy, spin, angle;
};

bool collectMovers(Scene* scene, const Options& options, std::vector<Mover>* movers) {
    // The scene holds its default camera too.
    std::vector<Node*> sprites;
    for (Node* child : scene->getChildren()) {
        if (!options.batch) {
            if (dynamic_cast<Sprite*>(child)) sprites.push_back(child);
        } else if (dynamic_cast<SpriteBatchNode*>(child)) {
            for (Node* sprite : child->getChildren()) sprites.push_back(sprite);
        }
    }
    if (static_cast<int>(sprites.size()) != options.count) return false;
    const std::vector<bench_support::SpriteMotion> motions = bench_support::spriteMotions(options.count);
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        const bench_support::SpriteMotion& m = motions[i];
        movers->push_back(Mover{sprites[i], m.x, m.y, m.vx, m.vy, m.spin, 0.0f});
    }
    return true;
}

// bench/sprites's per-frame loop.
void moveNatively(std::vector<Mover>* movers) {
    int index = 0;
    for (Mover& m : *movers) {
        bench_support::bounceStep(&m.x, &m.vx, bench_support::kWidth);
        bench_support::bounceStep(&m.y, &m.vy, bench_support::kHeight);
        m.angle += m.spin * bench_support::kSpriteStep;
        m.sprite->setPosition(m.x, m.y);
        m.sprite->setRotation(m.angle);
        m.sprite->setColor(bench_support::spriteColor(m.x, m.y, index++));
    }
}

int run(const Options& options) {
    bench_support::SceneBenchContext& context = bench_support::sceneBenchContext();
    if (!context.director) {
        std::fprintf(stderr, "lua_sprites: no GL surface\n");
        return 1;
    }
    Director* director = context.director;
    if (!bench_support::makeSpriteSheet()) {
        std::fprintf(stderr, "lua_sprites: no sprite sheet\n");
        return 1;
    }

    LuaEngine* engine = LuaEngine::getInstance();
    if (!engine) {
        std::fprintf(stderr, "lua_sprites: no Lua engine\n");
        return 1;
    }
    ScriptEngineRegistry::getInstance()->setEngine(engine);
    LuaStack* stack = engine->getLuaStack();
    lua_State* L = stack->getLuaState();

    // The stack reports script errors itself ("[LUA ERROR] ..."); a failed load or start leaves
    // no sprites behind.
    stack->runScriptFile(options.script.c_str());
    lua_getglobal(L, "startSpriteBench");
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        std::fprintf(stderr, "lua_sprites: %s did not define startSpriteBench\n", options.script.c_str());
        return 1;
    }
    pushConfig(L, options);
    const int made = stack->callFunctionOnTop(1);
    if (made != options.count) {
        std::fprintf(stderr, "lua_sprites: the script made %d of %d sprites\n", made, options.count);
        return 1;
    }
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();

    const bool native = options.update == "native";
    std::vector<Mover> movers;
    Renderer* renderer = context.renderer;
    double measuredSeconds = 0.0;
    double measuredCpuSeconds = 0.0;
    int64_t drawCalls = 0;
    double updatesBefore = 0;
    for (int frame = 0; frame < kWarmUpFrames + options.frames; ++frame) {
        if (frame == kWarmUpFrames) updatesBefore = globalNumber(L, "spriteBenchUpdates");
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuSeconds();
        if (native) moveNatively(&movers);
        bench_support::drawFrame(director);
        const double cpuEnd = threadCpuSeconds();
        const auto end = std::chrono::steady_clock::now();
        if (frame == 0) {
            // The scene the script ran becomes the running scene on the first frame.
            if (!director->getRunningScene()) {
                std::fprintf(stderr, "lua_sprites: the script ran no scene\n");
                return 1;
            }
            if (native && !collectMovers(director->getRunningScene(), options, &movers)) {
                std::fprintf(stderr, "lua_sprites: the scene does not hold the script's sprites\n");
                return 1;
            }
        }
        if (frame >= kWarmUpFrames) {
            measuredSeconds += std::chrono::duration<double>(end - start).count();
            measuredCpuSeconds += cpuEnd - cpuStart;
            drawCalls += renderer->getDrawCallCount();
        }
    }
    // A script error inside the update is reported by the stack and the frame goes on: a run whose
    // script stopped moving the sprites measured nothing.
    const double updates = globalNumber(L, "spriteBenchUpdates") - updatesBefore;
    if (updates != (native ? 0 : options.frames)) {
        std::fprintf(stderr, "lua_sprites: the script moved the sprites in %.0f of %d frames\n", updates,
                     options.frames);
        return 1;
    }

    std::printf(
        "lua_sprites count=%d frames=%d batch=%s update=%s frame_ms=%.3f draw_calls=%.1f peak_kb=%ld "
        "main_cpu_ms=%.3f\n",
        options.count, options.frames, options.batch ? "on" : "off", options.update.c_str(),
        measuredSeconds * 1000.0 / options.frames, static_cast<double>(drawCalls) / options.frames,
        peakResidentKilobytes(), measuredCpuSeconds * 1000.0 / options.frames);
    std::fflush(stdout);
    return 0;
}

}  // namespace lua_sprites_bench
}  // namespace bolt

int main(int argc, char** argv) {
    bolt::lua_sprites_bench::Options options;
    if (!bolt::lua_sprites_bench::parseOptions(argc, argv, &options)) {
        bolt::lua_sprites_bench::usage();
        return 2;
    }
    return bolt::lua_sprites_bench::run(options);
}
