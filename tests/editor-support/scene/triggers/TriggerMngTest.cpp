/*
 * Tests how TriggerMng turns trigger data, given as JSON or in the binary format, into TriggerObj
 * instances that listen on the director's event dispatcher, or into one JSON text when a script
 * engine is set. Test conditions and actions, registered by class name with the object factory,
 * write their calls to the shared list happened. Raising a custom event named after an event id
 * then shows what was asked and fired, in order. The fixture resets this global state before each
 * test and destroys the manager and the engine registry after it.
 */
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/director/events/EventListenerCustom.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/editor-support/layout/json/BJsonLoader.h"
#include "bolt/editor-support/scene/triggers/TriggerBase.h"
#include "bolt/editor-support/scene/triggers/TriggerMng.h"
#include "bolt/editor-support/scene/triggers/TriggerObj.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/ObjectFactory.h"
#include "tests/editor-support/layout/json/BJsonTestWriter.h"
#include "tests/editor-support/scene/ConfigScriptEngine.h"
#include "tests/editor-support/scene/SceneTestFiles.h"
#include "tests/ui/widgets/WidgetTestSupport.h"

namespace studio {
namespace trigger_mng_test {

using namespace scene_test;

// What the conditions were asked and what the actions did, in order.
std::vector<std::string> happened;
// An action of this name destroys the manager while it fires.
bool destroyOnFire = false;

// The name and answer come from the entry: JSON "name"/"holds", binary the first two data items'
// values.
class TestCondition : public BaseTriggerCondition {
public:
    // Registered with the object factory under the class name. The object is autoreleased, so it
    // lives on only if its receiver retains it.
    static bolt::Ref* createInstance() { return (new TestCondition())->autorelease(); }
    bool evaluate() override {
        happened.push_back("ask " + name);
        return holds;
    }
    void serialize(const rapidjson::Value& value) override {
        name = value["name"].GetString();
        holds = value["holds"].GetBool();
    }
    // Each data item has its key as child 0 and its value as child 1, so the index 1 picks the
    // value by position and the key text is not checked. Two items must be present, and the
    // condition holds only if the second value is exactly the text 1.
    void serialize(BJsonLoader* loader, stExpBJsonNode* node) override {
        stExpBJsonNode* items = node->getChildren(loader);
        name = items[0].getChildren(loader)[1].getValueText(loader);
        holds = std::strcmp(items[1].getChildren(loader)[1].getValueText(loader), "1") == 0;
    }
    // Recorded so that a test can see a clearing of the manager reach the conditions.
    void clearAll() override { happened.push_back("clear " + name); }
    std::string name;
    bool holds = false;
};

class TestAction : public BaseTriggerAction {
public:
    static bolt::Ref* createInstance() { return (new TestAction())->autorelease(); }
    void fire() override {
        happened.push_back("fire " + name);
        // The manager goes away in the middle of the trigger's own call, while later actions are
        // still to be fired.
        if (destroyOnFire) TriggerMng::destroyInstance();
    }
    void serialize(const rapidjson::Value& value) override { name = value["name"].GetString(); }
    void serialize(BJsonLoader* loader, stExpBJsonNode* node) override {
        // Child 1 of the first data item is its value, as in the condition; an entry without items
        // must not get here.
        name = node->getChildren(loader)[0].getChildren(loader)[1].getValueText(loader);
    }
    std::string name;
};

// Events are matched by name, so a trigger with the event id 4 hears raise("4"). The event can
// live on the stack because delivery is over when dispatchEvent returns.
void raise(const std::string& eventName) {
    bolt::EventCustom event(eventName);
    bolt::Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
}

// A listener's id is the event name it waits for, so this shows which event ids became listeners
// and in what order.
std::vector<std::string> listenerNames(TriggerObj* trigger) {
    std::vector<std::string> names;
    for (bolt::EventListenerCustom* listener : trigger->getListeners()) names.push_back(listener->getListenerID());
    return names;
}

// A binary data item {"key": key, "value": value}.
Tree dataItem(const std::string& key, Tree value) {
    // The parameter is a copy, so whatever key the caller built it with is replaced:
    // dataItem("holds", number("", "1")) gives the key holds and the value 1.
    value.key = "value";
    return object("", {text("key", key), value});
}

Tree binaryEntry(const std::string& className, std::vector<Tree> items) {
    return object("", {text("classname", className), array("dataitems", std::move(items))});
}

// Takes the ids as text, so a test chooses the exact digits, such as 1234567890 or -5.
Tree binaryEvents(const std::vector<std::string>& ids) {
    Tree events = array("events", {});
    for (const std::string& id : ids) events.children.push_back(object("", {number("id", id)}));
    return events;
}

// A running director: its event dispatcher delivers.
class TriggerMngTest : public bolt::widget_test::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        // These names have to match the classname values in the test data; an entry naming an
        // unregistered class yields no object.
        bolt::ObjectFactory::getInstance()->registerType({"TestCondition", &TestCondition::createInstance});
        bolt::ObjectFactory::getInstance()->registerType({"TestAction", &TestAction::createInstance});
        // Both variables are globals that outlive a test, so what the previous one left behind is
        // dropped here.
        happened.clear();
        destroyOnFire = false;
    }
    void TearDown() override {
        // The manager goes while the base fixture's director still exists, because its triggers
        // listen on that director's dispatcher.
        TriggerMng::destroyInstance();
        // Without this the engine of one test would stay set, and the next test would get script
        // text in place of trigger objects.
        bolt::ScriptEngineRegistry::destroyInstance();
        WidgetTest::TearDown();
    }
    // The assertion returns from this helper only, so a malformed text fails the test without
    // ending it. The document dies when the helper returns, so the manager must not keep pointers
    // into it.
    static void parseJson(const std::string& text) {
        rapidjson::Document document;
        document.Parse(text.c_str());
        ASSERT_FALSE(document.HasParseError()) << text;
        TriggerMng::getInstance()->parse(document);
    }
    // The binary root's children with the trigger array at position 13.
    void parseBinary(const Tree& triggers) {
        std::vector<Tree> rootChildren;
        for (int i = 0; i < 13; ++i) rootChildren.push_back(text("pad" + std::to_string(i), ""));
        rootChildren.push_back(triggers);
        // The bytes and the loader are members, so they and the loader's nodes outlive this call.
        image = binaryImage(object("", rootChildren));
        ASSERT_TRUE(loader.loadBinaryData(image.data(), image.size()));
        stExpBJsonNode* root = loader.getRootNode();
        TriggerMng::getInstance()->parse(&loader, root->getChildren(&loader), root->getChildCount());
    }
    // What the scripts are handed, as "<config type> <text>".
    std::vector<std::string>& installRecordingEngine() {
        // The engine's callback writes to the fixture's configs, and TearDown destroys the
        // registry before that member goes.
        bolt::ScriptEngineRegistry::getInstance()->setEngine(new ConfigScriptEngine([this](int type, const char* text) {
            configs.push_back(std::to_string(type) + " " + text);
            return true;
        }));
        // A reference is returned, so the caller also sees the texts that arrive later.
        return configs;
    }

