/*
 * Signs a player in through the social SDK's active session and exposes that, with graph requests
 * and event logging, as named methods on a native plug-in object. A login takes two asynchronous
 * steps: the opened session yields the token and starts a profile request, and only the profile's
 * answer raises the logged-in flag and reports success. Session callbacks write the shared login
 * state, which the getters of every instance read. A Reporter copied into the callbacks carries
 * login and permission results to UserWrapper, while graph results go there directly. Asking for
 * more permissions needs an open session, so a login has to come first.
 */
#include "plugin/protocols/platform/ios/social/UserFacebook.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugin/protocols/platform/ios/NativePlugin.h"
#include "plugin/protocols/platform/ios/PluginBridgeUtils.h"
#include "plugin/protocols/platform/ios/Wrappers.h"
#include "sim/SocialSdk.h"

namespace bolt::plugin {

namespace {

// Permission and graph results use these two codes as well, next to the SDK's own error codes, so
// a changed value reaches more than the login.
constexpr int kLoginSucceeded = 0;
constexpr int kLoginFailed = 1;

using sim::SocialSdk;
using SessionState = SocialSdk::SessionState;

// What every instance shares: the login the SDK's session made, kept for the process.
struct LoginState {
    // Raised only when the profile has come, so the token can already be filled while this is
    // still false.
    bool loggedIn = false;
    std::string userId;
    std::string token;
};

LoginState& login() {
    static LoginState state;
    return state;
}

// An instance's own switch (the plug-in factory makes one instance per loaded plug-in).
struct Instance {
    // Held through a shared pointer, so a switch made while a request is running also affects what
    // its callback logs.
    bool debug = false;
};

using Args = const std::vector<NativeValue>&;
using ParseUtils::errorMessage;
using ParseUtils::json;

// Permission names separated by "," (no trimming: "a, b" asks for "a" and " b").
std::vector<std::string> splitAtCommas(const std::string& text) {
    // Empty pieces are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty name
    // rather than an empty list.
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
// nothing, while the login it started still updates the shared state.
struct Reporter {
    std::weak_ptr<NativePluginObject> plugin;
    // Owned outright, unlike the plug-in, so debug() still works in a callback that arrives after
    // the plug-in has gone.
    std::shared_ptr<const Instance> instance;

    bool debug() const { return instance->debug; }
    void action(int code, const std::string& message) const {
        // The locked pointer also keeps the plug-in alive until the wrapper call returns.
        if (auto self = plugin.lock()) UserWrapper::onActionResult(self.get(), code, message);
    }
    void permissions(int code, const std::string& message) const {
        if (auto self = plugin.lock()) UserWrapper::onPermissionsResult(self.get(), code, message);
    }
};

// What the player reads of a session error.
std::string sessionErrorText(const Reporter& to, const SocialSdk::SessionError& error) {
    // Tested before the category, so a text the SDK wants shown wins even when the player
    // cancelled.
    if (error.shouldNotifyUser) return error.userMessage;
    if (error.category == SocialSdk::ErrorCategory::UserCancelled) {
        if (to.debug()) PluginBridgeUtils::log("User cancelled login");
        // A cancelled login is still reported as kLoginFailed by sessionChanged; only the text
        // handed to errorMessage is empty.
        return "";
    }
    if (error.category == SocialSdk::ErrorCategory::ReopenSession)
        return "Your current session is no longer valid. Please log in again.";
    // The server's own message, as the platform prints an absent one.
    return "Please retry. \n\n If the problem persists contact us and mention this error code: " +
           error.parsedResponse["body"]["error"]["message"].description();
}

// The profile of the player whose session opened: the login is complete.
void profileAnswered(const Reporter& to, const std::string& token, const NativeValue& result,
                     const std::optional<SocialSdk::SessionError>& error) {
    // A failed profile request leaves the shared state untouched, including the token stored when
    // the session opened.
    if (error) {
        to.action(kLoginFailed, errorMessage("loginFailed"));
        return;
    }
    login().userId = result["id"].stringValue();
    login().loggedIn = true;
    sim::NativeDictionary answer;
    // Without a permission list the login still succeeds, but the answer is an empty dictionary:
    // the token is added only together with the permissions.
    if (auto permissions = SocialSdk::activeSessionPermissions()) {
        answer["permissions"] = permissionArray(*permissions);
        if (!token.empty()) answer["accessToken"] = NativeValue::fromString(token);
    }
    to.action(kLoginSucceeded, json(answer));
}

// Every state the SDK reports for the session a login opened.
void sessionChanged(const Reporter& to, SessionState state, const std::optional<SocialSdk::SessionError>& error) {
    // A state that is neither open nor closed matches neither branch, and then only the error
    // check further down can act.
    if (state == SessionState::Open && !error) {
        // The callback gets its own copy, so the answer carries the token of the session that
        // asked for this profile, whatever the shared state holds by then.
        const std::string token = SocialSdk::activeSessionToken();
        login().token = token;
        if (to.debug()) PluginBridgeUtils::log("Session opened");
        SocialSdk::startProfileRequest(
            [to, token](const NativeValue& result, const std::optional<SocialSdk::SessionError>& failure) {
                profileAnswered(to, token, result, failure);
            });
    } else if (state == SessionState::Closed || state == SessionState::ClosedLoginFailed) {
        // A session closing under a completed login (a logout) reports nothing.
        if (!login().loggedIn) to.action(kLoginFailed, errorMessage("loginFail Session closed"));
        // Must follow the test above: lowering the flag first would make every logout report a
        // failed login.
        login().loggedIn = false;
        if (to.debug()) PluginBridgeUtils::log("Session closed");
    }
    // Separate from the state branches because an error can come with any state. An open state
    // with an error skips the profile request and ends here.
    if (error) {
        login().loggedIn = false;
        const std::string message = errorMessage(sessionErrorText(to, *error));
        to.action(kLoginFailed, message);
        // The message is passed as an argument, not as the format, so a percent sign in the
        // server's text is printed as it is.
        if (to.debug()) PluginBridgeUtils::log("%s", message.c_str());
        SocialSdk::closeActiveSessionAndClearToken();
    }
}

// Returns before any result is known. The handler copies the Reporter because it can run long
// after the calling method has ended, and it serves later states too, which is how a logout comes
// back to lower the flag.
void logIn(const Reporter& to, const std::vector<std::string>& permissions) {
    SocialSdk::openActiveSession(permissions, true,
                                 [to](SessionState state, const std::optional<SocialSdk::SessionError>& error) {
                                     sessionChanged(to, state, error);
                                 });
}

// A graph request's method number: 0 GET, 1 POST, anything else DELETE.
const char* methodText(int method) {
    return method == 0 ? "GET" : method == 1 ? "POST" : "DELETE";
}

std::shared_ptr<NativePluginObject> makeUserFacebook() {
    auto object = std::make_shared<NativePluginObject>("UserFacebook");
    object->adopt("InterfaceUser");
    auto instance = std::make_shared<Instance>();
    // The object owns its methods and they capture this pointer; a strong one would form a cycle
    // and the plug-in would never be freed.
    std::weak_ptr<NativePluginObject> weak = object;
    const Reporter to{weak, instance};
    auto text = [](const std::string& value) { return NativeValue::fromString(value); };

    object->addMethod("configDeveloperInfo:", [](Args) { return NativeValue(); });
    // Handlers whose names end in a colon and use their argument read args[0] directly, so the
    // caller must pass one.
    object->addMethod("setDebugMode:", [instance](Args args) {
        instance->debug = args[0].boolValue();
        return NativeValue();
    });
    object->addMethod("getSDKVersion", [text](Args) { return text(SocialSdk::sdkVersion()); });
    object->addMethod("setSDKVersion:", [](Args args) {
        SocialSdk::setSdkVersion(args[0].stringValue());
        return NativeValue();
    });
    object->addMethod("getPluginVersion", [text](Args) { return text(""); });
    object->addMethod("getSessionID", [text](Args) { return text(""); });
    // A false answer is an empty value, not a char of 0. Both spellings of the name share this
    // handler.
    auto loggedIn = [](Args) { return login().loggedIn ? NativeValue::fromChar(1) : NativeValue(); };
    object->addMethod("isLoggedIn", loggedIn);
    object->addMethod("isLogined", loggedIn);
    object->addMethod("getAccessToken", [text](Args) { return text(login().token); });
    object->addMethod("getUserID", [text](Args) { return text(login().userId); });
    object->addMethod("login", [to](Args) {
        logIn(to, {"public_profile"});
        return NativeValue();
    });
    object->addMethod("loginWithPermission:", [to](Args args) {
        // For example, "public_profile,email" asks for two permissions.
        logIn(to, splitAtCommas(args[0].stringValue()));
        return NativeValue();
    });
    // The user id and the access token keep their last values; the logged-in flag falls when the
    // SDK reports the session closed.
    object->addMethod("logout", [](Args) {
        // With no open session this does nothing and reports nothing.
        if (SocialSdk::isActiveSessionOpen()) SocialSdk::closeActiveSessionAndClearToken();
        return NativeValue();
    });
    object->addMethod("getPermissionList", [text](Args) {
        // No list means there is no session to ask, which is answered as an error text in the
        // return value, not through the wrapper.
        auto permissions = SocialSdk::activeSessionPermissions();
        if (!permissions) return text(errorMessage("session closed please login first"));
        return text(json({{"permissions", permissionArray(*permissions)}}));
    });
    object->addMethod("requestPermissions:", [to](Args args) {
        // This failure is reported before the method returns, while the other outcomes arrive
        // later from the SDK's callback.
        if (!SocialSdk::isActiveSessionOpen()) {
            to.permissions(kLoginFailed, errorMessage("Session closed please login first"));
            return NativeValue();
        }
        SocialSdk::requestNewReadPermissions(
            splitAtCommas(args[0].stringValue()), [to](const std::optional<SocialSdk::SessionError>& error) {
                if (error) {
                    const std::string message = errorMessage(error->description);
                    if (to.debug()) PluginBridgeUtils::log("error %s", message.c_str());
                    to.permissions(error->code, message);
                    return;
                }
                // Read afresh from the session, so the report lists all its permissions and not
                // just the ones asked for. A session gone by now gives an empty list.
                const NativeValue permissions = permissionArray(SocialSdk::activeSessionPermissions().value_or(
                    std::vector<std::string>()));
                // Serves the log only; whether success is reported depends on the conversion of
                // the whole answer below.
                auto listed = ParseUtils::toJSON(permissions);
                if (to.debug()) PluginBridgeUtils::log("new permissions %s", listed ? listed->c_str() : "");
                auto answer = ParseUtils::toJSON(NativeValue::fromDictionary({{"permissions", permissions}}));
                if (answer) to.permissions(kLoginSucceeded, *answer);
                else to.permissions(kLoginFailed, errorMessage("parse permission data fail"));
            });
        return NativeValue();
    });
    object->addMethod("api:", [instance, weak](Args args) {
        const NativeValue& call = args[0];
        // Taken out before the request starts and handed back with its result, so the game can
        // match answers to calls when several are under way.
        const int index = call["Param4"].intValue();
        sim::SocialSdk::startGraphRequest(
            {call["Param1"].stringValue(), call["Param3"], methodText(call["Param2"].intValue())},
            [instance, weak, index](const NativeValue& result, const std::optional<SocialSdk::DialogError>& error) {
                // Checked before anything else, so a plug-in that has been unloaded neither logs
                // nor reports.
                auto self = weak.lock();
                if (!self) return;
                if (error) {
                    if (instance->debug) PluginBridgeUtils::log("error %s", error->description.c_str());
                    UserWrapper::onGraphResult(self.get(), error->code, errorMessage(error->description), index);
                    return;
                }
                if (auto text = ParseUtils::toJSON(result)) {
                    if (instance->debug) PluginBridgeUtils::log("success");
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
        // The number of entries selects the form: a name with a dictionary, a name with a number,
        // or a name, number and dictionary. With Param2 as 3.5 and no Param3, the event gets the
        // value 3.5 and no parameters. Any other count logs nothing.
        const size_t entries = call.dictionary().size();
        // The type test has to precede the plain two-entry case, which would read the dictionary
        // as a number.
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
        // Param3 is passed on only when there are three entries; with fewer than two or more than
        // three, no purchase is logged.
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
    // Existing instances read the same state, so registering again makes them answer as logged out
    // too.
    login() = LoginState();
    NativePluginClasses::registerClass("UserFacebook", makeUserFacebook);
}

}  // namespace bolt::plugin
