/*
 * Owns one Lua interpreter and carries calls and values between native code and scripts. init
 * opens the libraries and binding modules and leaves a pointer to the stack in the registry, where
 * fromState finds it. For a call, the function is placed below its pushed arguments and
 * scriptMessageHandler below both, so that errors are reported before the call returns. _callDepth
 * counts the calls in progress, and _scriptsStopped makes new ones refuse. Calls remove what they
 * put on the Lua stack, except callHandlerKeepingResults, whose callers clear up after reading the
 * results.
 */
#include "bolt/scripting/lua-bindings/host/LuaStack.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "bolt/director/Configuration.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/legacy/LegacyArray.h"
#include "bolt/foundation/legacy/LegacyString.h"
#include "bolt/scripting/lua-bindings/auto/lua_bolt_core_auto.hpp"
#include "bolt/scripting/lua-bindings/auto/lua_bolt_experimental_auto.hpp"
#include "bolt/scripting/lua-bindings/auto/lua_bolt_physics_auto.hpp"
#include "bolt/scripting/lua-bindings/core/LuaCoreManual.h"
#include "bolt/scripting/lua-bindings/core/LuaTileMapManual.h"
#include "bolt/scripting/lua-bindings/deprecated/LuaDeprecated.h"
#include "bolt/scripting/lua-bindings/gl/LuaOpenGL.h"
#include "bolt/scripting/lua-bindings/host/LuaBindingFrame.h"
#include "bolt/scripting/lua-bindings/host/LuaScriptFiles.h"
#include "bolt/scripting/lua-bindings/utility/LuaUtilityManual.h"
#include "bolt/scripting/lua-bindings/host/LuaValueBoxes.h"
#include "bolt/scripting/lua-bindings/host/ScriptHandlerMgr.h"
#include "bolt/scripting/lua-bindings/physics/LuaPhysicsManual.h"
#include "bolt/scripting/lua-bindings/preloads/LuaExtensions.h"
#include "bolt/scripting/lua-bindings/bridge/LuaObjcBridge.h"
#include "bolt/scripting/lua-bindings/host/tolua_fix.h"

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

extern std::unordered_map<std::string, std::string> scriptTypeNameByTypeId;

