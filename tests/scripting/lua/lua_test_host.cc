// Runs Lua test scripts through the real script host: the director with a GL view on the headless
// surface and a Lua engine installed as the engine's script engine. Each script runs in a fresh
// interpreter; a script fails by raising an error, which is printed with its file and line. Exits
// non-zero when any script failed.
//
//     bolt_lua_test_host a_test.lua b_test.lua ...
//
// Besides the test bindings ("bt.Node" and friends), scripts get the table "testhost" with what a
// test needs of the native side (frames, events, fingers, files, the log, loopback HTTP and
// web-socket servers: lua_test_host_net.cc).

#include <GLES2/gl2.h>
#include <ftw.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bolt/audio/ios/engine/AudioEngine.h"
#include "bolt/audio/ios/manager/SimpleAudioEngine.h"
#include "bolt/3d/geometry/Frustum.h"
#include "bolt/director/Director.h"
#include "bolt/director/console/Console.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/director/events/EventKeyboard.h"
#include "bolt/director/events/NotificationHub.h"
#include "bolt/director/events/Touch.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/platform/ios/BTEAGLView.h"
#include "bolt/platform/ios/GLViewImpl.h"
#include "bolt/physics/PhysicsSceneHooks.h"
#include "bolt/renderer/GLStateCache.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/textures/TextureCache.h"
#include "bolt/scene/actions/ActionManager.h"
#include "bolt/scene/nodes/Scene.h"
#include "bolt/scene/nodes/SceneHooksInstall.h"
#include "bolt/scripting/lua-bindings/audio/LuaAudioManual.h"
#include "bolt/scripting/lua-bindings/plugin/LuaPluginManual.h"
#include "bolt/scripting/lua-bindings/builder/LuaBuilderManual.h"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/host/LuaEngine.h"
#include "bolt/scripting/lua-bindings/touch/LuaEventNode.h"
#include "bolt/scripting/lua-bindings/host/LuaExceptionGuard.h"
#include "bolt/scripting/lua-bindings/extension/LuaExtensionManual.h"
#include "bolt/scripting/lua-bindings/network/LuaNetworkModule.h"
#include "bolt/scripting/lua-bindings/3d/Lua3DManual.h"
#include "bolt/scripting/lua-bindings/spine/LuaSpineManual.h"
#include "bolt/scripting/lua-bindings/studio/LuaStudioManual.h"
#include "bolt/scripting/lua-bindings/ui/LuaUiManual.h"
#include "bolt/scripting/lua-bindings/preloads/LuaExtensions.h"
#include "sim/AudioOutput.h"
#include "sim/Clock.h"
#include "sim/Paths.h"
#include "sim/RunLoop.h"
#include "tests/3d/model/ModelWriter.h"
#include "tests/foundation/image/ImageFixtures.h"
#include "tests/scripting/bridge/BridgeScriptTestClass.h"
#include "tests/scripting/lua/lua_test_host_net.h"
#include "tests/scripting/lua/lua_test_host_plugin.h"
#include "plugin/protocols/PluginManager.h"
#include "tests/scripting/support/ScriptFileFixtures.h"
#include "tests/scripting/support/ScriptTestBindings.h"

namespace lua_test_host {

using namespace bolt;

std::unique_ptr<LogCapture> scriptLog;
std::string scratchDirectory;
sim::ScopedVirtualClock* virtualClock = nullptr;
// Fingers a script put down and did not lift; they are cancelled when the script ends.
std::set<intptr_t> fingersDown;

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    return std::remove(path);
}

// Arguments are read before any C++ object exists: a bad one raises a script error (a longjmp).
struct Bytes {
    const char* data;
    size_t length;
    std::string str() const { return std::string(data, length); }
};
Bytes checkBytes(lua_State* L, int index) {
    Bytes bytes{nullptr, 0};
    bytes.data = luaL_checklstring(L, index, &bytes.length);
    return bytes;
}

