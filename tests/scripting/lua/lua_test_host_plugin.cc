/*
 * Gives Lua scripts plug-ins whose calls they can inspect and whose results they decide.
 * registerClasses() hands the plug-in layer factories for the test classes, and each created
 * object notes incoming calls in file-level variables. The functions that open() adds read those
 * variables back and send results through the plug-in wrappers or the simulated social SDK.
 * Objects are tracked by weak pointers, so a result reaches a plug-in just while its user keeps it
 * alive. registerClasses() has to run before a script creates a test plug-in, and reset() clears
 * recorded state between scripts.
 */
#include "tests/scripting/lua/lua_test_host_plugin.h"

#include <lua.hpp>
#include <memory>
#include <string>
#include <vector>

#include "plugin/protocols/platform/ios/NativePlugin.h"
#include "plugin/protocols/platform/ios/PluginBridgeUtils.h"
#include "plugin/protocols/platform/ios/Wrappers.h"
#include "plugin/protocols/FacebookAgent.h"
#include "plugin/protocols/platform/ios/social/ShareFacebook.h"
#include "plugin/protocols/platform/ios/social/UserFacebook.h"
#include "sim/JSONSerialization.h"
#include "sim/SocialSdk.h"

namespace lua_test_host_plugin {

using bolt::plugin::NativePluginObject;
using bolt::plugin::NativeValue;

namespace {

std::vector<std::string> logLines;
// Weak, so the test host does not extend the plug-in's life; shareTwice() answers false once the
// object is gone.
std::weak_ptr<NativePluginObject> lastShare;
// Code and message of the newest share result, kept so that shareTwice() can send them again.
int lastCode = 0;
std::string lastMessage;

// Wraps the value in a dictionary under "arg", so a bare string or number also becomes a valid
// top-level JSON object. A value that cannot be serialized gives the text "unwritable".
std::string json(const NativeValue& value) {
    return sim::JSONSerialization::dataWithJSONObject(NativeValue::fromDictionary({{"arg", value}}), false)
        .value_or("unwritable");
}

std::shared_ptr<NativePluginObject> makeShare() {
    auto object = std::make_shared<NativePluginObject>("ScriptTestShare");
    object->adopt("InterfaceShare");
    // The handler below captures this raw pointer, not the shared_ptr. A shared_ptr stored in the
    // object's own method would be a cycle: the object would never be freed and lastShare would
    // never expire.
    NativePluginObject* self = object.get();
    // Reports the result before the call returns, with code 0 and the argument as JSON. args[0] is
    // read unchecked, so the selector must be called with its one argument.
    object->addMethod("share:", [self](const std::vector<NativeValue>& args) {
        lastCode = 0;
        lastMessage = json(args[0]);
        bolt::plugin::ShareWrapper::onShareResult(self, lastCode, lastMessage);
        return NativeValue();
    });
    object->addMethod(
        "echo:", [](const std::vector<NativeValue>& args) { return NativeValue::fromString(json(args[0])); });
    object->addMethod("count", [](const std::vector<NativeValue>&) { return NativeValue::fromInt(42); });
    // Returns a fractional result: 5 gives 2.5.
    object->addMethod("half:", [](const std::vector<NativeValue>& args) {
        return NativeValue::fromFloat(args[0].floatValue() / 2);
    });
    object->addMethod("plainNo", [](const std::vector<NativeValue>&) { return NativeValue(); });
    // Creating another share plug-in redirects shareTwice() to the newer object.
    lastShare = object;
    return object;
}

// The purchase, ads and social test plug-ins: each records its last call as JSON text
// {"arg": [selector, arguments...]} and reports what the script tells it to.
std::string lastCall;
// Each points to the newest object of its kind and is the target of the matching result function
// below.
std::weak_ptr<NativePluginObject> lastIAP, lastAds, lastSocial;

// Builds a plug-in whose methods do nothing but record. The returned shared_ptr is the one strong
// reference; *last is weak, so the caller decides how long the object lives.
std::shared_ptr<NativePluginObject> makeRecording(const char* className, const char* protocol,
                                                  std::vector<const char*> selectors,
                                                  std::weak_ptr<NativePluginObject>* last) {
    auto object = std::make_shared<NativePluginObject>(className);
    object->adopt(protocol);
    for (const char* selector : selectors) {
        // Each handler captures its own selector name, which lets one lambda body serve every
        // method.
        std::string name = selector;
        object->addMethod(name, [name](const std::vector<NativeValue>& args) {
            // The selector goes first and the arguments follow: hideAds: called with x is recorded
            // as ["hideAds:", x].
            sim::NativeArray call{NativeValue::fromString(name)};
            call.insert(call.end(), args.begin(), args.end());
            // The three recording plug-ins share lastCall, so a call to one overwrites what
            // another recorded.
            lastCall = json(NativeValue::fromArray(call));
            return NativeValue();
        });
    }
    *last = object;
    return object;
}

// Reads (code, message) from the script and passes them to the wrapper function given as template
// argument. An omitted code counts as 0 and an omitted message as empty text.
template <void (*Report)(const NativePluginObject*, int, const std::string&)>
int reportFrom(lua_State* L, const std::weak_ptr<NativePluginObject>& last) {
    // The locked pointer keeps the plug-in alive during Report, even if the callback drops the
    // last other reference.
    auto plugin = last.lock();
    size_t length = 0;
    const char* message = lua_tolstring(L, 2, &length);
    if (plugin) Report(plugin.get(), static_cast<int>(lua_tointeger(L, 1)), std::string(message ? message : "", length));
    // False tells the script that no such plug-in was alive and nothing was reported.
    lua_pushboolean(L, plugin != nullptr);
    return 1;
}

int payResult(lua_State* L) {
    return reportFrom<bolt::plugin::IAPWrapper::onPayResult>(L, lastIAP);
}
int adsResult(lua_State* L) {
    return reportFrom<bolt::plugin::AdsWrapper::onAdsResult>(L, lastAds);
}
int socialResult(lua_State* L) {
    return reportFrom<bolt::plugin::SocialWrapper::onSocialResult>(L, lastSocial);
}

// Returns the newest recorded call, or an empty string if none was made since reset().
int pluginCall(lua_State* L) {
    lua_pushlstring(L, lastCall.data(), lastCall.size());
    return 1;
}

// graphResult(code, message, index): the user plug-in reports a graph request's result.
int graphResult(lua_State* L) {
    size_t length = 0;
    const char* message = lua_tolstring(L, 2, &length);
    // Passes no plug-in object, so unlike reportFrom() this does not depend on a live instance and
    // returns nothing to the script.
    bolt::plugin::UserWrapper::onGraphResult(nullptr, static_cast<int>(lua_tointeger(L, 1)),
                                             std::string(message ? message : "", length),
                                             static_cast<int>(lua_tointeger(L, 3)));
    return 0;
}

// endDialog("post", id) / ("cancel") / ("url", url): the player ends the oldest open social
// dialog; answers whether one was open.
int endDialog(lua_State* L) {
    const std::string how = luaL_checkstring(L, 1);
    const char* text = lua_tostring(L, 2);
    const std::string arg = text ? text : "";
    bool ended = false;
    // An unknown word matches none of the three cases and answers false, just as when no dialog
    // was open.
    if (how == "post") ended = sim::SocialSdk::finishDialog(sim::SocialSdk::posted(arg));
    if (how == "cancel") ended = sim::SocialSdk::finishDialog(sim::SocialSdk::closed());
    if (how == "url") ended = sim::SocialSdk::finishDialog(sim::SocialSdk::completedWithURL(arg));
    lua_pushboolean(L, ended);
    return 1;
}

// socialEvents() -> the app events the SDK logged, as JSON text
// {"arg": [[name, value or null, currency, parameters], ...]}.
int socialEvents(lua_State* L) {
    sim::NativeArray events;
    for (const auto& event : sim::SocialSdk::appEvents()) {
        // Every event has four fixed positions. A missing value is written as null, so the
        // currency stays third and the parameters fourth.
        events.push_back(NativeValue::fromArray(
            {NativeValue::fromString(event.name),
             event.valueToSum ? NativeValue::fromDouble(*event.valueToSum) : NativeValue(),
             NativeValue::fromString(event.currency), event.parameters}));
    }
    const std::string text = json(NativeValue::fromArray(events));
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int socialLoginPermissions(lua_State* L) {
    const auto requests = sim::SocialSdk::loginRequests();
    lua_newtable(L);
    // With no login request the script gets an empty table, not nil.
    if (requests.empty()) return 1;
    int i = 0;
    // Reads the newest login request; earlier ones are ignored.
    for (const auto& name : requests.back().permissions) {
        lua_pushlstring(L, name.data(), name.size());
        lua_rawseti(L, -2, ++i);
    }
    return 1;
}

int socialLogin(lua_State* L) {
    const std::string kind = luaL_checkstring(L, 1);
    const char* text = lua_tostring(L, 2);
    bool delivered = false;
    // The text argument is used by "ok" and "fail" and ignored by "cancel". An unknown kind
    // delivers nothing and answers false.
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
        // Shifts the zero-based vector index to Lua's one-based arrays.
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

int shareTwice(lua_State* L) {
    auto share = lastShare.lock();
    // Repeats the stored result on the same object, so one share is reported twice. If nothing was
    // shared yet, code 0 and an empty message are sent.
    if (share) bolt::plugin::ShareWrapper::onShareResult(share.get(), lastCode, lastMessage);
    lua_pushboolean(L, share != nullptr);
    return 1;
}

}  // namespace

// Registers factories, not objects: a test plug-in is built when the plug-in layer asks for its
// class name. The Facebook user and share classes are registered alongside.
void registerClasses() {
    bolt::plugin::registerUserFacebook();
    bolt::plugin::NativePluginClasses::registerClass("ScriptTestShare", makeShare);
    bolt::plugin::registerShareFacebook();
    bolt::plugin::NativePluginClasses::registerClass("ScriptTestIAP", [] {
        // The selectors listed here are the methods the object gets. The address of lastIAP may be
        // passed because the variable lives as long as the program.
        return makeRecording("ScriptTestIAP", "InterfaceIAP", {"payForProduct:", "configDeveloperInfo:"}, &lastIAP);
    });
    bolt::plugin::NativePluginClasses::registerClass("ScriptTestAds", [] {
        return makeRecording("ScriptTestAds", "InterfaceAds", {"showAds:position:", "hideAds:"}, &lastAds);
    });
    bolt::plugin::NativePluginClasses::registerClass("ScriptTestSocial", [] {
        return makeRecording("ScriptTestSocial", "InterfaceSocial", {"submitScore:withScore:", "unlockAchievement:"},
                             &lastSocial);
    });
    // Routes the bridge's log lines into logLines, where pluginLog() reads them.
    bolt::plugin::PluginBridgeUtils::setLogSink([](const std::string& line) { logLines.push_back(line); });
}

void open(lua_State* L) {
    static const luaL_Reg functions[] = {{"socialLogin", socialLogin},
                                         {"socialLogOuts", socialLogOuts},
                                         {"pluginLog", pluginLog},
                                         {"shareTwice", shareTwice},
                                         {"payResult", payResult},
                                         {"adsResult", adsResult},
                                         {"socialResult", socialResult},
                                         {"pluginCall", pluginCall},
                                         {"graphResult", graphResult},
                                         {"endDialog", endDialog},
                                         {"socialEvents", socialEvents},
                                         {"socialLoginPermissions", socialLoginPermissions},
                                         {nullptr, nullptr}};
    // Expects the table to extend on top of the stack and leaves it there.
    luaL_register(L, nullptr, functions);
}

// The registered classes and the log sink stay in place, so registerClasses() is not needed again
// for the next script.
void reset() {
    bolt::plugin::FacebookAgent::destroyInstance();
    sim::SocialSdk::reset();
    // Cleared after the agent and the SDK, so a line logged while they are torn down cannot show
    // up in the next script.
    logLines.clear();
    lastCall.clear();
}

}  // namespace lua_test_host_plugin
