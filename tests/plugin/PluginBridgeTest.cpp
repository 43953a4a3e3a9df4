/*
 * Loads a fake native user plug-in through PluginManager and checks what crosses the bridge in
 * both directions. The fixture registers the class "TestUser", whose methods note the selector and
 * first argument they receive; tests call it through ProtocolUser and compare those notes, the
 * captured log lines and the number of objects made. The class registry, the manager and the log
 * sink outlive a single test, so each fixture run sets them up and takes them down again. The
 * version and log tests at the end need no plug-in and call the helpers directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/protocols/PluginManager.h"
#include "plugin/protocols/ProtocolShare.h"
#include "plugin/protocols/ProtocolUser.h"
#include "plugin/protocols/platform/ios/PluginBridgeUtils.h"

namespace bolt::plugin {
namespace {

// A native user plug-in that records what reaches it.
struct Recorder {
    std::vector<std::string> selectors;
    // Holds the first argument of calls that have one, so it can be shorter than selectors and the
    // two don't share indices.
    std::vector<NativeValue> arguments;
};

class PluginBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink captures this fixture, so TearDown has to replace it before the fixture is
        // destroyed.
        PluginBridgeUtils::setLogSink([this](const std::string& line) { logLines.push_back(line); });
        NativePluginClasses::registerClass("TestUser", [this] {
            auto object = std::make_shared<NativePluginObject>("TestUser");
            object->adopt("InterfaceUser");
            // The colon is part of the name: a method that takes an argument is looked up as
            // "share:", although the C++ caller passes just "share".
            for (const char* selector : {"login", "logout", "share:", "answer:", "configDeveloperInfo:"}) {
                std::string name = selector;
                // The name is captured by value because the method runs long after this loop's
                // string is gone.
                object->addMethod(name, [this, name](const std::vector<NativeValue>& args) {
                    recorder.selectors.push_back(name);
                    if (!args.empty()) recorder.arguments.push_back(args[0]);
                    return name == "answer:" ? NativeValue::fromString("yes") : NativeValue();
                });
            }
            // These two separate "no object" from "an object holding zero": the boolean call reads
            // nil as false, but a returned number object as true, even when the number is 0.
            object->addMethod("isLoggedIn", [](const std::vector<NativeValue>&) { return NativeValue(); });
            object->addMethod("numberFalse",
                              [](const std::vector<NativeValue>&) { return NativeValue::fromInt(0); });
            // Counts factory runs, which tells a plug-in handed out again from one newly made.
            ++made;
            return object;
        });
    }
    void TearDown() override {
        // The manager ends first, while the class is still registered and the sink still leads to
        // a live fixture; the sink is dropped last.
        PluginManager::end();
        NativePluginClasses::unregisterClass("TestUser");
        PluginBridgeUtils::setLogSink(nullptr);
    }
    ProtocolUser* load() {
        // Gives null both when loading fails and when the plug-in is of another kind, so tests
        // assert on the result before using it.
        return dynamic_cast<ProtocolUser*>(PluginManager::getInstance()->loadPlugin("TestUser"));
    }

    Recorder recorder;
    std::vector<std::string> logLines;
    int made = 0;
};

TEST_F(PluginBridgeTest, GenericCallsPassNoneOneOrAParamDictionary) {
    ProtocolUser* user = load();
    ASSERT_NE(user, nullptr);
    // With null as the first entry there is no argument, so the selector is sent without a colon
    // and nothing is added to arguments.
    user->callFuncWithParam("logout", nullptr);
    PluginParam text("hello");
    PluginParam number(7);
    PluginParam strings(std::map<std::string, std::string>{{"k", "v"}});
    user->callFuncWithParam("share", &text, nullptr);
    // A single parameter travels bare, but several are packed into a dictionary under keys
    // numbered from 1: Param1, Param2, Param3.
    user->callFuncWithParam("share", &text, &number, &strings, nullptr);
    // The list stops at the first null; the vector keeps going and the walk stops at it instead.
    user->callFuncWithParam("share", &text, nullptr, &number, nullptr);
    // Three entries select the dictionary form, then the walk ends at the null in second place.
    // The result is a dictionary with Param1 alone, where the variadic call above sent the bare
    // text.
    user->callFuncWithParam("share", std::vector<PluginParam*>{&text, nullptr, &number});

    ASSERT_EQ(recorder.selectors,
              (std::vector<std::string>{"logout", "share:", "share:", "share:", "share:"}));
    // Five calls leave four arguments, since logout carried none; arguments[0] therefore belongs
    // to the first share.
    ASSERT_EQ(recorder.arguments.size(), 4u);
    EXPECT_EQ(recorder.arguments[0].stringValue(), "hello");
    const NativeValue& three = recorder.arguments[1];
    ASSERT_TRUE(three.isDictionary());
    EXPECT_EQ(three.dictionary().size(), 3u);
    EXPECT_EQ(three["Param1"].stringValue(), "hello");
    EXPECT_EQ(three["Param2"].intValue(), 7);
    EXPECT_EQ(three["Param3"]["k"].stringValue(), "v");
    EXPECT_EQ(recorder.arguments[2].stringValue(), "hello");
    ASSERT_TRUE(recorder.arguments[3].isDictionary());
    EXPECT_EQ(recorder.arguments[3].dictionary().size(), 1u);
}

TEST_F(PluginBridgeTest, TypedResultsAndMissingMethods) {
    ProtocolUser* user = load();
    ASSERT_NE(user, nullptr);
    PluginParam text("q");
    EXPECT_EQ(user->callStringFuncWithParam("answer", &text, nullptr), "yes");
    EXPECT_FALSE(user->isLoggedIn());                                  // a plain boolean no
    EXPECT_TRUE(user->callBoolFuncWithParam("numberFalse", nullptr));  // a number object is an answer
    // One parameter turns the name into "missing:", which the class lacks: the integer call then
    // yields 0 and logs the selector it looked for, colon included.
    EXPECT_EQ(user->callIntFuncWithParam("missing", {&text}), 0);
    ASSERT_FALSE(logLines.empty());
    EXPECT_EQ(logLines.back(), "Can't find function 'missing:' in class 'TestUser'");
    EXPECT_EQ(user->getPluginVersion(), "");
    EXPECT_EQ(logLines.back(), "Can't find function 'getPluginVersion' in class 'TestUser'");

    // Developer info: an empty map is refused, a filled one arrives as a dictionary.
    user->configDeveloperInfo({});
    EXPECT_EQ(logLines.back(), "The developer info is empty for TestUser!");
    user->configDeveloperInfo({{"appId", "42"}});
    ASSERT_EQ(recorder.selectors.back(), "configDeveloperInfo:");
    EXPECT_EQ(recorder.arguments.back()["appId"].stringValue(), "42");
}

TEST_F(PluginBridgeTest, ParamDictionaryLeavesOutValuesThatConvertToNothing) {
    // A parameter that was given no value; it converts to nil, just as a null pointer does.
    struct NoneParam : PluginParam {};
    NoneParam none;
    PluginParam flag(true);
    // The maps hold pointers, so the parameters they name stay on this stack until the conversion
    // below is done.
    PluginParam nested(std::map<std::string, PluginParam*>{{"flag", &flag}, {"none", &none}});
    PluginParam outer(std::map<std::string, PluginParam*>{{"inner", &nested}});
    NativeValue value = PluginBridgeUtils::toNativeValue(&outer);
    ASSERT_TRUE(value["inner"].isDictionary());
    // Two entries go in and one comes out: "none" is dropped instead of being stored as nil.
    EXPECT_EQ(value["inner"].dictionary().size(), 1u);
    EXPECT_TRUE(value["inner"]["flag"].boolValue());
    EXPECT_TRUE(PluginBridgeUtils::toNativeValue(&none).isNil());
    EXPECT_TRUE(PluginBridgeUtils::toNativeValue(nullptr).isNil());
}

TEST_F(PluginBridgeTest, FactoryMakesOnlyRegisteredClasses) {
    // Names that a script could hand in: none of them is a registered plug-in class.
    for (const char* name : {"", "NSFileManager", "TestUserX", "../TestUser", "TestUser;rm"}) {
        logLines.clear();
        EXPECT_EQ(PluginManager::getInstance()->loadPlugin(name), nullptr) << name;
        // The empty name must also give null, but its logging is left unchecked; the other names
        // must log exactly one line.
        if (*name) {
            ASSERT_EQ(logLines.size(), 1u) << name;
            EXPECT_NE(logLines[0].find("not a registered plugin"), std::string::npos);
        }
    }
    // TestUser is registered all along, so a count of 0 shows that names merely containing it,
    // such as "TestUserX", did not reach its factory.
    EXPECT_EQ(made, 0);
    // A class made of no known protocol is refused too.
    NativePluginClasses::registerClass("Plain", [] { return std::make_shared<NativePluginObject>("Plain"); });
    EXPECT_EQ(PluginManager::getInstance()->loadPlugin("Plain"), nullptr);
    EXPECT_EQ(logLines.back(), "Plugin Plain not implements a right protocol");
    NativePluginClasses::unregisterClass("Plain");
    // A name of 200 characters is turned down at registration, so there is nothing to unregister
    // afterwards.
    EXPECT_FALSE(NativePluginClasses::registerClass(std::string(200, 'A'), [] { return nullptr; }));
}

TEST_F(PluginBridgeTest, ManagerKeepsOnePluginPerNameUntilUnloaded) {
    ProtocolUser* first = load();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(load(), first);
    EXPECT_EQ(made, 1);
    // findRecord leads from the C++ plug-in to its native object and findPlugin leads back. After
    // the unload the raw pointer serves only as a value to look up.
    auto* native = PluginBridgeUtils::findRecord(first)->object.get();
    EXPECT_EQ(PluginBridgeUtils::findPlugin(native), first);
    PluginManager::getInstance()->unloadPlugin("TestUser");
    EXPECT_EQ(PluginBridgeUtils::findPlugin(native), nullptr);
    ASSERT_NE(load(), nullptr);
    EXPECT_EQ(made, 2);
}

// Parts are compared as numbers from left to right, so 9.10 is above 9.9 although text order says
// otherwise. A missing part counts as 0, which makes "8" equal to "8.0", and so does an empty or
// non-numeric part: "x.1" equals "0.1".
TEST(PluginVersionTest, ComparesNumerically) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    for (const Case& c : std::vector<Case>{{"10.0", "8.0", 1},
                                           {"8.0", "10.0", -1},
                                           {"8", "8.0", 0},
                                           {"8.0.1", "8.0", 1},
                                           {"9.10", "9.9", 1},
                                           {"7.1", "8.0", -1},
                                           {"", "0", 0},
                                           {"x.1", "0.1", 0}}) {
        EXPECT_EQ(compareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    }
}

TEST(PluginLogTest, LongMessagesAreCutAt255Characters) {
    std::string line;
    // The sink writes to a local string by reference, so it is removed before the test returns.
    PluginBridgeUtils::setLogSink([&](const std::string& text) { line = text; });
    PluginBridgeUtils::log("%s", std::string(400, 'x').c_str());
    PluginBridgeUtils::setLogSink(nullptr);
    EXPECT_EQ(line.size(), 255u);
    // Checks only that the middle of the secret does not survive, not what the masked text looks
    // like.
    EXPECT_EQ(PluginBridgeUtils::maskSecret("EAAtoken123").find("token"), std::string::npos);
}

}  // namespace
}  // namespace bolt::plugin