namespace bolt {
namespace lua_stack_detail {

// The registry slot that leads from an interpreter back to its stack.
const char* const kStackKey = "bolt.LuaStack";

// Joins the arguments as the two print functions show them.
std::string printText(lua_State* L) {
    // The arguments 1, nil and "a" give "1", "nil" and "a" with a tab between them. Tables and
    // functions show just their type, without an address, and no __tostring metamethod is called.
    std::string text;
    int count = lua_gettop(L);
    for (int i = 1; i <= count; ++i) {
        if (i > 1) text += '\t';
        switch (lua_type(L, i)) {
            case LUA_TTABLE:
                text += "table";
                break;
            case LUA_TNONE:
                text += "none";
                break;
            case LUA_TNIL:
                text += "nil";
                break;
            case LUA_TBOOLEAN:
                text += lua_toboolean(L, i) ? "true" : "false";
                break;
            case LUA_TFUNCTION:
                text += "function";
                break;
            case LUA_TLIGHTUSERDATA:
                text += "lightuserdata";
                break;
            case LUA_TTHREAD:
                text += "thread";
                break;
            default: {
                size_t length = 0;
                // Numbers pass lua_isstring too, and lua_tolstring turns them into strings in
                // place. The explicit length keeps zero bytes inside a string. Full userdata fails
                // the test and shows its type name.
                const char* s = lua_isstring(L, i) ? lua_tolstring(L, i, &length) : nullptr;
                if (s) {
                    text.append(s, length);
                } else {
                    text += lua_typename(L, lua_type(L, i));
                }
            }
        }
    }
    return text;
}

int scriptPrint(lua_State* L) {
    // Debug output of the game's scripts is built (so that it can fail the same way) and dropped.
    (void)printText(L);
    return 0;
}

int scriptReleasePrint(lua_State* L) {
    {
        std::string text = printText(L);
        // The text goes in as an argument rather than as the format, so percent signs in script
        // output are printed as they are.
        printLog("[LUA-print] %s", text.c_str());
    }
    return 0;
}

// The message handler of every protected call: the script-side handler named by upvalue 1 sees the
// error first; then the error goes to standard error with a traceback, so that no script error is
// lost. Upvalue 2 is the stack that made the call. Once scripts are stopped only the first error is
// reported, and no script function runs for it: the stop's error is raised from a debug hook, where
// the interpreter runs no hooks, so a handler (or a traceback function the game put in place) that
// ran on would be beyond the stop's reach.
int scriptMessageHandler(lua_State* L) {
    // Index 1 holds the error value. It stays there while the steps below push their own values
    // above it, and it is what the failed call finally answers.
    int message = lua_gettop(L) >= 1 ? 1 : 0;
    if (message == 0) {
        lua_pushnil(L);
        message = 1;
    }
    auto* stack = static_cast<LuaStack*>(lua_touserdata(L, lua_upvalueindex(2)));
    const bool stopped = stack && stack->scriptsStopped();
    // The error value is already on top here, so it is passed on unchanged and without a second
    // report.
    if (stopped && !stack->firstErrorSinceStop()) return 1;
    if (!stopped) {
        // The raw read skips a metatable on the globals, so looking for a handler that is not
        // defined cannot raise another error.
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_rawget(L, LUA_GLOBALSINDEX);
        if (lua_isfunction(L, -1)) {
            lua_pushvalue(L, message);
            // An error inside the script-side handler is popped and dropped, so the original one
            // still reaches the log.
            if (lua_pcall(L, 1, 0, 0) != 0) lua_pop(L, 1);
        } else {
            lua_pop(L, 1);
        }
    }

    lua_pushliteral(L, "debug");
    lua_rawget(L, LUA_GLOBALSINDEX);
    bool traced = false;
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "traceback");
        // While scripts are stopped, a traceback function written in Lua is passed over and the
        // plain message is logged instead.
        if (stopped ? lua_iscfunction(L, -1) != 0 : lua_isfunction(L, -1)) {
            if (lua_isstring(L, message)) {
                lua_pushvalue(L, message);
            } else {
                // debug.traceback gives a message that is not a string straight back, without a
                // trace. Passing the name of its type instead still yields one.
                lua_pushstring(L, luaL_typename(L, message));
            }
            // Level 1 would be this handler itself, so the trace begins one level further out,
            // where the error was raised.
            lua_pushinteger(L, 2);
            traced = lua_pcall(L, 2, 1, 0) == 0 && lua_isstring(L, -1);
        }
    }
    const char* text = traced ? lua_tostring(L, -1) : lua_tostring(L, message);
    BOLT_LOG_ERROR("%s", text ? text : "(error object is not a string)");
    // Drops the debug table, the trace and whatever else was pushed, so that the error value is
    // the single result.
    lua_settop(L, message);
    return 1;
}

// The order of the two pushes fixes the upvalue numbers that scriptMessageHandler reads: the
// global's name is 1, the stack is 2.
void pushMessageHandler(lua_State* L, const char* globalName, LuaStack* stack) {
    lua_pushstring(L, globalName);
    lua_pushlightuserdata(L, stack);
    lua_pushcclosure(L, scriptMessageHandler, 2);
}

// A script number as native callers see it: truncated toward zero to 32 bits; 0 when it does not fit.
int numberToInt(lua_Number n) {
    // The bounds lie just inside the 64-bit range, because converting a larger double to int64_t
    // is undefined. The test is written as a negation so that NaN, which fails both comparisons,
    // gives 0 as well. Within the bounds the low 32 bits are kept: 3.9 gives 3, -3.9 gives -3 and
    // 4294967295 gives -1.
    if (!(n > -9.2e18 && n < 9.2e18)) return 0;
    return static_cast<int>(static_cast<uint32_t>(static_cast<int64_t>(n)));
}

}  // namespace lua_stack_detail

