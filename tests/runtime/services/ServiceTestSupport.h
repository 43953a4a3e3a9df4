#pragma once

// The fixture of the native service classes' tests: the script host's fixture with the bridge on
// its interpreter, a fresh Documents folder, the service classes registered and every stand-in of
// the outside services back to its defaults.

#include <ftw.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "FacebookApi.h"
#include "SDKGameManager.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/image/Image.h"
#include "bolt/scripting/lua-bindings/bridge/LuaObjcBridge.h"
#include "sim/AlertView.h"
#include "sim/AttributionReporter.h"
#include "sim/Device.h"
#include "sim/DeviceServices.h"
#include "sim/LocationManager.h"
#include "sim/Microphone.h"
#include "sim/MuteSwitch.h"
#include "sim/NativeClasses.h"
#include "sim/Paths.h"
#include "sim/PhotoAlbum.h"
#include "sim/PhotoPicker.h"
#include "sim/PushService.h"
#include "sim/RunLoop.h"
#include "sim/SharingService.h"
#include "sim/SignInService.h"
#include "sim/SocialSdk.h"
#include "tests/scripting/support/ScriptTestSupport.h"

namespace mirbolt {
namespace service_test {

// Callback for nftw. ::remove deletes a file or an empty directory, and a nonzero answer from it
// stops the walk.
inline int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    return ::remove(path);
}

inline void resetStandIns() {
    sim::PushService::reset();
    sim::LocationManager::reset();
    sim::MuteSwitch::reset();
    sim::SignInService::reset();
    sim::AttributionReporter::reset();
    sim::AnalyticsService::reset();
    sim::SharingService::reset();
    sim::SocialSdk::reset();
    sim::PhotoAlbum::reset();
    sim::DeviceServices::reset();
    sim::AlertView::reset();
    sim::Reachability::reset();
    sim::Device::reset();
    sim::PhotoPicker::reset();
    sim::AudioRecorder::reset();
}

class ServiceTest : public bolt::script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // A fatal assertion here leaves SetUp, so nothing below runs with a null interpreter.
        ASSERT_NE(L, nullptr);
        LuaObjcBridge::openScriptTable(L);
        // mkdtemp writes the folder's final name over the X's, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/mirbolt-services-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        // The closing slash matters: writePng joins a file name to this string directly.
        documents = root + "/Documents/";
        sim::Paths::setDocuments(documents);
        ASSERT_TRUE(sim::Paths::makeDirectories(documents));
        resetStandIns();
        SDKGameManager::resetState();
        FacebookApi::resetState();
        SDKGameManager::registerNativeClass();
        FacebookApi::registerNativeClass();
    }

    void TearDown() override {
        sim::NativeClasses::unregisterClass(SDKGameManager::kClassName);
        sim::NativeClasses::unregisterClass(FacebookApi::kClassName);
        SDKGameManager::resetState();
        FacebookApi::resetState();
        resetStandIns();
        // Repeats until a pass returns zero, so that work left in the main loop does not run
        // during the next test.
        while (sim::RunLoop::main().runOnce() > 0) {
        }
        sim::Paths::reset();
        ::nftw(root.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
        lua_settop(L, 0);
        ScriptTest::TearDown();
    }

    // Calls a class method from a script and keeps both results in the globals ok and v.
    void call(const std::string& className, const std::string& method, const std::string& arguments = "nil") {
        // The arguments are pasted in as Lua source, so a string needs its own quotes: "{a = 1}"
        // passes a table, "'x'" a string.
        run("ok, v = LuaObjcBridge.callStaticMethod('" + className + "', '" + method + "', " + arguments +
            ")");
    }
    std::string result(const std::string& method, const std::string& arguments = "nil") {
        call("SDKGameManager", method, arguments);
        return text("v");
    }

    // A small PNG in the Documents folder; answers its full path.
    std::string writePng(const std::string& name, int width = 4, int height = 3) {
        // Four bytes a pixel: the default 4 by 3 image takes 48 bytes.
        std::string pixels(static_cast<size_t>(width * height * 4), '\x7f');
        bolt::Image* image = new bolt::Image();
        EXPECT_TRUE(image->initWithRawData(reinterpret_cast<const unsigned char*>(pixels.data()),
                                           static_cast<ssize_t>(pixels.size()), width, height, 8));
        const std::string path = documents + name;
        // Cuts after the last slash, so a name such as "a/b.png" gets its folder "a/" made first.
        sim::Paths::makeDirectories(path.substr(0, path.rfind('/') + 1));
        EXPECT_TRUE(image->saveToFile(path, false));
        image->release();
        return path;
    }

    static std::string readFile(const std::string& path) {
        // Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty
        // string.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string root;
    std::string documents;
};

}  // namespace service_test
}  // namespace mirbolt
