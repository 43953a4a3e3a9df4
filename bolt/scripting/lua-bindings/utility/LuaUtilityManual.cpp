// The utility script functions: bt.utils, the global matrix functions, the debug console's script
// commands and the single functions of the file utilities, user defaults, application, GL view and
// camera.

#include "bolt/scripting/lua-bindings/utility/LuaUtilityManual.h"

#include <sys/socket.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bolt/director/console/Console.h"
#include "bolt/director/events/Touch.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/UserDefault.h"
#include "bolt/foundation/legacy/LegacyString.h"
#include "bolt/foundation/math/Mat4.h"
#include "bolt/platform/ios/Application.h"
#include "bolt/platform/ios/GLView.h"
#include "bolt/scene/nodes/Camera.h"
#include "bolt/scene/nodes/EngineUtils.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/core/LuaCoreManualDetail.h"
#include "bolt/scripting/lua-bindings/host/LuaEngine.h"
#include "bolt/scripting/lua-bindings/host/LuaExceptionGuard.h"
#include "bolt/scripting/lua-bindings/host/ScriptHandlerMgr.h"
#include "bolt/scripting/lua-bindings/host/tolua_fix.h"

namespace bolt {
namespace core_manual {
// Named rather than anonymous: the unity build puts several binding files into one unit.
namespace utility {

// Copies a script argument into a string of its own, so the text no longer depends on the Lua
// stack. Only strings and numbers count as text; nil, a boolean, a table or a missing argument
// gives an empty string.
std::string textOrEmpty(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TSTRING && lua_type(L, index) != LUA_TNUMBER) return std::string();
    size_t length = 0;
    // A number is turned into a string in its stack slot, so 12 reads as "12". The length is taken
    // along so that zero bytes inside the text survive the copy.
    const char* text = lua_tolstring(L, index, &length);
    return text ? std::string(text, length) : std::string();
}

// ---- bt.utils ----

// bt.utils:captureScreen(f, fileName): f(succeeded, path) once the frame in progress is drawn.
int utils_captureScreen(lua_State* L) {
    // The colon call puts the bt.utils table at index 1, so f is at 2 and the file name at 3.
    // Storing f under an id keeps it reachable after this call has returned.
    const int handler = toluafix_store_function(L, 2, 0);
    return luaCatchException(L, [&] {
        const std::string fileName = textOrEmpty(L, 3);
        // The callback can run long after this function is done, so it captures the origin and the
        // id by value and keeps neither L nor a stack index.
        utils::captureScreen(
            [origin = LuaCallbackOrigin(L), handler](bool succeeded, const std::string& path) {
                // Without a live stack there is no interpreter to report to, and the result is
                // dropped.
                LuaStack* stack = origin.liveStack();
                if (!stack) return;
                stack->pushBoolean(succeeded);
                stack->pushString(path.c_str(), static_cast<int>(path.size()));
                // The 2 must match the two values pushed above: the success flag first, then the
                // path.
                stack->callHandler(handler, 2);
                // The id is given up right after the call, so a stored function serves for one
                // report only.
                stack->releaseScriptHandler(handler);
            },
            fileName);
        return 0;
    });
}

// bt.utils:findChildren(node, name): the matching descendants as an array; nothing for a value
// that is not a node.
int utils_findChildren(lua_State* L) {
    Node* node = nullptr;
    // The checks run from left to right: the conversion sees nothing but userdata, and the null
    // test covers a conversion that succeeds without yielding a node.
    if (lua_type(L, 2) != LUA_TUSERDATA || !luaval_to_object<Node>(L, 2, "bt.Node", &node) || !node) return 0;
    return luaCatchException(L, [&] {
        const std::vector<Node*> found = utils::findChildren(*node, textOrEmpty(L, 3));
        lua_newtable(L);
        // Counts only the children stored, not the positions in the vector, so the array has no
        // holes: A, null, B becomes [1] = A, [2] = B.
        int index = 1;
        for (Node* child : found) {
            if (!child) continue;
            object_to_luaval(L, "bt.Node", child);
            // The child lies on top and the table below it at -2. lua_rawseti pops the child,
            // which leaves the table on top for the next round and for the return.
            lua_rawseti(L, -2, index++);
        }
        return 1;
    });
}

// ---- matrix functions ----

int mat4_getInversed(lua_State* L) {
    Mat4 matrix;
    // The matrix functions are globals, not methods, so there is no receiver and the stack top is
    // the argument count itself. A wrong count or an unreadable matrix returns no value.
    if (lua_gettop(L) != 1 || !luaval_to_Mat4(L, 1, &matrix, "mat4_getInversed")) return 0;
    Mat4_to_luaval(L, matrix.getInversed());
    return 1;
}

// Takes (m, x, y, z, w, out) and returns a Vec3, or (m, vector, out) and returns a Vec4; the
// argument count picks the form. The out argument must convert, but the script gets the result
// from the return value.
int mat4_transformVector(lua_State* L) {
    const int count = lua_gettop(L);
    Mat4 matrix;
    if ((count != 6 && count != 3) || !luaval_to_Mat4(L, 1, &matrix, "mat4_transformVector")) return 0;
    if (count == 6) {
        Vec3 out;
        if (!luaval_to_Vec3(L, 6, &out, "mat4_transformVector")) return 0;
        float components[4];
        for (int i = 0; i < 4; ++i) {
            // Index 2 + i maps i = 0 to 3 onto x, y, z and w at 2 to 5. Anything that is not a
            // real number, a numeric string included, counts as 0: (m, 1, nil, "3", 1, out) gives
            // 1, 0, 0, 1.
            components[i] =
                lua_type(L, 2 + i) == LUA_TNUMBER ? static_cast<float>(lua_tonumber(L, 2 + i)) : 0.0f;
        }
        matrix.transformVector(components[0], components[1], components[2], components[3], &out);
        Vec3_to_luaval(L, out);
        return 1;
    }
    Vec4 vector;
    Vec4 out;
    if (!luaval_to_Vec4(L, 2, &vector, "mat4_transformVector") ||
        !luaval_to_Vec4(L, 3, &out, "mat4_transformVector"))
        return 0;
    matrix.transformVector(vector, &out);
    Vec4_to_luaval(L, out);
    return 1;
}

// mat4_decompose(m, scale, rotation, translation): the components whose argument is not nil, in one
// table. A missing argument counts as asked for, so all four must be passed.
int mat4_decompose(lua_State* L) {
    Mat4 matrix;
    if (!luaval_to_Mat4(L, 1, &matrix, "mat4_decompose")) return 0;
    const bool wantScale = !lua_isnil(L, 2);
    const bool wantRotation = !lua_isnil(L, 3);
    const bool wantTranslation = !lua_isnil(L, 4);
    // With all three passed as nil there is nothing to compute, and the script gets no value
    // instead of an empty table.
    if (!wantScale && !wantRotation && !wantTranslation) return 0;
    Vec3 scale;
    Quaternion rotation;
    Vec3 translation;
    // The script's values are read into locals that decompose then receives by pointer. One that
    // does not convert ends the call here, before a result table exists.
    if (wantScale && !luaval_to_Vec3(L, 2, &scale, "mat4_decompose")) return 0;
    if (wantRotation && !luaval_to_Quaternion(L, 3, &rotation, "mat4_decompose")) return 0;
    if (wantTranslation && !luaval_to_Vec3(L, 4, &translation, "mat4_decompose")) return 0;
    // Null stands for a component the script passed as nil. The same flags choose the keys below,
    // so mat4_decompose(m, nil, q, nil) returns a table with "rotation" alone.
    matrix.decompose(wantScale ? &scale : nullptr, wantRotation ? &rotation : nullptr,
                     wantTranslation ? &translation : nullptr);
    lua_newtable(L);
    if (wantScale) {
        lua_pushstring(L, "scale");
        Vec3_to_luaval(L, scale);
        // Key and value lie above the table, which puts it at -3. The call pops both, so the next
        // component finds the table on top again.
        lua_rawset(L, -3);
    }
    if (wantRotation) {
        lua_pushstring(L, "rotation");
        Quaternion_to_luaval(L, rotation);
        lua_rawset(L, -3);
    }
    if (wantTranslation) {
        lua_pushstring(L, "translation");
        Vec3_to_luaval(L, translation);
        lua_rawset(L, -3);
    }
    return 1;
}

// Multiplies a copy of the first matrix by the second in place and returns the product. The order
// of the arguments matters, since matrix multiplication does not commute.
int mat4_multiply(lua_State* L) {
    Mat4 a;
    Mat4 b;
    if (lua_gettop(L) != 2 || !luaval_to_Mat4(L, 1, &a, "mat4_multiply") ||
        !luaval_to_Mat4(L, 2, &b, "mat4_multiply"))
        return 0;
    Mat4 product = a;
    product.multiply(b);
    Mat4_to_luaval(L, product);
    return 1;
}

// Takes (a, b) or (a, b, out) and returns the cross product in both forms: (1, 0, 0) and (0, 1, 0)
// give (0, 0, 1).
int vec3_cross(lua_State* L) {
    const int count = lua_gettop(L);
    Vec3 a;
    Vec3 b;
    Vec3 out;
    if ((count != 2 && count != 3) || !luaval_to_Vec3(L, 1, &a, "vec3_cross") ||
        !luaval_to_Vec3(L, 2, &b, "vec3_cross"))
        return 0;
    // The third argument only has to be a readable vector; without one, out keeps its default
    // until crossStatic fills it.
    if (count == 3 && !luaval_to_Vec3(L, 3, &out, "vec3_cross")) return 0;
    Vec3::crossStatic(a, b, &out);
    Vec3_to_luaval(L, out);
    return 1;
}

// ---- the console ----

// console:wait(seconds): the main thread, and with it the frame loop, sleeps whole seconds.
int Console_wait(lua_State* L) {
    // The count leaves out the receiver at index 1, so an argc of 1 means one argument at index 2.
    // The other methods here number their arguments the same way.
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, lua_binding::kCountErrorPlain, "bt.Console:wait", argc, 1);
    if (!receiver<Console>(L, "bt.Console")) return invalidArguments(L, "lua_bolt_Console_wait");
    int seconds = 0;
    // Zero, a negative number and a value that does not convert all return at once without
    // sleeping.
    if (luaval_to_Int(L, 2, &seconds, "bt.Console:wait") && seconds > 0)
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
    return 0;
}

// console:send(fd, text): queued for that client of a console like the console's own output, so a
// client that does not read never holds up the main thread; any other descriptor gets nothing.
int Console_send(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 2) return countError(L, lua_binding::kCountErrorPlain, "bt.Console:send", argc, 2);
    if (!receiver<Console>(L, "bt.Console")) return invalidArguments(L, "lua_bolt_Console_send");
    int fd = -1;
    if (!luaval_to_Int(L, 2, &fd, "bt.Console:send")) return 0;
    // The type is tested before lua_tolstring, so nil or a table is dropped quietly instead of
    // being sent as text.
    if (lua_type(L, 3) != LUA_TSTRING && lua_type(L, 3) != LUA_TNUMBER) return 0;
    size_t length = 0;
    const char* text = lua_tolstring(L, 3, &length);
    // Sends by byte length, so text with zero bytes is passed on whole. The result is discarded:
    // the script is not told whether the text was accepted.
    if (text && fd >= 0) (void)Console::sendBytes(fd, text, length);
    return 0;
}

