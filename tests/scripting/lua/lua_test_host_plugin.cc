#include "tests/scripting/lua/lua_test_host_plugin.h"

#include <lua.hpp>
#include <memory>
#include <string>
#include <vector>

#include "plugin/protocols/platform/ios/NativePlugin.h"
#include "plugin/protocols/platform/ios/PluginBridgeUtils.h"
#include "plugin/protocols/platform/ios/Wrappers.h"
#include "plugin/protocols/platform/ios/social/UserFacebook.h"
#include "sim/JSONSerialization.h"
#include "sim/SocialSdk.h"

namespace lua_test_host_plugin {

using bolt::plugin::NativePluginObject;
using bolt::plugin::NativeValue;

namespace {

std::vector<std::string> logLines;
std::weak_ptr<NativePluginObject> lastShare;
int lastCode = 0;
std::string lastMessage;

std::string json(const NativeValue& value) {
    return sim::JSONSerialization::dataWithJSONObject(NativeValue::fromDictionary({{"arg", value}}), false)
        .value_or("unwritable");
}

std::shared_ptr<NativePluginObject> makeShare() {
    auto object = std::make_shared<NativePluginObject>("ScriptTestShare");
    object->adopt("InterfaceShare");
    NativePluginObject* self = object.get();
    object->addMethod("share:", [self](const std::vector<NativeValue>& args) {
        lastCode = 0;
        lastMessage = json(args[0]);
        bolt::plugin::ShareWrapper::onShareResult(self, lastCode, lastMessage);
        return NativeValue();
    });
    object->addMethod(
        "echo:", [](const std::vector<NativeValue>& args) { return NativeValue::fromString(json(args[0])); });
    object->addMethod("count", [](const std::vector<NativeValue>&) { return NativeValue::fromInt(42); });
    object->addMethod("half:", [](const std::vector<NativeValue>& args) {
        return NativeValue::fromFloat(args[0].floatValue() / 2);
    });
    object->addMethod("plainNo", [](const std::vector<NativeValue>&) { return NativeValue(); });
    lastShare = object;
    return object;
}

int socialLogin(lua_State* L) {
    const std::string kind = luaL_checkstring(L, 1);
    const char* text = lua_tostring(L, 2);
    bool delivered = false;
    if (kind == "ok") delivered = sim::SocialSdk::completeLogin(text ? text : "");
    if (kind == "cancel") delivered = sim::SocialSdk::cancelLogin();
    if (kind == "fail") delivered = sim::SocialSdk::failLogin(text ? text : "");
    lua_pushboolean(L, delivered);
    return 1;
}

int socialLogOuts(lua_State* L) {
    lua_pushnumber(L, sim::SocialSdk::logOuts());
    return 1;
}

int pluginLog(lua_State* L) {
    lua_createtable(L, static_cast<int>(logLines.size()), 0);
    for (size_t i = 0; i < logLines.size(); ++i) {
        lua_pushlstring(L, logLines[i].data(), logLines[i].size());
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

int shareTwice(lua_State* L) {
    auto share = lastShare.lock();
    if (share) bolt::plugin::ShareWrapper::onShareResult(share.get(), lastCode, lastMessage);
    lua_pushboolean(L, share != nullptr);
    return 1;
}

}  // namespace

void registerClasses() {
    bolt::plugin::registerUserFacebook();
    bolt::plugin::NativePluginClasses::registerClass("ScriptTestShare", makeShare);
    bolt::plugin::PluginBridgeUtils::setLogSink([](const std::string& line) { logLines.push_back(line); });
}

void open(lua_State* L) {
    static const luaL_Reg functions[] = {{"socialLogin", socialLogin},
                                         {"socialLogOuts", socialLogOuts},
                                         {"pluginLog", pluginLog},
                                         {"shareTwice", shareTwice},
                                         {nullptr, nullptr}};
    luaL_register(L, nullptr, functions);
}

void reset() {
    sim::SocialSdk::reset();
    logLines.clear();
}

}  // namespace lua_test_host_plugin
