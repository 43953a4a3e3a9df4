/*
 * Tests the text commands that play the platform's part: a line given to runPlatformCommand is
 * parsed, injected into a simulator, and passed by that simulator to a delegate or an open
 * request. The Controller here stands between the simulators and the game manager, which in turn
 * calls the Lua handlers. Most commands answer something that is already open or listening, so the
 * scripts and plug-ins must act first. Each command returns one line beginning with "ok: " or
 * "error: ", and the tests check both that line and the effect. The last two tests use the share
 * and user plug-ins in place of Lua handlers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ServiceConsole.h"
#include "ServiceTestSupport.h"
#include "plugin/protocols/PluginManager.h"
#include "plugin/protocols/ProtocolShare.h"
#include "plugin/protocols/ProtocolUser.h"
#include "plugin/protocols/platform/ios/social/ShareFacebook.h"
#include "plugin/protocols/platform/ios/social/UserFacebook.h"

namespace mirbolt {
namespace service_test {

using sim::NativeValue;

// Forwards what the platform sends to the game manager, the way the application controller and the
// root view controller do.
struct Controller : sim::PushDelegate, sim::LocationDelegate, sim::MuteSwitchDelegate, sim::SignInDelegate {
    // The description of the bytes is hexadecimal text with angle brackets and spaces. Stripping
    // those leaves only the digits, so the bytes 0a 0b 0c 0d 11 become "0a0b0c0d11" however they
    // were grouped.
    void didRegisterForRemoteNotifications(const std::vector<uint8_t>& token) override {
        sim::PushService::registerDeviceToken(token);
        std::string text = NativeValue::fromData(token).description();
        std::string compact;
        for (const char c : text) {
            if (c != '<' && c != '>' && c != ' ') compact += c;
        }
        SDKGameManager::setNotificationToken(NativeValue::fromString(compact));
    }
    void didFailToRegisterForRemoteNotifications(const std::string&) override { failures++; }
    // The script hears of the push only while the application is active, but the push service is
    // given the payload in any state.
    void didReceiveRemoteNotification(const NativeValue& payload, sim::ApplicationState state) override {
        if (state == sim::ApplicationState::Active)
            SDKGameManager::noticeRemoteInfoInGame(payload["aps"]["alert"]);
        sim::PushService::handleRemoteNotification(payload);
    }
    // Shows the alert text in the game without recording the payload as handled, and only for
    // notifications that came from a push.
    int willPresentNotification(const NativeValue& payload, bool pushTrigger) override {
        if (pushTrigger) SDKGameManager::noticeRemoteInfoInGame(payload["aps"]["alert"]);
        return 0;
    }
    void didReceiveNotificationResponse(const NativeValue& payload, bool) override {
        sim::PushService::handleRemoteNotification(payload);
    }
    void didUpdateLocations(const std::vector<sim::Location>& locations) override {
        SDKGameManager::setCurrentLocation(locations.back());
    }
    void didFailWithError(const std::string&) override { failures++; }
    void isMuted(bool muted) override { SDKGameManager::setIsMute(muted ? 1 : 0); }
    // Any error text becomes code 1 with an empty token. The token must not be nil, because
    // gpLoginCallback ignores a nil one and the script would never learn of the failure.
    void signInFinished(const std::string& idToken, const std::string& error) override {
        SDKGameManager::gpLoginCallback(error.empty() ? 0 : 1,
                                        NativeValue::fromString(error.empty() ? idToken : ""));
    }
    // Counts failed push registrations and failed locations together.
    int failures = 0;
};

class ServiceConsoleTest : public ServiceTest {
protected:
    // All simulators report to the one controller, and the game manager shares the location
    // manager, so that a script's startLocation and the console's location command act on the same
    // object.
    void SetUp() override {
        ServiceTest::SetUp();
        sim::PushService::setDelegate(&controller);
        sim::MuteSwitch::setDelegate(&controller);
        sim::SignInService::setDelegate(&controller);
        manager = sim::LocationManager::create();
        manager->setDelegate(&controller);
        SDKGameManager::setLocationManager(manager);
        FacebookApi::setControllerView(&controller);
    }

    Controller controller;
    std::shared_ptr<sim::LocationManager> manager;
};

TEST_F(ServiceConsoleTest, InjectedEventsReachScriptHandlers) {
    // handler('x') returns a function that stores its whole argument table in the global x, so one
    // helper serves every registration and the fields are picked out later.
    run("function handler(name) return function(t) _G[name] = t end end");
    call("SDKGameManager", "setNotificationInGameCallback", "{funCallback = handler('push')}");
    call("SDKGameManager", "gpLogin", "{callback = handler('signin')}");
    call("SDKGameManager", "setShareSucceedCallbcak", "{funCallback = handler('shared')}");
    // The login, the location updates and the share must be open before their commands come; with
    // nothing open the same commands answer with an error.
    call("FacebookApi", "login", "{funCallback = handler('fb')}");
    call("SDKGameManager", "startLocation");
    call("SDKGameManager", "share", "{platform = 'WhatsApp', shareScene = 4}");

    // Mixed-case digits are accepted and the token comes out in lower case.
    EXPECT_EQ(runPlatformCommand("push token 0a0B0c0d11"), "ok: the device token");
    EXPECT_EQ(result("getNotificationToken"), "0a0b0c0d11");
    // Runs of spaces shrink to one, because the text is put together again from the words of the
    // line.
    EXPECT_EQ(runPlatformCommand("push foreground  table   is ready"), "ok: the push");
    run("pushText = push.notificationStr");
    EXPECT_EQ(text("pushText"), "table is ready");
    EXPECT_EQ(runPlatformCommand("push opened tapped"), "ok: the push");
    // Only the opened push is recorded. The foreground one reached the script without being handed
    // to the push service, so it came through willPresentNotification.
    EXPECT_EQ(sim::PushService::record().handledPayloads.size(), 1u);

    EXPECT_EQ(runPlatformCommand("location -33.8688 151.2093"), "ok: the location reached 1 manager(s)");
    EXPECT_EQ(result("getCurrentLocation"), "-33.868800 151.209300");
    EXPECT_EQ(runPlatformCommand("location fail denied"), "ok: the failure reached 1 manager(s)");
    EXPECT_EQ(runPlatformCommand("location status 3"), "ok: authorisation status 3");
    // Status 3 is not the one status for which the game manager answers "1".
    EXPECT_EQ(result("checkLocationPremisstion"), "0");

    EXPECT_EQ(runPlatformCommand("mute on"), "ok: the mute answer");
    EXPECT_EQ(result("getIsMute"), "1");

    EXPECT_EQ(runPlatformCommand("signin ok eyJhbGc"), "ok: the sign-in");
    run("idToken = signin.idToken; retCode = signin.retCode");
    EXPECT_EQ(text("idToken"), "eyJhbGc");
    EXPECT_EQ(number("retCode"), 0);

    EXPECT_EQ(runPlatformCommand("share success"), "ok: the share result");
    run("scene = shared.shareScene; kind = shared.shareType");
    EXPECT_EQ(text("scene"), "4");
    EXPECT_EQ(text("kind"), "WhatsApp");

    EXPECT_EQ(runPlatformCommand("fb ok EAAtoken"), "ok: the login");
    run("fbMsg = fb.msg");
    EXPECT_EQ(text("fbMsg"), "0 EAAtoken");
}

TEST_F(ServiceConsoleTest, BadOrUndeliverableCommandsAnswerErrors) {
    // The lines fail for three kinds of reason: an unknown or incomplete command, a value that
    // cannot be used, or a correct command with nothing there to receive it. Among the values,
    // latitude 91 and longitude 181 lie just past the limits of 90 and 180, and 1e999 is too large
    // for a double. One failing line does not stop the loop, and the message names it.
    const char* lines[] = {
        "",
        "weather sunny",
        "push token xyz",
        "push token abc",  // odd number of digits
        "push sideways hi",
        "location 91 0",
        "location 10 181",
        "location 1e999 0",
        "location status 7",
        "mute maybe",
        "signin ok",
        "share later",
        "share success",  // no share is open
        "fb ok",
        "fb ok T",  // no login is open
        "screenshot now",
        "screenshot",  // nothing observes screenshots
        "picker pick 0 5",
        "picker pick 10 10",  // no picker is open
        "picker cancel",
        "mic tone 0",
        "mic tone 100 9000",
        "mic tone 100",  // nothing records
        "mic loud",
        "social",
        "social post",
        "social post p1",  // no dialog is open
        "social fail x broken",
        "social dialogs maybe",
        "fb graph novalue",
        "fb graph id=1",  // no graph request is open
        "fb graphfail x",
    };
    for (const char* line : lines) {
        EXPECT_EQ(runPlatformCommand(line).compare(0, 7, "error: "), 0) << line;
    }
    // The coordinates are valid here, so the error can only come from no manager updating.
    manager->stopUpdatingLocation();
    EXPECT_EQ(runPlatformCommand("location 1 2"), "error: no location manager is updating");
    // Without a delegate a well-formed push has no receiver and must be reported, not silently
    // lost.
    sim::PushService::setDelegate(nullptr);
    EXPECT_EQ(runPlatformCommand("push foreground hi").compare(0, 14, "error: nothing"), 0);
}

// The player ends the social network's dialogs that the share plug-in opened.
TEST_F(ServiceConsoleTest, SocialDialogsEndFromTheConsole) {
    // The plug-in has to be registered before it can be loaded by name. The cast gives null if the
    // loaded plug-in is of another kind, which the assertion catches before it is used.
    bolt::plugin::registerShareFacebook();
    auto* share = dynamic_cast<bolt::plugin::ProtocolShare*>(
        bolt::plugin::PluginManager::getInstance()->loadPlugin("ShareFacebook"));
    ASSERT_NE(share, nullptr);
    std::vector<std::pair<int, std::string>> results;
    // The callback writes into a local vector by reference, so the plug-ins must be ended before
    // this test returns.
    share->setCallback([&](int code, std::string& message) { results.emplace_back(code, message); });
    auto dialog = [&](const char* name) {
        bolt::plugin::PluginParam info(std::map<std::string, std::string>{{"dialog", name}, {"siteUrl", "http://a.invalid"}});
        share->callFuncWithParam("dialog", &info, nullptr);
    };
    dialog("feedDialog");
    EXPECT_EQ(runPlatformCommand("social post f9"), "ok: the dialog's end");
    dialog("shareLink");
    // The first word after fail is the error code and the remainder is the message: 190 and "token
    // expired".
    EXPECT_EQ(runPlatformCommand("social fail 190 token expired"), "ok: the dialog's end");
    EXPECT_EQ(runPlatformCommand("social dialogs off"), "ok: native social dialogs off");
    // With native dialogs off this call opens nothing. The plug-in reports a failure with code 1
    // straight away, which becomes the third result, so the cancel that follows finds no dialog to
    // end.
    dialog("shareLink");
    EXPECT_EQ(runPlatformCommand("social cancel").compare(0, 7, "error: "), 0) << "nothing was opened";
    // A graph request answered from the console.
    std::string path = "/me";
    // The graph request bypasses the plug-in but appends to the same vector, so its answer is the
    // fourth result. An absent error counts as code 0.
    sim::SocialSdk::startGraphRequest({path, sim::NativeValue(), "GET"},
                                      [&](const sim::NativeValue& result, const auto& error) {
                                          results.emplace_back(error ? error->code : 0, result["id"].stringValue());
                                      });
    EXPECT_EQ(runPlatformCommand("fb graph id=42 name=Ann"), "ok: the graph answer");
    // Ending the plug-ins and resetting the SDK come before the assertion on the size, because a
    // failed ASSERT leaves the function and would skip them.
    bolt::plugin::PluginManager::end();
    sim::SocialSdk::reset();
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[3], std::make_pair(0, std::string("42")));
    EXPECT_EQ(results[0], std::make_pair(0, std::string("{\"post_id\":\"f9\"}")));
    EXPECT_EQ(results[1], std::make_pair(190, std::string("{\"error_message\":\"token expired\"}")));
    EXPECT_EQ(results[2].first, 1);
}

// The social network's session, as the user plug-in signs in with it, driven from the console.
TEST_F(ServiceConsoleTest, TheSocialSessionIsDrivenFromTheConsole) {
    bolt::plugin::registerUserFacebook();
    auto* user = dynamic_cast<bolt::plugin::ProtocolUser*>(
        bolt::plugin::PluginManager::getInstance()->loadPlugin("UserFacebook"));
    ASSERT_NE(user, nullptr);
    std::vector<std::pair<int, std::string>> results;
    user->setCallback([&](int code, std::string& message) { results.emplace_back(code, message); });
    // Builds the JSON text in which the plug-in wraps an error message. It does no escaping, so it
    // suits only texts without quotes or backslashes.
    auto message = [](const std::string& text) { return "{\"error_message\":\"" + text + "\"}"; };

    user->login();
    // The token comes first and the user's id second; the id is what getUserID gives back.
    EXPECT_EQ(runPlatformCommand("fb ok T1 u7"), "ok: the login");
    EXPECT_EQ(user->callStringFuncWithParam("getUserID", nullptr), "u7");
    bolt::plugin::PluginParam wanted("email");
    user->callFuncWithParam("requestPermissions", &wanted, nullptr);
    // The command answers the permission request opened just above, with 200 as the code and the
    // remaining words as the message.
    EXPECT_EQ(runPlatformCommand("fb permissions fail 200 not granted"), "ok: the refusal");
    EXPECT_EQ(results.back(), std::make_pair(200, message("not granted")));
    EXPECT_EQ(runPlatformCommand("fb extend T2"), "ok: the new token");
    // The end of the session reaches the plug-in's callback although no call is open, as code 1
    // with a fixed text. It also closes the session, so a second expire has nothing to end.
    EXPECT_EQ(runPlatformCommand("fb expire"), "ok: the session's end");
    EXPECT_EQ(results.back(), std::make_pair(1, message("Your current session is no longer valid. Please log in again.")));
    EXPECT_EQ(runPlatformCommand("fb expire").compare(0, 7, "error: "), 0) << "no session is open";

    user->login();
    // The login ends with a message meant for the player, and the plug-in passes that text on in
    // place of a general one.
    EXPECT_EQ(runPlatformCommand("fb notify Try again later"), "ok: the login");
    EXPECT_EQ(results.back(), std::make_pair(1, message("Try again later")));
    // This is a setting, not an answer to an open request. The next login gets its token, but the
    // profile cannot be read, so the plug-in reports "loginFailed" and does not count as logged
    // in. It stays in force until it is set back below.
    EXPECT_EQ(runPlatformCommand("fb profile fail 100 unreadable"), "ok: profiles fail");
    user->login();
    EXPECT_EQ(runPlatformCommand("fb ok T3"), "ok: the login");
    EXPECT_EQ(results.back(), std::make_pair(1, message("loginFailed")));
    EXPECT_FALSE(user->isLoggedIn());
    EXPECT_EQ(runPlatformCommand("fb profile ok"), "ok: profiles are answered");
    // The thirteen characters compared include "usage:", so the line must be refused for its form
    // and not because no request is open.
    EXPECT_EQ(runPlatformCommand("fb permissions maybe").compare(0, 13, "error: usage:"), 0);
    // The callback refers to the local results, so the plug-in is ended while they still exist.
    bolt::plugin::PluginManager::end();
}

}  // namespace service_test
}  // namespace mirbolt