// console:listenOnTCP(port): only when the program's settings enable the console, and then on
// the settings' address with the settings' token; a script cannot choose either.
int Console_listenOnTCP(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, lua_binding::kCountErrorPlain, "bt.Console:listenOnTCP", argc, 1);
    Console* console = receiver<Console>(L, "bt.Console");
    if (!console) return invalidArguments(L, "lua_bolt_Console_listenOnTCP");
    int port = 0;
    // Unlike wait and send, which ignore a number that does not convert, a bad port is reported as
    // an invalid argument.
    if (!luaval_to_Int(L, 2, &port, "bt.Console:listenOnTCP")) return invalidArguments(L, "lua_bolt_Console_listenOnTCP");
    // The script gets listenForScript's answer as a boolean, so it can tell a refusal from a
    // console that is listening.
    lua_pushboolean(L, console->listenForScript(port));
    return 1;
}

// Runs an added command's script function on the main thread, which owns the interpreter; the
// console's thread waits for it as for its own main-thread commands.
void runCommand(Console* console, const LuaCallbackOrigin& origin, int handler, int fd,
                const std::string& args) {
    // Set when the console stopped waiting: the work may still run later, but by then the client
    // may be gone and its descriptor someone else's.
    auto abandoned = std::make_shared<std::atomic<bool>>(false);
    // Filled from the string the work returns, which is empty on every path here: a command has no
    // automatic reply, and the script function uses the fd it is given to answer.
    std::string answer;
    const bool answered = console->runOnMainThread(
        [origin, handler, fd, args, abandoned] {
            // Tested on the main thread before the descriptor is used, so work that starts after
            // the wait was given up does nothing.
            if (abandoned->load()) return std::string();
            LuaStack* stack = origin.liveStack();
            if (!stack) return std::string();
            stack->pushInteger(fd);
            stack->pushString(args.c_str(), static_cast<int>(args.size()));
            stack->callHandler(handler, 2);
            return std::string();
        },
        answer);
    if (!answered) {
        // Raised before the client is told, so that work still queued finds the flag set when its
        // turn comes.
        abandoned->store(true);
        Console::sendFormatted(fd, "console: the main thread did not answer in time\n");
    }
}

