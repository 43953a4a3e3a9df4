// What a script pays to call a physics joint or world through the generated bindings, beside a
// node's setPosition: a joint or a world is not reference counted, so a call on one holds what
// keeps it (a joint its call hold, a world its scene) where a node's call holds the node.
//
//   bolt_bench_physics_calls                     one line: ns per call of each script loop
//   bolt_bench_physics_calls --only NAME --calls N
//                                                runs that loop once over N calls, prints nothing
//
// The second form is for instruction counts: bench/physics-call-instructions.sh runs it under
// callgrind, collecting only inside physicsCallsMeasuredLoop, for two counts and takes the
// difference, so that the count per call is exact and the same on every run. The loops:
//
//   loop                 the script loop alone (subtract it for the call alone)
//   node_setPosition     node:setPosition(i, 2)
//   world_setGravity     world:setGravity(g), g a table {x, y}
//   joint_setMin         limit:setMin(v), a limit joint in its world
//   joint_setStiffness   spring:setStiffness(v), a spring joint in its world
//   joint_setMaxForce    limit:setMaxForce(v), the base class's setter
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "bolt/director/Director.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/physics/PhysicsSceneHooks.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/scene/actions/ActionManager.h"
#include "bolt/scene/nodes/SceneHooksInstall.h"
#include "bolt/scripting/lua-bindings/host/LuaEngine.h"

namespace {

const char* const kLoops[] = {"loop",         "node_setPosition",   "world_setGravity",
                              "joint_setMin", "joint_setStiffness", "joint_setMaxForce"};

// The scene and its objects, kept for the run; each loop hands back what it called (a chained
// receiver, or its last result) so that nothing is optimised away and a broken call shows.
const char* const kScript = R"lua(
bench_scene = bt.Scene:createWithPhysics()
bench_scene:retain()
bench_world = bench_scene:getPhysicsWorld()
bench_world:setAutoStep(false)
local a, b = bt.Node:create(), bt.Node:create()
a:setPhysicsBody(bt.PhysicsBody:createCircle(10))
b:setPhysicsBody(bt.PhysicsBody:createCircle(10))
a:setPosition(100, 100)
b:setPosition(130, 100)
bench_scene:addChild(a)
bench_scene:addChild(b)
local origin = {x = 0, y = 0}
bench_limit = bt.PhysicsJointLimit:construct(a:getPhysicsBody(), b:getPhysicsBody(), origin, origin, 0, 50)
bench_spring = bt.PhysicsJointSpring:construct(a:getPhysicsBody(), b:getPhysicsBody(), origin, origin, 10, 1)
bench_world:addJoint(bench_limit)
bench_world:addJoint(bench_spring)
bench_world:step(1 / 60)
bench_node = a

function loop(count) local n = bench_node; for i = 1, count do n = n end return n end
function node_setPosition(count) local n = bench_node; for i = 1, count do n = n:setPosition(i % 50, 2) end return n end
function world_setGravity(count)
    local w, g = bench_world, {x = 0, y = -98}
    for i = 1, count do w:setGravity(g) end
    return w
end
function joint_setMin(count) local j = bench_limit; for i = 1, count do j:setMin(i % 7) end return j end
function joint_setStiffness(count) local j = bench_spring; for i = 1, count do j:setStiffness(10 + i % 7) end return j end
function joint_setMaxForce(count) local j = bench_limit; for i = 1, count do j:setMaxForce(1000 + i % 7) end return j end
)lua";

lua_State* setUp() {
    bolt::ActionManager::installDirectorHooks();
    bolt::Renderer::installDirectorHooks();
    bolt::Director::getInstance();
    bolt::installSceneGraphHooks();
    bolt::installPhysicsSceneHooks();
    bolt::LuaEngine* engine = bolt::LuaEngine::getInstance();
    bolt::ScriptEngineRegistry::getInstance()->setEngine(engine);
    bolt::LuaStack* stack = engine->getLuaStack();
    lua_State* L = stack->getLuaState();
    if (luaL_loadstring(L, kScript) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        std::fprintf(stderr, "physics_calls: %s\n", lua_tostring(L, -1));
        std::exit(1);
    }
    bolt::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    return L;
}

}  // namespace

// The one function callgrind collects in: the script loop and the calls it makes.
extern "C" __attribute__((noinline)) bool physicsCallsMeasuredLoop(lua_State* L, const char* name, int count) {
    lua_getglobal(L, name);
    lua_pushinteger(L, count);
    if (lua_pcall(L, 1, 1, 0) != 0) return false;
    const bool answered = lua_isuserdata(L, -1);
    lua_pop(L, 1);
    return answered;
}

int main(int argc, char** argv) {
    const char* only = nullptr;
    int calls = 200000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            only = argv[++i];
        } else if (std::strcmp(argv[i], "--calls") == 0 && i + 1 < argc) {
            calls = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--only NAME --calls N]\n", argv[0]);
            return 2;
        }
    }
    lua_State* L = setUp();
    if (only) {
        if (!physicsCallsMeasuredLoop(L, only, calls)) {
            std::fprintf(stderr, "physics_calls: the loop %s failed\n", only);
            return 1;
        }
        return 0;
    }
    std::string line = "physics_calls";
    for (const char* name : kLoops) {
        std::vector<double> runs;
        for (int run = 0; run < 7; ++run) {
            const auto start = std::chrono::steady_clock::now();
            if (!physicsCallsMeasuredLoop(L, name, calls)) {
                std::fprintf(stderr, "physics_calls: the loop %s failed\n", name);
                return 1;
            }
            runs.push_back(std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                           calls);
        }
        std::sort(runs.begin(), runs.end());
        char figure[96];
        std::snprintf(figure, sizeof figure, " %s_ns=%.1f", name, runs[runs.size() / 2]);
        line += figure;
    }
    std::printf("%s\n", line.c_str());
    return 0;
}
