/*
 * Exercises a hub that delivers named notifications to native callbacks and to script handlers.
 * Observers are registered with a target, a name and, for some, a sender they are limited to;
 * posting a name calls the native ones directly and hands the script ones to the installed engine
 * as common events. Recorded strings and engine calls show who was reached and in what order,
 * including when callbacks change the observer list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/director/events/NotificationHub.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/foundation/legacy/LegacyArray.h"
#include "tests/director/FakeScriptEngine.h"

namespace bolt {
namespace notification_hub_test {

struct Target : Ref {};

// Keeps what the common events carried while their records were alive.
class CommonEventEngine : public fake_engine::FakeScriptEngine {
public:
    struct Call {
        int handler;
        std::string name;
        Ref* source;
    };
    int sendScriptEvent(ScriptEngineEvent* event) override {
        if (event && event->kind == kScriptEventCommon) {
            auto* data = static_cast<ScriptCommonData*>(event->data);
            // The name becomes a `std::string` of its own, while the source stays a plain pointer
            // that the tests compare by address.
            calls.push_back({data->handlerId, data->eventName, data->eventSource});
        }
        return 1;
    }
    std::vector<Call> calls;
};

class NotificationHubTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Both are process-wide, so they are destroyed to keep observers and engines out of the
        // next test, whose new fixture fetches a new hub.
        NotificationHub::destroyInstance();
        ScriptEngineRegistry::destroyInstance();
    }
    NotificationHub* hub = NotificationHub::getInstance();
    Target a, b;
};

TEST_F(NotificationHubTest, FindScriptHandlerAnswersTheFirstObserverOfTheName) {
    EXPECT_EQ(hub->findScriptHandler("score"), 0);  // no observers

    hub->registerScriptObserver(&a, 11, "score");
    hub->registerScriptObserver(&b, 22, "score");
    hub->registerScriptObserver(&a, 33, "level");
    EXPECT_EQ(hub->findScriptHandler("score"), 11);
    EXPECT_EQ(hub->findScriptHandler("level"), 33);
    EXPECT_EQ(hub->findScriptHandler("Score"), 0);
    EXPECT_EQ(hub->findScriptHandler("missing"), 0);

    hub->unregisterScriptObserver(&a, "score");
    // With a's entry gone, the scan reaches b's entry, which was registered second.
    EXPECT_EQ(hub->findScriptHandler("score"), 22);
    // The result is the number of observers removed. b has one, for "score".
    EXPECT_EQ(hub->removeAllObservers(&b), 1);
    EXPECT_EQ(hub->findScriptHandler("score"), 0);
}

TEST_F(NotificationHubTest, EmptyNameAndEmptySlotEndTheSearch) {
    hub->registerScriptObserver(&a, 5, "");
    EXPECT_EQ(hub->findScriptHandler(""), 0);  // even though an observer has the empty name

    // An empty slot ends the scan: observers behind it are not found.
    hub->getObservers()->insertObject(nullptr, 1);
    hub->registerScriptObserver(&b, 6, "behind");
    EXPECT_EQ(hub->findScriptHandler("behind"), 0);
    hub->postNotification("behind");  // posting skips the empty slot without crashing
}

TEST_F(NotificationHubTest, PostCallsNativeObserversAndSendsScriptObserversToTheEngine) {
    // The registry takes ownership, so the engine is deleted in `TearDown`, not here.
    auto* engine = new CommonEventEngine();
    ScriptEngineRegistry::getInstance()->setEngine(engine);
    std::vector<std::string> heard;
    Target sender, otherSender;

    hub->addObserver(
        &a, [&](Ref* s) { heard.push_back(s == &sender ? "a:sender" : "a:other"); }, "go");
    hub->addObserver(
        &a, [&](Ref*) { heard.push_back("a:again"); }, "go");  // same target and name: ignored
    // The last argument limits this observer to posts from `otherSender`, so the first post below
    // passes it by and the second one reaches it.
    hub->addObserver(
        &b, [&](Ref*) { heard.push_back("b:filtered"); }, "go", &otherSender);
    hub->registerScriptObserver(&b, 42, "go");

    hub->postNotification("go", &sender);
    EXPECT_EQ(heard, (std::vector<std::string>{"a:sender"}));
    ASSERT_EQ(engine->calls.size(), 1u);
    EXPECT_EQ(engine->calls[0].handler, 42);
    EXPECT_EQ(engine->calls[0].name, "go");
    EXPECT_EQ(engine->calls[0].source, &sender);

    hub->postNotification("go", &otherSender);
    // a was added without a sender and hears both posts. "a:again" is missing because the repeated
    // registration was dropped.
    EXPECT_EQ(heard, (std::vector<std::string>{"a:sender", "a:other", "b:filtered"}));

    hub->removeObserver(&a, "go");
    heard.clear();
    // Nothing is heard: a is removed, and b's native observer still waits for the other sender.
    hub->postNotification("go", &sender);
    EXPECT_TRUE(heard.empty());
}

TEST_F(NotificationHubTest, AnObserverMayRemoveObserversWhileBeingPosted) {
    std::vector<std::string> heard;
    hub->addObserver(
        &a,
        [&](Ref*) {
            heard.push_back("a");
            hub->removeAllObservers(&a);
            hub->removeAllObservers(&b);
        },
        "tick");
    hub->addObserver(
        &b, [&](Ref*) { heard.push_back("b"); }, "tick");

    hub->postNotification("tick");  // b was matched before a removed it, and stays alive for the call
    hub->postNotification("tick");
    // The first post gives both entries. The second finds no observers, since a's callback removed
    // its own and b's.
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "b"}));
}

}  // namespace notification_hub_test
}  // namespace bolt
