/*
 * Tests how event listeners, events and the dispatcher work together: the points that touches and
 * the mouse report, the ids that pair events with listeners, the callbacks a listener needs, the
 * routing of events and the cloning of listeners. The fixture gives each test its own dispatcher
 * and a converter from view to GL points, and takes both down afterwards. In the routing and clone
 * tests, callbacks mainly report by appending a word to a shared journal, which deliver() empties,
 * fills through one dispatch and returns. Tests with several variants loop over a table and name
 * the current case with SCOPED_TRACE, so a failure tells which row broke.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bolt/director/events/EventAcceleration.h"
#include "bolt/director/events/EventController.h"
#include "bolt/director/events/EventCustom.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/director/events/EventFocus.h"
#include "bolt/director/events/EventKeyboard.h"
#include "bolt/director/events/EventListenerAcceleration.h"
#include "bolt/director/events/EventListenerCustom.h"
#include "bolt/director/events/EventListenerFocus.h"
#include "bolt/director/events/EventListenerKeyboard.h"
#include "bolt/director/events/EventListenerMouse.h"
#include "bolt/director/events/EventListenerTouch.h"
#include "bolt/director/events/EventMouse.h"
#include "bolt/director/events/EventTouch.h"
#include "bolt/director/events/Touch.h"
#include "bolt/foundation/AutoreleasePool.h"

namespace bolt {
namespace event_listener_test {

using Journal = std::vector<std::string>;

// Expected GL values are written as kViewHeight minus the view's y, so a view y of 20 is expected
// at 460 and the height can change without editing them.
constexpr float kViewHeight = 480.0f;

// Listeners are driven the way the engine drives them: registered at a fixed priority with a
// dispatcher that receives the event. Points convert to GL by flipping y over a 480-point view.
class EventListenerTest : public ::testing::Test {
protected:
    // The converter is set before a test body creates any point, as the GL getters are checked
    // against it. The root provider returns null, so there is no scene root here and listeners go
    // in by fixed priority.
    void SetUp() override {
        setViewToGLConverter([](const Vec2& p) { return Vec2(p.x, kViewHeight - p.y); });
        dispatcher = new EventDispatcher();
        dispatcher->setEnabled(true);
        dispatcher->setRootProvider([] { return static_cast<Node*>(nullptr); });
    }

    // The tests release no listener themselves; autoreleased objects go when the pool is cleared,
    // after the dispatcher has been released. The converter is set outside the fixture object, so
    // it must be reset or it would carry over into later tests.
    void TearDown() override {
        dispatcher->release();
        AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
        setViewToGLConverter(nullptr);
    }

    // Runs one full cycle of register, dispatch and remove, and returns a copy of what the
    // callbacks wrote. Clearing first keeps words from an earlier delivery out of the result, and
    // removing last lets the same listener be passed in again. The listener must not be registered
    // on entry.
    Journal deliver(EventListener* listener, Event* event) {
        journal.clear();
        dispatcher->addEventListenerWithFixedPriority(listener, 1);
        dispatcher->dispatchEvent(event);
        dispatcher->removeEventListener(listener);
        return journal;
    }

    EventDispatcher* dispatcher = nullptr;
    // Callbacks reach it through a captured this. It is emptied by deliver(), so a direct call to
    // dispatchEvent() adds to whatever is already there.
    Journal journal;
};

// Compares each coordinate separately, so a failure shows which one is off. The checks are
// non-fatal and the test goes on, but the reported line lies in this helper and not in the calling
// test.
void expectPoint(const Vec2& actual, float x, float y) {
    EXPECT_FLOAT_EQ(actual.x, x);
    EXPECT_FLOAT_EQ(actual.y, y);
}

// ---- points ----

TEST_F(EventListenerTest, TouchKeepsItsStartAndPreviousPoints) {
    Touch touch;
    touch.setTouchInfo(3, 10, 20);
    EXPECT_EQ(touch.getID(), 3);
    expectPoint(touch.getStartLocationInView(), 10, 20);
    expectPoint(touch.getPreviousLocationInView(), 10, 20);
    expectPoint(touch.getLocation(), 10, kViewHeight - 20);
    // The first setTouchInfo() makes start, previous and current the same point, which gives a
    // delta of zero and not a jump from the origin.
    expectPoint(touch.getDelta(), 0, 0);

    touch.setTouchInfo(3, 15, 30);
    expectPoint(touch.getPreviousLocationInView(), 10, 20);
    expectPoint(touch.getLocationInView(), 15, 30);
    // The delta is taken between GL points: x goes from 10 to 15, and y from 460 to 450, hence
    // -10.
    expectPoint(touch.getDelta(), 5, -10);  // y grows downwards in the view, upwards in GL

    // A third position is needed to tell start from previous: after two calls both are (10, 20),
    // and now previous moves on to (15, 30) while start stays.
    touch.setTouchInfo(3, 18, 31);
    expectPoint(touch.getStartLocationInView(), 10, 20);
    expectPoint(touch.getStartLocation(), 10, kViewHeight - 20);
    expectPoint(touch.getPreviousLocation(), 15, kViewHeight - 30);
}

TEST_F(EventListenerTest, MouseCursorKeepsItsFirstPositionAsStart) {
    EventMouse event(EventMouse::MouseEventType::MOUSE_MOVE);
    EXPECT_EQ(event.getMouseButton(), EventMouse::BUTTON_UNSET);
    event.setCursorPosition(10, 20);
    expectPoint(event.getStartLocationInView(), 10, 20);
    expectPoint(event.getPreviousLocationInView(), 0, 0);  // the first position leaves it alone

    // From the second position on, the old cursor point becomes the previous one, so the delta is
    // measured from (10, 20), as with a touch.
    event.setCursorPosition(15, 30);
    EXPECT_FLOAT_EQ(event.getCursorX(), 15);
    EXPECT_FLOAT_EQ(event.getCursorY(), 30);
    expectPoint(event.getStartLocationInView(), 10, 20);
    expectPoint(event.getPreviousLocationInView(), 10, 20);
    expectPoint(event.getLocation(), 15, kViewHeight - 30);
    expectPoint(event.getDelta(), 5, -10);
}

// ---- identity and completeness ----

TEST_F(EventListenerTest, EachClassFilesUnderItsIdAndStartsUnregisteredPausedEnabled) {
    struct Case {
        EventListener* listener;
        EventListener::Type type;
        const char* id;
    };
    const Case cases[] = {
        {EventListenerTouchOneByOne::create(), EventListener::Type::TOUCH_ONE_BY_ONE,
         "__bt_touch_one_by_one"},
        {EventListenerTouchAllAtOnce::create(), EventListener::Type::TOUCH_ALL_AT_ONCE,
         "__bt_touch_all_at_once"},
        {EventListenerKeyboard::create(), EventListener::Type::KEYBOARD, "__bt_keyboard"},
        {EventListenerMouse::create(), EventListener::Type::MOUSE, "__bt_mouse"},
        {EventListenerAcceleration::create(nullptr), EventListener::Type::ACCELERATION, "__bt_acceleration"},
        {EventListenerFocus::create(), EventListener::Type::FOCUS, "__bt_focus_event"},
        {EventListenerCustom::create("my_event", nullptr), EventListener::Type::CUSTOM, "my_event"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Fatal on purpose, since the checks below dereference the pointer.
        ASSERT_NE(c.listener, nullptr);
        EXPECT_EQ(c.listener->getType(), c.type);
        EXPECT_EQ(c.listener->getListenerID(), c.id);
        EXPECT_FALSE(c.listener->isRegistered());
        // Paused and enabled are separate states: a new listener is enabled and yet paused.
        EXPECT_TRUE(c.listener->isPaused());
        EXPECT_TRUE(c.listener->isEnabled());
    }
}

TEST_F(EventListenerTest, EventsMapToTheIdsOfTheirListeners) {
    Acceleration sample;
    EventKeyboard keyboard(EventKeyboard::KeyCode::KEY_BACK, true);
    EventAcceleration acceleration(sample);
    EventMouse mouse(EventMouse::MouseEventType::MOUSE_DOWN);
    EventFocus focus(nullptr, nullptr);
    EventController controller(nullptr);
    EventCustom custom("my_event");
    EventTouch touch;
    struct Case {
        Event* event;
        const char* id;
    };
    // The rows need the explicit Case type because a bare nested brace list gives the loop nothing
    // to deduce from. They point to the events on the stack above, which outlive the loop.
    for (const Case& c :
         {Case{&keyboard, "__bt_keyboard"}, Case{&acceleration, "__bt_acceleration"},
          Case{&mouse, "__bt_mouse"}, Case{&focus, "__bt_focus_event"}, Case{&controller, "__bt_controller"},
          Case{&custom, "my_event"}, Case{&touch, ""}}) {
        EXPECT_EQ(EventDispatcher::listenerIdForEvent(c.event), c.id);
    }
}

TEST_F(EventListenerTest, CheckAvailableWantsTheCallbacksEachClassNeeds) {
    // Takes any arguments and returns nothing, so it fits all the void callbacks here.
    // onTouchBegin must return a bool and gets its own lambda.
    auto noop = [](auto&&...) {};
    struct Case {
        const char* what;
        // A factory and not a finished listener, so each one is built inside the loop, after its
        // trace is set. The lambdas that use noop capture it by reference, so it must outlive the
        // table.
        std::function<EventListener*()> make;
        bool available;
    };
    // The rows mark the rule for each class: one-by-one needs onTouchBegin, and move and end do
    // not replace it; all-at-once and keyboard are content with one of their callbacks; focus and
    // custom need their single one; mouse and acceleration need none.
    const Case cases[] = {
        {"one-by-one without onTouchBegin",
         [&] {
             auto* l = EventListenerTouchOneByOne::create();
             l->onTouchMove = noop;
             l->onTouchEnd = noop;
             return l;
         },
         false},
        {"one-by-one with onTouchBegin",
         [] {
             auto* l = EventListenerTouchOneByOne::create();
             l->onTouchBegin = [](Touch*, Event*) { return true; };
             return l;
         },
         true},
        {"all-at-once with only onTouchesEnd",
         [&] {
             auto* l = EventListenerTouchAllAtOnce::create();
             l->onTouchesEnd = noop;
             return l;
         },
         true},
        {"all-at-once without callbacks", [] { return EventListenerTouchAllAtOnce::create(); }, false},
        {"keyboard without callbacks", [] { return EventListenerKeyboard::create(); }, false},
        {"keyboard with onKeyUp",
         [&] {
             auto* l = EventListenerKeyboard::create();
             l->onKeyUp = noop;
             return l;
         },
         true},
        {"mouse without callbacks", [] { return EventListenerMouse::create(); }, true},
        {"acceleration without callback", [] { return EventListenerAcceleration::create(nullptr); }, true},
        {"focus without callback", [] { return EventListenerFocus::create(); }, false},
        {"focus with callback",
         [&] {
             auto* l = EventListenerFocus::create();
             l->onFocusChange = noop;
             return l;
         },
         true},
        {"custom without callback", [] { return EventListenerCustom::create("e", nullptr); }, false},
        {"custom with callback", [&] { return EventListenerCustom::create("e", noop); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.make()->checkAvailable(), c.available);
    }
}

// ---- internal callbacks ----

TEST_F(EventListenerTest, KeyboardCallsTheCallbackOfTheKeyDirection) {
    auto* listener = EventListenerKeyboard::create();
    listener->onKeyDown = [this](EventKeyboard::KeyCode code, Event*) {
        journal.push_back("down" + std::to_string(static_cast<int>(code)));
    };
    listener->onKeyUp = [this](EventKeyboard::KeyCode code, Event*) {
        journal.push_back("up" + std::to_string(static_cast<int>(code)));
    };
    // The second argument picks the direction: true leads to onKeyDown, false to onKeyUp.
    EventKeyboard down(EventKeyboard::KeyCode::KEY_BACK, true);
    EventKeyboard up(static_cast<EventKeyboard::KeyCode>(123), false);  // unknown codes pass unchanged
    EXPECT_EQ(deliver(listener, &down), Journal{"down7"});
    EXPECT_EQ(deliver(listener, &up), Journal{"up123"});

    // A missing direction is skipped.
    auto* onlyDown = EventListenerKeyboard::create();
    // Copies the function object, so the new listener writes to the same journal. With onKeyUp
    // left empty, the up event must pass without calling an empty std::function, which would
    // throw.
    onlyDown->onKeyDown = listener->onKeyDown;
    EXPECT_EQ(deliver(onlyDown, &up), Journal{});
}

TEST_F(EventListenerTest, MouseCallsTheCallbackOfTheEventKind) {
    auto* listener = EventListenerMouse::create();
    listener->onButtonDown = [this](Event*) { journal.push_back("down"); };
    listener->onButtonUp = [this](Event*) { journal.push_back("up"); };
    listener->onCursorMove = [this](Event*) { journal.push_back("move"); };
    listener->onWheelScroll = [this](Event*) { journal.push_back("scroll"); };
    struct Case {
        // Held as an int so the table can include values for which no callback is expected, such
        // as 0 and 9. All four callbacks are set, so a wrongly routed event shows up as a wrong
        // word.
        int kind;
        Journal calls;
    };
    for (const Case& c : {Case{0, {}}, Case{1, {"down"}}, Case{2, {"up"}}, Case{3, {"move"}},
                          Case{4, {"scroll"}}, Case{9, {}}}) {
        SCOPED_TRACE(c.kind);
        EventMouse event(static_cast<EventMouse::MouseEventType>(c.kind));
        EXPECT_EQ(deliver(listener, &event), c.calls);
    }
}

TEST_F(EventListenerTest, AccelerationListenerGetsTheSampleCopiedIntoTheEvent) {
    Acceleration sample;
    sample.x = 0.25;
    sample.y = -1;
    sample.z = 0.5;
    sample.timestamp = 12.5;
    EventAcceleration event(sample);
    sample.x = 99;  // the event holds its own copy

    Acceleration seen;
    auto* listener = EventListenerAcceleration::create([&seen](Acceleration* acc, Event*) {
        seen.x = acc->x;
        seen.y = acc->y;
        seen.z = acc->z;
        seen.timestamp = acc->timestamp;
    });
    // The returned journal is ignored because this callback writes into seen, which it captures by
    // reference.
    deliver(listener, &event);
    EXPECT_DOUBLE_EQ(seen.x, 0.25);
    EXPECT_DOUBLE_EQ(seen.y, -1);
    EXPECT_DOUBLE_EQ(seen.z, 0.5);
    EXPECT_DOUBLE_EQ(seen.timestamp, 12.5);

    // Registrable without a callback; it then ignores the samples.
    EXPECT_EQ(deliver(EventListenerAcceleration::create(nullptr), &event), Journal{});
}

TEST_F(EventListenerTest, FocusListenerGetsTheLosingThenTheGettingWidget) {
    int losing = 0;
    int getting = 0;
    // Addresses of two locals stand for widgets. They are distinct and non-null, so swapped
    // arguments would be noticed, but they are good for comparison only: reading through them as
    // widgets would be invalid.
    auto* widgetLosing = reinterpret_cast<ui::Widget*>(&losing);
    auto* widgetGetting = reinterpret_cast<ui::Widget*>(&getting);
    ui::Widget* seenLosing = nullptr;
    ui::Widget* seenGetting = nullptr;
    auto* listener = EventListenerFocus::create();
    listener->onFocusChange = [&](ui::Widget* lose, ui::Widget* get) {
        seenLosing = lose;
        seenGetting = get;
    };
    EventFocus event(widgetLosing, widgetGetting);
    deliver(listener, &event);
    EXPECT_EQ(seenLosing, widgetLosing);
    EXPECT_EQ(seenGetting, widgetGetting);
}

// ---- clone ----

TEST_F(EventListenerTest, CloneCopiesCallbacksButNotRegistration) {
    struct Case {
        const char* what;
        EventListener* original;
        Event* event;
        const char* call;
    };
    EventKeyboard key(EventKeyboard::KeyCode::KEY_MENU, true);
    EventMouse scroll(EventMouse::MouseEventType::MOUSE_SCROLL);
    Acceleration sample;
    EventAcceleration acceleration(sample);
    // Null widgets are enough, since the focus callback below ignores its arguments.
    EventFocus focus(nullptr, nullptr);
    EventCustom custom("my_event");

    auto* keyboard = EventListenerKeyboard::create();
    keyboard->onKeyDown = [this](EventKeyboard::KeyCode, Event*) { journal.push_back("key"); };
    auto* mouse = EventListenerMouse::create();
    mouse->onWheelScroll = [this](Event*) { journal.push_back("scroll"); };
    auto* focusListener = EventListenerFocus::create();
    focusListener->onFocusChange = [this](ui::Widget*, ui::Widget*) { journal.push_back("focus"); };

    const Case cases[] = {
        {"keyboard", keyboard, &key, "key"},
        {"mouse", mouse, &scroll, "scroll"},
        {"acceleration",
         EventListenerAcceleration::create([this](Acceleration*, Event*) { journal.push_back("acc"); }),
         &acceleration, "acc"},
        {"focus", focusListener, &focus, "focus"},
        {"custom",
         EventListenerCustom::create("my_event", [this](EventCustom*) { journal.push_back("custom"); }),
         &custom, "custom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dispatcher->addEventListenerWithFixedPriority(c.original, 1);
        // The original is registered and disabled before it is cloned, so its state differs from
        // that of a new listener. A clone that copied this state would fail the checks below.
        c.original->setEnabled(false);
        EventListener* copy = c.original->clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getListenerID(), c.original->getListenerID());
        EXPECT_FALSE(copy->isRegistered());
        EXPECT_TRUE(copy->isPaused());
        EXPECT_TRUE(copy->isEnabled());
        // With the original gone from the dispatcher, the word in the journal can come only from
        // the copy, which shows that the callback was cloned.
        dispatcher->removeEventListener(c.original);
        EXPECT_EQ(deliver(copy, c.event), Journal{c.call});
    }
}

TEST_F(EventListenerTest, CloneOfOneByOneListenerHoldsItsClaimedTouches) {
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegin = [](Touch*, Event*) { return true; };
    listener->onTouchEnd = [this](Touch* t, Event*) {
        journal.push_back("end" + std::to_string(t->getID()));
    };
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    Touch touch;
    touch.setTouchInfo(4, 1, 1);
    EventTouch began;
    began.setEventCode(EventTouch::EventCode::BEGAN);
    began.getTouchList().push_back(&touch);
    // onTouchBegin returns true, so the listener claims the touch. The claim outlasts the removal
    // on the next line, and the clone made afterwards still finds it.
    dispatcher->dispatchEvent(&began);
    dispatcher->removeEventListener(listener);

    EventListenerTouchOneByOne* copy = listener->clone();
    ASSERT_NE(copy, nullptr);
    // The list holds pointers, so original and copy refer to the same Touch, which must stay alive
    // as long as they may use it.
    EXPECT_EQ(copy->getClaimedTouches(), std::vector<Touch*>{&touch});
    EXPECT_TRUE(copy->isSwallowTouches());
    // One-by-one listeners are available only with onTouchBegin set, so this shows that the
    // callback came along.
    EXPECT_TRUE(copy->checkAvailable());

    // The copy takes over the touch: it gets its end without a began of its own.
    EventTouch ended;
    ended.setEventCode(EventTouch::EventCode::ENDED);
    ended.getTouchList().push_back(&touch);
    EXPECT_EQ(deliver(copy, &ended), Journal{"end4"});
    // Handling the end drops the claim, so the copy no longer points to the touch.
    EXPECT_TRUE(copy->getClaimedTouches().empty());
}

}  // namespace event_listener_test
}  // namespace bolt