// console:addCommand({name = ..., help = ...}, f): f(fd, args) whenever a client types the name.
int Console_addCommand(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 2) return countError(L, lua_binding::kCountErrorPlain, "bt.Console:addCommand", argc, 2);
    Console* console = receiver<Console>(L, "bt.Console");
    if (!console) return invalidArguments(L, "lua_bolt_Console_addCommand");
    return luaCatchException(L, [&] {
        ValueMap command;
        // A first argument that cannot be read as a table of values adds no command; the call
        // still returns the console.
        if (luaval_to_ValueMap(L, 2, &command, "bt.Console:addCommand")) {
            const auto name = command.find("name");
            const auto help = command.find("help");
            // The function has to outlive this call, so it is stored under an id, and that id is
            // registered for the console before the command that uses it is added.
            const int handler = toluafix_store_function(L, 3, 0);
            ScriptHandlerMgr::getInstance()->registerCustomHandler(console, handler);
            Console::CommandEntry entry;
            // A missing key becomes empty text; the comparison with end() keeps the iterator from
            // being dereferenced when nothing was found.
            entry.name = name != command.end() ? name->second.asString() : std::string();
            entry.help = help != command.end() ? help->second.asString() : std::string();
            // Runs when a client types the command, not on the thread that owns the interpreter.
            // It therefore leaves Lua alone and passes the id and the arguments to runCommand,
            // which moves the work over.
            entry.callback = [console, origin = LuaCallbackOrigin(L), handler](int fd,
                                                                               const std::string& args) {
                runCommand(console, origin, handler, fd, args);
            };
            console->addCommand(entry);
        }
        // Cuts the stack back to the receiver, so the method returns the console itself and calls
        // can be chained.
        lua_settop(L, 1);
        return 1;
    });
}

