/*
 * Checks which touch, key and accelerometer events a layer passes on to the script engine, and
 * when it does not. A test sends an event into the dispatcher, the layer's listeners turn it into
 * a script event, and the engine below records it as a line of text to compare. The engine has to
 * be installed before the layer is made, because the layer keeps the kind it finds then.
 * Dispatcher, engine registry and accelerometer are shared by the whole process, so the fixture
 * puts them back after each test.
 */
#include <gtest/gtest.h>

#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/director/events/EventAcceleration.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/director/events/EventKeyboard.h"
#include "bolt/director/events/EventListenerAcceleration.h"
#include "bolt/director/events/EventListenerTouch.h"
#include "bolt/director/events/EventTouch.h"
#include "bolt/director/events/Touch.h"
#include "bolt/director/script/ScriptEngineRegistry.h"
#include "bolt/platform/ios/BTAccelerometerDispatcher.h"
#include "bolt/platform/ios/Device.h"
#include "bolt/scene/layers/Layer.h"
#include "bolt/scene/nodes/Scene.h"
#include "sim/Accelerometer.h"
#include "sim/Clock.h"
#include "sim/RunLoop.h"
#include "tests/director/FakeScriptEngine.h"
#include "tests/scene/SceneTestSupport.h"

namespace bolt {
namespace layer_tests {

// Writes the layer events it receives as text ("touch 0 #1", "touches 2 #1#2", "key 5",
// "accel 0.25 -0.5 -0.75") and checks that each names the layer and the event being dispatched.
class LayerScriptEngine : public fake_engine::FakeScriptEngine {
public:
    explicit LayerScriptEngine(int kind) : FakeScriptEngine(nullptr, kind) {}

    // The event's kind decides what type its data pointer is cast to, so each case must use the
    // struct that belongs to its kind. Kinds not handled here go to the base engine, whose answer
    // is set to 0 by the fixture.
    int sendScriptEvent(ScriptEngineEvent* event) override {
        if (!event) return 0;
        std::ostringstream text;
        switch (event->kind) {
            case kScriptEventTouch: {
                auto* data = static_cast<ScriptTouchData*>(event->data);
                text << "touch " << data->phase << " #" << static_cast<Touch*>(data->touch)->getId();
                check(data->layer, data->event);
                layerEvents.push_back(text.str());
                // Only the first phase asks a question: the answer tells whether the script claims
                // the touch. Later phases are answered with 1.
                return data->phase == 0 ? beganAnswer : 1;
            }
            case kScriptEventTouches: {
                auto* data = static_cast<ScriptTouchesData*>(event->data);
                text << "touches " << data->phase << " ";
                // The batch arrives as an untyped pointer to a vector of touches; their ids are
                // joined into one line, such as "#1#2".
                for (Touch* touch : *static_cast<const std::vector<Touch*>*>(data->touches)) {
                    text << "#" << touch->getId();
                }
                check(data->layer, data->event);
                layerEvents.push_back(text.str());
                return 1;
            }
            case kScriptEventKeypad: {
                auto* data = static_cast<ScriptKeypadData*>(event->data);
                text << "key " << data->keyCode;
                // Key data is compared by its layer; the expected event is passed as its own
                // counterpart.
                check(data->layer, expectedEvent);
                layerEvents.push_back(text.str());
                return 1;
            }
            case kScriptEventAccelerometer: {
                auto* data = static_cast<ScriptObjectData*>(event->data);
                auto* reading = static_cast<Acceleration*>(data->value);
                text << "accel " << reading->x << " " << reading->y << " " << reading->z;
                check(data->object, expectedEvent);
                layerEvents.push_back(text.str());
                return 1;
            }
            default:
                return FakeScriptEngine::sendScriptEvent(event);
        }
    }