// testhost.frames(n): n frames of the director, 1/60 s apart.
int frames(lua_State* L) {
    int count = static_cast<int>(luaL_optinteger(L, 1, 1));
    return luaCatchException(L, [&] {
        for (int i = 0; i < count; ++i) {
            virtualClock->advance(1.0 / 60);
            Director::getInstance()->mainLoop();
        }
        return 0;
    });
}

// testhost.runScene(node): the node in a new scene, which replaces the running one.
int runScene(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "bt.Node", 0, &err)) {
        tolua_error(L, "#ferror in function 'runScene'.", &err);
        return 0;
    }
    auto* node = static_cast<Node*>(tolua_tousertype(L, 1, nullptr));
    return luaCatchException(L, [&] {
        Scene* scene = Scene::create();
        if (node) scene->addChild(node);
        Director* director = Director::getInstance();
        if (director->getRunningScene()) {
            director->replaceScene(scene);
        } else {
            director->runWithScene(scene);
        }
        return 0;
    });
}

// testhost.endScenes(): the running scene goes; its nodes exit and are cleaned up.
int endScenes(lua_State* L) {
    return luaCatchException(L, [&] {
        Director* director = Director::getInstance();
        if (director->getRunningScene()) director->replaceScene(Scene::create());
        return 0;
    });
}

// testhost.sceneStack() -> the director's scene stack, bottom first: what a test of scene changes
// compares with its own account (games cannot read it).
int sceneStack(lua_State* L) {
    const std::vector<Scene*> stack = Director::getInstance()->getSceneStack();
    lua_createtable(L, static_cast<int>(stack.size()), 0);
    int index = 0;
    for (Scene* scene : stack) {
        object_to_luaval<Scene>(L, "bt.Scene", scene);
        lua_rawseti(L, -2, ++index);
    }
    return 1;
}

// testhost.drain(): ends the autorelease scope, as the end of a frame does.
int drain(lua_State* L) {
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}

// testhost.scheduleUpdate(node, fn): the node's per-frame update calls fn(delta).
int scheduleUpdate(lua_State* L) {
    auto* node = static_cast<Node*>(tolua_tousertype(L, 1, nullptr));
    luaL_checktype(L, 2, LUA_TFUNCTION);
    if (!node) return luaL_error(L, "scheduleUpdate: no node");
    node->scheduleUpdateWithPriorityLua(toluafix_store_function(L, 2, 0), 0);
    return 0;
}

// testhost.touch(layer, phase, x, y [, id]): a layer touch event; returns the engine's answer.
int touch(lua_State* L) {
    void* layer = tolua_tousertype(L, 1, nullptr);
    int phase = static_cast<int>(luaL_checkinteger(L, 2));
    float x = static_cast<float>(luaL_checknumber(L, 3));
    float y = static_cast<float>(luaL_checknumber(L, 4));
    int id = static_cast<int>(luaL_optinteger(L, 5, 0));
    return luaCatchException(L, [&] {
        Touch* t = new Touch();
        t->setTouchInfo(id, x, y);
        ScriptTouchData data{phase, layer, t, nullptr};
        ScriptEngineEvent event{kScriptEventTouch, &data};
        int result = ScriptEngineRegistry::getInstance()->getEngine()->sendScriptEvent(&event);
        t->release();
        lua_pushinteger(L, result);
        return 1;
    });
}