// The stack comes back autoreleased, so a caller that keeps it must retain it. Null means that
// either the allocation or init failed.
LuaStack* LuaStack::create() {
    auto* stack = new (std::nothrow) LuaStack();
    if (!stack) return nullptr;
    if (!stack->init()) {
        delete stack;
        return nullptr;
    }
    stack->autorelease();
    return stack;
}

LuaStack::~LuaStack() {
    clearScriptCipher();
    if (_state) {
        lua_close(_state);
        _state = nullptr;
    }
}

// Coroutines share the registry with their main state, so this works from either. Without the
// slot, lua_touserdata sees nil and the answer is null.
LuaStack* LuaStack::fromState(lua_State* state) {
    if (!state) return nullptr;
    lua_pushstring(state, lua_stack_detail::kStackKey);
    lua_rawget(state, LUA_REGISTRYINDEX);
    auto* stack = static_cast<LuaStack*>(lua_touserdata(state, -1));
    lua_pop(state, 1);
    return stack;
}

// Maps a coroutine to the interpreter's main state. A state that leads to no stack is answered
// unchanged.
lua_State* LuaStack::mainStateOf(lua_State* state) {
    LuaStack* stack = fromState(state);
    return stack && stack->getLuaState() ? stack->getLuaState() : state;
}

bool LuaStack::init() {
    _state = luaL_newstate();
    if (!_state) return false;
    lua_State* L = _state;
    luaL_openlibs(L);
    // Stored before the binding modules open, so that fromState can already find this stack while
    // they register.
    lua_pushstring(L, lua_stack_detail::kStackKey);
    lua_pushlightuserdata(L, this);
    lua_rawset(L, LUA_REGISTRYINDEX);

    tolua_open(L);
    toluafix_open(L);

    lua_pushcfunction(L, lua_stack_detail::scriptPrint);
    lua_setglobal(L, "print");
    lua_pushcfunction(L, lua_stack_detail::scriptReleasePrint);
    lua_setglobal(L, "release_print");

    // This map is global to the program and not part of the stack, so whatever it holds here was
    // put in before this interpreter's modules were opened.
    scriptTypeNameByTypeId.clear();

    // The binding modules, in their launch order. The generated modules register into the table on
    // top of the stack: the globals.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_bolt_bind_core(L);
    lua_bolt_open_opengl_manual(L);
    lua_bolt_open_core_manual(L);
    lua_bolt_open_utils(L);
    lua_bolt_open_math_manual(L);
    lua_bolt_bind_experimental(L);
    lua_bolt_open_experimental_manual(L);
    lua_bolt_open_glnode_draw_handler(L);
    lua_bolt_bind_physics(L);
    lua_bolt_open_physics_manual(L);
    // Takes away the globals table pushed for the modules above. The ones that follow are opened
    // without it.
    lua_pop(L, 1);
    LuaObjcBridge::openScriptTable(L);
    lua_bolt_open_deprecated_classes(L);
    lua_bolt_open_deprecated_array_helpers(L);
    lua_bolt_open_script_handler_mgr(L);
    lua_bolt_open_extension_preloads(L);
    lua_bolt_preload_socket_library(L);
    lua_settop(L, 0);
    // Scripts store functions in class tables (bt.Node.EventDispatcher); tolua++ alone cannot.
    toluafix_fix_class_writes(L);
    toluafix_speed_class_reads(L);

    // This needs package.loaders, which luaL_openlibs created above.
    installPackageLoader(scriptPackageLoader);
    return true;
}

