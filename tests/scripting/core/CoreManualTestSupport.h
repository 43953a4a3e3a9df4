#pragma once

// The fixture of the core-function tests: the script host's test bindings plus the class tables the
// core functions install into ("bt.Scene", "bt.Scheduler" and the listener classes, registered with
// plain tolua++ until the generated module provides them), then lua_bolt_open_core_manual. Scripts
// get the director's scheduler as the global "scheduler", and two helpers: fails(code) runs code
// and answers its error message (nil when it ran), count(...) answers the number of its arguments.

#include <gtest/gtest.h>

#include <string>

#include "bolt/director/Director.h"
#include "bolt/director/Scheduler.h"
#include "bolt/director/events/EventListener.h"
#include "bolt/scene/nodes/Scene.h"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/core/LuaCoreManual.h"
#include "tests/scripting/support/ScriptTestSupport.h"

namespace bolt {
namespace core_manual_test {

inline void openCoreClasses(lua_State* L) {
    const char* const types[] = {"bt.Scene",
                                 "bt.Scheduler",
                                 "bt.EventListener",
                                 "bt.EventListenerKeyboard",
                                 "bt.EventListenerTouchOneByOne",
                                 "bt.EventListenerTouchAllAtOnce",
                                 "bt.EventListenerMouse",
                                 "bt.EventListenerCustom",
                                 "bt.EventListenerAcceleration"};
    for (const char* type : types) tolua_usertype(L, type);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "bt", 0);
    tolua_beginmodule(L, "bt");
    tolua_cclass(L, "Scene", "bt.Scene", "bt.Node", nullptr);
    tolua_cclass(L, "Scheduler", "bt.Scheduler", "bt.Ref", nullptr);
    tolua_cclass(L, "EventListener", "bt.EventListener", "bt.Ref", nullptr);
    for (const char* name :
         {"EventListenerKeyboard", "EventListenerTouchOneByOne", "EventListenerTouchAllAtOnce",
          "EventListenerMouse", "EventListenerCustom", "EventListenerAcceleration"}) {
        tolua_cclass(L, name, (std::string("bt.") + name).c_str(), "bt.EventListener", nullptr);
    }
    tolua_endmodule(L);
    tolua_endmodule(L);
    registerScriptTypeName<Scene>("Scene", "bt.Scene");
    toluafix_fix_class_writes(L);
}

// The object a script global holds (null for anything else).
template <class T>
T* scriptGlobal(lua_State* L, const char* name) {
    lua_getglobal(L, name);
    auto* object = static_cast<T*>(tolua_tousertype(L, -1, nullptr));
    lua_pop(L, 1);
    return object;
}

// The helpers every core test script uses.
inline const char* kScriptHelpers = R"(
    function fails(code)
        local chunk = assert(loadstring(code))
        local ok, message = pcall(chunk)
        if ok then return nil end
        return message
    end
    function count(...) return select('#', ...) end
)";

class CoreManualTest : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        if (HasFatalFailure()) return;
        openCoreClasses(L);
        lua_bolt_open_core_manual(L);
        script_test::pushObject(L, Director::getInstance()->getScheduler(), "bt.Scheduler");
        lua_setglobal(L, "scheduler");
        run(kScriptHelpers);
    }

    // The message of the error the code raises, without the chunk's location prefix ("<none>" when
    // it raised none).
    std::string errorOf(const std::string& code) {
        lua_getglobal(L, "fails");
        lua_pushstring(L, code.c_str());
        if (lua_pcall(L, 1, 1, 0) != 0) {
            std::string problem = lua_tostring(L, -1);
            lua_pop(L, 1);
            return "helper failed: " + problem;
        }
        std::string message = lua_isnil(L, -1) ? "<none>" : lua_tostring(L, -1);
        lua_pop(L, 1);
        // "[string \"...\"]:1: " in front of the raised text.
        const std::string::size_type cut = message.find("]:");
        if (message.rfind("[string ", 0) == 0 && cut != std::string::npos) {
            const std::string::size_type text = message.find(": ", cut + 2);
            if (text != std::string::npos) message = message.substr(text + 2);
        }
        return message;
    }

    // Pushes the object under the type as the global.
    void setGlobal(const char* name, Ref* object, const char* type) {
        script_test::pushObject(L, object, type);
        lua_setglobal(L, name);
    }

    // Whether the handler id still names a stored function.
    bool handlerStored(int handler) {
        toluafix_push_function(L, handler);
        const bool stored = lua_isfunction(L, -1);
        lua_pop(L, 1);
        return stored;
    }
};

}  // namespace core_manual_test
}  // namespace bolt
