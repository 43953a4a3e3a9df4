#include "plugin/protocols/platform/ios/social/UserFacebook.h"

#include <algorithm>
#include <functional>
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
    std::string userId;
    // The session's read permissions: those of the last login, and those granted since.
    std::vector<std::string> permissions{"public_profile"};
};

using Args = const std::vector<NativeValue>&;
using ParseUtils::errorMessage;
using ParseUtils::json;

// Permission names separated by "," (no trimming: "a, b" asks for "a" and " b").
std::vector<std::string> splitAtCommas(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return parts;
        start = comma + 1;
    }
}

NativeValue permissionArray(const std::vector<std::string>& names) {
    sim::NativeArray permissions;
    for (const auto& p : names) permissions.push_back(NativeValue::fromString(p));
    return NativeValue::fromArray(std::move(permissions));
}

// The SDK's completions hold the plug-in weakly: a plug-in unloaded before a request ends reports
// nothing.
template <typename Report>
auto reporter(std::weak_ptr<NativePluginObject> weak, Report report) {
    return [weak, report](int code, const std::string& message) {
        if (auto self = weak.lock()) report(self.get(), code, message);
    };
}

void logIn(const std::shared_ptr<UserState>& state, std::vector<std::string> permissions,
           std::function<void(int, const std::string&)> report) {
    sim::SocialSdk::LoginManager().logIn(
        permissions, nullptr,
        [state, permissions, report](const sim::SocialSdk::LoginResult& result, const std::string& error) {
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
            state->userId = result.userId;
            state->permissions = permissions;
            if (state->debug) {
                PluginBridgeUtils::log("Logged in, access token %s",
                                       PluginBridgeUtils::maskSecret(result.token).c_str());
            }
            report(kLoginSucceeded, json({{"permissions", permissionArray(permissions)},
                                          {"accessToken", NativeValue::fromString(result.token)}}));
        });
}

// A graph request's method number: 0 GET, 1 POST, anything else DELETE.
const char* methodText(int method) {
    return method == 0 ? "GET" : method == 1 ? "POST" : "DELETE";
}