    std::vector<std::string> layerEvents;
    // 1 claims a touch when it begins, 0 refuses it.
    int beganAnswer = 1;
    // Has to name the layer under test before an event arrives. While it is null, an event from
    // any layer fails the check.
    void* expectedLayer = nullptr;
    Event* expectedEvent = nullptr;  // null: not checked

private:
    void check(void* layer, void* event) {
        EXPECT_EQ(layer, expectedLayer);
        if (expectedEvent) {
            EXPECT_EQ(event, static_cast<void*>(expectedEvent));
        }
    }
};

// A touch event of one phase, as the GL view fills it.
struct TouchEventOf : EventTouch {
    // Copies the list of pointers, not the touches, so these must outlive the event.
    TouchEventOf(EventCode code, const std::vector<Touch*>& list) {
        setEventCode(code);
        getTouchList() = list;
    }
};

class LayerTest : public scene_test::SceneGraphTest {
protected:
    void SetUp() override {
        SceneGraphTest::SetUp();
        dispatcher = Director::getInstance()->getEventDispatcher();
        ASSERT_NE(dispatcher, nullptr);
        // Remembered so that TearDown can restore the dispatcher as it was found.
        wasEnabled = dispatcher->isEnabled();
        dispatcher->setEnabled(true);
        installEngine(1);
        scene = Scene::create();
        // The scene comes back autoreleased; this reference keeps it until TearDown.
        scene->retain();
        // The provider looks the scene up through the fixture at each call, so it must be removed
        // before the fixture dies.
        dispatcher->setRootProvider([this] { return static_cast<Node*>(scene); });
    }

    void TearDown() override {
        // The scene leaves while dispatcher and engine are still in place, since its layers may
        // still need both. A test that never entered it skips this.
        if (scene->isRunning()) scene->onExit();
        scene->release();
        dispatcher->setRootProvider(nullptr);
        dispatcher->setEnabled(wasEnabled);
        Device::setAccelerometerEnabled(false);
        BTAccelerometerDispatcher::destroySharedInstance();
        sim::Accelerometer::resetDeviceAcceleration();
        // The registry owns the engine, so the fixture's pointer must not be used after this.
        ScriptEngineRegistry::getInstance()->setEngine(nullptr);
        SceneGraphTest::TearDown();
    }

    // Layers record the engine's kind when they are made.
    void installEngine(int kind) {
        // Each call makes a new engine with an empty record and default answers. A test that swaps
        // engines must set expectedLayer again.
        engine = new LayerScriptEngine(kind);
        engine->answer = 0;  // node events are not taken over
        ScriptEngineRegistry::getInstance()->setEngine(engine);
    }

    // A layer already running in the scene, watched by the engine.
    Layer* runningLayer() {
        Layer* layer = Layer::create();
        scene->addChild(layer);
        // The layer runs either way: added to a running scene it enters at once, otherwise it
        // enters with the scene here.
        if (!scene->isRunning()) scene->onEnter();
        engine->expectedLayer = layer;
        return layer;
    }

    Touch* touch(int id) {
        touches.emplace_back();
        touches.back().setTouchInfo(id, 10.0f * id, 20.0f * id);
        return &touches.back();
    }

    void dispatchTouches(EventTouch::EventCode code, const std::vector<Touch*>& list) {
        TouchEventOf event(code, list);
        // The expected event is set only for the duration of the dispatch, as the event lives on
        // this stack frame; afterwards the pointer would dangle.
        engine->expectedEvent = &event;
        dispatcher->dispatchEvent(&event);
        engine->expectedEvent = nullptr;
    }

    void dispatchKey(int code, bool pressed) {
        EventKeyboard event(static_cast<EventKeyboard::KeyCode>(code), pressed);
        dispatcher->dispatchEvent(&event);
    }

    void dispatchAcceleration(double x, double y, double z) {
        Acceleration reading;
        reading.x = x;
        reading.y = y;
        reading.z = z;
        EventAcceleration event(reading);
        dispatcher->dispatchEvent(&event);
    }