// The built-in key and signature are the fallbacks, and each can be replaced by its own
// configuration setting. The sizes are passed along, so the bytes need not end at a zero.
void LuaStack::setScriptCipherFromConfiguration() {
    Configuration* configuration = Configuration::getInstance();
    std::string key = script_files::kDefaultScriptKey;
    std::string signature = script_files::kDefaultScriptSignature;
    if (configuration) {
        key = configuration->getValue(script_files::kScriptKeySetting, Value(key)).asString();
        signature =
            configuration->getValue(script_files::kScriptSignatureSetting, Value(signature)).asString();
    }
    setScriptCipher(reinterpret_cast<const unsigned char*>(key.data()), static_cast<int>(key.size()),
                    reinterpret_cast<const unsigned char*>(signature.data()),
                    static_cast<int>(signature.size()));
}

void LuaStack::appendScriptSearchPath(const char* path) {
    lua_State* L = _state;
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "path");
    const char* current = lua_tostring(L, -1);
    // With "a/?.lua" as the current path, adding "src" gives "a/?.lua;src/?.lua". The new entry
    // comes last, so the places already listed are searched first.
    lua_pushfstring(L, "%s;%s/?.lua", current ? current : "", path ? path : "");
    lua_setfield(L, -3, "path");
    lua_pop(L, 2);
}

void LuaStack::installPackageLoader(lua_CFunction loader) {
    if (!loader) return;
    lua_State* L = _state;
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    if (lua_istable(L, -1)) {
        int count = static_cast<int>(lua_objlen(L, -1));
        // Makes room at position 2 by moving the later loaders up, from the last one down so that
        // none is overwritten before it has moved. With four loaders, 4 goes to 5, 3 to 4 and 2 to
        // 3. Position 1, which in a fresh interpreter looks in package.preload, keeps its
        // precedence over the new loader.
        for (int i = count; i >= 2; --i) {
            lua_rawgeti(L, -1, i);
            lua_rawseti(L, -2, i + 1);
        }
        lua_pushcfunction(L, loader);
        lua_rawseti(L, -2, 2);
    }
    lua_pop(L, 2);
}

// require runs a module again only when package.loaded has no entry for it, so the entry is set to
// nil first. The chunk returns no value, so a reload that ran answers 0, while a null or empty
// name answers 1.
int LuaStack::reloadModule(const char* moduleName) {
    if (!moduleName || !*moduleName) return 1;
    lua_State* L = _state;
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaded");
    lua_pushstring(L, moduleName);
    lua_gettable(L, -2);
    if (!lua_isnil(L, -1)) {
        lua_pushstring(L, moduleName);
        lua_pushnil(L);
        lua_settable(L, -4);
    }
    lua_pop(L, 3);
    std::string code = std::string("require '") + moduleName + "'";
    return runString(code.c_str());
}

void LuaStack::forgetScriptObject(Ref* object) {
    if (object) toluafix_forget_object(_state, object->_luaID);
}

void LuaStack::forgetPlainScriptObject(void* object) {
    if (object && _state) toluafix_forget_plain_object(_state, object);
}

void LuaStack::releaseScriptHandler(int handler) {
    toluafix_release_function(_state, handler);
}

// Stores the same function once more, so that the copy has an id of its own beside the original.
// The answer is -1 when the given id leads to no function.
int LuaStack::duplicateScriptHandler(int handler) {
    if (!pushHandlerFunction(handler)) return -1;
    return toluafix_store_function(_state, -1, 0);
}

int LuaStack::runString(const char* code) {
    if (!code) return 0;
    luaL_loadstring(_state, code);
    return callFunctionOnTop(0);
}

int LuaStack::runScriptFile(const char* filename) {
    return runFile(filename, nullptr, nullptr);
}

// Tells a script that answered 0 from one that failed, which runScriptFile cannot do. On failure
// the result is set to 0 and the error text says why.
bool LuaStack::runScriptFileChecked(const char* filename, int* result, std::string* error) {
    bool failed = false;
    const int answered = runFile(filename, &failed, error);
    if (result) *result = failed ? 0 : answered;
    return !failed;
}