// testhost.fingers(phase, {id, x, y}, ...): fingers at GL points, through the GL view's touch entry
// as the device view reports them; phase is "began", "moved", "ended" or "cancelled".
int fingers(lua_State* L) {
    static const char* const phases[] = {"began", "moved", "ended", "cancelled", nullptr};
    const int phase = luaL_checkoption(L, 1, nullptr, phases);
    const int count = lua_gettop(L) - 1;
    if (count < 1) return luaL_error(L, "fingers: no finger");
    for (int i = 2; i <= count + 1; ++i) luaL_checktype(L, i, LUA_TTABLE);
    return luaCatchException(L, [&] {
        std::vector<intptr_t> ids;
        std::vector<float> xs, ys;
        Director* director = Director::getInstance();
        for (int i = 2; i <= count + 1; ++i) {
            lua_rawgeti(L, i, 1);
            lua_rawgeti(L, i, 2);
            lua_rawgeti(L, i, 3);
            // The view takes device coordinates: undo its design-resolution scale and viewport.
            const Vec2 ui = director->convertToUI(
                Vec2(static_cast<float>(lua_tonumber(L, -2)), static_cast<float>(lua_tonumber(L, -1))));
            GLView* glView = director->getOpenGLView();
            const Vec2 point = glView ? Vec2(ui.x * glView->getScaleX() + glView->getViewPortRect().origin.x,
                                             ui.y * glView->getScaleY() + glView->getViewPortRect().origin.y)
                                      : ui;
            ids.push_back(static_cast<intptr_t>(lua_tointeger(L, -3)));
            if (phase == 0) fingersDown.insert(ids.back());
            if (phase >= 2) fingersDown.erase(ids.back());
            xs.push_back(point.x);
            ys.push_back(point.y);
            lua_pop(L, 3);
        }
        GLView* view = director->getOpenGLView();
        if (!view) throw std::runtime_error("fingers: the director has no GL view");
        switch (phase) {
            case 0:
                view->handleTouchesBegin(count, ids.data(), xs.data(), ys.data());
                break;
            case 1:
                view->handleTouchesMove(count, ids.data(), xs.data(), ys.data());
                break;
            case 2:
                view->handleTouchesEnd(count, ids.data(), xs.data(), ys.data());
                break;
            default:
                view->handleTouchesCancel(count, ids.data(), xs.data(), ys.data());
                break;
        }
        return 0;
    });
}

// testhost.control(object, mask): a control event.
int control(lua_State* L) {
    void* object = tolua_tousertype(L, 1, nullptr);
    int mask = static_cast<int>(luaL_checkinteger(L, 2));
    ScriptObjectData data{object, &mask};
    ScriptEngineEvent event{kScriptEventControl, &data};
    lua_pushinteger(L, ScriptEngineRegistry::getInstance()->getEngine()->sendScriptEvent(&event));
    return 1;
}

// testhost.writeFile(name, bytes) -> full path, in this script's scratch folder (a search path).
int writeFile(lua_State* L) {
    Bytes name = checkBytes(L, 1);
    Bytes bytes = checkBytes(L, 2);
    return luaCatchException(L, [&] {
        std::string path = scratchDirectory + name.str();
        for (size_t slash = path.find('/', scratchDirectory.size()); slash != std::string::npos;
             slash = path.find('/', slash + 1)) {
            ::mkdir(path.substr(0, slash).c_str(), 0755);
        }
        if (!script_test::writeFile(path, bytes.str())) throw std::runtime_error("cannot write " + path);
        lua_pushlstring(L, path.data(), path.size());
        return 1;
    });
}

// testhost.sleep(seconds): real time passes (sound plays, loader threads work) while frames run
// on the virtual clock at the same pace and the main run loop takes what was posted to it.
int sleepReal(lua_State* L) {
    const double seconds = luaL_checknumber(L, 1);
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        sim::RunLoop::main().runOnce();
        virtualClock->advance(0.01);
        Director::getInstance()->mainLoop();
    }
    return 0;
}

// testhost.waitFor(fn, seconds) -> true once fn() answers true, false when the seconds (real time)
// run out first. Frames run meanwhile, as with sleep, so main-thread work (network answers) lands.
int waitFor(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const double seconds = luaL_optnumber(L, 2, 5.0);
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        lua_pushvalue(L, 1);
        lua_call(L, 0, 1);
        const bool done = lua_toboolean(L, -1) != 0;
        lua_pop(L, 1);
        if (done) {
            lua_pushboolean(L, 1);
            return 1;
        }
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >= seconds) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        sim::RunLoop::main().runOnce();
        virtualClock->advance(0.005);
        Director::getInstance()->mainLoop();
    }
    lua_pushboolean(L, 0);
    return 1;
}

