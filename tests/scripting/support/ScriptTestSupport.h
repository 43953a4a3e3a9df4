#pragma once

// The fixture of the script host's tests: a director with the real action manager and renderer
// tables, a fresh Lua engine installed as the engine's script engine for every test, and the test
// bindings of ScriptTestBindings.h opened on its interpreter.

#include <gtest/gtest.h>

#include <string>

#include "bolt/director/Director.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/scene/actions/ActionManager.h"
#include "bolt/scene/nodes/SceneHooksInstall.h"
#include "bolt/scripting/lua-bindings/host/LuaEngine.h"
#include "tests/scripting/support/ScriptTestBindings.h"

namespace bolt {
namespace script_test {

inline Director* director() {
    static const bool installed = [] {
        ActionManager::installDirectorHooks();
        Renderer::installDirectorHooks();
        return true;
    }();
    (void)installed;
    return Director::getInstance();
}

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(director(), nullptr);
        installSceneGraphHooks();
        engine = LuaEngine::getInstance();
        ASSERT_NE(engine, nullptr);
        ScriptEngineRegistry::getInstance()->setEngine(engine);
        stack = engine->getLuaStack();
        L = stack->getLuaState();
        openTestBindings(L);
        lua_settop(L, 0);
    }

    void TearDown() override {
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineRegistry::getInstance()->setEngine(nullptr);
        engine = nullptr;
    }

    // Runs script text, failing the test with the script's message when it raises an error.
    void run(const std::string& code) {
        int top = lua_gettop(L);
        if (luaL_dostring(L, code.c_str()) != 0) {
            ADD_FAILURE() << "script error: " << lua_tostring(L, -1) << "\nin: " << code;
        }
        lua_settop(L, top);
    }
    // The global's value as a number (0 for anything else).
    double number(const char* global) {
        lua_getglobal(L, global);
        double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }
    std::string text(const char* global) {
        lua_getglobal(L, global);
        const char* value = lua_tostring(L, -1);
        std::string result = value ? value : "<nil>";
        lua_pop(L, 1);
        return result;
    }
    void drain() { AutoreleasePoolManager::getInstance()->getCurrentPool()->clear(); }

    LuaEngine* engine = nullptr;
    LuaStack* stack = nullptr;
    lua_State* L = nullptr;
};

}  // namespace script_test
}  // namespace bolt