    std::vector<char> image;
    BJsonLoader loader;
    std::vector<std::string> configs;
};

TEST_F(TriggerMngTest, JsonTriggersListenEvaluateInOrderAndFire) {
    // Triggers 1 and 2 share event 4, and triggers 1 and 3 share event 7, so one event has to
    // reach several triggers. The unusable entries follow the good ones, and an event id is once
    // negative and once absent.
    parseJson(R"({"Triggers": [
        {"id": 1, "conditions": [{"classname": "TestCondition", "name": "no", "holds": false},
                                 {"classname": "TestCondition", "name": "yes", "holds": true},
                                 {"classname": "TestCondition", "name": "unasked", "holds": true},
                                 {"classname": "Unregistered"}, {"classname": "TestAction", "name": "wrong kind"}, {}],
         "actions": [{"classname": "TestAction", "name": "a"}, {"classname": "TestAction", "name": "b"},
                     {"classname": "TestCondition", "name": "wrong kind", "holds": true}],
         "events": [{"id": 4}, {"id": -1}, {"id": 7}]},
        {"id": 2, "conditions": [{"classname": "TestCondition", "name": "never", "holds": false}],
         "actions": [{"classname": "TestAction", "name": "blocked"}], "events": [{"id": 4}]},
        {"id": 3, "actions": [{"classname": "TestAction", "name": "always"}], "events": [{}, {"id": 7}]}]})");
    TriggerMng* manager = TriggerMng::getInstance();
    ASSERT_EQ(manager->getTriggerCount(), 3u);
    TriggerObj* first = manager->getTriggerObj(1);
    ASSERT_NE(first, nullptr);
    // Six entries go in. The unregistered class, the action among the conditions and the empty
    // object drop out, which leaves three. In the same way the condition listed among the three
    // actions drops out and leaves two.
    EXPECT_EQ(first->getConditions().size(), 3u) << "unregistered and wrong-kind classes are skipped";
    EXPECT_EQ(first->getActions().size(), 2u);
    EXPECT_EQ(listenerNames(first), (std::vector<std::string>{"4", "7"})) << "a negative id listens to nothing";
    // An event entry without an id counts as id 0, so the empty object gives a listener named 0
    // and is not skipped.
    EXPECT_EQ(listenerNames(manager->getTriggerObj(3)), (std::vector<std::string>{"0", "7"}));

    raise("4");
    // One condition that holds is enough: trigger 1 asks no, then yes, stops there without asking
    // unasked, and fires both actions in order. Trigger 2 asks its only condition, gets false and
    // fires nothing.
    EXPECT_EQ(happened, (std::vector<std::string>{"ask no", "ask yes", "fire a", "fire b", "ask never"}));
    happened.clear();
    raise("7");
    // The second raise shows that a listener stays in place after it has fired.
    raise("7");
    // The trigger without conditions fires on every event it hears.
    EXPECT_EQ(std::count(happened.begin(), happened.end(), "fire always"), 2);
    EXPECT_EQ(std::count(happened.begin(), happened.end(), "fire a"), 2);

    happened.clear();
    manager->clearAll();
    EXPECT_EQ(manager->getTriggerCount(), 0u);
    // The manager's clearAll passes down to the conditions, once for each; the list is emptied
    // again so that the next check sees only what the events cause.
    EXPECT_EQ(std::count(happened.begin(), happened.end(), "clear yes"), 1);
    happened.clear();
    raise("4");
    raise("7");
    EXPECT_TRUE(happened.empty()) << "cleared triggers listen to nothing";
}

