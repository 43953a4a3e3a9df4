// Listeners made and wired by scripts: handlers by kind, clones with their own handler ids, and the
// custom-event and acceleration listeners.

#include <string>

#include "bolt/director/events/EventAcceleration.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/director/events/EventKeyboard.h"
#include "bolt/director/events/EventMouse.h"
#include "bolt/scripting/lua-bindings/core/LuaEventListenerManual.h"
#include "bolt/scripting/lua-bindings/host/ScriptHandlerMgr.h"
#include "tests/scripting/core/CoreManualTestSupport.h"
#include "tests/scripting/touch/TouchTestSupport.h"

namespace bolt {
namespace core_manual_test {
namespace {

using HT = ScriptHandlerMgr::HandlerType;

// Runs listeners made by Lua through the real dispatcher. A script creates a listener and
// registers functions under numeric kinds; the test fetches the object from its global, adds it
// with a fixed priority and sends touches, keys, mouse events, custom events or acceleration. The
// script functions append short texts to one Lua list, which heard() joins with '|' and empties,
// so a single string comparison checks both which functions ran and in what order. Whatever add()
// installs is remembered and removed before the base fixture is torn down.
class EventListenerFunctionsTest : public script_touch_test::ScriptTouchTest {
protected:
    void SetUp() override {
        ScriptTouchTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the lines below would go on with an interpreter that may not be there.
        if (HasFatalFailure()) return;
        openCoreClasses(L);
        lua_bolt_open_core_manual(L);
        run(kScriptHelpers);
        run("heard = {}; function note(text) heard[#heard + 1] = text end");
        dispatcher = Director::getInstance()->getEventDispatcher();
    }

    void TearDown() override {
        // A fixed-priority listener is tied to no node, so nothing in the scene takes it out of
        // the dispatcher; it has to go by hand.
        for (EventListener* listener : added) dispatcher->removeEventListener(listener);
        ScriptTouchTest::TearDown();
    }

    std::string heard() {
        // The list is replaced right after it is joined, so each call returns only what was noted
        // since the previous one, and an empty string if nothing was.
        run("heardText = table.concat(heard, '|'); heard = {}");
        return text("heardText");
    }

    // Adds the listener a script global holds to the dispatcher with a fixed priority.
    template <class Listener>
    Listener* add(const char* name, int priority = 1) {
        // Gives null, and adds nothing to the dispatcher, when the global does not hold a
        // Listener; callers assert on the result before they send events.
        auto* listener = scriptGlobal<Listener>(L, name);
        if (!listener) return nullptr;
        dispatcher->addEventListenerWithFixedPriority(listener, priority);
        added.push_back(listener);
        return listener;
    }