// ---- single functions ----

int FileUtils_getStringFromFile(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, kCountError, "bt.FileUtils:getStringFromFile", argc, 1);
    FileUtils* files = receiver<FileUtils>(L, "bt.FileUtils");
    if (!files) return invalidArguments(L, "lua_bolt_FileUtils_getStringFromFile");
    // The count returned by the guarded body doubles as a success flag: it is 1 only once a string
    // has been pushed.
    const int converted = luaCatchException(L, [&] {
        std::string name;
        if (!luaval_to_String(L, 2, &name, "bt.FileUtils:getStringFromFile")) return 0;
        // The name is resolved to a full path before reading. If no text object comes back, the
        // script still receives a string, an empty one, and need not test for nil.
        __String* text = __String::createWithContentsOfFile(files->fullPathOrWarn("FileUtils", name));
        if (text) {
            // Pushed with its length, so contents holding zero bytes are not cut off at the first
            // one.
            lua_pushlstring(L, text->getCString(), text->length());
        } else {
            lua_pushstring(L, "");
        }
        return 1;
    });
    if (!converted) return countError(L, kCountError, "bt.FileUtils:getStringFromFile", argc, 1);
    return 1;
}

// The user defaults are handed over as a plain value: scripts never own them.
int UserDefault_getInstance(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, kCountError, "bt.UserDefault:getInstance", argc, 0);
    UserDefault* defaults = UserDefault::getInstance();
    // The height is noted to see whether anything was pushed. If the instance is null, or the push
    // adds nothing, nil fills the place, so the returned count of 1 always matches the stack.
    const int top = lua_gettop(L);
    if (defaults) tolua_pushusertype(L, defaults, "bt.UserDefault");
    if (lua_gettop(L) == top) lua_pushnil(L);
    return 1;
}

