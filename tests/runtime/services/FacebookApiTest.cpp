/*
 * Tests the script-facing login and photo sharing from end to end: a Lua call makes the bridge ask
 * the simulated social SDK, the test plays the SDK's answer, and the globals set by the Lua
 * handler show what came back. The fixture registers the address of its own int as the controller
 * view, so each recorded request can be matched by identity. The SDK's counts and dialog lists
 * grow within a test, so later expectations depend on the steps before them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ServiceTestSupport.h"

namespace mirbolt {
namespace service_test {

using sim::NativeValue;

class FacebookApiTest : public ServiceTest {
protected:
    void SetUp() override {
        ServiceTest::SetUp();
        FacebookApi::setControllerView(&controller);
    }
    // The handler keeps its own name in by, which shows which login's function answered, and msgs
    // counts the answers across the logins of one test. The name is pasted into Lua source between
    // single quotes, so it must not contain a quote.
    void login(const char* name) {
        call("FacebookApi", "login",
             std::string("{funCallback = function(t) msg = t.msg; by = '") + name +
                 "'; msgs = (msgs or 0) + 1 end}");
    }

    int controller = 0;  // stands for the root view controller, by identity
};

TEST_F(FacebookApiTest, LoginOutcomesReachTheScriptAsOneMessage) {
    bolt::LogCapture log;
    login("first");
    const auto requests = sim::SocialSdk::loginRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].permissions, std::vector<std::string>{"public_profile"});
    EXPECT_EQ(requests[0].fromController, &controller);
    // No token exists yet, so this login has nothing to log out.
    EXPECT_EQ(sim::SocialSdk::logOuts(), 0);

    ASSERT_TRUE(sim::SocialSdk::completeLogin("EAAB9x"));
    EXPECT_EQ(text("msg"), "0 EAAB9x");
    EXPECT_TRUE(log.contains("Logged in"));
    EXPECT_TRUE(FacebookApi::isLoggedIn());

    // A login while a token exists logs out first; a cancellation and an error both give "1".
    login("second");
    EXPECT_EQ(sim::SocialSdk::logOuts(), 1);
    ASSERT_TRUE(sim::SocialSdk::cancelLogin());
    EXPECT_EQ(text("msg"), "1");
    EXPECT_TRUE(log.contains("Cancelled"));
    login("third");
    // The second login already dropped the token and was then cancelled, so the third finds none
    // and the count stays at 1.
    EXPECT_EQ(sim::SocialSdk::logOuts(), 1);
    ASSERT_TRUE(sim::SocialSdk::failLogin("no network"));
    EXPECT_EQ(text("msg"), "1");
    EXPECT_TRUE(log.contains("Process error"));
    EXPECT_EQ(log.text().find("EAAB9x"), std::string::npos) << "the token is never logged";

    // A completion that arrives after a later login calls the newer handler.
    login("fourth");
    // Both logins are now open, but the bridge holds one handler, which the fifth login replaced.
    login("fifth");
    ASSERT_TRUE(sim::SocialSdk::completeLogin("T2"));
    EXPECT_EQ(text("by"), "fifth");
    EXPECT_EQ(text("msg"), "0 T2");
    // A nil event must not reach the handler. The four counted messages are the success, the
    // cancellation, the failure and the "T2" completion.
    FacebookApi::fbEvent(NativeValue());
    EXPECT_EQ(number("msgs"), 4);  // the fifth login is still open
}

TEST_F(FacebookApiTest, IsLoggedInGivesScriptsNothing) {
    sim::SocialSdk::setCurrentAccessToken(std::string("T"));
    bolt::LogCapture log;
    call("FacebookApi", "isLoggedIn");
    run("isNil = v == nil");
    EXPECT_EQ(number("isNil"), 0);  // a boolean true reads as 0 through number()
    // The comparison stored a Lua boolean, which number() cannot tell from zero, so the value is
    // read through the Lua API and popped again.
    lua_getglobal(L, "isNil");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 1);
    EXPECT_TRUE(log.contains("not support return type = C"));
    EXPECT_TRUE(FacebookApi::isLoggedIn());
}

TEST_F(FacebookApiTest, SharesAPhotoOfTheDocumentsFolder) {
    // Unequal sides make a swap of width and height visible.
    const std::string picture = writePng("shots/win.png", 6, 5);
    call("FacebookApi", "share", "{imageUri = '" + picture + "'}");
    auto dialogs = sim::SocialSdk::shownDialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].mode, FacebookApi::kDialogModeNative);
    EXPECT_EQ(dialogs[0].fromController, &controller);
    EXPECT_TRUE(dialogs[0].content.userGenerated);
    EXPECT_EQ(dialogs[0].content.width, 6);
    EXPECT_EQ(dialogs[0].content.height, 5);
    EXPECT_EQ(dialogs[0].content.image->size(), readFile(picture).size());

    // With the native mode unavailable, the same call must still show a dialog; the list keeps the
    // first one, so the new one is at index 1.
    sim::SocialSdk::setUnavailableDialogModes({FacebookApi::kDialogModeNative});
    call("FacebookApi", "share", "{imageUri = '" + picture + "'}");
    dialogs = sim::SocialSdk::shownDialogs();
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[1].mode, FacebookApi::kDialogModeFallback);

    // Missing, relative, outside the folder or not an image: nothing shows, nothing is reported.
    std::ofstream(root + "/outside.png", std::ios::binary) << readFile(picture);
    std::ofstream(documents + "text.png") << "plain text";
    for (const std::string& uri :
         {documents + "none.png", std::string("shots/win.png"), root + "/outside.png",
          documents + "../outside.png", documents + "text.png", std::string()}) {
        call("FacebookApi", "share", "{imageUri = '" + uri + "'}");
    }
    call("FacebookApi", "share", "{}");
    EXPECT_EQ(sim::SocialSdk::shownDialogs().size(), 2u);
}

}  // namespace service_test
}  // namespace mirbolt