// The failure flag is written only on failure, so a caller must set it to false beforehand.
int LuaStack::runFile(const char* filename, bool* failed, std::string* error) {
    const auto fail = [&](const std::string& why) {
        if (failed) *failed = true;
        if (error) *error = why;
        return 0;
    };
    if (!filename || !*filename) return fail("no script file named");
    std::string name = filename;
    // The extension is removed first and then chosen by what exists: "main", "main.lua" and
    // "main.luac" all become "main", and then "main.lua" is taken before "main.luac". When neither
    // exists, the bare name goes on to the lookup.
    size_t luac = name.rfind(".luac");
    if (luac != std::string::npos) {
        name.erase(luac);
    } else if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".lua") == 0) {
        name.erase(name.size() - 4);
    }
    FileUtils* files = FileUtils::getInstance();
    if (files->isFileExist(name + ".lua")) {
        name += ".lua";
    } else if (files->isFileExist(name + ".luac")) {
        name += ".luac";
    }
    std::string fullPath = files->fullPathForFilename(name);
    Data data = files->getDataFromFile(fullPath);
    if (data.isNull()) return fail("it cannot be read");
    int status = loadChunk(_state, reinterpret_cast<const char*>(data.getBytes()),
                           static_cast<int>(data.getSize()), fullPath.c_str());
    if (status != 0) {
        const char* message = lua_tostring(_state, -1);
        // Copied before the pop, because Lua may collect the string once it has left the stack.
        const std::string why = message ? message : fullPath;
        lua_pop(_state, 1);
        // A caller that takes the message reports it itself.
        if (!error) BOLT_LOG_ERROR("%s", why.c_str());
        return fail(why);
    }
    return callOnTop(0, failed, error);
}

// A global that is missing or not a function answers 0, the same as a function that returned 0.
int LuaStack::callGlobalFunction(const char* functionName) {
    if (!functionName) return 0;
    lua_getglobal(_state, functionName);
    if (!lua_isfunction(_state, -1)) {
        lua_pop(_state, 1);
        return 0;
    }
    return callFunctionOnTop(0);
}

void LuaStack::clearStack() {
    lua_settop(_state, 0);
}

void LuaStack::pushInteger(int value) {
    lua_pushinteger(_state, value);
}

void LuaStack::pushFloat(float value) {
    lua_pushnumber(_state, value);
}

void LuaStack::pushLong(long value) {
    // With Lua's usual double as lua_Number, integers are exact up to 2^53; a larger long is
    // rounded to a nearby value.
    lua_pushnumber(_state, static_cast<lua_Number>(value));
}

void LuaStack::pushBoolean(bool value) {
    lua_pushboolean(_state, value);
}

void LuaStack::pushString(const char* text) {
    lua_pushstring(_state, text);
}

void LuaStack::pushString(const char* text, int length) {
    lua_pushlstring(_state, text, length > 0 ? static_cast<size_t>(length) : 0);
}

void LuaStack::pushNil() {
    lua_pushnil(_state);
}

void LuaStack::pushRefObject(Ref* object, const char* typeName) {
    if (!object) {
        lua_pushnil(_state);
        return;
    }
    // The address of _luaID is handed over along with the object. forgetScriptObject later passes
    // the same field back to drop the script's side of it.
    toluafix_push_object(_state, static_cast<int>(object->_ID), &object->_luaID, object, typeName);
}

// Pushes one value for a kind it knows and nothing for another. The map and list versions compare
// the stack height to tell the two apart, so a new kind must push exactly one value as well. Maps
// and lists nested in one another are built by recursion.
void LuaStack::pushScriptValue(const LuaScriptValue& value) {
    switch (value.getKind()) {
        case LuaScriptValue::kInteger:
            pushInteger(value.intValue());
            break;
        case LuaScriptValue::kFloat:
            pushFloat(value.floatValue());
            break;
        case LuaScriptValue::kBoolean:
            pushBoolean(value.booleanValue());
            break;
        case LuaScriptValue::kString:
            pushString(value.stringValue().c_str(), static_cast<int>(value.stringValue().size()));
            break;
        case LuaScriptValue::kMap:
            pushScriptValueMap(value.mapValue());
            break;
        case LuaScriptValue::kList:
            pushScriptValueList(value.listValue());
            break;
        case LuaScriptValue::kObject:
            pushRefObject(value.objectValue(), value.objectTypeName().c_str());
            break;
        default:
            break;
    }
}

