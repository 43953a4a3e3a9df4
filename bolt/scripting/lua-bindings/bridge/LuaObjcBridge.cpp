#include "bolt/scripting/lua-bindings/bridge/LuaObjcBridge.h"

#include <memory>
#include <string>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/scripting/lua-bindings/host/LuaEngine.h"
#include "bolt/scripting/lua-bindings/host/LuaExceptionGuard.h"
#include "sim/NativeClasses.h"

extern "C" {
#include <lauxlib.h>
}

namespace objc_bridge_detail {

constexpr const char* kFunctionIdTable = "lua_bridge_function_id";
constexpr const char* kRetainCountTable = "lua_bridge_function_id_retain";
constexpr const char* kStateGuardKey = "lua_bridge_state_guard";

// The interpreter the function-id operations work on. Native classes call back long after the
// script call that gave them an id, with no state at hand.
lua_State* s_bridgeState = nullptr;
// Function ids are unique for the whole run, across interpreters.
int s_lastFunctionId = 0;

// A userdata in the registry whose finalizer runs when the interpreter is closed, so that a closed
// interpreter is never used by a late call-back.
struct StateGuard {
    lua_State* state;
};

int forgetBridgeState(lua_State* state) {
    const auto* guard = static_cast<const StateGuard*>(lua_touserdata(state, 1));
    if (guard && s_bridgeState == guard->state) s_bridgeState = nullptr;
    return 0;
}

void installStateGuard(lua_State* state) {
    lua_pushstring(state, kStateGuardKey);
    lua_rawget(state, LUA_REGISTRYINDEX);
    const bool present = lua_isuserdata(state, -1);
    lua_pop(state, 1);
    if (present) return;
    auto* guard = static_cast<StateGuard*>(lua_newuserdata(state, sizeof(StateGuard)));
    guard->state = state;
    lua_newtable(state);
    lua_pushcfunction(state, forgetBridgeState);
    lua_setfield(state, -2, "__gc");
    lua_setmetatable(state, -2);
    lua_pushstring(state, kStateGuardKey);
    lua_insert(state, -2);
    lua_rawset(state, LUA_REGISTRYINDEX);
}

// Pushes registry[key], making it a new table first when it is none.
void pushRegistryTable(lua_State* state, const char* key) {
    lua_pushstring(state, key);
    lua_rawget(state, LUA_REGISTRYINDEX);
    if (lua_istable(state, -1)) return;
    lua_pop(state, 1);
    lua_newtable(state);
    lua_pushstring(state, key);
    lua_pushvalue(state, -2);
    lua_rawset(state, LUA_REGISTRYINDEX);
}

void pushRegistryValue(lua_State* state, const char* key) {
    lua_pushstring(state, key);
    lua_rawget(state, LUA_REGISTRYINDEX);
}

int pushFailure(lua_State* state, int code) {
    lua_pushboolean(state, 0);
    lua_pushinteger(state, code);
    return 2;
}

// The script table at `index` as one dictionary. Keys are texts; number keys are read as their text
// from a copy, so the walk is not disturbed. Functions become retained function ids; tables, userdata
// and coroutines are left out, and so are values under keys that are neither texts nor numbers.
sim::NativeDictionary dictionaryFromTable(lua_State* state, int index) {
    sim::NativeDictionary dictionary;
    lua_pushnil(state);
    while (lua_next(state, index) != 0) {
        const int keyType = lua_type(state, -2);
        if (keyType != LUA_TSTRING && keyType != LUA_TNUMBER) {
            lua_pop(state, 1);
            continue;
        }
        lua_pushvalue(state, -2);
        size_t keyLength = 0;
        const char* keyText = lua_tolstring(state, -1, &keyLength);
        std::string key(keyText, keyLength);
        lua_pop(state, 1);

        switch (lua_type(state, -1)) {
            case LUA_TNUMBER:
                // Double precision: ids and amounts past 2^24 must reach the native side intact.
                dictionary[key] = sim::NativeValue::fromDouble(lua_tonumber(state, -1));
                break;
            case LUA_TBOOLEAN:
                dictionary[key] = sim::NativeValue::fromBool(lua_toboolean(state, -1) != 0);
                break;
            case LUA_TSTRING: {
                size_t length = 0;
                const char* text = lua_tolstring(state, -1, &length);
                dictionary[key] = sim::NativeValue::fromString(std::string(text, length));
                break;
            }
            case LUA_TFUNCTION:
                dictionary[key] =
                    sim::NativeValue::fromInt(LuaObjcBridge::retainFunctionId(state, -1, nullptr));
                break;
            default:
                break;
        }
        lua_pop(state, 1);
    }
    return dictionary;
}

// The outcome of one native call, gathered before anything is pushed.
struct CallOutcome {
    int errorCode = 0;
    bool raised = false;
    std::string exceptionDescription;
    std::string returnType;
    size_t returnLength = 0;
    sim::NativeValue result;
};

CallOutcome invokeNativeMethod(lua_State* state, const std::string& className,
                               const std::string& methodName) {
    CallOutcome outcome;
    const std::shared_ptr<sim::NativeClass> nativeClass =
        className.find('\0') == std::string::npos ? sim::NativeClasses::classNamed(className) : nullptr;
    if (!nativeClass) {
        outcome.errorCode = LuaObjcBridge::kErrorClassNotFound;
        return outcome;
    }
    const bool hasArguments = lua_istable(state, -1);
    if (!sim::isValidSelectorName(methodName)) {
        outcome.errorCode = LuaObjcBridge::kErrorSelectorNotMade;
        return outcome;
    }
    const std::string selector = hasArguments ? methodName + ":" : methodName;
    const std::shared_ptr<const sim::NativeMethod> method = nativeClass->methodForSelector(selector);
    if (!method) {
        outcome.errorCode = LuaObjcBridge::kErrorMethodNotFound;
        return outcome;
    }
    outcome.returnType = method->signature.returnType;
    outcome.returnLength = method->signature.returnLength();

    std::vector<sim::NativeValue> arguments;
    if (hasArguments) arguments.push_back(sim::NativeValue::fromDictionary(dictionaryFromTable(state, 3)));
    outcome.raised = !method->invoke(arguments, &outcome.result, &outcome.exceptionDescription);
    if (outcome.raised) outcome.errorCode = LuaObjcBridge::kErrorExceptionOccurred;
    return outcome;
}

void pushReturnValue(lua_State* state, const CallOutcome& outcome) {
    if (outcome.returnLength == 0) {
        lua_pushnil(state);
        return;
    }
    const std::string& type = outcome.returnType;
    if (type == "@") {
        LuaObjcBridge::pushObjcValue(state, outcome.result);
    } else if (type == "c") {
        lua_pushboolean(state, outcome.result.isNumber() && outcome.result.boolValue());
    } else if (type == "i") {
        lua_pushinteger(state, outcome.result.intValue());
    } else if (type == "f") {
        lua_pushnumber(state, outcome.result.floatValue());
    } else {
        bolt::printLog("not support return type = %s", type.c_str());
        lua_pushnil(state);
    }
}

}  // namespace objc_bridge_detail