    // The four phases of one gesture with the given touches.
    void gesture(const std::vector<Touch*>& list) {
        // Sends began, moved and ended. Tests that need the cancelled phase dispatch it
        // themselves.
        for (auto code :
             {EventTouch::EventCode::BEGAN, EventTouch::EventCode::MOVED, EventTouch::EventCode::ENDED}) {
            dispatchTouches(code, list);
        }
    }

    EventDispatcher* dispatcher = nullptr;
    bool wasEnabled = false;
    LayerScriptEngine* engine = nullptr;  // owned by the registry
    Scene* scene = nullptr;
    // A deque, because adding at its end leaves pointers to earlier touches valid. In a vector,
    // the second touch could move the first one while a test still holds its address.
    std::deque<Touch> touches;
};

TEST_F(LayerTest, ANewLayerFillsTheWindowWithInputOff) {
    Layer* layer = Layer::create();
    layer->setTag(5);
    EXPECT_EQ(layer->getDescription(), "<Layer | Tag = 5>");
    EXPECT_EQ(layer->getContentSize(), Director::getInstance()->getWinSize());
    // The anchor is in the middle, but the position ignores it, so a new layer at the origin
    // covers the window instead of being shifted by half its size.
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(layer->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_FALSE(layer->isTouchEnabled());
    EXPECT_FALSE(layer->isKeyboardEnabled());
    EXPECT_FALSE(layer->isAccelerometerEnabled());
    EXPECT_EQ(layer->getTouchMode(), Layer::ALL_AT_ONCE);
    EXPECT_TRUE(layer->isSwallowsTouches());
}

TEST_F(LayerTest, AllAtOnceTouchesReachTheScriptAsBatches) {
    Layer* layer = runningLayer();
    layer->setSwallowsTouches(true);  // already true: nothing to rebuild
    layer->setTouchEnabled(true);
    EXPECT_TRUE(layer->isTouchEnabled());

    // Two touches make one line per phase, not two. The number after the word is the phase: 0
    // began, 1 moved, 2 ended, 3 cancelled.
    const std::vector<Touch*> both{touch(1), touch(2)};
    gesture(both);
    dispatchTouches(EventTouch::EventCode::CANCELLED, both);
    EXPECT_EQ(engine->layerEvents, (std::vector<std::string>{"touches 0 #1#2", "touches 1 #1#2",
                                                             "touches 2 #1#2", "touches 3 #1#2"}));

    engine->layerEvents.clear();
    layer->setTouchEnabled(false);
    gesture(both);
    EXPECT_TRUE(engine->layerEvents.empty());
}

TEST_F(LayerTest, OneByOneModeSendsEachTouchAndSwallowsWhatTheScriptClaims) {
    Layer* layer = runningLayer();
    layer->setTouchEnabled(true);
    // The mode changes while touch is already on, so the new listener must take over without touch
    // being switched off and on.
    layer->setTouchMode(Layer::ONE_BY_ONE);  // rebuilds the listener
    EXPECT_EQ(layer->getTouchMode(), Layer::ONE_BY_ONE);

    // A listener that runs after every scene-graph listener.
    std::vector<int> behind;
    auto* after = EventListenerTouchOneByOne::create();
    after->onTouchBegin = [&behind](Touch* t, Event*) {
        behind.push_back(t->getId());
        return true;
    };
    dispatcher->addEventListenerWithFixedPriority(after, 1);

    // The engine claims the touch and the layer swallows it, so the listener behind must see
    // nothing of it.
    gesture({touch(1)});
    EXPECT_EQ(engine->layerEvents, (std::vector<std::string>{"touch 0 #1", "touch 1 #1", "touch 2 #1"}));
    EXPECT_TRUE(behind.empty());

    // Without swallowing, the listener behind sees the touch too.
    engine->layerEvents.clear();
    layer->setSwallowsTouches(false);
    Touch* second = touch(2);
    dispatchTouches(EventTouch::EventCode::BEGAN, {second});
    dispatchTouches(EventTouch::EventCode::CANCELLED, {second});
    EXPECT_EQ(engine->layerEvents, (std::vector<std::string>{"touch 0 #2", "touch 3 #2"}));
    // The touch is still claimed by the script, but it now travels on. The id appears once because
    // the listener behind records only the beginning.
    EXPECT_EQ(behind, (std::vector<int>{2}));
    // The listener's callback refers to the local vector, so it has to leave the shared dispatcher
    // before the test returns.
    dispatcher->removeEventListener(after);
}

TEST_F(LayerTest, ATouchTheScriptDoesNotClaimGetsNoLaterPhases) {
    Layer* layer = runningLayer();
    layer->setTouchMode(Layer::ONE_BY_ONE);  // only stored while touch is off
    layer->setTouchEnabled(true);
    // A refused touch belongs to no one here, so the moved and ended phases of the gesture leave
    // no line.
    engine->beganAnswer = 0;
    gesture({touch(1)});
    EXPECT_EQ(engine->layerEvents, (std::vector<std::string>{"touch 0 #1"}));
}

TEST_F(LayerTest, OnlyKeyReleasesReachTheScript) {
    Layer* layer = runningLayer();
    layer->setKeyboardEnabled(true);
    // The legacy accessors and the keyboard ones share one state; switching it off through the
    // legacy setter below turns the keyboard off too.
    EXPECT_TRUE(layer->legacyIsKeypadEnabled());
    dispatchKey(7, true);
    dispatchKey(7, false);
    dispatchKey(18, false);
    EXPECT_EQ(engine->layerEvents, (std::vector<std::string>{"key 7", "key 18"}));

    engine->layerEvents.clear();
    layer->legacySetKeypadEnabled(false);
    EXPECT_FALSE(layer->isKeyboardEnabled());
    dispatchKey(7, false);
    EXPECT_TRUE(engine->layerEvents.empty());
}

TEST_F(LayerTest, WhatReachesTheEngineDependsOnTheKindTheLayerWasMadeUnder) {
    struct Case {
        const char* name;
        int kindAtCreation;  // 0: no engine installed while the layer is made
        std::vector<std::string> expected;
        bool touchClaimed;
    };
    // The Lua script refuses the touch; without a Lua engine there is no one to ask, so the layer
    // claims it.
    const Case cases[] = {
        {"lua engine", 1, {"touch 0 #1", "key 4", "accel 1 2 3"}, false},
        {"other engine", 2, {"key 4", "accel 1 2 3"}, true},
        {"no engine", 0, {}, true},
    };
    // With the Lua engine the refused touch gives "touch 0 #1", no line for its end, and passes to
    // the listener behind. With the other kind, keys and samples still arrive but the layer claims
    // the touch itself. With no engine nothing arrives, even though one is installed by the time
    // the events are sent.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.kindAtCreation == 0) {
            ScriptEngineRegistry::getInstance()->setEngine(nullptr);
        } else {
            installEngine(c.kindAtCreation);
        }
        Layer* layer = Layer::create();
        if (c.kindAtCreation == 0) installEngine(1);  // only to watch
        engine->expectedLayer = layer;
        // Refuses touches in each case, so that a claimed touch can only come from the layer's own
        // default.
        engine->beganAnswer = 0;
        scene->addChild(layer);
        if (!scene->isRunning()) scene->onEnter();
        layer->setTouchMode(Layer::ONE_BY_ONE);
        layer->setTouchEnabled(true);
        layer->setKeyboardEnabled(true);
        layer->setAccelerometerEnabled(true);

        std::vector<int> behind;
        auto* after = EventListenerTouchOneByOne::create();
        after->onTouchBegin = [&behind](Touch* t, Event*) {
            behind.push_back(t->getId());
            return true;
        };
        dispatcher->addEventListenerWithFixedPriority(after, 1);

        Touch* t = touch(1);
        dispatchTouches(EventTouch::EventCode::BEGAN, {t});
        dispatchTouches(EventTouch::EventCode::ENDED, {t});
        dispatchKey(4, false);
        dispatchAcceleration(1, 2, 3);
        EXPECT_EQ(engine->layerEvents, c.expected);
        // An empty record behind means that the touch was claimed and swallowed before it got
        // there.
        EXPECT_EQ(behind.empty(), c.touchClaimed);

        dispatcher->removeEventListener(after);
        // Turns off the samples and removes the layer, so that the next case has only its own
        // layer to answer events.
        layer->setAccelerometerEnabled(false);
        layer->removeFromParent();
    }
}

TEST_F(LayerTest, DeviceSamplesReachTheScriptWhileTheAccelerometerIsOn) {
    // A virtual clock makes the run loop advance by exact amounts, so sample counts do not depend
    // on the machine.
    sim::ScopedVirtualClock clock{100.0};
    // These values have exact binary forms, so they print back unchanged in the recorded lines.
    sim::Accelerometer::setDeviceAcceleration(0.25, -0.5, -0.75);
    Layer* layer = runningLayer();
    layer->setAccelerometerEnabled(true);
    EXPECT_TRUE(BTAccelerometerDispatcher::sharedAccelerometerDispather()->isAccelerometerEnabled());

    // 0.1 s at 0.02 s per sample makes the five lines expected below.
    sim::RunLoop::main().runFor(0.1);  // a sample every 0.02 s
    EXPECT_EQ(engine->layerEvents, std::vector<std::string>(5, "accel 0.25 -0.5 -0.75"));

    engine->layerEvents.clear();
    layer->setAccelerometerEnabled(false);
    EXPECT_FALSE(BTAccelerometerDispatcher::sharedAccelerometerDispather()->isAccelerometerEnabled());
    sim::RunLoop::main().runFor(0.1);
    EXPECT_TRUE(engine->layerEvents.empty());
}

TEST_F(LayerTest, TheSampleIntervalReachesTheDeviceOnlyFromARunningLayer) {
    sim::ScopedVirtualClock clock{100.0};
    int samples = 0;
    // Counts samples at the dispatcher itself, so the rate can be measured while the layer is
    // stopped.
    auto* counter = EventListenerAcceleration::create([&samples](Acceleration*, Event*) { ++samples; });
    dispatcher->addEventListenerWithFixedPriority(counter, 1);

    Layer* layer = runningLayer();
    layer->setAccelerometerEnabled(true);
    // The layer leaves but keeps its accelerometer on, so samples go on at the old rate: 0.21 /
    // 0.02 = 10.5 intervals, hence 10 samples.
    layer->onExit();
    layer->setAccelerometerInterval(0.05);
    sim::RunLoop::main().runFor(0.21);
    EXPECT_EQ(samples, 10);  // still every 0.02 s

    samples = 0;
    layer->onEnter();
    layer->setAccelerometerInterval(0.05);
    // Now the new interval applies: 0.225 / 0.05 = 4.5 intervals give 4 samples. Both durations
    // end half an interval after a sample, so rounding cannot add or lose one.
    sim::RunLoop::main().runFor(0.225);
    EXPECT_EQ(samples, 4);
    dispatcher->removeEventListener(counter);
}

TEST_F(LayerTest, ADestroyedLayerLeavesNoListenerBehind) {
    Layer* layer = Layer::create();
    // This reference keeps the layer through its removal and the drain, which makes the release
    // below the one that destroys it.
    layer->retain();
    scene->addChild(layer);
    scene->onEnter();
    layer->setTouchEnabled(true);
    layer->setKeyboardEnabled(true);
    layer->setAccelerometerEnabled(true);
    layer->removeFromParent();
    scene_test::drainAutoreleasePool();
    layer->release();

    // A listener left behind would call into the destroyed layer or add a line to the record, so
    // one event of each sort is sent.
    gesture({touch(1)});
    dispatchKey(4, false);
    dispatchAcceleration(1, 2, 3);
    EXPECT_TRUE(engine->layerEvents.empty());
}

}  // namespace layer_tests
}  // namespace bolt