void LuaStack::pushScriptValueMap(const LuaScriptValueMap& map) {
    lua_newtable(_state);
    for (const auto& entry : map) {
        // The key is pushed before its value because lua_rawset takes both from the top, with the
        // table then at -3. If no value followed, the key alone is popped again.
        lua_pushlstring(_state, entry.first.data(), entry.first.size());
        int top = lua_gettop(_state);
        pushScriptValue(entry.second);
        if (lua_gettop(_state) == top) {
            lua_pop(_state, 1);  // a value with no script form
            continue;
        }
        lua_rawset(_state, -3);
    }
}

void LuaStack::pushScriptValueList(const LuaScriptValueList& list) {
    lua_newtable(_state);
    int index = 1;
    for (const auto& value : list) {
        int top = lua_gettop(_state);
        pushScriptValue(value);
        // A skipped value uses up no index: of three values whose second pushes nothing, the
        // others land at 1 and 2. A null object is different, as it pushes nil and does take an
        // index.
        if (lua_gettop(_state) == top) continue;
        lua_rawseti(_state, -2, index++);
    }
}

// On success the function is left on top; otherwise whatever was pushed is removed, so a false
// answer leaves the stack height unchanged.
bool LuaStack::pushHandlerFunction(int handler) {
    toluafix_push_function(_state, handler);
    if (!lua_isfunction(_state, -1)) {
        lua_pop(_state, 1);
        return false;
    }
    return true;
}

int LuaStack::callFunctionOnTop(int numArgs) {
    return callOnTop(numArgs, nullptr, nullptr);
}

void LuaStack::setScriptsStopped(bool stopped) {
    if (!stopped) {
        _scriptsStopped.store(false);
        return;
    }
    // A request repeated while the first still stands reports nothing new.
    if (_scriptsStopped.load()) return;
    // Cleared before the flag below goes up, so that code which sees the stop also finds its first
    // error still unreported.
    _stopReported.store(false);
    _scriptsStopped.store(true);
}

// Expects the function and its arguments on top and removes them when it refuses, so the caller
// can return at once. When it answers false the stack is untouched.
bool LuaStack::refuseWhileStopped(int numArgs) {
    if (!_scriptsStopped.load()) return false;
    lua_pop(_state, numArgs + 1);
    return true;
}

// Expects the function with its arguments above it, and removes them whatever happens. The failure
// flag and the error text are written only on failure, so the flag must start out false.
int LuaStack::callOnTop(int numArgs, bool* failed, std::string* error) {
    lua_State* L = _state;
    if (numArgs < 0) numArgs = 0;
    if (refuseWhileStopped(numArgs)) {
        if (failed) *failed = true;
        if (error) *error = "interrupted";
        return 0;
    }
    if (!lua_isfunction(L, -(numArgs + 1))) {
        lua_pop(L, numArgs + 1);
        if (failed) *failed = true;
        if (error) *error = "no function to call";
        return 0;
    }
    lua_stack_detail::pushMessageHandler(L, "__G__ERROR_TRACKBACK__", this);
    // Moves the handler below the function. With two arguments, f a b h becomes h f a b; on an
    // otherwise empty stack the top is then 4 and the handler's index 4 - 2 - 1 = 1. The index is
    // absolute, so it stays valid while the call changes the top.
    lua_insert(L, -(numArgs + 2));
    int handlerIndex = lua_gettop(L) - numArgs - 1;

    // Counts nested calls too. interrupt and reportScriptAssert take 0 to mean that no script call
    // is running, so each increment needs its decrement on failure as well.
    ++_callDepth;
    int status = lua_binding::protectedCall(L, numArgs, 1, handlerIndex);
    --_callDepth;
    if (status) {
        if (failed) *failed = true;
        if (error) {
            // The message handler already logged it with its traceback; the caller gets the message.
            const char* message = lua_tostring(L, -1);
            *error = message ? message : "(error object is not a string)";
        }
        lua_pop(L, 2);  // the error and the handler
        return 0;
    }
    int result = 0;
    // true gives 1 and false 0. lua_isnumber also accepts strings that read as numbers, so "12"
    // gives 12. Other results, nil among them, give 0.
    if (lua_type(L, -1) == LUA_TBOOLEAN) {
        result = lua_toboolean(L, -1) ? 1 : 0;
    } else if (lua_isnumber(L, -1)) {
        result = lua_stack_detail::numberToInt(lua_tonumber(L, -1));
    }
    lua_pop(L, 2);
    return result;
}