// testhost.scratchPath() -> this script's scratch folder (ends with "/"; a search path).
int scratchPath(lua_State* L) {
    lua_pushlstring(L, scratchDirectory.data(), scratchDirectory.size());
    return 1;
}

// Runs one of the project's command-line tools on (input, output); false unless it exits with 0.
bool runTool(const std::string& tool, const std::string& input, const std::string& output) {
    std::vector<char*> argv{const_cast<char*>(tool.c_str()), const_cast<char*>(input.c_str()),
                            const_cast<char*>(output.c_str()), nullptr};
    pid_t child = 0;
    if (::posix_spawn(&child, tool.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        throw std::runtime_error("cannot start " + tool);
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// testhost.convertLayout(project, name) -> full path of the binary layout file that the layout
// converter program writes from the editor project file, under the name in this script's scratch
// folder. Raises an error when the program does not write it.
int convertLayout(lua_State* L) {
    Bytes project = checkBytes(L, 1);
    Bytes name = checkBytes(L, 2);
    return luaCatchException(L, [&] {
        const std::string input = FileUtils::getInstance()->fullPathForFilename(project.str());
        const std::string output = scratchDirectory + name.str();
        if (!runTool(BOLT_SLB_CONVERT, input, output))
            throw std::runtime_error("the layout converter refused " + input);
        lua_pushlstring(L, output.data(), output.size());
        return 1;
    });
}

// testhost.writeBinaryJson(jsonFile, name) -> full path of the binary-JSON file that the writer
// program makes of the JSON file, under the name in this script's scratch folder. Raises an error
// when the program does not write it.
int writeBinaryJson(lua_State* L) {
    Bytes json = checkBytes(L, 1);
    Bytes name = checkBytes(L, 2);
    return luaCatchException(L, [&] {
        const std::string input = FileUtils::getInstance()->fullPathForFilename(json.str());
        const std::string output = scratchDirectory + name.str();
        if (!runTool(BOLT_BJSON_WRITE, input, output))
            throw std::runtime_error("the binary-JSON writer refused " + input);
        lua_pushlstring(L, output.data(), output.size());
        return 1;
    });
}

// testhost.consoleSettings{enabled = b, bindAddress = s, token = s}: what the program's own settings
// allow every console (as the client sets them from its command line); reset after each script.
int consoleSettings(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    Console::Settings settings;
    lua_getfield(L, 1, "enabled");
    settings.enabled = lua_toboolean(L, -1) != 0;
    lua_getfield(L, 1, "bindAddress");
    if (const char* address = lua_tostring(L, -1)) settings.bindAddress = address;
    lua_getfield(L, 1, "token");
    if (const char* token = lua_tostring(L, -1)) settings.accessToken = token;
    lua_pop(L, 3);
    Console::setSettings(settings);
    return 0;
}

// testhost.zip{{name, bytes}, ...} -> the bytes of a zip archive.
int zip(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    return luaCatchException(L, [&] {
        std::vector<std::pair<std::string, std::string>> entries;
        for (int i = 1;; ++i) {
            lua_rawgeti(L, 1, i);
            if (lua_isnil(L, -1)) break;
            lua_rawgeti(L, -1, 1);
            lua_rawgeti(L, -2, 2);
            size_t nameLength = 0, bytesLength = 0;
            const char* name = lua_tolstring(L, -2, &nameLength);
            const char* bytes = lua_tolstring(L, -1, &bytesLength);
            if (name && bytes)
                entries.emplace_back(std::string(name, nameLength), std::string(bytes, bytesLength));
            lua_pop(L, 3);
        }
        lua_pop(L, 1);
        std::string archive = script_test::makeZip(entries);
        lua_pushlstring(L, archive.data(), archive.size());
        return 1;
    });
}

// testhost.encipher(text [, key]) -> the signature and the ciphertext, with the stack's cipher.
int encipher(lua_State* L) {
    Bytes text = checkBytes(L, 1);
    LuaStack* stack = LuaStack::fromState(L);
    Bytes key{reinterpret_cast<const char*>(stack->cipherKey()),
              static_cast<size_t>(stack->cipherKeyLength())};
    if (lua_isstring(L, 2)) key = checkBytes(L, 2);
    Bytes signature{reinterpret_cast<const char*>(stack->signature()),
                    static_cast<size_t>(stack->signatureLength())};
    return luaCatchException(L, [&] {
        std::string bytes = script_test::encipher(text.str(), key.str(), signature.str());
        lua_pushlstring(L, bytes.data(), bytes.size());
        return 1;
    });
}

// testhost.runScriptFile(name) -> the engine's answer.
int runScriptFile(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    return luaCatchException(L, [&] {
        lua_pushinteger(L, ScriptEngineRegistry::getInstance()->getEngine()->runScriptFile(name));
        return 1;
    });
}

// testhost.log() -> what was logged since the script began.
int log(lua_State* L) {
    return luaCatchException(L, [&] {
        std::string text = scriptLog ? scriptLog->text() : std::string();
        lua_pushlstring(L, text.data(), text.size());
        return 1;
    });
}

// testhost.pixel(x, y) -> r, g, b, a of the drawn frame at a pixel (GL window coordinates).
int pixel(lua_State* L) {
    const int x = static_cast<int>(luaL_checkinteger(L, 1));
    const int y = static_cast<int>(luaL_checkinteger(L, 2));
    unsigned char rgba[4] = {0, 0, 0, 0};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    for (unsigned char c : rgba) lua_pushinteger(L, c);
    return 4;
}

// testhost.key(code, pressed): a keyboard event through the director's event dispatcher.
int key(lua_State* L) {
    const int code = static_cast<int>(luaL_checkinteger(L, 1));
    const bool pressed = lua_toboolean(L, 2) != 0;
    return luaCatchException(L, [&] {
        EventKeyboard event(static_cast<EventKeyboard::KeyCode>(code), pressed);
        Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
        return 0;
    });
}

// testhost.observeNotification(target, name, fn): fn observes the name in the notification hub on
// behalf of the target (an engine object), as a script observer.
int observeNotification(lua_State* L) {
    tolua_Error err;
    if (!tolua_isusertype(L, 1, "bt.Ref", 0, &err)) {
        tolua_error(L, "#ferror in function 'observeNotification'.", &err);
        return 0;
    }
    auto* target = static_cast<Ref*>(tolua_tousertype(L, 1, nullptr));
    const char* name = luaL_checkstring(L, 2);
    luaL_checktype(L, 3, LUA_TFUNCTION);
    if (!target) return luaL_error(L, "observeNotification: no target");
    const int handler = toluafix_store_function(L, 3, 0);
    return luaCatchException(L, [&] {
        NotificationHub::getInstance()->registerScriptObserver(target, handler, name);
        return 0;
    });
}

// testhost.postNotificationToScript(name) -> the engine's answer for the hub's observer of the name.
int postNotificationToScript(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    return luaCatchException(L, [&] {
        lua_pushinteger(
            L, LuaEngine::getInstance()->postNotificationToScript(NotificationHub::getInstance(), name));
        return 1;
    });
}

// testhost.writePng(name, width, height, r, g, b, a) -> full path of a one-colour PNG image in this
// script's scratch folder.
int writePng(lua_State* L) {
    Bytes name = checkBytes(L, 1);
    const int width = static_cast<int>(luaL_checkinteger(L, 2));
    const int height = static_cast<int>(luaL_checkinteger(L, 3));
    unsigned char colour[4];
    for (int i = 0; i < 4; ++i) colour[i] = static_cast<unsigned char>(luaL_checkinteger(L, 4 + i));
    if (width < 1 || height < 1 || width > 4096 || height > 4096) return luaL_error(L, "writePng: bad size");
    return luaCatchException(L, [&] {
        image_fixtures::Bytes rgba(static_cast<size_t>(width) * height * 4);
        for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = colour[i % 4];
        const auto png = image_fixtures::encodeRgbaPng(width, height, rgba);
        std::string path = scratchDirectory + name.str();
        if (!script_test::writeFile(path, std::string(png.begin(), png.end())))
            throw std::runtime_error("cannot write " + path);
        lua_pushlstring(L, path.data(), path.size());
        return 1;
    });
}

// testhost.writeModel(name) -> full path: one of the 3D model fixtures ("cube", "arm" for the skinned
// arm with its animation "wave", "two_meshes") as name.c3b or name.c3t in this script's scratch
// folder.
int writeModel(lua_State* L) {
    Bytes name = checkBytes(L, 1);
    return luaCatchException(L, [&] {
        const std::string file = name.str();
        const size_t dot = file.rfind('.');
        const std::string base = dot == std::string::npos ? file : file.substr(0, dot);
        const std::string extension = dot == std::string::npos ? std::string() : file.substr(dot);
        model_writer::Model model;
        if (base == "cube")
            model = model_writer::texturedCube();
        else if (base == "arm")
            model = model_writer::skinnedArm();
        else if (base == "two_meshes")
            model = model_writer::twoMeshes();
        else
            throw std::runtime_error("no model fixture named " + base);
        std::string bytes;
        if (extension == ".c3b")
            bytes = model_writer::writeC3b(model);
        else if (extension == ".c3t")
            bytes = model_writer::writeC3t(model);
        else
            throw std::runtime_error("a model fixture is .c3b or .c3t, not " + file);
        const std::string path = scratchDirectory + file;
        if (!script_test::writeFile(path, bytes)) throw std::runtime_error("cannot write " + path);
        lua_pushlstring(L, path.data(), path.size());
        return 1;
    });
}

void openHostTable(lua_State* L) {
    static const luaL_Reg functions[] = {{"frames", frames},
                                         {"runScene", runScene},
                                         {"endScenes", endScenes},
                                         {"drain", drain},
                                         {"sceneStack", sceneStack},
                                         {"scheduleUpdate", scheduleUpdate},
                                         {"touch", touch},
                                         {"fingers", fingers},
                                         {"control", control},
                                         {"writeFile", writeFile},
                                         {"sleep", sleepReal},
                                         {"zip", zip},
                                         {"encipher", encipher},
                                         {"runScriptFile", runScriptFile},
                                         {"log", log},
                                         {"pixel", pixel},
                                         {"key", key},
                                         {"writePng", writePng},
                                         {"observeNotification", observeNotification},
                                         {"postNotificationToScript", postNotificationToScript},
                                         {"waitFor", waitFor},
                                         {"scratchPath", scratchPath},
                                         {"consoleSettings", consoleSettings},
                                         {"convertLayout", convertLayout},
                                         {"writeBinaryJson", writeBinaryJson},
                                         {"writeModel", writeModel},
                                         {nullptr, nullptr}};
    luaL_register(L, "testhost", functions);
    lua_test_host_net::open(L);
    lua_test_host_plugin::open(L);
    // The generator's lists of bound and not-bound classes, per module.
    lua_pushstring(L, BOLT_BOUND_CLASSES_FILE);
    lua_setfield(L, -2, "boundClassesFile");
    lua_pop(L, 1);
}

bool boot() {
    Renderer::installDirectorHooks();
    TextureCache::installDirectorHooks();
    ActionManager::installDirectorHooks();
    GLView::installDirectorHooks();
    installSceneGraphHooks();
    installPhysicsSceneHooks();
    Frustum::installCameraHooks();
    Director* director = Director::getInstance();
    if (!director) return false;
    BTEAGLView* native =
        BTEAGLView::viewWithFrame(Rect(0, 0, 480, 320), kEAGLColorFormatRGBA8, kDepthFormat24Stencil8);
    GLViewImpl* view = native ? GLViewImpl::createWithEAGLView(native) : nullptr;
    if (!view) return false;
    director->setOpenGLView(view);
    // Native classes that test scripts call through the bridge.
    script_test::registerBridgeScriptTestClass();
    lua_test_host_plugin::registerClasses();
    return true;
}

int tracebackHandler(lua_State* L) {
    lua_getglobal(L, "debug");
    lua_getfield(L, -1, "traceback");
    lua_pushvalue(L, 1);
    lua_pushinteger(L, 2);
    lua_call(L, 2, 1);
    return 1;
}

// One script in a fresh interpreter; the failure message, or empty on success.
std::string runScript(const std::string& path) {
    ScriptEngineRegistry::getInstance()->setEngine(nullptr);
    LuaEngine* engine = LuaEngine::getInstance();
    if (!engine) return "the Lua engine could not be made";
    ScriptEngineRegistry::getInstance()->setEngine(engine);
    LuaStack* stack = engine->getLuaStack();
    lua_State* L = stack->getLuaState();
    stack->setScriptCipherFromConfiguration();
    // The test bindings stand in for the engine modules; then, as the application's launch does,
    // the engine modules that exist and the extra modules: the preloads, the node touch functions
    // and "LuaLoadChunksFromZIP".
    script_test::openTestBindings(L);
    lua_bolt_open_simpleaudio_module(L);
    lua_bolt_open_network_module(L);
    lua_bolt_open_builder_module(L);
    lua_bolt_open_studio_module(L);
    lua_bolt_open_ui_module(L);
    lua_bolt_open_extension_module(L);
    lua_bolt_open_spine_module(L);
    lua_bolt_open_3d_module(L);
    lua_bolt_open_audioengine_module(L);
    lua_bolt_open_extra_modules();
    lua_bolt_open_plugin_module(L);
    openHostTable(L);

    char pattern[] = "/tmp/bolt-lua-test-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (!made) return "no scratch folder";
    scratchDirectory = std::string(made) + "/";
    FileUtils::getInstance()->addSearchPath(scratchDirectory, true);
    std::string directory = path.substr(0, path.rfind('/') + 1);
    if (!directory.empty()) {
        FileUtils::getInstance()->addSearchPath(directory);
        stack->appendScriptSearchPath(directory.substr(0, directory.size() - 1).c_str());
    }
    stack->appendScriptSearchPath(made);

    scriptLog = std::make_unique<LogCapture>();
    std::string failure;
    Data data = FileUtils::getInstance()->getDataFromFile(path);
    if (data.isNull()) {
        failure = "cannot read " + path;
    } else {
        lua_pushcfunction(L, tracebackHandler);
        if (stack->loadChunk(L, reinterpret_cast<const char*>(data.getBytes()),
                             static_cast<int>(data.getSize()), path.c_str()) != 0 ||
            lua_pcall(L, 0, 0, 1) != 0) {
            const char* message = lua_tostring(L, -1);
            failure = message ? message : "error object is not a string";
        }
        lua_settop(L, 0);
    }
    scriptLog.reset();
    lua_test_host_net::reset();
    lua_test_host_plugin::reset();
    bolt::plugin::PluginManager::end();
    Console::setSettings(Console::Settings());
    // The hub's script observers name functions of this interpreter.
    NotificationHub::destroyInstance();

    // Leave nothing of this script for the next one: fingers are lifted, touch records dropped
    // and the nodes leave the stage while their interpreter still exists.
    Director* director = Director::getInstance();
    if (!fingersDown.empty()) {
        std::vector<intptr_t> ids(fingersDown.begin(), fingersDown.end());
        std::vector<float> zeros(ids.size(), 0.0f);
        if (GLView* view = director->getOpenGLView())
            view->handleTouchesCancel(static_cast<int>(ids.size()), ids.data(), zeros.data(), zeros.data());
        fingersDown.clear();
    }
    while (LuaNodeManager* records = LuaNodeManager::peekInstance()) {
        if (records->getEventNodes().empty()) break;
        LuaEventNode* record = records->getEventNodes().at(0);
        record->retain();
        record->setTouchEnabled(false);
        record->detachNode();
        records->removeEventNode(record);
        record->release();
    }
    if (director->getRunningScene()) {
        director->replaceScene(Scene::create());
        for (int i = 0; i < 2; ++i) {
            virtualClock->advance(1.0 / 60);
            director->mainLoop();
        }
    }
    // Scripts may have changed GL state behind the engine's cache with the "gl" table. Forgetting
    // the cache resets the matrix stacks too, so the projection is set again.
    glstate::resetCache();
    director->setProjection(director->getProjection());
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    std::vector<std::string> paths = FileUtils::getInstance()->getSearchPaths();
    std::vector<std::string> kept;
    for (const std::string& p : paths) {
        if (p.find(scratchDirectory) == std::string::npos && p.find(directory) == std::string::npos)
            kept.push_back(p);
    }
    FileUtils::getInstance()->setSearchPaths(kept);
    ::nftw(made, removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    return failure;
}

// The script being run, for a process that dies under it: an abort (a sanitizer's report, an
// uncaught exception) or a fault would otherwise end the run without naming the script.
const char* runningScript = nullptr;

void writeRaw(const char* text) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, text, left);
        if (n <= 0) return;
        text += n;
        left -= static_cast<std::size_t>(n);
    }
}

void nameTheScriptAndDie(int signal) {
    if (const char* script = runningScript) {
        writeRaw("lua test host: died running ");
        writeRaw(script);
        writeRaw("\n");
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void nameTheScriptOnDeath() {
    for (int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
        struct sigaction previous {};
        // A sanitizer's own fault handler stays: it reports, then aborts, which lands here.
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_DFL) continue;
        struct sigaction action {};
        action.sa_handler = nameTheScriptAndDie;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace lua_test_host

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s script.lua...\n", argv[0]);
        return 2;
    }
    // Sound goes to a WAV file (OpenAL chooses its backend at its first call, so this comes first):
    // the scripts play without a sound card.
    std::string audioError;
    const char* tmp = std::getenv("TMPDIR");
    const std::string mix =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/bolt-lua-host-mix-" + std::to_string(::getpid()) + ".wav";
    if (!sim::AudioOutput::configure(mix, audioError))
        std::fprintf(stderr, "lua test host: %s\n", audioError.c_str());
    // The writable folder (user defaults, saved responses) and its sibling caches are this run's
    // own: host runs side by side must not read or replace each other's files.
    std::string stateRoot = std::string(tmp && *tmp ? tmp : "/tmp") + "/bolt-lua-host-XXXXXX";
    if (!::mkdtemp(&stateRoot[0])) {
        std::fprintf(stderr, "lua test host: no folder for the writable files\n");
        return 2;
    }
    sim::Paths::setDocuments(stateRoot + "/Documents/");
    sim::ScopedVirtualClock clock(1000.0);
    lua_test_host::virtualClock = &clock;
    if (!lua_test_host::boot()) {
        std::fprintf(stderr, "lua test host: the director or its GL view could not be made\n");
        return 2;
    }
    lua_test_host::nameTheScriptOnDeath();
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        lua_test_host::runningScript = argv[i];
        std::string failure = lua_test_host::runScript(argv[i]);
        lua_test_host::runningScript = nullptr;
        if (failure.empty()) {
            std::printf("PASS %s\n", argv[i]);
        } else {
            ++failed;
            std::printf("FAIL %s\n%s\n", argv[i], failure.c_str());
        }
        std::fflush(stdout);
    }
    bolt::ScriptEngineRegistry::getInstance()->setEngine(nullptr);
    // The sound engines close their devices now, as the client does: left to the process's exit,
    // a device is closed after the sound library's own clean-up, whose locks are gone by then.
    SimpleSound::SimpleAudioEngine::end();
    bolt::experimental::AudioEngine::end();
    std::printf("%d of %d Lua test scripts passed\n", argc - 1 - failed, argc - 1);
    ::unlink(mix.c_str());
    ::nftw(stateRoot.c_str(), lua_test_host::removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    return failed == 0 ? 0 : 1;
}