std::shared_ptr<NativePluginObject> makeUserFacebook() {
    auto object = std::make_shared<NativePluginObject>("UserFacebook");
    object->adopt("InterfaceUser");
    auto state = std::make_shared<UserState>();
    if (auto token = sim::SocialSdk::currentAccessToken()) {
        state->token = *token;
        state->loggedIn = true;
    }
    std::weak_ptr<NativePluginObject> weak = object;
    auto report = reporter(weak, UserWrapper::onActionResult);
    auto reportPermissions = reporter(weak, UserWrapper::onPermissionsResult);
    auto text = [](const std::string& value) { return NativeValue::fromString(value); };

    object->addMethod("configDeveloperInfo:", [](Args) { return NativeValue(); });
    object->addMethod("setDebugMode:", [state](Args args) {
        state->debug = args[0].boolValue();
        return NativeValue();
    });
    object->addMethod("getSDKVersion", [text](Args) { return text(sim::SocialSdk::sdkVersion()); });
    object->addMethod("setSDKVersion:", [](Args args) {
        sim::SocialSdk::setSdkVersion(args[0].stringValue());
        return NativeValue();
    });
    object->addMethod("getPluginVersion", [text](Args) { return text(""); });
    object->addMethod("getSessionID", [text](Args) { return text(""); });
    auto loggedIn = [state](Args) { return state->loggedIn ? NativeValue::fromChar(1) : NativeValue(); };
    object->addMethod("isLoggedIn", loggedIn);
    object->addMethod("isLogined", loggedIn);
    object->addMethod("getAccessToken", [state, text](Args) { return text(state->token); });
    object->addMethod("getUserID", [state, text](Args) { return text(state->userId); });
    object->addMethod("login", [state, report](Args) {
        logIn(state, {"public_profile"}, report);
        return NativeValue();
    });
    object->addMethod("loginWithPermission:", [state, report](Args args) {
        logIn(state, splitAtCommas(args[0].stringValue()), report);
        return NativeValue();
    });
    object->addMethod("logout", [state](Args) {
        sim::SocialSdk::LoginManager().logOut();
        state->loggedIn = false;
        state->token.clear();
        return NativeValue();
    });
    object->addMethod("getPermissionList", [state, text](Args) {
        if (!state->loggedIn) return text(errorMessage("session closed please login first"));
        return text(json({{"permissions", permissionArray(state->permissions)}}));
    });
    object->addMethod("requestPermissions:", [state, reportPermissions](Args args) {
        if (!state->loggedIn) {
            reportPermissions(kLoginFailed, errorMessage("Session closed please login first"));
            return NativeValue();
        }
        const std::vector<std::string> wanted = splitAtCommas(args[0].stringValue());
        sim::SocialSdk::LoginManager().logIn(
            wanted, nullptr,
            [state, wanted, reportPermissions](const sim::SocialSdk::LoginResult& result, const std::string& error) {
                if (!error.empty() || result.cancelled) {
                    reportPermissions(kLoginFailed, errorMessage(error.empty() ? "User cancelled" : error));
                    return;
                }
                for (const auto& name : wanted) {
                    if (std::find(state->permissions.begin(), state->permissions.end(), name) ==
                        state->permissions.end()) {
                        state->permissions.push_back(name);
                    }
                }
                if (state->debug) PluginBridgeUtils::log("new permissions granted");
                reportPermissions(kLoginSucceeded, json({{"permissions", permissionArray(state->permissions)}}));
            });
        return NativeValue();
    });
    object->addMethod("api:", [state, weak](Args args) {
        const NativeValue& call = args[0];
        const int index = call["Param4"].intValue();
        sim::SocialSdk::startGraphRequest(
            {call["Param1"].stringValue(), call["Param3"], methodText(call["Param2"].intValue())},
            [state, weak, index](const NativeValue& result, const std::optional<sim::SocialSdk::DialogError>& error) {
                auto self = weak.lock();
                if (!self) return;
                if (error) {
                    if (state->debug) PluginBridgeUtils::log("error %s", error->description.c_str());
                    UserWrapper::onGraphResult(self.get(), error->code, errorMessage(error->description), index);
                    return;
                }
                if (auto text = ParseUtils::toJSON(result)) {
                    if (state->debug) PluginBridgeUtils::log("success");
                    UserWrapper::onGraphResult(self.get(), kLoginSucceeded, *text, index);
                } else {
                    UserWrapper::onGraphResult(self.get(), kLoginFailed, errorMessage("parse result failed"), index);
                }
            });
        return NativeValue();
    });
    object->addMethod("activateApp", [](Args) {
        sim::SocialSdk::activateApp();
        return NativeValue();
    });
    object->addMethod("logEventWithName:", [](Args args) {
        sim::SocialSdk::logAppEvent(args[0].stringValue(), std::nullopt, NativeValue());
        return NativeValue();
    });
    object->addMethod("logEvent:", [](Args args) {
        const NativeValue& call = args[0];
        const std::string name = call["Param1"].stringValue();
        const size_t entries = call.dictionary().size();
        if (entries == 2 && call["Param2"].isDictionary()) {
            sim::SocialSdk::logAppEvent(name, std::nullopt, call["Param2"]);
        } else if (entries == 2) {
            sim::SocialSdk::logAppEvent(name, call["Param2"].floatValue(), NativeValue());
        } else if (entries == 3) {
            sim::SocialSdk::logAppEvent(name, call["Param2"].floatValue(), call["Param3"]);
        }
        return NativeValue();
    });
    object->addMethod("logPurchase:", [](Args args) {
        const NativeValue& call = args[0];
        const size_t entries = call.dictionary().size();
        if (entries == 2 || entries == 3) {
            sim::SocialSdk::logPurchase(call["Param1"].floatValue(), call["Param2"].stringValue(),
                                        entries == 3 ? call["Param3"] : NativeValue());
        }
        return NativeValue();
    });
    return object;
}

}  // namespace

void registerUserFacebook() {
    NativePluginClasses::registerClass("UserFacebook", makeUserFacebook);
}

}  // namespace bolt::plugin