// True on the phone and pad platforms, which is every platform this client runs as.
int Application_isIOS64bit(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, kCountErrorSpaced, "bt.Application:isIOS64bit", argc, 0);
    Application* application = Application::getInstance();
    // Stands as the answer when there is no application object to ask.
    bool ios = true;
    if (application) {
        const auto platform = application->getTargetPlatform();
        ios = platform == ApplicationProtocol::Platform::OS_IPHONE ||
              platform == ApplicationProtocol::Platform::OS_IPAD;
    }
    lua_pushboolean(L, ios);
    return 1;
}

// Returns the view's touches as an array of bt.Touch values. With no touches the script gets an
// empty table, so it can loop without a nil check.
int GLView_getAllTouches(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 0) return countError(L, kCountErrorSpaced, "bt.GLView:getAllTouches", argc, 0);
    GLView* view = receiver<GLView>(L, "bt.GLView");
    if (!view) return invalidArguments(L, "lua_bolt_GLView_getAllTouches");
    return luaCatchException(L, [&] {
        const std::vector<Touch*> touches = view->getAllTouches();
        lua_newtable(L);
        // Null entries do not use up an index, which keeps the array dense and its length operator
        // dependable.
        int index = 1;
        for (Touch* touch : touches) {
            if (!touch) continue;
            object_to_luaval(L, "bt.Touch", touch);
            lua_rawseti(L, -2, index++);
        }
        return 1;
    });
}

// camera:unproject(point) or camera:unproject(viewport, source, destination).
int Camera_unproject(lua_State* L) {
    const int argc = argumentCount(L);
    // One argument selects the form that works from the point alone, three the form with an
    // explicit viewport; two match neither and are refused.
    if (argc != 1 && argc != 3) return countError(L, kCountErrorSpaced, "bt.Camera:unproject", argc, 3);
    Camera* camera = receiver<Camera>(L, "bt.Camera");
    if (!camera) return invalidArguments(L, "lua_bolt_Camera_unproject");
    if (argc == 1) {
        Vec3 point;
        if (!luaval_to_Vec3(L, 2, &point, "bt.Camera:project"))
            return invalidArguments(L, "lua_bolt_Camera_project");
        Vec3_to_luaval(L, camera->unproject(point));
        return 1;
    }
    Size viewport;
    Vec3 source;
    Vec3 destination;
    // The receiver takes index 1, so viewport, source and destination are at 2, 3 and 4. All three
    // must convert, the destination too, although it only receives the result.
    if (!luaval_to_Size(L, 2, &viewport, "bt.Camera:unproject") ||
        !luaval_to_Vec3(L, 3, &source, "bt.Camera:unproject") ||
        !luaval_to_Vec3(L, 4, &destination, "bt.Camera:unproject"))
        return 0;
    // Works on the local copies. The point reaches the script through the return value below, not
    // through the destination it passed in.
    camera->unproject(viewport, &source, &destination);
    Vec3_to_luaval(L, destination);
    return 1;
}

}  // namespace utility