TEST_F(TriggerMngTest, ASecondTriggerOfAnIdIsNotStoredButKeepsListening) {
    // Both triggers have the same id and event and differ only in the action's name, which tells
    // them apart in what fires.
    parseJson(R"({"Triggers": [{"id": 5, "actions": [{"classname": "TestAction", "name": "first"}], "events": [{"id": 1}]},
                               {"id": 5, "actions": [{"classname": "TestAction", "name": "second"}], "events": [{"id": 1}]}]})");
    TriggerMng* manager = TriggerMng::getInstance();
    EXPECT_EQ(manager->getTriggerCount(), 1u);
    // The earlier trigger keeps the id. The cast holds because this trigger's only action entry is
    // a TestAction.
    EXPECT_EQ(static_cast<TestAction*>(manager->getTriggerObj(5)->getActions().at(0))->name, "first");
    raise("1");
    EXPECT_EQ(happened, (std::vector<std::string>{"fire first", "fire second"}));
    happened.clear();
    manager->clearAll();
    raise("1");
    EXPECT_EQ(happened, std::vector<std::string>{"fire second"}) << "clearAll does not reach it";
    happened.clear();
    TriggerMng::destroyInstance();
    raise("1");
    EXPECT_TRUE(happened.empty()) << "destroying the manager stops it before it goes";
}

