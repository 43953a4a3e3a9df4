#include <gtest/gtest.h>

#include <string>
#include <vector>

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
        PluginBridgeUtils::setLogSink([this](const std::string& line) { logLines.push_back(line); });
        user = dynamic_cast<ProtocolUser*>(PluginManager::getInstance()->loadPlugin("UserFacebook"));
        ASSERT_NE(user, nullptr);
        user->setDebugMode(true);
    }
    void TearDown() override {
        PluginManager::end();
        PluginBridgeUtils::setLogSink(nullptr);
        sim::SocialSdk::reset();
    }
    void login() {
        user->login([this](int code, std::string& message) { results.emplace_back(code, message); });
    }

    ProtocolUser* user = nullptr;
    std::vector<std::pair<int, std::string>> results;
    std::vector<std::string> logLines;
};

TEST_F(UserFacebookTest, LoginThenLogoutThroughTheSdk) {
    login();
    ASSERT_EQ(sim::SocialSdk::openLogins(), 1u);
    EXPECT_FALSE(user->isLoggedIn());
    const std::string token = "EAAGsecretToken42";
    ASSERT_TRUE(sim::SocialSdk::completeLogin(token));
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].first, 0);
    EXPECT_EQ(results[0].second,
              "{\"accessToken\":\"EAAGsecretToken42\",\"permissions\":[\"public_profile\"]}");
    EXPECT_TRUE(user->isLoggedIn());
    EXPECT_EQ(user->getAccessToken(), token);
    // The token reaches the script's result, never the log.
    ASSERT_FALSE(logLines.empty());
    for (const auto& line : logLines) EXPECT_EQ(line.find(token), std::string::npos) << line;

    user->logout();
    EXPECT_EQ(sim::SocialSdk::logOuts(), 1);
    EXPECT_FALSE(user->isLoggedIn());
    EXPECT_EQ(user->getAccessToken(), "");
}

TEST_F(UserFacebookTest, CancelledAndFailedLoginsReportCodeOne) {
    login();
    ASSERT_TRUE(sim::SocialSdk::cancelLogin());
    login();
    ASSERT_TRUE(sim::SocialSdk::failLogin("network down"));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0], std::make_pair(1, std::string("{\"error_message\":\"\"}")));
    EXPECT_EQ(results[1], std::make_pair(1, std::string("{\"error_message\":\"network down\"}")));
    EXPECT_FALSE(user->isLoggedIn());
}

TEST_F(UserFacebookTest, ALoginEndingAfterTheUnloadReportsNothing) {
    login();
    PluginManager::getInstance()->unloadPlugin("UserFacebook");
    EXPECT_TRUE(sim::SocialSdk::completeLogin("tok"));
    EXPECT_TRUE(results.empty());
}

}  // namespace
}  // namespace bolt::plugin
