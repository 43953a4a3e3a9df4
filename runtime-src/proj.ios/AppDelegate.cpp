#include "AppDelegate.h"

#include <lua.hpp>

#include "AppSettings.h"
#include "bolt/audio/ios/engine/AudioEngine.h"
#include "bolt/audio/ios/manager/SimpleAudioEngine.h"
#include "bolt/director/Director.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/platform/ios/GLView.h"
#include "bolt/scripting/lua-bindings/audio/LuaAudioManual.h"
#include "bolt/scripting/lua-bindings/builder/LuaBuilderManual.h"
#include "bolt/scripting/lua-bindings/host/LuaEngine.h"
#include "bolt/scripting/lua-bindings/extension/LuaExtensionManual.h"
#include "bolt/scripting/lua-bindings/network/LuaNetworkModule.h"
#include "bolt/scripting/lua-bindings/3d/Lua3DManual.h"
#include "bolt/scripting/lua-bindings/plugin/LuaPluginManual.h"
#include "bolt/scripting/lua-bindings/spine/LuaSpineManual.h"
#include "bolt/scripting/lua-bindings/studio/LuaStudioManual.h"
#include "bolt/scripting/lua-bindings/ui/LuaUiManual.h"
#include "bolt/scripting/lua-bindings/preloads/LuaExtensions.h"
#include "services/avatar/ChangeHeadUtil.h"
#include "services/store/Store.h"
#include "services/store/StoreLua.h"
#include "services/voice/AudioRecordManager.h"
#include "sim/AudioOutput.h"

namespace app_delegate_detail {

// Whether the script host will find the file: the same name forms it tries.
bool scriptExists(const std::string& name) {
    bolt::FileUtils* files = bolt::FileUtils::getInstance();
    std::string base = name;
    if (base.size() >= 4 && base.compare(base.size() - 4, 4, ".lua") == 0) base.erase(base.size() - 4);
    return files->isFileExist(base + ".lua") || files->isFileExist(base + ".luac");
}

// The full path of the file the script host will run for `name`: the plain form before the compiled.
std::string scriptPath(const std::string& name) {
    bolt::FileUtils* files = bolt::FileUtils::getInstance();
    std::string base = name;
    if (base.size() >= 4 && base.compare(base.size() - 4, 4, ".lua") == 0) base.erase(base.size() - 4);
    const std::string plain = files->fullPathForFilename(base + ".lua");
    return files->isFileExist(plain) ? plain : files->fullPathForFilename(base + ".luac");
}

int runLifeCycleScript(const char* name) {
    bolt::LuaEngine* engine = bolt::LuaEngine::peekInstance();
    return engine ? engine->runScriptFile(name) : 0;
}

}  // namespace app_delegate_detail

int registerLuaModules(lua_State* L) {
    // The engine modules open here, in this order, as each comes into the engine: simple audio
    // engine, network (XMLHttpRequest and web socket), builder reader, editor readers, widgets,
    // extension layer, skeletal animation, 3D, audio engine. Those without an opener yet are left
    // out.
    lua_bolt_open_simpleaudio_module(L);
    lua_bolt_open_network_module(L);
    lua_bolt_open_builder_module(L);
    lua_bolt_open_studio_module(L);
    lua_bolt_open_ui_module(L);
    lua_bolt_open_extension_module(L);
    lua_bolt_open_spine_module(L);
    lua_bolt_open_3d_module(L);
    lua_bolt_open_audioengine_module(L);
    return 1;
}

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate() = default;

void AppDelegate::provideGLContextAttributes() {
    bolt::GLContextAttrs attrs;
    attrs.redBits = attrs.greenBits = attrs.blueBits = attrs.alphaBits = 8;
    attrs.depthBits = 24;
    attrs.stencilBits = 8;
    bolt::GLView::setGLContextAttrs(attrs);
}

bool AppDelegate::onLaunchFinished() {
    _outcome = LaunchOutcome();
    _outcome.ran = true;
    bolt::Director::getInstance()->setAnimationInterval(1.0 / 60);

    bolt::LuaEngine* engine = bolt::LuaEngine::getInstance();
    if (!engine) {
        _outcome.failed = true;
        _outcome.error = "the script host could not be made";
        return false;
    }
    bolt::ScriptEngineRegistry::getInstance()->setEngine(engine);
    bolt::LuaStack* stack = engine->getLuaStack();
    lua_State* L = stack->getLuaState();
    registerLuaModules(L);
    lua_bolt_open_extra_modules();
    // The in-app store ("bt.Store") lives with the native services, beside the shell.
    lua_bolt_open_store(L);
    // The plug-in module: the generated classes, then the hand-written callback and protocol
    // functions.
    lua_bolt_open_plugin_module(L);

    const mirbolt::AppSettings settings = mirbolt::AppSettings::read();
    stack->setScriptCipher(reinterpret_cast<const unsigned char*>(settings.scriptKey.data()),
                           static_cast<int>(settings.scriptKey.size()),
                           reinterpret_cast<const unsigned char*>(settings.scriptSignature.data()),
                           static_cast<int>(settings.scriptSignature.size()));

    // Updated files in the writable folder are found before the bundle's copies.
    bolt::FileUtils* files = bolt::FileUtils::getInstance();
    const std::string writable = files->getWritablePath();
    files->addSearchPath(writable, false);
    files->addSearchPath(writable + "src/", false);
    files->addSearchPath(writable + "res/", false);
    files->addSearchPath("src/", false);
    files->addSearchPath("res/", false);

    if (!app_delegate_detail::scriptExists(kFirstScript)) {
        _outcome.failed = true;
        _outcome.error = "not found in the bundle or the writable folder";
        engine->runScriptFile(kFirstScript);
        return false;
    }
    // A file that is there but cannot be read would otherwise run as nothing at all.
    if (files->getDataFromFile(app_delegate_detail::scriptPath(kFirstScript)).isNull()) {
        _outcome.failed = true;
        _outcome.error = "it cannot be read";
        return false;
    }
    // Judged by the script's own result and its own error: what the functions it called logged
    // on the way (a refused archive, a handler's caught error) does not fail the launch.
    int result = 0;
    std::string error;
    if (!engine->runScriptFileChecked(kFirstScript, &result, &error)) {
        _outcome.failed = true;
        _outcome.error = error.empty() ? "it did not run to its end" : error;
        return false;
    }
    _outcome.returned = result;
    _outcome.started = result == 0;
    return _outcome.started;
}

void AppDelegate::endNativeServices() {
    // One call per service. A picker still waiting for the player owns itself until it answers,
    // so nothing else would free it; the voice player goes before the output endAudio closes.
    ChangeHeadUtil::resetState();
    AudioRecordManager::resetState();
    bolt::extra::Store::purgeSharedStore();
}

void AppDelegate::endAudio() {
    // Voice messages play outside the engines: their player went with the native services.
    sim::AudioOutput::closeSharedContext();
    SimpleSound::SimpleAudioEngine::end();
    bolt::experimental::AudioEngine::end();
}

void AppDelegate::onEnterBackground() {
    app_delegate_detail::runLifeCycleScript(kBackgroundScript);
    bolt::Director::getInstance()->stopAnimation();
    SimpleSound::SimpleAudioEngine::getInstance()->pauseBackgroundMusic();
}

void AppDelegate::onEnterForeground() {
    app_delegate_detail::runLifeCycleScript(kForegroundScript);
    bolt::Director::getInstance()->startAnimation();
    SimpleSound::SimpleAudioEngine::getInstance()->resumeBackgroundMusic();
}
