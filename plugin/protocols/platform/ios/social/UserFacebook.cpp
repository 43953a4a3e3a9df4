#include "plugin/protocols/platform/ios/social/UserFacebook.h"

#include <memory>
#include <string>

#include "plugin/protocols/platform/ios/NativePlugin.h"
#include "plugin/protocols/platform/ios/PluginBridgeUtils.h"
#include "plugin/protocols/platform/ios/Wrappers.h"
#include "sim/SocialSdk.h"

namespace bolt::plugin {

namespace {

constexpr int kLoginSucceeded = 0;
constexpr int kLoginFailed = 1;

struct UserState {
    bool debug = false;
    bool loggedIn = false;
    std::string token;
    std::vector<std::string> permissions{"public_profile"};
};

using ParseUtils::errorMessage;
using ParseUtils::json;

std::shared_ptr<NativePluginObject> makeUserFacebook() {
    auto object = std::make_shared<NativePluginObject>("UserFacebook");
    object->adopt("InterfaceUser");
    auto state = std::make_shared<UserState>();
    if (auto token = sim::SocialSdk::currentAccessToken()) {
        state->token = *token;
        state->loggedIn = true;
    }
    // The SDK's completion holds the plug-in weakly: a plug-in unloaded before the login ends
    // reports nothing.
    std::weak_ptr<NativePluginObject> weak = object;
    auto report = [weak](int code, const std::string& message) {
        if (auto self = weak.lock()) UserWrapper::onActionResult(self.get(), code, message);
    };
    object->addMethod("configDeveloperInfo:", [](const std::vector<NativeValue>&) { return NativeValue(); });
    object->addMethod("setDebugMode:", [state](const std::vector<NativeValue>& args) {
        state->debug = args[0].boolValue();
        return NativeValue();
    });
    object->addMethod("getSDKVersion", [](const std::vector<NativeValue>&) {
        return NativeValue::fromString(sim::SocialSdk::sdkVersion());
    });
    object->addMethod("setSDKVersion:", [](const std::vector<NativeValue>& args) {
        sim::SocialSdk::setSdkVersion(args[0].stringValue());
        return NativeValue();
    });
    object->addMethod("getPluginVersion",
                      [](const std::vector<NativeValue>&) { return NativeValue::fromString("0.2.0"); });
    object->addMethod("isLoggedIn", [state](const std::vector<NativeValue>&) {
        return state->loggedIn ? NativeValue::fromChar(1) : NativeValue();
    });
    object->addMethod("getAccessToken", [state](const std::vector<NativeValue>&) {
        return NativeValue::fromString(state->token);
    });
    object->addMethod("login", [state, report](const std::vector<NativeValue>&) {
        sim::SocialSdk::LoginManager().logIn(
            state->permissions, nullptr,
            [state, report](const sim::SocialSdk::LoginResult& result, const std::string& error) {
                if (!error.empty()) {
                    state->loggedIn = false;
                    report(kLoginFailed, errorMessage(error));
                    return;
                }
                if (result.cancelled) {
                    state->loggedIn = false;
                    if (state->debug) PluginBridgeUtils::log("User cancelled login");
                    report(kLoginFailed, errorMessage(""));
                    return;
                }
                state->loggedIn = true;
                state->token = result.token;
                if (state->debug) {
                    PluginBridgeUtils::log("Logged in, access token %s",
                                           PluginBridgeUtils::maskSecret(result.token).c_str());
                }
                sim::NativeArray permissions;
                for (const auto& p : state->permissions) permissions.push_back(NativeValue::fromString(p));
                report(kLoginSucceeded, json({{"permissions", NativeValue::fromArray(permissions)},
                                              {"accessToken", NativeValue::fromString(result.token)}}));
            });
        return NativeValue();
    });
    object->addMethod("logout", [state](const std::vector<NativeValue>&) {
        sim::SocialSdk::LoginManager().logOut();
        state->loggedIn = false;
        state->token.clear();
        return NativeValue();
    });
    return object;
}

}  // namespace

void registerUserFacebook() {
    NativePluginClasses::registerClass("UserFacebook", makeUserFacebook);
}

}  // namespace bolt::plugin