int LuaStack::callHandler(int handler, int numArgs) {
    return callHandlerChecked(handler, numArgs, nullptr);
}

// Unlike callOnTop, this writes the failure flag on success as well, so the caller need not set it
// beforehand.
int LuaStack::callHandlerChecked(int handler, int numArgs, bool* failed) {
    lua_State* L = _state;
    if (numArgs < 0) numArgs = 0;
    // A binding that runs a handler synchronously keeps what it had pushed below the arguments.
    int base = lua_gettop(L) - numArgs;
    if (base < 0) base = 0;
    int result = 0;
    // Stays true when the id leads to no function, so that a missing handler is reported as a
    // failure.
    bool callFailed = true;
    if (pushHandlerFunction(handler)) {
        // The arguments were pushed before the function, so the function is moved below them,
        // where the call expects it.
        if (numArgs > 0) lua_insert(L, -(numArgs + 1));
        callFailed = false;
        result = callOnTop(numArgs, &callFailed, nullptr);
    }
    // With five values on the stack and two arguments, the base is 3, and those three values are
    // left. This also removes the arguments when no function was found for them.
    lua_settop(L, base);
    if (failed) *failed = callFailed;
    return result;
}

// After true, the message handler lies at base + 1 and the results above it, and the caller must
// set the top back to base when done. After false, the stack is already back there.
bool LuaStack::callHandlerKeepingResults(int handler, int numArgs, int numResults, int* base) {
    lua_State* L = _state;
    if (numArgs < 0) numArgs = 0;
    *base = lua_gettop(L) - numArgs;
    if (*base < 0) *base = 0;
    // An id without a function is a failed call, not a successful one with no results.
    if (!pushHandlerFunction(handler)) {
        lua_settop(L, *base);
        return false;
    }
    if (numArgs > 0) lua_insert(L, -(numArgs + 1));
    if (refuseWhileStopped(numArgs)) return false;
    lua_stack_detail::pushMessageHandler(L, "__G__TRACKBACK__", this);
    lua_insert(L, -(numArgs + 2));
    int handlerIndex = lua_gettop(L) - numArgs - 1;

    // A negative count becomes 0. Passed on as it is, -1 would be LUA_MULTRET and leave as many
    // results as the function returned.
    int wanted = numResults > 0 ? numResults : 0;
    ++_callDepth;
    int error = lua_binding::protectedCall(L, numArgs, wanted, handlerIndex);
    --_callDepth;
    if (error) {
        lua_settop(L, *base);
        return false;
    }
    return true;
}