void LuaObjcBridge::openScriptTable(lua_State* state) {
    // The main state: the table may be opened from a coroutine that is long gone at call-back time.
    state = bolt::LuaStack::mainStateOf(state);
    objc_bridge_detail::s_bridgeState = state;
    objc_bridge_detail::installStateGuard(state);
    lua_newtable(state);
    lua_pushcfunction(state, &LuaObjcBridge::callStaticMethod);
    lua_setfield(state, -2, "callStaticMethod");
    lua_setglobal(state, "LuaObjcBridge");
}

int LuaObjcBridge::callStaticMethod(lua_State* state) {
    if (lua_gettop(state) != 3 || !lua_isstring(state, -3) || !lua_isstring(state, -2)) {
        return objc_bridge_detail::pushFailure(state, kErrorInvalidParameters);
    }
    size_t classLength = 0;
    size_t methodLength = 0;
    const char* className = lua_tolstring(state, -3, &classLength);
    const char* methodName = lua_tolstring(state, -2, &methodLength);
    if (!className || !methodName) return objc_bridge_detail::pushFailure(state, kErrorInvalidParameters);

    // Native methods' own exceptions are reported as code -4; only a failure of the bridge itself
    // (out of memory) becomes a script error, raised after every C++ object here is gone.
    return bolt::luaCatchException(state, [&]() -> int {
        const objc_bridge_detail::CallOutcome outcome = objc_bridge_detail::invokeNativeMethod(
            state, std::string(className, classLength), std::string(methodName, methodLength));
        if (outcome.raised) bolt::printLog("EXCEPTION THROW: %s", outcome.exceptionDescription.c_str());
        if (outcome.errorCode != 0) return objc_bridge_detail::pushFailure(state, outcome.errorCode);
        lua_pushboolean(state, 1);
        objc_bridge_detail::pushReturnValue(state, outcome);
        return 2;
    });
}

void LuaObjcBridge::pushObjcValue(lua_State* state, const sim::NativeValue& value) {
    switch (value.kind()) {
        case sim::NativeValue::Kind::Nil:
            lua_pushnil(state);
            return;
        case sim::NativeValue::Kind::Number:
            if (value.numberType() == sim::NativeValue::kBool) {
                lua_pushboolean(state, value.boolValue());
            } else if (value.numberType() == sim::NativeValue::kInt) {
                lua_pushinteger(state, value.intValue());
            } else {
                // The number as exactly as a script number holds it (a float number stays its float value).
                lua_pushnumber(state, value.doubleValue());
            }
            return;
        case sim::NativeValue::Kind::String:
            lua_pushlstring(state, value.stringValue().data(), value.stringValue().size());
            return;
        case sim::NativeValue::Kind::Dictionary:
            if (!lua_checkstack(state, 3)) {
                lua_pushnil(state);
                return;
            }
            lua_newtable(state);
            for (const auto& entry : value.dictionary()) {
                lua_pushlstring(state, entry.first.data(), entry.first.size());
                pushObjcValue(state, entry.second);
                lua_rawset(state, -3);
            }
            return;
        default: {
            const std::string description = value.description();
            lua_pushlstring(state, description.data(), description.size());
            return;
        }
    }
}