TEST_F(TriggerMngTest, EventIdsOfTenDigitsAndMoreKeepEveryDigit) {
    // The first id is the largest signed 32-bit value and the second does not fit into 32 bits, so
    // a passage through a 32-bit int would change its listener's name.
    parseJson(R"({"Triggers": [{"id": 1, "actions": [{"classname": "TestAction", "name": "json"}],
                                "events": [{"id": 2147483647}, {"id": 98765432109}]}]})");
    EXPECT_EQ(listenerNames(TriggerMng::getInstance()->getTriggerObj(1)),
              (std::vector<std::string>{"2147483647", "98765432109"}));
    // This adds a second trigger to the same manager. Its -5 is dropped just as a negative id is
    // in JSON.
    parseBinary(array("Triggers", {object("", {number("id", "2"), array("actions", {binaryEntry("TestAction", {dataItem("name", text("", "binary"))})}),
                                             binaryEvents({"1234567890", "-5", "12"})})}));
    EXPECT_EQ(listenerNames(TriggerMng::getInstance()->getTriggerObj(2)),
              (std::vector<std::string>{"1234567890", "12"}));
    raise("1234567890");
    // This is the id above without its last digit. A listener whose name had been cut short would
    // answer here and add a second entry.
    raise("123456789");
    EXPECT_EQ(happened, std::vector<std::string>{"fire binary"});
}

TEST_F(TriggerMngTest, BinaryTriggersReadEntriesByPositionAndKeys) {
    parseBinary(array("Triggers", {object("", {
        number("id", "9"),
        array("conditions", {binaryEntry("TestCondition", {dataItem("name", text("", "c")), dataItem("holds", number("", "1"))}),
                             object("", {text("classname", "TestCondition")}),  // no data: skipped
                             binaryEntry("", {})}),
        array("actions", {binaryEntry("TestAction", {dataItem("name", text("", "act"))})}),
        binaryEvents({"3"}),
        text("ignored", "x")})}));
    TriggerObj* trigger = TriggerMng::getInstance()->getTriggerObj(9);
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->getConditions().size(), 1u);
    raise("3");
    // The value 1 of the second data item makes the condition hold, so the action fires after it
    // was asked.
    EXPECT_EQ(happened, (std::vector<std::string>{"ask c", "fire act"}));
}

TEST_F(TriggerMngTest, WithAScriptEngineTheScriptsGetTheTextOnce) {
    // The engine has to be set before parsing, since parsing decides whether the triggers become
    // objects or text.
    const std::vector<std::string>& heard = installRecordingEngine();
    parseJson(R"({"Triggers": [{"id": 1, "events": [{"id": 4}]}, {"id": 2, "actions": [{"classname": "TestAction", "name": "a"}]}]})");
    ASSERT_EQ(heard.size(), 1u);
    // The leading 1 is the config type put there by the recorder. What follows is the array under
    // Triggers alone, without the object around it, and both triggers come in a single call.
    EXPECT_EQ(heard[0],
              R"(1 [{"id":1,"events":[{"id":4}]},{"id":2,"actions":[{"classname":"TestAction","name":"a"}]}])");
    EXPECT_EQ(TriggerMng::getInstance()->getTriggerCount(), 0u) << "no trigger object is made";
    raise("4");
    EXPECT_TRUE(happened.empty());

    parseJson(R"({"Triggers": []})");
    parseJson(R"({"other": 1})");
    parseJson(R"({"Triggers": {"id": 1}})");
    EXPECT_EQ(heard.size(), 1u) << "absent, empty or not an array: nothing is sent";
}