// Answers 0 when the call failed and also when no results were asked for, even though the handler
// ran in that case. Otherwise it answers 1, whether or not a result could be converted.
int LuaStack::callHandlerCollectResults(int handler, int numArgs, int numResults, __Array* results) {
    lua_State* L = _state;
    int base = 0;
    if (!callHandlerKeepingResults(handler, numArgs, numResults, &base)) return 0;
    if (numResults <= 0) {
        lua_settop(L, base);
        return 0;
    }
    // Results are read from the top down, so the last one is added first: a handler that returns
    // 1, 2 gives 2, 1. Values without a native form are left out, so the array can gain fewer than
    // numResults entries.
    for (int i = 0; i < numResults; ++i) {
        Ref* object = nullptr;
        switch (lua_type(L, -1)) {
            case LUA_TBOOLEAN:
                object = __Bool::create(lua_toboolean(L, -1) != 0);
                break;
            case LUA_TNUMBER:
                object = __Double::create(lua_tonumber(L, -1));
                break;
            case LUA_TSTRING: {
                size_t length = 0;
                const char* text = lua_tolstring(L, -1, &length);
                // Built from pointer and length, so zero bytes inside the script's string are
                // kept.
                object = __String::create(std::string(text, length));
                break;
            }
            case LUA_TUSERDATA: {
                // Only engine objects: another library's userdata (a file handle) holds no Ref.
                // tolua++ leaves values behind when it looks at such a userdata, hence the settop.
                const int top = lua_gettop(L);
                tolua_Error err;
                bool isObject = tolua_isusertype(L, top, "bt.Ref", 0, &err) != 0;
                lua_settop(L, top);
                if (isObject) object = static_cast<Ref*>(tolua_tousertype(L, top, nullptr));
                break;
            }
            default:
                break;  // nil, tables and functions have no native form here
        }
        if (object && results) results->addObject(object);
        lua_pop(L, 1);
    }
    lua_settop(L, base);
    return 1;
}

int LuaStack::callHandlerWithResults(int handler, int numArgs, int numResults,
                                     const ResultsCallback& callback) {
    lua_State* L = _state;
    int base = 0;
    if (!callHandlerKeepingResults(handler, numArgs, numResults, &base)) return 0;
    // The callback finds the results on top of the stack, the first at -numResults and the last at
    // -1. It must read them before it returns, because they are removed right after.
    if (numResults > 0 && callback) callback(L, numResults);
    // Whatever the callback left, only the handler and what lay below the call remain.
    lua_settop(L, base);
    return 1;
}

bool LuaStack::reportScriptAssert(const char* message) {
    // luaL_error jumps to the nearest protected call. With no script call running there is none
    // from this stack to catch it, and Lua would end in its panic function, so the caller is told
    // false instead.
    if (_callDepth == 0) return false;
    luaL_error(_state, "ASSERT FAILED ON LUA EXECUTE: %s", message ? message : "unknown");
    return true;
}

void LuaStack::setScriptCipher(const unsigned char* key, int keyLength, const unsigned char* signature,
                               int signatureLength) {
    // The old cipher goes first, so arguments that are refused below leave decryption off rather
    // than the earlier key in use.
    clearScriptCipher();
    if (!key || !signature || keyLength <= 0 || signatureLength <= 0) return;
    _cipherKey = static_cast<unsigned char*>(std::malloc(keyLength));
    _signature = static_cast<unsigned char*>(std::malloc(signatureLength));
    // If just one of the two allocations succeeded, clearing frees it, so a key is not kept
    // without its signature.
    if (!_cipherKey || !_signature) {
        clearScriptCipher();
        return;
    }
    std::memcpy(_cipherKey, key, keyLength);
    std::memcpy(_signature, signature, signatureLength);
    _cipherKeyLength = keyLength;
    _signatureLength = signatureLength;
    // Set last, once both copies and their lengths are in place. The caller's buffers are no
    // longer needed after this.
    _cipherEnabled = true;
}

// free accepts null, so this can run when no cipher is set and more than once in a row.
void LuaStack::clearScriptCipher() {
    std::free(_cipherKey);
    std::free(_signature);
    _cipherKey = nullptr;
    _signature = nullptr;
    _cipherKeyLength = 0;
    _signatureLength = 0;
    _cipherEnabled = false;
}

}  // namespace bolt
