// The script host's two crossings: a script calling an engine member function (a bound method
// taking two numbers and returning its object, as most generated setters do) and the engine calling
// a script handler (a scheduled script function through the engine's event route).
#include <benchmark/benchmark.h>

#include <chrono>

#include "bolt/director/Director.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/scene/actions/ActionManager.h"
#include "bolt/scripting/lua-bindings/host/LuaEngine.h"
#include "tests/scripting/support/ScriptTestBindings.h"

namespace bolt {
namespace script_bench {

constexpr int kCallsPerScriptRun = 1000;

LuaEngine* engine() {
    static LuaEngine* made = [] {
        ActionManager::installDirectorHooks();
        Renderer::installDirectorHooks();
        Director::getInstance();
        LuaEngine* e = LuaEngine::getInstance();
        ScriptEngineRegistry::getInstance()->setEngine(e);
        script_test::openTestBindings(e->getLuaStack()->getLuaState());
        return e;
    }();
    return made;
}

void BM_ScriptCallsEngineMember(benchmark::State& state) {
    LuaStack* stack = engine()->getLuaStack();
    stack->runString(
        "bench_node = bt.Node:create(); bench_node:retain();"
        "function bench_calls(count) local n = bench_node; for i = 1, count do n = n:setPosition(i, 2) end "
        "end");
    lua_State* L = stack->getLuaState();
    // One iteration is one script run of many member calls; ns_per_call shares its time out (the
    // loop's own cost included, as a script pays it).
    double seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        lua_getglobal(L, "bench_calls");
        lua_pushinteger(L, kCallsPerScriptRun);
        if (lua_pcall(L, 1, 0, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            break;
        }
        std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        seconds += elapsed.count();
    }
    if (state.iterations() > 0) {
        state.counters["ns_per_call"] =
            seconds * 1e9 / (static_cast<double>(state.iterations()) * kCallsPerScriptRun);
    }
    lua_settop(L, 0);
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_ScriptCallsEngineMember);

// One iteration is one handler call: the Time column is the time per call.
void BM_EngineCallsScriptHandler(benchmark::State& state) {
    LuaStack* stack = engine()->getLuaStack();
    lua_State* L = stack->getLuaState();
    stack->runString("bench_total = 0");
    luaL_loadstring(L, "return function(dt) bench_total = bench_total + dt end");
    lua_call(L, 0, 1);
    int handler = toluafix_store_function(L, -1, 0);
    lua_settop(L, 0);
    ScriptScheduleData data{handler, 0.016f, nullptr};
    ScriptEngineEvent event{kScriptEventSchedule, &data};
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine()->sendScriptEvent(&event));
    }
    stack->releaseScriptHandler(handler);
}
BENCHMARK(BM_EngineCallsScriptHandler);

void BM_EngineSendsNodeEvent(benchmark::State& state) {
    LuaStack* stack = engine()->getLuaStack();
    lua_State* L = stack->getLuaState();
    Node* node = Node::create();
    node->retain();
    luaL_loadstring(L, "return function(name) end");
    lua_call(L, 0, 1);
    ScriptHandlerMgr::getInstance()->registerScriptHandler(node, toluafix_store_function(L, -1, 0),
                                                           ScriptHandlerMgr::HandlerType::NodeLifecycle);
    lua_settop(L, 0);
    int action = kScriptNodeEnter;
    ScriptObjectData data{node, &action};
    ScriptEngineEvent event{kScriptEventNode, &data};
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine()->sendScriptEvent(&event));
    }
    node->release();
}
BENCHMARK(BM_EngineSendsNodeEvent);

}  // namespace script_bench
}  // namespace bolt
