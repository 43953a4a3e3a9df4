// The layer input functions: settings kept in the layer's dictionary, listeners installed in the
// director's dispatcher, and fingers, keys and samples reaching the layer's script handlers.

#include <string>

#include "bolt/director/events/EventAcceleration.h"
#include "bolt/director/events/EventKeyboard.h"
#include "bolt/director/events/EventListenerTouch.h"
#include "bolt/foundation/legacy/LegacyDictionary.h"
#include "bolt/scene/layers/Layer.h"
#include "bolt/scripting/lua-bindings/core/LuaLayerInputManual.h"
#include "tests/scripting/core/CoreManualTestSupport.h"
#include "tests/scripting/touch/TouchTestSupport.h"

namespace bolt {
namespace core_manual_test {
namespace {

// Drives a layer's input functions from Lua and checks both the state they leave and what the
// script hears. The settings and the installed listeners live together in a dictionary that is the
// layer's user object; settings() and installed() read it from the native side. Touches, keys and
// samples then travel through the dispatcher to the script function record, which turns each call
// into one text entry, and heard() returns the entries joined with '|' and clears them. A test
// therefore registers a handler, switches the input on, sends events and compares one string.
class LayerInputFunctionsTest : public script_touch_test::ScriptTouchTest {
protected:
    void SetUp() override {
        ScriptTouchTest::SetUp();
        if (HasFatalFailure()) return;
        openCoreClasses(L);
        lua_bolt_open_core_manual(L);
        run(kScriptHelpers);
        layer = Layer::create();
        // By default the touch listener is associated with the layer as a node, so the layer needs
        // a place in the scene for touches to reach it.
        scene->addChild(layer);
        script_test::pushObject(L, layer, "bt.Layer");
        lua_setglobal(L, "layer");
        // Using select('#') keeps nil arguments in the count, so they show as "nil" and do not cut
        // the entry short. Tables are flattened one level: record('began', {10, 20}) adds "began
        // {10,20}".
        run(R"(
            heard = {}
            function record(...)
                local parts = {}
                for i = 1, select('#', ...) do
                    local value = select(i, ...)
                    if type(value) == 'table' then
                        local items = {}
                        for _, item in ipairs(value) do items[#items + 1] = tostring(item) end
                        value = '{' .. table.concat(items, ',') .. '}'
                    end
                    parts[#parts + 1] = tostring(value)
                end
                heard[#heard + 1] = table.concat(parts, ' ')
                return true
            end
        )");
    }

    std::string heard() {
        run("heardText = table.concat(heard, '|'); heard = {}");
        return text("heardText");
    }

    // Null both when the layer has no user object and when that object is not a dictionary.
    __Dictionary* settings() { return dynamic_cast<__Dictionary*>(layer->getUserObject()); }

    template <class Listener>
    Listener* installed(const char* key) {
        // Null when there are no settings, no entry under the key, or an entry of another class.
        // Asking for the base EventListener therefore tests that no listener of either kind is
        // there.
        return settings() ? dynamic_cast<Listener*>(settings()->objectForKey(key)) : nullptr;
    }

    Layer* layer = nullptr;
};

TEST_F(LayerInputFunctionsTest, GettersAnswerNothingUntilTheLayerHasSettings) {
    // Before the first setting the five getters return no values at all, so their counts add up to
    // 0. One setTouchMode call creates the settings, and from then on the other getters answer
    // with false.
    run(R"(
        before = count(layer:isTouchEnabled()) + count(layer:getTouchMode()) + count(layer:isSwallowsTouches())
               + count(layer:isKeyboardEnabled()) + count(layer:isAccelerometerEnabled())
        layer:setTouchMode(1)
        enabled, mode, swallow, keys = layer:isTouchEnabled(), layer:getTouchMode(), layer:isSwallowsTouches(),
                                       layer:isKeyboardEnabled()
        summary = tostring(enabled) .. ' ' .. mode .. ' ' .. tostring(swallow) .. ' ' .. tostring(keys)
    )");
    EXPECT_EQ(number("before"), 0);
    EXPECT_EQ(text("summary"), "false 1 false false");
    // Recording a mode must not install a listener; that waits until touch is enabled.
    EXPECT_EQ(installed<EventListener>("touchListenerOneByOne"), nullptr);
}

TEST_F(LayerInputFunctionsTest, OneTouchAtATimeReachesTheHandlerWithItsPoint) {
    run("layer:registerScriptTouchHandler(record); layer:setTouchEnabled(true)");
    auto* listener = installed<EventListenerTouchOneByOne>("touchListenerOneByOne");
    ASSERT_NE(listener, nullptr);
    // Registering without further arguments turns swallowing on, whereas a layer that had only its
    // mode set answered false.
    EXPECT_TRUE(listener->isSwallowTouches());
    // Priority 0 together with an associated node means that the order follows the scene; the
    // fixed-priority case further down has a number and no node.
    EXPECT_EQ(listener->getFixedPriority(), 0);
    EXPECT_EQ(listener->getAssociatedNode(), layer);
    EXPECT_EQ(installed<EventListener>("touchListenerAllAtOnce"), nullptr);

    began(601, 20, 30);
    moved(601, 25, 30);
    ended(601, 25, 35);
    EXPECT_EQ(heard(), "began 20 30|moved 25 30|ended 25 35");
}

TEST_F(LayerInputFunctionsTest, AllAtOnceFlagGivesTheTouchesTable) {
    run("layer:registerScriptTouchHandler(record, true); layer:setTouchEnabled(true)");
    ASSERT_NE(installed<EventListenerTouchAllAtOnce>("touchListenerAllAtOnce"), nullptr);
    EXPECT_EQ(installed<EventListener>("touchListenerOneByOne"), nullptr);
    touch(sim::TouchPhase::Began, {{701, Vec2(10, 20)}});
    // Kept in a variable because heard() empties the list, and the text is needed again for the
    // failure message. Only the start of the entry is compared, so the rest of the table is not
    // pinned down.
    const std::string entry = heard();
    EXPECT_EQ(entry.rfind("began {10,", 0), 0u) << entry;
}

TEST_F(LayerInputFunctionsTest, SettingChangesRebuildAnActiveListenerAndOnlyRecordOtherwise) {
    run("layer:registerScriptTouchHandler(record)");
    // Off: settings recorded, nothing installed.
    run("layer:setTouchMode(0); layer:setSwallowsTouches(false)");
    EXPECT_EQ(installed<EventListener>("touchListenerAllAtOnce"), nullptr);
    EXPECT_EQ(installed<EventListener>("touchListenerOneByOne"), nullptr);

    // Mode 0, recorded while touch was off, now decides which listener is installed.
    run("layer:setTouchEnabled(true)");
    auto* allAtOnce = installed<EventListener>("touchListenerAllAtOnce");
    ASSERT_NE(allAtOnce, nullptr);
    // The mode change takes this listener out of the settings, so an extra reference keeps it
    // alive until isRegistered() has been read.
    allAtOnce->retain();
    run("layer:setTouchMode(1)");
    EXPECT_FALSE(allAtOnce->isRegistered());
    allAtOnce->release();
    auto* oneByOne = installed<EventListenerTouchOneByOne>("touchListenerOneByOne");
    ASSERT_NE(oneByOne, nullptr);
    // The false recorded before touch was enabled has to survive both the switching on and the
    // change of mode.
    EXPECT_FALSE(oneByOne->isSwallowTouches());
    run("layer:setSwallowsTouches(true)");
    // The setting rebuilds the listener, so the pointer fetched earlier must not be used again.
    oneByOne = installed<EventListenerTouchOneByOne>("touchListenerOneByOne");
    ASSERT_NE(oneByOne, nullptr);
    EXPECT_TRUE(oneByOne->isSwallowTouches());

    // A fixed priority, independent of the layer's place in the scene.
    run("layer:registerScriptTouchHandler(record, false, -7, true)");
    // Registering while touch is on takes effect at once, without another setTouchEnabled call:
    // false picks one touch at a time and -7 becomes the priority.
    oneByOne = installed<EventListenerTouchOneByOne>("touchListenerOneByOne");
    ASSERT_NE(oneByOne, nullptr);
    EXPECT_EQ(oneByOne->getFixedPriority(), -7);
    EXPECT_EQ(oneByOne->getAssociatedNode(), nullptr);
    began(801, 40, 40);
    ended(801, 40, 40);
    EXPECT_EQ(heard(), "began 40 40|ended 40 40");
}

TEST_F(LayerInputFunctionsTest, UnregisteringLeavesTheSwitchOnUntilTouchIsEnabledAgain) {
    run("layer:registerScriptTouchHandler(record); layer:setTouchEnabled(true)");
    auto* first = installed<EventListener>("touchListenerOneByOne");
    ASSERT_NE(first, nullptr);
    run("layer:unregisterScriptTouchHandler(); still = tostring(layer:isTouchEnabled())");
    EXPECT_FALSE(first->isRegistered());
    // The switch is only a setting. Code that finds it true cannot conclude that a listener is
    // installed.
    EXPECT_EQ(text("still"), "true");
    began(901, 10, 10);
    ended(901, 10, 10);
    EXPECT_EQ(heard(), "");
    // Touch already counts as enabled here, so setTouchEnabled(true) must not return early just
    // because the value is unchanged; it has to install a listener again.
    run("layer:registerScriptTouchHandler(record); layer:setTouchEnabled(true)");
    auto* second = installed<EventListener>("touchListenerOneByOne");
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isRegistered());
    began(902, 10, 10);
    ended(902, 10, 10);
    EXPECT_EQ(heard(), "began 10 10|ended 10 10");
}

TEST_F(LayerInputFunctionsTest, KeyReleaseAndAccelerationReachTheirHandlers) {
    run(R"(
        layer:registerScriptKeypadHandler(record)
        layer:setKeyboardEnabled(true)
        layer:registerScriptAccelerateHandler(record)
        layer:setAccelerometerEnabled(true)
        layer:setAccelerometerInterval(0.5)
    )");
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    EventKeyboard press(EventKeyboard::KeyCode::KEY_BACK, true);
    dispatcher->dispatchEvent(&press);
    // A press alone is silent; the script hears the key when it is released.
    EXPECT_EQ(heard(), "");
    EventKeyboard release(EventKeyboard::KeyCode::KEY_BACK, false);
    dispatcher->dispatchEvent(&release);
    EXPECT_EQ(heard(), "backClicked");

    // These values are exact in binary, so Lua prints them in the short form that the comparison
    // expects.
    Acceleration sample;
    sample.x = 0.5;
    sample.y = -1;
    sample.z = 0.25;
    sample.timestamp = 2;
    EventAcceleration shake(sample);
    dispatcher->dispatchEvent(&shake);
    EXPECT_EQ(heard(), "0.5 -1 0.25 2");

    run("layer:unregisterScriptKeypadHandler(); layer:setAccelerometerEnabled(false)");
    // The same release and sample that were heard above are sent again, so silence can come only
    // from the two calls just made.
    dispatcher->dispatchEvent(&release);
    dispatcher->dispatchEvent(&shake);
    EXPECT_EQ(heard(), "");
    // The two ways of switching off differ: unregistering the keypad handler leaves its switch on,
    // while setAccelerometerEnabled(false) clears its own.
    run("keys = tostring(layer:isKeyboardEnabled()); acc = tostring(layer:isAccelerometerEnabled())");
    EXPECT_EQ(text("keys"), "true");
    EXPECT_EQ(text("acc"), "false");
}

// A listener with a fixed priority is not tied to its layer in the dispatcher: it must go when the
// layer goes, or the next touch would reach a dead layer.
TEST_F(LayerInputFunctionsTest, ListenersOfADeadLayerAreTakenOutOfTheDispatcher) {
    Layer* doomed = Layer::create();
    // Keeps the layer alive through the script calls, since it has no parent to hold it.
    doomed->retain();
    script_test::pushObject(L, doomed, "bt.Layer");
    lua_setglobal(L, "doomed");
    run("doomed:registerScriptTouchHandler(record, false, 3); doomed:setTouchEnabled(true)");
    // Read from the doomed layer directly, because installed() looks only at the fixture's own
    // layer.
    auto* listener =
        dynamic_cast<__Dictionary*>(doomed->getUserObject())->objectForKey("touchListenerOneByOne");
    ASSERT_NE(listener, nullptr);
    // Lets the listener outlive its layer, so that its registration can still be asked about.
    listener->retain();
    doomed->release();
    // References waiting in the autorelease pool can keep the layer alive after release();
    // draining the pool lets them go.
    drain();
    EXPECT_FALSE(static_cast<EventListener*>(listener)->isRegistered());
    listener->release();
    began(1001, 10, 10);
    ended(1001, 10, 10);
    EXPECT_EQ(heard(), "");
}

TEST_F(LayerInputFunctionsTest, AUserObjectOfAnotherKindIsLeftAlone) {
    // A plain node takes the place where the settings would go. The functions must neither replace
    // it nor treat it as a dictionary, so the getter again returns no value.
    Node* mine = Node::create();
    layer->setUserObject(mine);
    run("layer:setTouchEnabled(true); layer:setKeyboardEnabled(true); answers = "
        "count(layer:isTouchEnabled())");
    EXPECT_EQ(layer->getUserObject(), mine);
    EXPECT_EQ(number("answers"), 0);
    // A null layer must simply be ignored; there is nothing to compare, and a crash would fail the
    // test.
    setTouchEnabledForLayer(nullptr, true);
}

}  // namespace
}  // namespace core_manual_test
}  // namespace bolt