TEST_F(TriggerMngTest, BinaryTriggersBecomeTheJsonTheScriptsRead) {
    const std::vector<std::string>& heard = installRecordingEngine();
    // The data items try a whole number, a fraction, an inexact fraction, a digit kept as text and
    // a number too large for a float. The second trigger has no key that belongs to a trigger.
    parseBinary(array("Triggers", {
        object("", {number("id", "12"),
                    array("conditions", {binaryEntry("Near", {dataItem("distance", number("", "2")),
                                                              dataItem("ratio", number("", "2.5")),
                                                              dataItem("small", number("", "0.1")),
                                                              dataItem("label", text("", "7")),
                                                              dataItem("huge", number("", "1e300"))})}),
                    array("actions", {object("", {text("classname", "Say"), text("dropped", "x")})}),
                    array("events", {object("", {number("id", "4")}), object("", {number("id", "7")}),
                                     object("", {text("other", "5")}), object("", {number("id", "9")})}),
                    text("dropped", "y")}),
        object("", {text("classname", "no id")})}));
    ASSERT_EQ(heard.size(), 1u);
    // The numbers pass through a 32-bit float: 2 and 2.5 are exact, 0.1 becomes
    // 0.10000000149011612, and 1e300 overflows and is written as null, since JSON has no infinity.
    // The text 7 keeps its quotes. Unknown keys are dropped, an event without an id vanishes, so
    // 4, 7 and 9 remain, and a trigger with nothing known still leaves an empty object, which
    // keeps its place.
    EXPECT_EQ(heard[0],
              R"(1 [{"id":12,"conditions":[{"classname":"Near","dataitems":[{"key":"distance","value":2},)"
              R"({"key":"ratio","value":2.5},{"key":"small","value":0.10000000149011612},{"key":"label","value":"7"},)"
              R"({"key":"huge","value":null}]}],)"
              R"("actions":[{"classname":"Say"}],"events":[{"id":4},{"id":7},{"id":9}]},{}])");
}

// Binary files may name one text from many nodes, so the text can grow far past its file: it is
// bounded. Here seventeen values name the same text of one megabyte.
TEST_F(TriggerMngTest, TheScriptTextIsBounded) {
    // The tree is laid out by node index, and the last two arguments of array and object are the
    // first child's index and the child count. Node 0 is the trigger array, 1 the trigger, 2 its
    // conditions, 3 the one entry, 4 and 5 its class name and data items, 6 the single item, and 7
    // to 23 are its values.
    bjson_test::BJsonWriter writer;
    const int16_t objectClass = writer.addClass("Object", {});
    writer.array(0, "Triggers", 1, 1);
    writer.object(1, objectClass, "", 2, 1);
    writer.array(2, "conditions", 3, 1);
    writer.object(3, objectClass, "", 4, 2);
    writer.leaf(4, "classname", 5, "C");
    writer.array(5, "dataitems", 6, 1);
    writer.object(6, objectClass, "", 7, 17);
    const uint32_t longText = writer.text(std::string(1u << 20, 'x'));
    for (size_t i = 7; i < 7 + 17; ++i) {
        writer.leaf(i, "value", 5, "");
        // Each leaf is pointed at the one stored text of 1048576 characters. The file stays under
        // two megabytes, while the values written out would take 17 times that, 17825792
        // characters.
        writer.nodes[i].valueOffset = longText;
    }
    image = writer.image();
    ASSERT_LT(image.size(), 2u << 20);
    ASSERT_TRUE(loader.loadBinaryData(image.data(), image.size()));
    std::string out;
    EXPECT_FALSE(TriggerMng::binaryTriggersToJson(&loader, loader.getRootNode(), &out));
    // A refusal leaves no partial text behind that could be taken for a complete one.
    EXPECT_TRUE(out.empty());

    // Two of the values: the text is made.
    writer.node(6).childCount = 2;
    // A new buffer and a new loader are used, so the bytes given to the fixture's loader stay
    // unchanged.
    std::vector<char> smaller = writer.image();
    BJsonLoader accepted;
    ASSERT_TRUE(accepted.loadBinaryData(smaller.data(), smaller.size()));
    ASSERT_TRUE(TriggerMng::binaryTriggersToJson(&accepted, accepted.getRootNode(), &out));
    EXPECT_GT(out.size(), 2u << 20);
}

TEST_F(TriggerMngTest, AnActionMayDestroyTheManagerWhileItFires) {
    parseJson(R"({"Triggers": [{"id": 1, "actions": [{"classname": "TestAction", "name": "a"}, {"classname": "TestAction", "name": "b"}],
                                "events": [{"id": 3}]}]})");
    // Both actions call destroyInstance, a while the manager exists and b when it is already gone.
    // The running trigger has to survive the loss of its manager until its last action has fired.
    destroyOnFire = true;
    raise("3");
    EXPECT_EQ(happened, (std::vector<std::string>{"fire a", "fire b"})) << "the trigger finishes its call";
    happened.clear();
    raise("3");
    EXPECT_TRUE(happened.empty());
}

}  // namespace trigger_mng_test
}  // namespace studio
