/*
 * Checks how the Facebook agent turns its calls into messages to native plug-ins and how results
 * find their way back to callbacks. A recording plug-in stands in under the name "UserFacebook"
 * and notes each message, while sharing runs through the real plug-in over a simulated SDK.
 * Results come back through the wrapper functions or by finishing a simulated dialog. The agent,
 * the managers, the class registry and the log sink are shared by the whole process, so each test
 * has to leave them clean. The last tests cover the agent manager, which picks plug-ins by kind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/protocols/AgentManager.h"
#include "plugin/protocols/FacebookAgent.h"
#include "plugin/protocols/PluginManager.h"
#include "plugin/protocols/ProtocolShare.h"
#include "plugin/protocols/ProtocolUser.h"
#include "plugin/protocols/platform/ios/PluginBridgeUtils.h"
#include "plugin/protocols/platform/ios/Wrappers.h"
#include "plugin/protocols/platform/ios/social/ShareFacebook.h"
#include "plugin/protocols/platform/ios/social/UserFacebook.h"
#include "sim/SocialSdk.h"

namespace bolt::plugin {
namespace {

using AgentResult = std::pair<int, std::string>;
using Strings = std::map<std::string, std::string>;

// One message to the user plug-in. Only the first argument is kept, and a message without
// arguments leaves an empty value.
struct AgentCall {
    std::string selector;
    NativeValue argument;
};

// The agent over a recording user plug-in registered as "UserFacebook" and the real share plug-in.
class FacebookAgentTest : public ::testing::Test {
protected:
    void SetUp() override {
        sim::SocialSdk::reset();
        PluginBridgeUtils::setLogSink([this](const std::string& line) { logLines.push_back(line); });
        registerShareFacebook();
        // Puts this factory behind the name, and it runs each time the plug-in is loaded. It
        // captures the fixture, so teardown must register the real class again.
        NativePluginClasses::registerClass("UserFacebook", [this] {
            auto object = std::make_shared<NativePluginObject>("UserFacebook");
            object->adopt("InterfaceUser");
            // "getAccessToken" is not in the list, which lets a test check the call to a function
            // that the plug-in does not have.
            for (const char* selector : {"login", "loginWithPermission:", "setSDKVersion:", "api:", "logEventWithName:",
                                         "logEvent:", "logPurchase:", "activateApp"}) {
                std::string name = selector;
                object->addMethod(name, [this, name](const std::vector<NativeValue>& args) {
                    sent.push_back({name, args.empty() ? NativeValue() : args[0]});
                    return NativeValue();
                });
            }
            // Answers without recording, so this call does not show up among the sent messages.
            object->addMethod("getUserID", [](const std::vector<NativeValue>&) { return NativeValue::fromString("u1"); });
            // Plain pointers that do not own the objects and stay in the list after a plug-in is
            // unloaded. The size therefore counts how many were ever made.
            users.push_back(object.get());
            return object;
        });
    }
    void TearDown() override {
        // The agent goes before the plug-in manager whose plug-ins it uses. The log sink is
        // removed after both, so that lines they write still have somewhere to go.
        FacebookAgent::destroyInstance();
        PluginManager::end();
        registerUserFacebook();
        PluginBridgeUtils::setLogSink(nullptr);
        sim::SocialSdk::reset();
    }
    std::vector<std::string> selectors() const {
        std::vector<std::string> out;
        for (const auto& s : sent) out.push_back(s.selector);
        return out;
    }
    // The callback keeps a reference to the vector, which must live as long as a result can still
    // arrive.
    PluginCallback recordInto(std::vector<AgentResult>& into) {
        return [&into](int code, std::string& message) { into.emplace_back(code, message); };
    }

    std::vector<AgentCall> sent;
    std::vector<NativePluginObject*> users;
    std::vector<std::string> logLines;
};

TEST_F(FacebookAgentTest, OperationsReachTheUserPluginInTheirShapes) {
    FacebookAgent* agent = FacebookAgent::getInstance();
    ASSERT_NE(agent, nullptr);
    std::string permissions = "email, user_friends";
    std::vector<AgentResult> ignored;
    agent->login(permissions, recordInto(ignored));
    std::string event = "level";
    agent->logEvent(event);
    agent->logEvent(event, 2.5f);
    Strings params{{"k", "v"}};
    std::string currency = "EUR";
    agent->logPurchase(1.5f, currency, params);
    EXPECT_EQ(agent->getUserID(), "u1");
    agent->activateApp();

    // Creating the agent already sends the SDK version, so the test's own calls start at index 1.
    // An event without a value and one with a value use different selectors.
    ASSERT_EQ(selectors(), (std::vector<std::string>{"setSDKVersion:", "loginWithPermission:", "logEventWithName:",
                                                     "logEvent:", "logPurchase:", "activateApp"}));
    EXPECT_EQ(sent[0].argument.stringValue(), "3.18.0/bolt-3.5");
    EXPECT_TRUE(sent[1].argument.isString()) << "one parameter goes as itself";
    EXPECT_EQ(sent[1].argument.stringValue(), "email, user_friends");
    EXPECT_EQ(sent[2].argument.stringValue(), "level");
    // Several parameters travel as one dictionary with the keys "Param1", "Param2" and so on. 2.5
    // has an exact float form, so plain equality holds.
    EXPECT_EQ(sent[3].argument["Param2"].floatValue(), 2.5f);
    EXPECT_EQ(sent[4].argument["Param2"].stringValue(), "EUR");
    EXPECT_EQ(sent[4].argument["Param3"]["k"].stringValue(), "v");
    EXPECT_TRUE(agent->getAccessToken().empty());  // not answered: logged, empty
    EXPECT_EQ(logLines.back(), "Can't find function 'getAccessToken' in class 'UserFacebook'");
}

TEST_F(FacebookAgentTest, GraphResultsReachTheCallbackOfTheirIndex) {
    FacebookAgent* agent = FacebookAgent::getInstance();
    std::vector<AgentResult> first, second, third;
    std::string path = "/me";
    Strings params{{"fields", "id"}};
    agent->api(path, FacebookAgent::GET, params, recordInto(first));
    agent->api(path, FacebookAgent::POST, params, recordInto(second));
    agent->api(path, FacebookAgent::DELETE, params, recordInto(third));
    // Three requests and the version message sent at creation, which is why the loop below reads
    // from i + 1.
    ASSERT_EQ(sent.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        const NativeValue& call = sent[static_cast<size_t>(i + 1)].argument;
        EXPECT_EQ(call["Param1"].stringValue(), "/me");
        // The method constants happen to run 0, 1, 2 just as the request indices do, so both
        // checks compare with i although they are separate values.
        EXPECT_EQ(call["Param2"].intValue(), i);
        EXPECT_EQ(call["Param3"]["fields"].stringValue(), "id");
        EXPECT_EQ(call["Param4"].intValue(), i) << "the request index";
    }
    // Index 1 was given to the second request, so only that callback may be called.
    UserWrapper::onGraphResult(users[0], 0, "{\"id\":\"1\"}", 1);
    UserWrapper::onGraphResult(users[0], 0, "again", 1);  // an index stays callable
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(second, (std::vector<AgentResult>{{0, "{\"id\":\"1\"}"}, {0, "again"}}));
    EXPECT_TRUE(third.empty());
    // The values just outside the valid range of 0 to 2. Each must leave exactly one log line and
    // call nothing.
    for (int index : {-1, 3}) {
        logLines.clear();
        UserWrapper::onGraphResult(users[0], 0, "x", index);
        // Compared letter for letter with what the wrapper logs, so the wording here has to follow
        // the wrapper.
        EXPECT_EQ(logLines, std::vector<std::string>{"an't find the C++ object of the requestCallback"});
    }
}

TEST_F(FacebookAgentTest, ShareOperationsGoToTheSharePlugin) {
    FacebookAgent* agent = FacebookAgent::getInstance();
    std::vector<AgentResult> shared, dialogs, web;
    Strings feed{{"dialog", "feedDialog"}};
    EXPECT_FALSE(agent->canPresentDialogWithParams(feed));
    Strings link{{"dialog", "shareLink"}, {"siteUrl", "http://example.invalid"}};
    EXPECT_TRUE(agent->canPresentDialogWithParams(link));

    // The feed dialog opens although the query above said that it cannot be presented. Its
    // callback waits until the simulated dialog is finished.
    agent->dialog(feed, recordInto(dialogs));
    ASSERT_TRUE(sim::SocialSdk::finishDialog(sim::SocialSdk::posted("f1")));
    EXPECT_EQ(dialogs, (std::vector<AgentResult>{{0, "{\"post_id\":\"f1\"}"}}));

    // The share plug-in has no web dialog: the call is logged and its callback never called.
    agent->webDialog(feed, recordInto(web));
    EXPECT_EQ(logLines.back(), "Can't find function 'webDialog:' in class 'ShareFacebook'");
    EXPECT_TRUE(sim::SocialSdk::openDialogs().empty());

    Strings info{{"text", "only text"}};
    agent->share(info, recordInto(shared));
    ASSERT_EQ(shared.size(), 1u);
    // Text alone is not enough to share: the callback gets the failure code 1 at once, with no
    // dialog to finish.
    EXPECT_EQ(shared[0].first, 1);
    EXPECT_TRUE(web.empty());
}

TEST_F(FacebookAgentTest, ARecreatedAgentStartsAfresh) {
    FacebookAgent* agent = FacebookAgent::getInstance();
    std::vector<AgentResult> results;
    std::string path = "/me";
    Strings none;
    agent->api(path, 0, none, recordInto(results));
    FacebookAgent::destroyInstance();
    // Destroying the agent unloaded its plug-in, so the first load here makes the second object
    // and the other load returns the same one.
    EXPECT_EQ(PluginManager::getInstance()->loadPlugin("UserFacebook"), PluginManager::getInstance()->loadPlugin("UserFacebook"));
    PluginManager::getInstance()->unloadPlugin("UserFacebook");
    sent.clear();

    agent = FacebookAgent::getInstanceForScripts();
    ASSERT_NE(agent, nullptr);
    // One made for the first agent, one by the direct loads above and one for this agent.
    ASSERT_EQ(users.size(), 3u) << "a fresh user plug-in";
    ASSERT_EQ(selectors().front(), "setSDKVersion:");
    // The agent made for scripts reports a different version string from the one made by
    // getInstance.
    EXPECT_EQ(sent[0].argument.stringValue(), "3.18.0/bolt-lua-3.5");
    agent->api(path, 0, none, recordInto(results));
    // The first agent had already used index 0, so a count carried over would give 1 here.
    EXPECT_EQ(sent.back().argument["Param4"].intValue(), 0) << "indices start again";
}

TEST_F(FacebookAgentTest, AgentManagerAndPluginManagerNeverPointToADeletedPlugin) {
    AgentManager* agents = AgentManager::getInstance();
    Strings empty;
    EXPECT_FALSE(agents->init(empty));
    // The unknown key "Other" is ignored and does not make the initialisation fail.
    Strings both{{"PluginUser", "UserFacebook"}, {"PluginShare", "ShareFacebook"}, {"Other", "X"}};
    ASSERT_TRUE(agents->init(both));
    ASSERT_NE(agents->getUserPlugin(), nullptr);
    ASSERT_NE(agents->getSharePlugin(), nullptr);
    EXPECT_EQ(agents->getAdsPlugin(), nullptr);
    EXPECT_EQ(static_cast<PluginProtocol*>(agents->getUserPlugin()),
              PluginManager::getInstance()->loadPlugin("UserFacebook"));

    // A user plug-in is no share plug-in.
    Strings wrongKind{{"PluginShare", "UserFacebook"}};
    // Succeeds although the plug-in does not fit. The share slot becomes empty, while the user
    // plug-in from the earlier call stays.
    ASSERT_TRUE(agents->init(wrongKind));
    EXPECT_EQ(agents->getSharePlugin(), nullptr);
    EXPECT_NE(agents->getUserPlugin(), nullptr);

    // Deleted through the plug-in manager: the agent manager lets go of it.
    PluginManager::getInstance()->unloadPlugin("UserFacebook");
    EXPECT_EQ(agents->getUserPlugin(), nullptr);
    ASSERT_TRUE(agents->init(both));
    // Deletes all plug-ins at once, and both slots of the agent manager must become null.
    PluginManager::end();
    EXPECT_EQ(agents->getUserPlugin(), nullptr);
    EXPECT_EQ(agents->getSharePlugin(), nullptr);

    // Purged by the agent manager: unloaded through the plug-in manager, so loading makes a new one.
    ASSERT_TRUE(agents->init(both));
    // Counted after loading, so the next load adds one only if the purge really unloaded the
    // plug-in.
    const size_t made = users.size();
    agents->purge();
    EXPECT_EQ(agents->getUserPlugin(), nullptr);
    ASSERT_NE(PluginManager::getInstance()->loadPlugin("UserFacebook"), nullptr);
    EXPECT_EQ(users.size(), made + 1);
    // The fixture's teardown does not cover the agent manager, so tests that use it destroy it
    // themselves.
    AgentManager::destroyInstance();
}

TEST_F(FacebookAgentTest, AgentManagerReadsTheKindKeysOfTheAppInfo) {
    // The key decides, not the value: "Unrelated" names a plug-in that exists and is still not
    // loaded as the user plug-in.
    setAppInfoValues({{"PluginShare", "ShareFacebook"}, {"Unrelated", "UserFacebook"}});
    ASSERT_TRUE(AgentManager::getInstance()->initFromAppInfo());
    EXPECT_NE(AgentManager::getInstance()->getSharePlugin(), nullptr);
    EXPECT_EQ(AgentManager::getInstance()->getUserPlugin(), nullptr);
    // Empties the process-wide values, both for the failing call below and for the tests that
    // follow.
    setAppInfoValues({});
    EXPECT_FALSE(AgentManager::getInstance()->initFromAppInfo());
    AgentManager::destroyInstance();
}

}  // namespace
}  // namespace bolt::plugin
