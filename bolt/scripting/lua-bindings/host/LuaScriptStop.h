#pragma once

// How a termination request reaches every script call that runs on, in the main state and in each
// coroutine (LuaEngine::interruptScripts and resumeScripts are the public face). A hook belongs to
// one Lua thread, and the main state's does not run inside a coroutine, so the engine keeps the
// list of the coroutines running now; its coroutine.resume and coroutine.wrap keep it, and
// debug.sethook cannot take a stop away. They stand in the libraries' places as the same
// functions: the same checks, messages and results, and one level of the interpreter's C calls
// each, so that what a script sees of them (nesting depth, names, tracebacks, hook events) is what
// it sees of the libraries' own.

struct lua_State;

namespace bolt {

class LuaStack;

namespace lua_script_stop {

// Puts the engine's coroutine.resume, coroutine.wrap, debug.sethook and debug.gethook in place of
// the libraries' own in the stack's interpreter, and makes it the one a stop reaches.
void install(LuaStack* stack);
// The stack goes: a stop reaches nothing from now on.
void forget(LuaStack* stack);

// Safe in a signal handler that interrupted the scripts' thread: only hooks are set and atomics
// written. False, doing nothing, when no script call runs.
bool interrupt();
void lift();

}  // namespace lua_script_stop
}  // namespace bolt
