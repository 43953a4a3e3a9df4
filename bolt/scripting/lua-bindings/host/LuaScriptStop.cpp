#include "bolt/scripting/lua-bindings/host/LuaScriptStop.h"

#include <atomic>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "bolt/scripting/lua-bindings/host/LuaBindingFrame.h"
#include "bolt/scripting/lua-bindings/host/LuaStack.h"

namespace bolt::lua_script_stop {
namespace {

// The stack whose scripts a stop reaches. A signal handler reads it, so it is a lock-free atomic
// of its own rather than the path through the engine.
std::atomic<LuaStack*> stoppableStack{nullptr};
static_assert(std::atomic<LuaStack*>::is_always_lock_free, "read from signal handlers");

// The coroutines running now, outermost first: the one that runs and each one waiting in a resume
// for it. Every resume puts its coroutine here and takes it off when it returns, so a stop reaches
// a coroutine that loops and those below it, made before the request or not; one that waits in a
// yield gets it when it is resumed (prepareThread). Written on the scripts' thread; read by
// interrupt, which runs there too (a signal handler that interrupted it). Each resume takes one of
// the interpreter's 200 C levels, so the bound is reached only by resumes that C code nests past
// that count.
constexpr int kMaxRunningThreads = 256;
std::atomic<lua_State*> runningThreads[kMaxRunningThreads];
std::atomic<int> runningThreadCount{0};
static_assert(std::atomic<lua_State*>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "read from signal handlers");

bool scriptsStopped() {
    LuaStack* stack = stoppableStack.load();
    return stack != nullptr && stack->scriptsStopped();
}

// An xpcall's message handler is not called for the stop's error: called from this hook it would
// run with the interpreter's hooks off, beyond the stop's reach (a handler that loops would need a
// second request). One that runs for another error meets the stop at its first instruction and
// ends here too.
void raiseInterrupted(lua_State* L, lua_Debug*) {
    lua_binding::passMessageHandlerBy(L);
    luaL_error(L, "interrupted");
}

// Each instruction the thread runs from now on raises "interrupted".
void stopThread(lua_State* L) {
    lua_sethook(L, raiseInterrupted, LUA_MASKCOUNT, 1);
}

// A coroutine about to run keeps up with the stop: stopped while scripts are, and rid of a stop
// that has been lifted since it last ran (it may have been stopped while it waited in a yield).
void prepareThread(lua_State* co) {
    if (scriptsStopped()) {
        stopThread(co);
    } else if (lua_gethook(co) == raiseInterrupted) {
        lua_sethook(co, nullptr, 0, 0);
    }
}

// ---- coroutine.resume and coroutine.wrap, as the coroutine library has them ----

enum CoroutineStatus { kRunning, kSuspended, kNormal, kDead };
const char* const kStatusNames[] = {"running", "suspended", "normal", "dead"};

CoroutineStatus statusOf(lua_State* L, lua_State* co) {
    if (L == co) return kRunning;
    switch (lua_status(co)) {
        case LUA_YIELD:
            return kSuspended;
        case 0: {
            lua_Debug ar;
            if (lua_getstack(co, 0, &ar) > 0) return kNormal;  // it has frames: it resumed another
            return lua_gettop(co) == 0 ? kDead : kSuspended;   // not started yet when its function waits
        }
        default:  // ended by an error
            return kDead;
    }
}

// Resumes the coroutine with the `count` values on top of L, listed as running meanwhile. The
// number of values it yielded or returned, moved onto L; -1 with the error value on L when it
// cannot be resumed or failed.
int resumeListed(lua_State* L, lua_State* co, int count) {
    const CoroutineStatus status = statusOf(L, co);
    if (!lua_checkstack(co, count)) luaL_error(L, "too many arguments to resume");
    if (status != kSuspended) {
        lua_pushfstring(L, "cannot resume %s coroutine", kStatusNames[status]);
        return -1;
    }
    const int listed = runningThreadCount.load();
    if (listed >= kMaxRunningThreads) luaL_error(L, "coroutines nested too deep");
    lua_xmove(L, co, count);
    lua_setlevel(L, co);
    runningThreads[listed].store(co);
    runningThreadCount.store(listed + 1);
    prepareThread(co);
    const int result = lua_resume(co, count);
    runningThreadCount.store(listed);
    // Nothing that ran in the coroutine is still running: a native call cannot wait in a yield.
    lua_binding::letGoOfEndedCalls(__builtin_frame_address(0));
    if (result == 0 || result == LUA_YIELD) {
        const int values = lua_gettop(co);
        if (!lua_checkstack(L, values + 1)) luaL_error(L, "too many results to resume");
        lua_xmove(co, L, values);
        return values;
    }
    lua_xmove(co, L, 1);
    return -1;
}

int engineResume(lua_State* L) {
    lua_State* co = lua_tothread(L, 1);
    luaL_argcheck(L, co, 1, "coroutine expected");
    const int values = resumeListed(L, co, lua_gettop(L) - 1);
    if (values < 0) {
        lua_pushboolean(L, 0);
        lua_insert(L, -2);
        return 2;
    }
    lua_pushboolean(L, 1);
    lua_insert(L, -(values + 1));
    return values + 1;
}

// The function coroutine.wrap answers; its one upvalue is the coroutine.
int wrappedCoroutine(lua_State* L) {
    lua_State* co = lua_tothread(L, lua_upvalueindex(1));
    const int values = resumeListed(L, co, lua_gettop(L));
    if (values >= 0) return values;
    // The coroutine's error goes on in the caller, led by the caller's place.
    if (lua_isstring(L, -1)) {
        luaL_where(L, 1);
        lua_insert(L, -2);
        lua_concat(L, 2);
    }
    return lua_error(L);
}

int engineWrap(lua_State* L) {
    lua_State* co = lua_newthread(L);
    luaL_argcheck(L, lua_isfunction(L, 1) && !lua_iscfunction(L, 1), 1, "Lua function expected");
    lua_pushvalue(L, 1);
    lua_xmove(L, co, 1);
    lua_pushcclosure(L, wrappedCoroutine, 1);
    return 1;
}

// ---- debug.sethook and debug.gethook, as the debug library has them ----

// The registry key of the table of script hooks by thread.
char kHooksKey = 'h';

void pushHookTable(lua_State* L) {
    lua_pushlightuserdata(L, &kHooksKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_createtable(L, 0, 1);
    lua_pushlightuserdata(L, &kHooksKey);
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Calls the thread's script hook with the event's name and line.
void callScriptHook(lua_State* L, lua_Debug* ar) {
    static const char* const kEventNames[] = {"call", "return", "line", "count", "tail return"};
    lua_pushlightuserdata(L, &kHooksKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, L);
    lua_rawget(L, -2);
    if (!lua_isfunction(L, -1)) return;
    lua_pushstring(L, kEventNames[ar->event]);
    if (ar->currentline >= 0) {
        lua_pushinteger(L, ar->currentline);
    } else {
        lua_pushnil(L);
    }
    lua_call(L, 2, 0);
}

// The thread a debug function names in its first argument (*first is then 1), else the caller's.
lua_State* namedThread(lua_State* L, int* first) {
    if (lua_isthread(L, 1)) {
        *first = 1;
        return lua_tothread(L, 1);
    }
    *first = 0;
    return L;
}

// The library's sethook, except while scripts are stopped: then the thread it names keeps the stop
// and the caller ends with "interrupted". A loop that clears the hook on every turn would otherwise
// take the stop away as soon as it came.
int engineSethook(lua_State* L) {
    int arg = 0;
    lua_State* target = namedThread(L, &arg);
    lua_Hook hook = nullptr;
    int mask = 0;
    int count = 0;
    if (lua_isnoneornil(L, arg + 1)) {
        lua_settop(L, arg + 1);
    } else {
        const char* events = luaL_checkstring(L, arg + 2);
        luaL_checktype(L, arg + 1, LUA_TFUNCTION);
        count = luaL_optint(L, arg + 3, 0);
        hook = callScriptHook;
        if (std::strchr(events, 'c')) mask |= LUA_MASKCALL;
        if (std::strchr(events, 'r')) mask |= LUA_MASKRET;
        if (std::strchr(events, 'l')) mask |= LUA_MASKLINE;
        if (count > 0) mask |= LUA_MASKCOUNT;
    }
    if (!scriptsStopped()) {
        pushHookTable(L);
        lua_pushlightuserdata(L, target);
        lua_pushvalue(L, arg + 1);
        lua_rawset(L, -3);
        lua_pop(L, 1);
        lua_sethook(target, hook, mask, count);
        // A stop that came while the hook was being replaced is set again below.
        if (!scriptsStopped()) return 0;
    }
    stopThread(target);
    lua_binding::passMessageHandlerBy(L);
    return luaL_error(L, "interrupted");
}

int engineGethook(lua_State* L) {
    int arg = 0;
    lua_State* target = namedThread(L, &arg);
    const int mask = lua_gethookmask(target);
    const lua_Hook hook = lua_gethook(target);
    if (hook != nullptr && hook != callScriptHook) {
        // The stop's, or one that native code set.
        lua_pushliteral(L, "external hook");
    } else {
        pushHookTable(L);
        lua_pushlightuserdata(L, target);
        lua_rawget(L, -2);
        lua_remove(L, -2);
    }
    char events[4];
    int at = 0;
    if (mask & LUA_MASKCALL) events[at++] = 'c';
    if (mask & LUA_MASKRET) events[at++] = 'r';
    if (mask & LUA_MASKLINE) events[at++] = 'l';
    events[at] = '\0';
    lua_pushstring(L, events);
    lua_pushinteger(L, lua_gethookcount(target));
    return 3;
}

// Sets table[name] to the function when the table is there and has a function of that name.
void replaceLibraryFunction(lua_State* L, const char* table, const char* name, lua_CFunction function) {
    const int top = lua_gettop(L);
    lua_getglobal(L, table);
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, name);
        if (lua_iscfunction(L, -1)) {
            lua_pushcfunction(L, function);
            lua_setfield(L, -3, name);
        }
    }
    lua_settop(L, top);
}

}  // namespace

void install(LuaStack* stack) {
    lua_State* L = stack->getLuaState();
    replaceLibraryFunction(L, "coroutine", "resume", engineResume);
    replaceLibraryFunction(L, "coroutine", "wrap", engineWrap);
    replaceLibraryFunction(L, "debug", "sethook", engineSethook);
    replaceLibraryFunction(L, "debug", "gethook", engineGethook);
    stoppableStack.store(stack);
}

void forget(LuaStack* stack) {
    stoppableStack.compare_exchange_strong(stack, nullptr);
}

bool interrupt() {
    // The standard way to stop an interpreter from a signal handler: only hooks are set here, and
    // each thread calls its own at its next instruction.
    LuaStack* stack = stoppableStack.load();
    if (!stack || stack->callDepth() == 0) return false;
    stack->setScriptsStopped(true);
    stopThread(stack->getLuaState());
    const int count = runningThreadCount.load();
    for (int i = 0; i < count; ++i) stopThread(runningThreads[i].load());
    return true;
}

void lift() {
    // Coroutines that kept the stop lose it when they are resumed next.
    LuaStack* stack = stoppableStack.load();
    if (!stack) return;
    stack->setScriptsStopped(false);
    lua_State* L = stack->getLuaState();
    if (L && lua_gethook(L) == raiseInterrupted) lua_sethook(L, nullptr, 0, 0);
}

}  // namespace bolt::lua_script_stop