    EventDispatcher* dispatcher = nullptr;
    std::vector<EventListener*> added;
};

TEST_F(EventListenerFunctionsTest, OneByOneHandlersFollowTheirKindAndTheLastRegistration) {
    // Kind 40 is registered twice, and only the second function may answer. Kind 44 does not
    // belong to this listener class, so that call must return no value at all, which count()
    // reports as 0.
    run(R"(
        listener = bt.EventListenerTouchOneByOne:create()
        listener:registerScriptHandler(function(touch, event) note('f') return true end, 40)
        listener:registerScriptHandler(function(touch, event) note('g ' .. type(touch) .. ' ' .. type(event)) return true end, 40)
        listener:registerScriptHandler(function() note('ended') end, 42)
        ignored = count(listener:registerScriptHandler(function() note('wrong kind') end, 44))
    )");
    auto* listener = add<EventListenerTouchOneByOne>("listener");
    ASSERT_NE(listener, nullptr);
    // The refused registration must leave no trace in the handler manager either; 0 means no
    // handler is filed for that kind.
    EXPECT_EQ(ScriptHandlerMgr::getInstance()->findObjectHandler(listener, HT::TouchesBegan), 0);
    began(1101, 5, 5);
    ended(1101, 5, 5);
    EXPECT_EQ(heard(), "g userdata userdata|ended");
    EXPECT_EQ(number("ignored"), 0);
}

TEST_F(EventListenerFunctionsTest, AListenerWithoutAScriptCallbackForAKindStaysSilent) {
    run(R"(
        listener = bt.EventListenerTouchAllAtOnce:create()
        listener:registerScriptHandler(function(touches, event) note('touches ' .. #touches .. ' ' .. type(event)) end, 44)
        never = function() note('never') end
    )");
    auto* listener = add<EventListenerTouchAllAtOnce>("listener");
    ASSERT_NE(listener, nullptr);
    // A handler filed by other means does not set the callback of its kind.
    lua_getglobal(L, "never");
    // The function is stored under an id and filed with the manager directly, bypassing the
    // listener's own registerScriptHandler.
    ScriptHandlerMgr::getInstance()->registerScriptHandler(listener, toluafix_store_function(L, -1, 0),
                                                           HT::TouchesEnded);
    // Storing the function does not take it off the stack, so it is popped here.
    lua_pop(L, 1);
    // Both fingers go down in one call, so the handler runs once with a table of two entries. The
    // lift afterwards adds nothing to the text.
    touch(sim::TouchPhase::Began, {{1201, Vec2(5, 5)}, {1202, Vec2(9, 9)}});
    touch(sim::TouchPhase::Ended, {{1201, Vec2(5, 5)}, {1202, Vec2(9, 9)}});
    EXPECT_EQ(heard(), "touches 2 userdata");
}

TEST_F(EventListenerFunctionsTest, ACloneKeepsSwallowingAndWorksAfterTheSourceIsGone) {
    run(R"(
        source = bt.EventListenerTouchOneByOne:create()
        source:registerScriptHandler(function() note('began') return true end, 40)
        source:registerScriptHandler(function() note('ended') end, 42)
    )");
    auto* source = scriptGlobal<EventListenerTouchOneByOne>(L, "source");
    ASSERT_NE(source, nullptr);
    source->setSwallowTouches(true);
    // Read now, because the source's handlers are removed further down and the id could no longer
    // be looked up.
    const int sourceBegan = ScriptHandlerMgr::getInstance()->findObjectHandler(source, HT::TouchBegan);
    run("copy = source:clone()");
    auto* copy = add<EventListenerTouchOneByOne>("copy");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_TRUE(copy->isSwallowTouches());
    const int copyBegan = ScriptHandlerMgr::getInstance()->findObjectHandler(copy, HT::TouchBegan);
    EXPECT_NE(copyBegan, 0);
    // With a shared id, removing the source's handlers would silence the clone too.
    EXPECT_NE(copyBegan, sourceBegan);
    // The source has no handler for moves, so the clone must not gain an entry for them.
    EXPECT_EQ(ScriptHandlerMgr::getInstance()->findObjectHandler(copy, HT::TouchMoved), 0);

    // The source was not added to the dispatcher, so both notes below can come only from the
    // clone, through handlers of its own.
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(source);
    began(1301, 5, 5);
    ended(1301, 5, 5);
    EXPECT_EQ(heard(), "began|ended");
}

TEST_F(EventListenerFunctionsTest, KeyboardAndMouseListenersAndTheirClones) {
    // Lua makes a new loop variable on each pass, so each closure keeps its own number from 48 to
    // 51. The clones are taken after the handlers are registered, as they have to carry them over.
    run(R"(
        keys = bt.EventListenerKeyboard:create()
        keys:registerScriptHandler(function(code, event) note('up ' .. code) end, 39)
        keysCopy = keys:clone()
        mouse = bt.EventListenerMouse:create()
        for kind = 48, 51 do
            mouse:registerScriptHandler(function(event) note('mouse ' .. kind) end, kind)
        end
        mouseCopy = mouse:clone()
    )");
    // Only the clones are added; if the originals were added too, each event would be noted twice.
    ASSERT_NE(add<EventListenerKeyboard>("keysCopy"), nullptr);
    ASSERT_NE(add<EventListenerMouse>("mouseCopy"), nullptr);
    // The script registered kind 39 alone, which answers to the release, so the press must leave
    // no text.
    EventKeyboard press(EventKeyboard::KeyCode::KEY_MENU, true);
    EventKeyboard release(EventKeyboard::KeyCode::KEY_MENU, false);
    dispatcher->dispatchEvent(&press);
    dispatcher->dispatchEvent(&release);
    // The events are sent as down, move, scroll, up, which is why the expected kinds read 48, 50,
    // 51, 49 and not in rising order.
    for (auto type : {EventMouse::MouseEventType::MOUSE_DOWN, EventMouse::MouseEventType::MOUSE_MOVE,
                      EventMouse::MouseEventType::MOUSE_SCROLL, EventMouse::MouseEventType::MOUSE_UP}) {
        EventMouse event(type);
        dispatcher->dispatchEvent(&event);
    }
    EXPECT_EQ(heard(), "up 18|mouse 48|mouse 50|mouse 51|mouse 49");
}

TEST_F(EventListenerFunctionsTest, CustomAndAccelerationListenersCallTheirFunction) {
    run(R"(
        custom = bt.EventListenerCustom:create('ping', function(event) note('ping ' .. type(event)) end)
        acc = bt.EventListenerAcceleration:create(function(event, x, y, z, t) note(x .. ' ' .. y .. ' ' .. z .. ' ' .. t) end)
    )");
    auto* custom = add<EventListenerCustom>("custom");
    ASSERT_NE(custom, nullptr);
    // The script's create must give the Lua subclass, not a plain EventListenerCustom.
    EXPECT_NE(dynamic_cast<LuaEventListenerCustom*>(custom), nullptr);
    ASSERT_NE(add<EventListenerAcceleration>("acc"), nullptr);
    dispatcher->dispatchCustomEvent("ping");
    // No listener has this name, so it leaves no text; the second "ping" shows that the listener
    // stays in place after its first call.
    dispatcher->dispatchCustomEvent("pong");
    dispatcher->dispatchCustomEvent("ping");
    // Four different values, so that swapped arguments would show up in the text.
    Acceleration sample;
    sample.x = 1;
    sample.y = 2;
    sample.z = 3;
    sample.timestamp = 4;
    EventAcceleration shake(sample);
    dispatcher->dispatchEvent(&shake);
    EXPECT_EQ(heard(), "ping userdata|ping userdata|1 2 3 4");
}

}  // namespace
}  // namespace core_manual_test
}  // namespace bolt
