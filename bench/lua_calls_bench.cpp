// The cost of one crossing between script and engine, through the generated bindings:
//
// - script -> engine: node:setPosition(x, y) (two numbers in, the object out, as every generated
//   setter), node:getRotation() (a number out), node:setColor(color) from a table (a table
//   conversion: three named fields read), and the same setPosition through a bare C function
//   with no wrapper frame, to show what the generated family's checks cost. The empty script loop
//   is measured too: subtract it for the call alone. Also pcall and a coroutine's resume, which
//   the engine provides in place of the libraries' own.
// - engine -> script: LuaStack::callHandler of a stored function with one number argument, the
//   scheduler's route to a scheduled script function (LuaEngine::sendScriptEvent), and node update
//   handlers run by the scheduler (the per-sprite way of moving sprites).
//
// Each figure is the counter ns_per_call.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include "bolt/director/Director.h"
#include "bolt/director/Scheduler.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/scene/actions/ActionManager.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/nodes/SceneHooksInstall.h"
#include "bolt/scripting/lua-bindings/host/LuaEngine.h"
#include "bolt/scripting/lua-bindings/host/tolua_fix.h"

namespace bolt {
namespace lua_calls_bench {

constexpr int kCallsPerScriptRun = 1000;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void setNsPerCall(benchmark::State& state, double seconds, double calls) {
    if (calls > 0) state.counters["ns_per_call"] = seconds * 1e9 / calls;
}

// node:setPosition(x, y) with none of the generated wrapper's frame: the receiver's type check, the
// two numbers, the call, the object back.
int bareSetPosition(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "bt.Node", 0, &err)) return luaL_error(L, "not a node");
    auto* node = static_cast<Node*>(tolua_tousertype(L, 1, nullptr));
    if (!node) return luaL_error(L, "not a node");
    node->setPosition(static_cast<float>(lua_tonumber(L, 2)), static_cast<float>(lua_tonumber(L, 3)));
    lua_settop(L, 1);
    return 1;
}

LuaEngine* engine() {
    static LuaEngine* made = [] {
        ActionManager::installDirectorHooks();
        Renderer::installDirectorHooks();
        Director::getInstance();
        installSceneGraphHooks();
        LuaEngine* e = LuaEngine::getInstance();
        ScriptEngineRegistry::getInstance()->setEngine(e);
        LuaStack* stack = e->getLuaStack();
        lua_register(stack->getLuaState(), "bareSetPosition", bareSetPosition);
        stack->runString(
            "calls_node = bt.Node:create(); calls_node:retain()\n"
            "function calls_loop(count) local n = calls_node; for i = 1, count do n = n end return n end\n"
            "function calls_setPosition(count) local n = calls_node; for i = 1, count do n = "
            "n:setPosition(i, 2) end "
            "return n end\n"
            "function calls_getRotation(count) local n, r = calls_node, 0; for i = 1, count do r = "
            "n:getRotation() "
            "end return n end\n"
            "function calls_bareSetPosition(count) local n, f = calls_node, bareSetPosition; for i = 1, "
            "count do "
            "n = f(n, i, 2) end return n end\n"
            "function calls_setColorFromTable(count) local n, c = calls_node, {r = 10, g = 20, b = 30}\n"
            "  for i = 1, count do c.r = i % 256; n = n:setColor(c) end return n end\n"
            "function calls_pcall(count) local n, f, ok = calls_node, function(x) return x end\n"
            "  for i = 1, count do ok, n = pcall(f, n) end return n end\n"
            "local function echo(x) while true do x = coroutine.yield(x) end end\n"
            "function calls_resume(count) local n, co, ok = calls_node, coroutine.create(echo)\n"
            "  for i = 1, count do ok, n = coroutine.resume(co, n) end return n end\n"
            "function calls_wrap(count) local n, co = calls_node, coroutine.wrap(echo)\n"
            "  for i = 1, count do n = co(n) end return n end\n");
        return e;
    }();
    return made;
}