// The array has no null entry at its end, so it cannot go to a function that looks for one, such
// as luaL_register. The same holds for the lists below.
void openFileUtilsFunctions(lua_State* L) {
    using namespace utility;
    static const luaL_Reg functions[] = {{"getStringFromFile", FileUtils_getStringFromFile}};
    setClassFunctions(L, "bt.FileUtils", functions);
}

// Scripts call this one on the class, bt.UserDefault:getInstance(), so the class table takes the
// receiver's place and the expected count is 0.
void openUserDefaultFunctions(lua_State* L) {
    using namespace utility;
    static const luaL_Reg functions[] = {{"getInstance", UserDefault_getInstance}};
    setClassFunctions(L, "bt.UserDefault", functions);
}

// The names listed are what scripts write after the colon. The count errors in the handlers repeat
// them as text, so a renamed entry needs both places changed.
void openConsoleFunctions(lua_State* L) {
    using namespace utility;
    static const luaL_Reg functions[] = {
        {"wait", Console_wait},
        {"send", Console_send},
        {"addCommand", Console_addCommand},
        {"listenOnTCP", Console_listenOnTCP},
    };
    setClassFunctions(L, "bt.Console", functions);
}

void openApplicationFunctions(lua_State* L) {
    using namespace utility;
    static const luaL_Reg functions[] = {{"isIOS64bit", Application_isIOS64bit}};
    setClassFunctions(L, "bt.Application", functions);
}

void openGLViewFunctions(lua_State* L) {
    using namespace utility;
    static const luaL_Reg functions[] = {{"getAllTouches", GLView_getAllTouches}};
    setClassFunctions(L, "bt.GLView", functions);
}

void openCameraFunctions(lua_State* L) {
    using namespace utility;
    static const luaL_Reg functions[] = {{"unproject", Camera_unproject}};
    setClassFunctions(L, "bt.Camera", functions);
}

}  // namespace core_manual
}  // namespace bolt

// Builds the bt.utils table and leaves the stack as it found it. It can run before anything else
// has created the global bt.
int lua_bolt_open_utils(lua_State* L) {
    using namespace bolt::core_manual::utility;
    if (L == nullptr) return 0;
    tolua_open(L);
    lua_getglobal(L, "bt");
    // A missing bt, or one that is not a table, is replaced by a new table; an existing table is
    // kept with its contents.
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        // lua_setglobal pops a value, so a copy is pushed for it and the table itself stays on the
        // stack to be filled.
        lua_pushvalue(L, -1);
        lua_setglobal(L, "bt");
    }
    // The key goes on first and waits below its table while the two functions are set, leaving bt,
    // "utils" and the new table in that order.
    lua_pushstring(L, "utils");
    lua_newtable(L);
    lua_pushstring(L, "captureScreen");
    lua_pushcfunction(L, utils_captureScreen);
    lua_rawset(L, -3);
    lua_pushstring(L, "findChildren");
    lua_pushcfunction(L, utils_findChildren);
    lua_rawset(L, -3);
    // Here -3 is bt: the finished table is stored under "utils", replacing an earlier one, and key
    // and table are popped.
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return 0;
}

// Sets the matrix and vector functions as plain globals, so they need neither bt nor a registered
// class. A null state is ignored.
int lua_bolt_open_math_manual(lua_State* L) {
    using namespace bolt::core_manual::utility;
    if (L == nullptr) return 0;
    static const luaL_Reg functions[] = {
        {"mat4_getInversed", mat4_getInversed},
        {"mat4_transformVector", mat4_transformVector},
        {"mat4_decompose", mat4_decompose},
        {"mat4_multiply", mat4_multiply},
        {"vec3_cross", vec3_cross},
    };
    // In the frame of hand-written functions, which raises an error that a metamethod of a matrix
    // or vector table raised while it was read.
    for (const luaL_Reg& function : functions) {
        bolt::lua_binding::pushHandWrittenFunction(L, function.func);
        // Pops the function just pushed, so every round ends at the stack height it began with.
        lua_setglobal(L, function.name);
    }
    return 0;
}