int LuaObjcBridge::retainFunctionId(lua_State* state, int index, int* retainCountOut) {
    if (retainCountOut) *retainCountOut = 0;
    if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(state) + index + 1;
    if (!lua_isfunction(state, index)) return 0;

    objc_bridge_detail::pushRegistryTable(state, objc_bridge_detail::kFunctionIdTable);
    objc_bridge_detail::pushRegistryTable(state, objc_bridge_detail::kRetainCountTable);
    const int ids = lua_gettop(state) - 1;
    const int counts = ids + 1;

    lua_pushvalue(state, index);
    lua_rawget(state, ids);
    int functionId = 0;
    if (lua_isnumber(state, -1)) {
        functionId = static_cast<int>(lua_tointeger(state, -1));
    } else {
        functionId = ++objc_bridge_detail::s_lastFunctionId;
        lua_pushvalue(state, index);
        lua_pushinteger(state, functionId);
        lua_rawset(state, ids);
    }
    lua_pop(state, 1);

    lua_pushinteger(state, functionId);
    lua_rawget(state, counts);
    const int retainCount = lua_isnumber(state, -1) ? static_cast<int>(lua_tointeger(state, -1)) + 1 : 1;
    lua_pop(state, 1);
    lua_pushinteger(state, functionId);
    lua_pushinteger(state, retainCount);
    lua_rawset(state, counts);

    lua_pop(state, 2);
    if (retainCountOut) *retainCountOut = retainCount;
    return functionId;
}

int LuaObjcBridge::pushFunctionById(int functionId) {
    lua_State* state = objc_bridge_detail::s_bridgeState;
    if (!state) return 0;
    const int top = lua_gettop(state);
    objc_bridge_detail::pushRegistryValue(state, objc_bridge_detail::kFunctionIdTable);
    if (!lua_istable(state, -1)) {
        lua_settop(state, top);
        return 0;
    }
    lua_pushnil(state);
    while (lua_next(state, -2) != 0) {
        if (lua_isnumber(state, -1) && static_cast<int>(lua_tointeger(state, -1)) == functionId) {
            // Leave only the function: the id table must not pile up under each call-back.
            lua_pop(state, 1);
            lua_remove(state, -2);
            return -1;
        }
        lua_pop(state, 1);
    }
    lua_settop(state, top);
    return 0;
}

int LuaObjcBridge::releaseFunctionId(int functionId) {
    lua_State* state = objc_bridge_detail::s_bridgeState;
    if (!state) return 0;
    const int top = lua_gettop(state);
    objc_bridge_detail::pushRegistryValue(state, objc_bridge_detail::kFunctionIdTable);
    objc_bridge_detail::pushRegistryValue(state, objc_bridge_detail::kRetainCountTable);
    const int ids = top + 1;
    const int counts = top + 2;
    if (!lua_istable(state, ids) || !lua_istable(state, counts)) {
        lua_settop(state, top);
        return 0;
    }
    lua_pushinteger(state, functionId);
    lua_rawget(state, counts);
    if (!lua_isnumber(state, -1)) {
        lua_settop(state, top);
        return 0;
    }
    const int remaining = static_cast<int>(lua_tointeger(state, -1)) - 1;
    lua_pop(state, 1);
    if (remaining > 0) {
        lua_pushinteger(state, functionId);
        lua_pushinteger(state, remaining);
        lua_rawset(state, counts);
        lua_settop(state, top);
        return remaining;
    }
    lua_pushinteger(state, functionId);
    lua_pushnil(state);
    lua_rawset(state, counts);
    lua_pushnil(state);
    while (lua_next(state, ids) != 0) {
        if (lua_isnumber(state, -1) && static_cast<int>(lua_tointeger(state, -1)) == functionId) {
            lua_pop(state, 1);
            lua_pushnil(state);
            lua_rawset(state, ids);  // clears the entry and ends the walk
            break;
        }
        lua_pop(state, 1);
    }
    lua_settop(state, top);
    return 0;
}

bolt::LuaStack* LuaObjcBridge::getScriptStack() {
    bolt::LuaEngine* engine = bolt::LuaEngine::getInstance();
    return engine ? engine->getLuaStack() : nullptr;
}

int LuaObjcBridge::callFunctionWithResults(int functionId, const bolt::LuaScriptValueMap& results,
                                           bool release) {
    lua_State* bridgeState = objc_bridge_detail::s_bridgeState;
    bolt::LuaStack* stack = bridgeState ? bolt::LuaCallbackOrigin(bridgeState).liveStack() : nullptr;
    // The results go on the stack the function was pushed on; nothing is pushed for an unknown id, so
    // no value that was already on the stack is mistaken for the function or removed with the call.
    if (!stack || pushFunctionById(functionId) == 0) {
        if (release) releaseFunctionId(functionId);
        return 0;
    }
    stack->pushScriptValueMap(results);
    const int result = stack->callFunctionOnTop(1);
    if (release) releaseFunctionId(functionId);
    return result;
}
