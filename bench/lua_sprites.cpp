// The sprite benchmark with its per-frame logic in a game script: the scene of bench/sprites (N
// sprites from one generated sheet, moving, rotating and coloured every frame, headless 960x640),
// built and moved by bench/lua/sprites_bench.lua through the script host and the generated bindings. The
// program makes the sheet and the sprites' starting motions, loads the script, lets it build and
// run the scene, then draws frames as bench/sprites does. Prints one line of figures:
//
//   lua_sprites count=N frames=M batch=on|off update=scheduler|nodes|native frame_ms=<mean>
//       median_ms=<median> update_ms=<mean> submit_ms=<mean> gl_wait_ms=<mean> draw_calls=<per frame>
//       peak_kb=<VmHWM> heap_kb=<n> lua_kb=<n> main_cpu_ms=<mean> cpu_us_per_sprite=<n>
//       script_ms=<mean> glue_ms=<mean> engine_ms=<mean> glue_ns_per_sprite=<n>
//
// Frame time covers the director's frame (the script's update runs in its scheduler step) and the
// GPU's work (glFinish), as bench/sprites's covers its native update and the same frame, split the
// same way: update (to the director's "after update" event), submit (the scene's visit and the
// renderer's commands), gl_wait (glFinish). The software renderer rasterises on worker threads, so
// frame time swings with the machine's load; main_cpu_ms, the main thread's CPU time per frame
// (script, scene walk, command building), is the steadier measure of what the script layer adds, and
// cpu_us_per_sprite is that time shared out over the sprites.
//
// The main thread's time is split three ways, without a profiler:
// - glue: what the script's binding calls cost beyond the engine's own work, the method lookup, the
//   call into native code, the receiver and argument checks and the conversions. Measured once
//   before the frames on the first sprite: the main thread's CPU time of a script loop making the
//   calls a sprite gets each frame (setPosition(x, y), setRotation(a), setColor(table)) minus the
//   same loop without the calls, minus the same three setters called natively; glue_ns_per_sprite.
//   Per frame: glue_ns_per_sprite x count. (One sprite's calls stay in the caches; across many
//   sprites the lookups miss more, which this shares out to the script.)
// - engine: the frame's main-thread CPU time outside the update (visit, commands, the autorelease
//   pool) plus the setters' own work (their native cost x count);
// - script: the rest of the update, the interpreter running the script's own code (its arithmetic,
//   table reads, the loop, the calls' dispatch) and the scheduler's step.
// --update native is the control: the script builds the same scene but the bench program moves the
// sprites with bench/sprites's loop (its update counts as engine; glue 0). heap_kb is the C heap in
// use (the interpreter's memory included) and lua_kb the interpreter's memory after a full
// collection, both at the end of the warm-up; bench/run-sprite-table.sh turns them into bytes per
// sprite against a run with 1 sprite.

#include <malloc.h>

#include <algorithm>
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
#include "bolt/director/events/EventCustom.h"
#include "bolt/director/events/EventDispatcher.h"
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
using bench::threadCpuSeconds;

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

// The script's calls per sprite per frame (bench/lua/sprites_bench.lua's move), made from a script
// loop with and without the calls, and natively: the glue's cost per sprite (see the header).
constexpr int kCalibrationCalls = 20000;
constexpr int kCalibrationRounds = 5;

constexpr const char* kCalibrationScript =
    "function spriteBenchCalibrate(sprite, count, withCalls)\n"
    "  local color = {r = 255, g = 255, b = 200}\n"
    "  local x, y, a = 100, 100, 0\n"
    "  if withCalls then\n"
    "    for i = 1, count do\n"
    "      x, a = x + 0.5, a + 1\n"
    "      sprite:setPosition(x, y); sprite:setRotation(a); sprite:setColor(color)\n"
    "    end\n"
    "  else\n"
    "    for i = 1, count do x, a = x + 0.5, a + 1 end\n"
    "  end\n"
    "end\n";