// Runs the script function `name` over kCallsPerScriptRun calls per iteration; ns_per_call shares
// the time out, the loop's own cost included, as a script pays it.
void runScriptLoop(benchmark::State& state, const char* name) {
    LuaStack* stack = engine()->getLuaStack();
    lua_State* L = stack->getLuaState();
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        lua_getglobal(L, name);
        lua_pushinteger(L, kCallsPerScriptRun);
        if (lua_pcall(L, 1, 1, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
        // The loop hands back the node it chained through: a wrapper that lost it fails here.
        if (!lua_isuserdata(L, -1)) {
            state.SkipWithError("the script loop did not return the node");
            break;
        }
        lua_pop(L, 1);
        seconds += secondsSince(start);
    }
    setNsPerCall(state, seconds, static_cast<double>(state.iterations()) * kCallsPerScriptRun);
    lua_settop(L, 0);
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
}

void BM_ScriptLoopOnly(benchmark::State& state) {
    runScriptLoop(state, "calls_loop");
}
BENCHMARK(BM_ScriptLoopOnly);

void BM_ScriptCallsSetPosition(benchmark::State& state) {
    runScriptLoop(state, "calls_setPosition");
}
BENCHMARK(BM_ScriptCallsSetPosition);

void BM_ScriptCallsGetRotation(benchmark::State& state) {
    runScriptLoop(state, "calls_getRotation");
}
BENCHMARK(BM_ScriptCallsGetRotation);

// node:setColor(color) with a table {r, g, b}, one of its fields changed on each call as a game
// does (the change costs a table write in the loop).
void BM_ScriptCallsSetColorFromTable(benchmark::State& state) {
    runScriptLoop(state, "calls_setColorFromTable");
}
BENCHMARK(BM_ScriptCallsSetColorFromTable);

void BM_ScriptCallsBareSetPosition(benchmark::State& state) {
    runScriptLoop(state, "calls_bareSetPosition");
}
BENCHMARK(BM_ScriptCallsBareSetPosition);

// pcall of a script function, and a coroutine resumed through coroutine.resume and through the
// function coroutine.wrap answers (a generator's step): one value in and out each time.
void BM_ScriptPcall(benchmark::State& state) {
    runScriptLoop(state, "calls_pcall");
}
BENCHMARK(BM_ScriptPcall);

void BM_ScriptResumesCoroutine(benchmark::State& state) {
    runScriptLoop(state, "calls_resume");
}
BENCHMARK(BM_ScriptResumesCoroutine);

void BM_ScriptCallsWrappedCoroutine(benchmark::State& state) {
    runScriptLoop(state, "calls_wrap");
}
BENCHMARK(BM_ScriptCallsWrappedCoroutine);

// A stored function with one argument, called the way bindings call handlers.
void BM_EngineCallsHandler(benchmark::State& state) {
    LuaStack* stack = engine()->getLuaStack();
    lua_State* L = stack->getLuaState();
    stack->runString("calls_total = 0");
    luaL_loadstring(L, "return function(dt) calls_total = calls_total + dt end");
    lua_call(L, 0, 1);
    const int handler = toluafix_store_function(L, -1, 0);
    lua_settop(L, 0);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        stack->pushFloat(0.5f);
        stack->callHandler(handler, 1);
    }
    const double seconds = secondsSince(start);
    lua_getglobal(L, "calls_total");
    const double total = lua_tonumber(L, -1);
    lua_settop(L, 0);
    if (total != 0.5 * static_cast<double>(state.iterations()))
        state.SkipWithError("the handler did not run");
    setNsPerCall(state, seconds, static_cast<double>(state.iterations()));
    stack->releaseScriptHandler(handler);
}
BENCHMARK(BM_EngineCallsHandler);

// A scheduled script function as the scheduler reaches it: the engine's script event route.
void BM_EngineSendsScheduleEvent(benchmark::State& state) {
    LuaStack* stack = engine()->getLuaStack();
    lua_State* L = stack->getLuaState();
    stack->runString("calls_ticks = 0");
    luaL_loadstring(L, "return function(dt) calls_ticks = calls_ticks + 1 end");
    lua_call(L, 0, 1);
    const int handler = toluafix_store_function(L, -1, 0);
    lua_settop(L, 0);
    ScriptScheduleData data{handler, 0.016f, nullptr};
    ScriptEngineEvent event{kScriptEventSchedule, &data};
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine()->sendScriptEvent(&event));
    }
    const double seconds = secondsSince(start);
    lua_getglobal(L, "calls_ticks");
    const double ticks = lua_tonumber(L, -1);
    lua_settop(L, 0);
    if (ticks != static_cast<double>(state.iterations())) state.SkipWithError("the handler did not run");
    setNsPerCall(state, seconds, static_cast<double>(state.iterations()));
    stack->releaseScriptHandler(handler);
}
BENCHMARK(BM_EngineSendsScheduleEvent);

// Node update handlers: state.range(0) running nodes, each with its script update function, and
// one scheduler step per iteration that calls them all.
void BM_SchedulerRunsNodeUpdateHandlers(benchmark::State& state) {
    LuaStack* stack = engine()->getLuaStack();
    lua_State* L = stack->getLuaState();
    const int count = static_cast<int>(state.range(0));
    Node* parent = Node::create();
    parent->retain();
    stack->runString("calls_updates = 0");
    stack->pushRefObject(parent, "bt.Node");
    lua_setglobal(L, "calls_parent");
    lua_pushinteger(L, count);
    lua_setglobal(L, "calls_count");
    stack->runString(
        "for i = 1, calls_count do local n = bt.Node:create(); calls_parent:addChild(n)\n"
        "  n:scheduleUpdateWithPriorityLua(function(dt) calls_updates = calls_updates + 1 end, 0) end\n");
    // As a running parent does: the children's scheduled updates are resumed.
    parent->onEnter();
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        scheduler->runFrame(1.0f / 60.0f);
    }
    const double seconds = secondsSince(start);
    lua_getglobal(L, "calls_updates");
    const double updates = lua_tonumber(L, -1);
    lua_settop(L, 0);
    if (updates != static_cast<double>(state.iterations()) * count) {
        state.SkipWithError("the node update handlers did not all run");
    }
    setNsPerCall(state, seconds, static_cast<double>(state.iterations()) * count);
    parent->onExit();
    parent->removeAllChildren();
    parent->release();
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_SchedulerRunsNodeUpdateHandlers)->Arg(1000);

}  // namespace lua_calls_bench
}  // namespace bolt
