/*
 * Checks the Facebook user plug-in, and the agent for graph requests and app events, against a
 * simulated social SDK. A test starts a login, a permission request or a graph request, then plays
 * the SDK's part by completing, cancelling or failing it, and afterwards compares the recorded
 * codes and JSON messages with the plug-in's own answers and its log lines. The simulator, the
 * plug-in manager, the agent and the log sink are shared by the whole process, so the fixture puts
 * them in place and takes them down around each test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "plugin/protocols/FacebookAgent.h"
#include "plugin/protocols/PluginManager.h"
#include "plugin/protocols/ProtocolUser.h"
#include "plugin/protocols/platform/ios/PluginBridgeUtils.h"
#include "plugin/protocols/platform/ios/social/UserFacebook.h"
#include "sim/SocialSdk.h"

namespace bolt::plugin {
namespace {

class UserFacebookTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim::SocialSdk::reset();
        registerUserFacebook();
        // The sink captures the fixture, so TearDown has to clear it. It is set before the plug-in
        // loads, so the exact log comparison in the login test covers loading as well.
        PluginBridgeUtils::setLogSink([this](const std::string& line) { logLines.push_back(line); });
        user = dynamic_cast<ProtocolUser*>(PluginManager::getInstance()->loadPlugin("UserFacebook"));
        ASSERT_NE(user, nullptr);
        user->setDebugMode(true);
    }
    void TearDown() override {
        // The agent goes before the plug-in manager, and the sink is cleared after both, so a line
        // logged during either still has a place to go.
        FacebookAgent::destroyInstance();
        PluginManager::end();
        PluginBridgeUtils::setLogSink(nullptr);
        sim::SocialSdk::reset();
    }
    // Only starts the login; results fills when the simulator ends it. The callback stays in use
    // afterwards, so a session that fails later is reported through it too. Reports add up over
    // several logins unless a test clears them.
    void login() {
        user->login([this](int code, std::string& message) { results.emplace_back(code, message); });
    }

    ProtocolUser* user = nullptr;
    std::vector<std::pair<int, std::string>> results;
    std::vector<std::string> logLines;
};

TEST_F(UserFacebookTest, LoginOpensTheSessionAndAsksForTheProfileLogoutKeepsTheIdAndToken) {
    login();
    ASSERT_EQ(sim::SocialSdk::openLogins(), 1u);
    // Starting the login changes nothing yet: the player counts as logged in only after the SDK
    // has answered.
    EXPECT_FALSE(user->isLoggedIn());
    const std::string token = "EAAGsecretToken42";
    ASSERT_TRUE(sim::SocialSdk::completeLogin(token, "u42"));
    // Opening the session and reading the profile end in a single report.
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].first, 0);
    EXPECT_EQ(results[0].second,
              "{\"accessToken\":\"EAAGsecretToken42\",\"permissions\":[\"public_profile\"]}");
    EXPECT_TRUE(user->isLoggedIn());
    EXPECT_EQ(user->getAccessToken(), token);
    EXPECT_EQ(user->callStringFuncWithParam("getUserID", nullptr), "u42");
    EXPECT_EQ(logLines, std::vector<std::string>{"Session opened"});

    // A new token for the open session changes nothing the plug-in reports.
    ASSERT_TRUE(sim::SocialSdk::extendSessionToken("EAAGextended"));
    EXPECT_EQ(results.size(), 1u);
    EXPECT_TRUE(user->isLoggedIn());

    // The SDK closes the session; the closed state under a completed login reports nothing.
    user->logout();
    EXPECT_EQ(sim::SocialSdk::logOuts(), 1);
    EXPECT_EQ(sim::SocialSdk::activeSessionState(), sim::SocialSdk::SessionState::Closed);
    EXPECT_FALSE(user->isLoggedIn());
    EXPECT_EQ(results.size(), 1u);
    // The token and the id outlast the logout, so their presence does not show that a player is
    // logged in; isLoggedIn does.
    EXPECT_EQ(user->getAccessToken(), token);
    EXPECT_EQ(user->callStringFuncWithParam("getUserID", nullptr), "u42");
    user->logout();
    EXPECT_EQ(sim::SocialSdk::logOuts(), 1) << "no open session, nothing to close";
    // Both tokens used here begin with EAAG, so one search finds either of them in a logged line.
    for (const auto& line : logLines) EXPECT_EQ(line.find("EAAG"), std::string::npos) << line;
}

// A login that ends with a session error: the closed state first (nobody was logged in), then the
// error's text, chosen by what the SDK says of the error; the session is closed and its token gone.
TEST_F(UserFacebookTest, FailedLoginsReportTheClosedSessionThenTheErrorsText) {
    using sim::SocialSdk;
    // An error marked for the player is reported with userMessage; its description, offline, does
    // not appear.
    SocialSdk::SessionError notify(2, "offline");
    notify.shouldNotifyUser = true;
    notify.userMessage = "Check your connection.";
    SocialSdk::SessionError server(2, "refused");
    // The server's text is nested in the parsed response under body, error and message.
    server.parsedResponse = NativeValue::fromDictionary(
        {{"body", NativeValue::fromDictionary({{"error", NativeValue::fromDictionary(
                                                            {{"message", NativeValue::fromString("Bad token")}})}})}});
    // The doubled backslashes put a backslash and the letter n into the text. Inside the JSON
    // message that pair is the escape for a newline, so the report holds no raw line break.
    const std::string retry = "Please retry. \\n\\n If the problem persists contact us and mention this error code: ";
    // end plays the SDK's side of a row. Some of the lambdas refer to notify and server above, so
    // those must live as long as the table. The last row has no parsed response, and its missing
    // server text is printed as (null).
    const struct {
        const char* name;
        std::function<bool()> end;
        std::string text;
    } cases[] = {
        {"cancelled", [] { return SocialSdk::cancelLogin(); }, ""},
        {"told to the player", [&] { return SocialSdk::failLogin(notify); }, "Check your connection."},
        {"session to open again", [] { return SocialSdk::failLogin(SocialSdk::invalidSessionError()); },
         "Your current session is no longer valid. Please log in again."},
        {"server's message", [&] { return SocialSdk::failLogin(server); }, retry + "Bad token"},
        {"no answer", [] { return SocialSdk::failLogin(SocialSdk::SessionError{2, "timed out"}); }, retry + "(null)"},
    };
    // The simulator is not reset between rows, so the count runs on: the first failure must bring
    // it to 1 and the fifth to 5.
    int logOuts = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing in each round makes the comparison below exact, and it leaves just the last
        // row's lines for the log check after the loop.
        results.clear();
        logLines.clear();
        login();
        ASSERT_TRUE(c.end());
        EXPECT_EQ(results, (std::vector<std::pair<int, std::string>>{
                               {1, "{\"error_message\":\"loginFail Session closed\"}"},
                               {1, "{\"error_message\":\"" + c.text + "\"}"}}));
        EXPECT_FALSE(user->isLoggedIn());
        EXPECT_EQ(SocialSdk::logOuts(), ++logOuts) << "the token is cleared";
    }
    EXPECT_EQ(logLines, (std::vector<std::string>{"Session closed", "{\"error_message\":\"" + retry + "(null)\"}"}));
}

TEST_F(UserFacebookTest, AnOpenSessionThatBecomesInvalidLogsThePlayerOut) {
    login();
    ASSERT_TRUE(sim::SocialSdk::completeLogin("tok"));
    ASSERT_TRUE(user->isLoggedIn());
    // This hits a session that is already open, unlike failLogin, which ends a pending login. The
    // results then hold the login's success followed by one error.
    ASSERT_TRUE(sim::SocialSdk::failSession(sim::SocialSdk::invalidSessionError()));
    EXPECT_EQ(results.back(),
              std::make_pair(1, std::string("{\"error_message\":\"Your current session is no longer valid. Please log "
                                            "in again.\"}")));
    EXPECT_EQ(results.size(), 2u) << "no closed-session report: the player was logged in";
    EXPECT_FALSE(user->isLoggedIn());
}

TEST_F(UserFacebookTest, AProfileThatCannotBeReadFailsTheLogin) {
    // Set before the login because completeLogin runs through the profile read as well: the report
    // is there as soon as it returns.
    sim::SocialSdk::setProfileError(sim::SocialSdk::SessionError{100, "no profile"});
    login();
    ASSERT_TRUE(sim::SocialSdk::completeLogin("tok", "u1"));
    // Neither the code 100 nor the text of the profile error is passed on; the caller gets code 1
    // and loginFailed.
    EXPECT_EQ(results, (std::vector<std::pair<int, std::string>>{{1, "{\"error_message\":\"loginFailed\"}"}}));
    EXPECT_FALSE(user->isLoggedIn());
    EXPECT_EQ(user->callStringFuncWithParam("getUserID", nullptr), "");
}

TEST_F(UserFacebookTest, ALoginEndingAfterTheUnloadReportsNothing) {
    login();
    // The login is still pending in the SDK when the plug-in goes, so completing it succeeds, but
    // the outcome must no longer reach the callback given to login.
    PluginManager::getInstance()->unloadPlugin("UserFacebook");
    EXPECT_TRUE(sim::SocialSdk::completeLogin("tok"));
    EXPECT_TRUE(results.empty());
}

TEST_F(UserFacebookTest, PermissionsNeedAnOpenSessionAndAFailedRequestKeepsTheSdksCode) {
    EXPECT_EQ(user->callStringFuncWithParam("getPermissionList", nullptr),
              "{\"error_message\":\"session closed please login first\"}");
    PluginParam more("user_friends");
    // requestPermissions takes no callback of its own, so its reports go to the one set on the
    // plug-in. This test never uses the fixture's login.
    user->setCallback([this](int code, std::string& message) { results.emplace_back(code, message); });
    user->callFuncWithParam("requestPermissions", &more, nullptr);
    ASSERT_EQ(results.size(), 1u);
    // The same condition has two spellings: the query returns a text with a small s, the request
    // reports one with a capital S. Code that compares these texts needs both.
    EXPECT_EQ(results[0], std::make_pair(1, std::string("{\"error_message\":\"Session closed please login first\"}")));
    // The plug-in refuses by itself, before anything reaches the SDK.
    EXPECT_EQ(sim::SocialSdk::openPermissionRequests(), 0u);

    // Names split at every comma, blanks kept.
    PluginParam wanted("email, user_friends");
    user->callFuncWithParam("loginWithPermission", &wanted, nullptr);
    ASSERT_EQ(sim::SocialSdk::loginRequests().back().permissions,
              (std::vector<std::string>{"email", " user_friends"}));
    ASSERT_TRUE(sim::SocialSdk::completeLogin("tok", "u42"));
    PluginParam likes("user_likes");
    user->callFuncWithParam("requestPermissions", &likes, nullptr);
    ASSERT_TRUE(sim::SocialSdk::grantPermissions());
    // The report lists what the session now holds, not just the new grant: the two names from the
    // login, one with its leading blank, and then user_likes.
    EXPECT_EQ(results.back(),
              std::make_pair(0, std::string("{\"permissions\":[\"email\",\" user_friends\",\"user_likes\"]}")));
    EXPECT_EQ(user->callStringFuncWithParam("getPermissionList", nullptr),
              "{\"permissions\":[\"email\",\" user_friends\",\"user_likes\"]}");
    user->callFuncWithParam("requestPermissions", &more, nullptr);
    ASSERT_TRUE(sim::SocialSdk::refusePermissions(sim::SocialSdk::SessionError{200, "Permissions error"}));
    // A refused request keeps the SDK's code, 200 here, whereas the login failures above are
    // reported with code 1.
    EXPECT_EQ(results.back(), std::make_pair(200, std::string("{\"error_message\":\"Permissions error\"}")));
    EXPECT_EQ(logLines.back(), "error {\"error_message\":\"Permissions error\"}");
    EXPECT_EQ(user->getSessionID(), "");
    EXPECT_EQ(user->getPluginVersion(), "");
}

// Through the social-network agent: graph requests and app events reach the SDK, graph results come
// back to the request's callback.
TEST_F(UserFacebookTest, GraphRequestsAndEventsThroughTheAgent) {
    // Nobody logs in here: the requests and events below reach the simulator without an open
    // session.
    FacebookAgent* agent = FacebookAgent::getInstance();
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(agent->getSDKVersion(), "3.18.0/bolt-3.5");
    std::vector<std::pair<int, std::string>> graphs;
    std::string path = "/me/friends";
    std::map<std::string, std::string> params{{"limit", "5"}};
    // The number selects the HTTP method: 0 is GET, 1 is POST and 2 is DELETE, and 7 shows an
    // unlisted number ending as DELETE too. The lambda copies the number, so each result names its
    // own request.
    for (int method : {0, 1, 2, 7}) {
        agent->api(path, method, params, [&graphs, method](int code, std::string& message) {
            graphs.emplace_back(code, std::to_string(method) + " " + message);
        });
    }
    const auto requests = sim::SocialSdk::graphRequests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[2].method, "DELETE");
    EXPECT_EQ(requests[3].method, "DELETE");
    EXPECT_EQ(requests[0].path, "/me/friends");
    EXPECT_EQ(requests[0].parameters["limit"].stringValue(), "5");
    // Each of the three calls ends the oldest open request. The success goes to number 0 and the
    // failure, with the SDK's code 190 kept, to number 1. Number 2 gets raw bytes, which cannot be
    // written as JSON and give code 1. The fourth request stays open and adds nothing to graphs.
    ASSERT_TRUE(sim::SocialSdk::finishGraphRequest(
        NativeValue::fromDictionary({{"data", NativeValue::fromArray({NativeValue::fromString("f")})}})));
    ASSERT_TRUE(sim::SocialSdk::failGraphRequest(190, "expired"));
    ASSERT_TRUE(sim::SocialSdk::finishGraphRequest(NativeValue::fromData({1, 2})));
    EXPECT_EQ(graphs, (std::vector<std::pair<int, std::string>>{
                          {0, "0 {\"data\":[\"f\"]}"},
                          {190, "1 {\"error_message\":\"expired\"}"},
                          {1, "2 {\"error_message\":\"parse result failed\"}"}}));

    std::string name = "level_done";
    std::map<std::string, std::string> none;
    agent->logEvent(name);
    agent->logEvent(name, 3.5f);
    agent->logEvent(name, params);
    agent->logEvent(name, 2.0f, params);
    std::string currency = "EUR";
    agent->logPurchase(0.99f, currency, params);
    const auto events = sim::SocialSdk::appEvents();
    ASSERT_EQ(events.size(), 5u);
    // An event logged without a value carries none at all, which is not the same as a value of 0.
    EXPECT_FALSE(events[0].valueToSum.has_value());
    EXPECT_EQ(events[1].valueToSum.value_or(0), 3.5);
    EXPECT_FALSE(events[2].valueToSum.has_value());
    EXPECT_EQ(events[2].parameters["limit"].stringValue(), "5");
    EXPECT_EQ(events[3].valueToSum.value_or(0), 2.0);
    // The caller passes no name for a purchase; the event is recorded as purchase.
    EXPECT_EQ(events[4].name, "purchase");
    EXPECT_EQ(events[4].currency, "EUR");
    // 0.99 has no exact float form and is off by about 1e-8, so it needs a tolerance; 3.5 and 2.0
    // are exact and can be compared directly.
    EXPECT_NEAR(events[4].valueToSum.value_or(0), 0.99, 1e-6);
}

}  // namespace
}  // namespace bolt::plugin