// CPU seconds of one calibration loop, or a negative number when the script failed.
double scriptLoopSeconds(lua_State* L, Node* sprite, bool withCalls) {
    lua_getglobal(L, "spriteBenchCalibrate");
    LuaEngine::getInstance()->getLuaStack()->pushRefObject(sprite, "bt.Sprite");
    lua_pushinteger(L, kCalibrationCalls);
    lua_pushboolean(L, withCalls);
    const double start = threadCpuSeconds();
    const int failed = lua_pcall(L, 3, 0, 0);
    const double seconds = threadCpuSeconds() - start;
    if (failed) {
        std::fprintf(stderr, "lua_sprites: calibration: %s\n", lua_tostring(L, -1));
        lua_pop(L, 1);
        return -1.0;
    }
    return seconds;
}

// Nanoseconds of the three setters' own work per sprite, called natively (the best of a few rounds).
double setterNanosecondsPerSprite(Node* sprite) {
    double best = 1e30;
    const Color3B color(255, 255, 200);
    for (int round = 0; round < kCalibrationRounds; ++round) {
        float x = 100, a = 0;
        const double start = threadCpuSeconds();
        for (int i = 0; i < kCalibrationCalls; ++i) {
            x += 0.5f;
            a += 1.0f;
            sprite->setPosition(x, 100.0f);
            sprite->setRotation(a);
            sprite->setColor(color);
        }
        best = std::min(best, threadCpuSeconds() - start);
    }
    return best * 1e9 / kCalibrationCalls;
}

// Nanoseconds of glue per sprite per frame (the best of a few rounds of each loop), or a negative
// number when the script failed.
double glueNanosecondsPerSprite(lua_State* L, Node* sprite, double setterNs) {
    if (luaL_dostring(L, kCalibrationScript) != 0) {
        std::fprintf(stderr, "lua_sprites: calibration: %s\n", lua_tostring(L, -1));
        lua_pop(L, 1);
        return -1.0;
    }
    double withCalls = 1e30, without = 1e30;
    for (int round = 0; round < kCalibrationRounds; ++round) {
        const double calls = scriptLoopSeconds(L, sprite, true);
        const double empty = scriptLoopSeconds(L, sprite, false);
        if (calls < 0 || empty < 0) return -1.0;
        withCalls = std::min(withCalls, calls);
        without = std::min(without, empty);
    }
    lua_pushnil(L);
    lua_setglobal(L, "spriteBenchCalibrate");
    return std::max(0.0, (withCalls - without) * 1e9 / kCalibrationCalls - setterNs);
}

// The frame's split point: when the director's update (scheduler, the script's update) is done.
std::chrono::steady_clock::time_point g_afterUpdate;
double g_afterUpdateCpu = 0.0;

double heapBytesInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks) + static_cast<double>(info.hblkhd);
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

    // The stack reports script errors itself ("error: ..."); a failed load or start leaves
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
    director->getEventDispatcher()->addCustomEventListener(Director::EVENT_AFTER_UPDATE, [](EventCustom*) {
        g_afterUpdate = std::chrono::steady_clock::now();
        g_afterUpdateCpu = threadCpuSeconds();
    });
    const int frames = options.frames;
    std::vector<double> frameMs(static_cast<std::size_t>(frames));
    double updateSeconds = 0.0, submitSeconds = 0.0, waitSeconds = 0.0;
    double cpuSeconds = 0.0, updateCpuSeconds = 0.0;
    int64_t drawCalls = 0;
    double updatesBefore = 0;
    double heapAfterWarmUp = 0.0, luaKilobytes = 0.0;
    double setterNs = 0.0, glueNs = 0.0;
    for (int frame = 0; frame < kWarmUpFrames + frames; ++frame) {
        if (frame == kWarmUpFrames) {
            updatesBefore = globalNumber(L, "spriteBenchUpdates");
            lua_gc(L, LUA_GCCOLLECT, 0);
            luaKilobytes = lua_gc(L, LUA_GCCOUNT, 0) + lua_gc(L, LUA_GCCOUNTB, 0) / 1024.0;
            heapAfterWarmUp = heapBytesInUse();
        }
        const double cpuStart = threadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        g_afterUpdate = start;
        g_afterUpdateCpu = cpuStart;
        if (native) moveNatively(&movers);
        director->drawScene();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        const auto submitted = std::chrono::steady_clock::now();
        glFinish();
        const auto end = std::chrono::steady_clock::now();
        const double cpuEnd = threadCpuSeconds();
        if (frame == 0) {
            // The scene the script ran becomes the running scene on the first frame.
            if (!director->getRunningScene()) {
                std::fprintf(stderr, "lua_sprites: the script ran no scene\n");
                return 1;
            }
            if (!collectMovers(director->getRunningScene(), options, &movers)) {
                std::fprintf(stderr, "lua_sprites: the scene does not hold the script's sprites\n");
                return 1;
            }
            setterNs = setterNanosecondsPerSprite(movers.front().sprite);
            if (!native) {
                glueNs = glueNanosecondsPerSprite(L, movers.front().sprite, setterNs);
                if (glueNs < 0) return 1;
            }
        }
        if (frame >= kWarmUpFrames) {
            frameMs[static_cast<std::size_t>(frame - kWarmUpFrames)] =
                std::chrono::duration<double, std::milli>(end - start).count();
            updateSeconds += std::chrono::duration<double>(g_afterUpdate - start).count();
            submitSeconds += std::chrono::duration<double>(submitted - g_afterUpdate).count();
            waitSeconds += std::chrono::duration<double>(end - submitted).count();
            cpuSeconds += cpuEnd - cpuStart;
            updateCpuSeconds += g_afterUpdateCpu - cpuStart;
            drawCalls += renderer->getDrawCallCount();
        }
    }
    // A script error inside the update is reported by the stack and the frame goes on: a run whose
    // script stopped moving the sprites measured nothing.
    const double updates = globalNumber(L, "spriteBenchUpdates") - updatesBefore;
    if (updates != (native ? 0 : frames)) {
        std::fprintf(stderr, "lua_sprites: the script moved the sprites in %.0f of %d frames\n", updates, frames);
        return 1;
    }

    const double medianMs = bench::median(frameMs);
    double totalMs = 0.0;
    for (double ms : frameMs) totalMs += ms;
    const double perFrame = 1.0 / frames;
    const double cpuMs = cpuSeconds * 1000.0 * perFrame;
    const double updateCpuMs = updateCpuSeconds * 1000.0 * perFrame;
    // The split of the main thread's CPU time (see the header); native updates are the engine's.
    const double settersMs = native ? 0.0 : setterNs * options.count * 1e-6;
    const double glueMs = std::min(glueNs * options.count * 1e-6, std::max(0.0, updateCpuMs - settersMs));
    const double scriptMs = native ? 0.0 : std::max(0.0, updateCpuMs - settersMs - glueMs);
    const double engineMs = cpuMs - scriptMs - glueMs;
    std::printf(
        "lua_sprites count=%d frames=%d batch=%s update=%s frame_ms=%.3f median_ms=%.3f update_ms=%.3f "
        "submit_ms=%.3f gl_wait_ms=%.3f draw_calls=%.1f peak_kb=%ld heap_kb=%.0f lua_kb=%.0f main_cpu_ms=%.3f "
        "cpu_us_per_sprite=%.3f script_ms=%.3f glue_ms=%.3f engine_ms=%.3f glue_ns_per_sprite=%.1f\n",
        options.count, frames, options.batch ? "on" : "off", options.update.c_str(), totalMs * perFrame, medianMs,
        updateSeconds * 1000.0 * perFrame, submitSeconds * 1000.0 * perFrame, waitSeconds * 1000.0 * perFrame,
        static_cast<double>(drawCalls) * perFrame, peakResidentKilobytes(), heapAfterWarmUp / 1024.0,
        luaKilobytes, cpuMs, cpuMs * 1000.0 / options.count, scriptMs, glueMs, engineMs, glueNs);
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
