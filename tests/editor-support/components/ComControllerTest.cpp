/*
 * Checks how a controller component turns its touch, keyboard and accelerometer switches into
 * listeners on the director's event dispatcher, and how its node feeds it frame updates. A
 * subclass writes a word into a journal from each input handler, and probe listeners at chosen
 * priorities write words too, so one string comparison shows who was reached and in what order.
 * Touches come from simulated taps, keys are dispatched directly, and acceleration comes from the
 * simulated device. A final test, without the fixture, makes the scene components by name through
 * the object factory.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/director/Director.h"
#include "bolt/director/Scheduler.h"
#include "bolt/director/events/EventAcceleration.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/director/events/EventKeyboard.h"
#include "bolt/director/events/EventListenerTouch.h"
#include "bolt/editor-support/components/ComAttribute.h"
#include "bolt/editor-support/components/ComAudio.h"
#include "bolt/editor-support/components/ComController.h"
#include "bolt/editor-support/components/ComRender.h"
#include "bolt/editor-support/components/SceneComponents.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/platform/ios/BTAccelerometerDispatcher.h"
#include "bolt/platform/ios/Device.h"
#include "sim/Accelerometer.h"
#include "tests/text-and-drawing/menus/MenuTestSupport.h"

namespace studio {
namespace com_controller_test {

// Writes what reaches its handlers into a journal ("began ", "touches-ended:1 ", "key-up:7 ").
class JournalController : public ComController {
public:
    // Gives back an autoreleased object, or null if allocation or init() fails. A caller that
    // needs it beyond the next drain of the pool must retain it, as the fixture does.
    static JournalController* create() {
        auto* controller = new (std::nothrow) JournalController();
        if (controller && controller->init()) {
            controller->autorelease();
            return controller;
        }
        delete controller;
        return nullptr;
    }

    // The result matters in one-by-one mode: a touch that is not claimed here brings no later
    // "ended" to this controller.
    bool handleTouchBegan(bolt::Touch*, bolt::Event*) override {
        journal += "began ";
        return claims;
    }
    void handleTouchMoved(bolt::Touch*, bolt::Event*) override { journal += "moved "; }
    void handleTouchEnded(bolt::Touch*, bolt::Event*) override { journal += "ended "; }
    void handleTouchCancelled(bolt::Touch*, bolt::Event*) override { journal += "cancelled "; }
    // Writes the number of touches in the batch, which is 1 for a single tap.
    void handleTouchesBegan(const std::vector<bolt::Touch*>& touches, bolt::Event*) override {
        journal += "touches-began:" + std::to_string(touches.size()) + " ";
    }
    void handleTouchesMoved(const std::vector<bolt::Touch*>& touches, bolt::Event*) override {
        journal += "touches-moved:" + std::to_string(touches.size()) + " ";
    }
    void handleTouchesEnded(const std::vector<bolt::Touch*>& touches, bolt::Event*) override {
        journal += "touches-ended:" + std::to_string(touches.size()) + " ";
    }
    void handleKeyPressed(bolt::EventKeyboard::KeyCode key, bolt::Event*) override {
        journal += "key-down:" + std::to_string(static_cast<int>(key)) + " ";
    }
    void handleKeyReleased(bolt::EventKeyboard::KeyCode key, bolt::Event*) override {
        journal += "key-up:" + std::to_string(static_cast<int>(key)) + " ";
    }
    // std::to_string prints six decimals, so an x of 0.5 becomes "accel:0.500000 ". The other axes
    // are not recorded.
    void handleAcceleration(bolt::Acceleration* acceleration, bolt::Event*) override {
        journal += "accel:" + std::to_string(acceleration->x) + " ";
    }
    void update(float delta) override {
        ++updates;
        lastDelta = delta;
    }

    // Words end with a space, so a sequence of calls reads as one string. It grows until a test or
    // tapped() clears it.
    std::string journal;
    bool claims = true;
    int updates = 0;
    float lastDelta = 0.0f;
};

// Holds its own reference to the controller, so that draining the autorelease pool in the middle
// of a test does not destroy it.
class ComControllerTest : public bolt::menu_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function, so without this check the
        // lines below would use a director that may not be there.
        if (HasFatalFailure()) return;
        dispatcher = director->getEventDispatcher();
        ASSERT_TRUE(dispatcher->isEnabled());
        controller = JournalController::create();
        controller->retain();
    }
    void TearDown() override {
        // The probes go first: their handlers hold pointers to this fixture or to the controller's
        // journal, and the controller is released on the next line.
        for (bolt::EventListener* listener : probes) dispatcher->removeEventListener(listener);
        // Null when the test has already destroyed the controller itself.
        if (controller) controller->release();
        // The accelerometer state is shared by the program; switching it off and dropping the
        // dispatcher keeps it from the next test.
        bolt::Device::setAccelerometerEnabled(false);
        bolt::BTAccelerometerDispatcher::destroySharedInstance();
        MenuTest::TearDown();
    }

    // A one-touch listener at a fixed priority that claims every touch and keeps it from the
    // listeners after it.
    void swallowingProbe(int priority) {
        auto* listener = bolt::EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(true);
        listener->onTouchBegin = [this](bolt::Touch*, bolt::Event*) {
            probeJournal += "probe ";
            return true;
        };
        dispatcher->addEventListenerWithFixedPriority(listener, priority);
        // Remembered only so that TearDown can take the listener off the dispatcher again.
        probes.push_back(listener);
    }
    // A listener that sees every touch the ones before it left; it writes its label into `journal`
    // (the probes' own by default).
    void watchingProbe(int priority, const std::string& label = "watch", std::string* journal = nullptr) {
        auto* listener = bolt::EventListenerTouchAllAtOnce::create();
        // The handler copies this pointer and the label, because it runs long after this call has
        // returned. The journal behind the pointer must last until the listener is removed.
        std::string* into = journal ? journal : &probeJournal;
        listener->onTouchesBegin = [into, label](const std::vector<bolt::Touch*>&, bolt::Event*) {
            *into += label + " ";
        };
        dispatcher->addEventListenerWithFixedPriority(listener, priority);
        probes.push_back(listener);
    }
    // One tap, and what it reached: the controller's journal, then the probes'.
    std::string tapped() {
        controller->journal.clear();
        probeJournal.clear();
        tap(100, 100);
        // The bar is written even when nobody was reached: an unheard tap gives "| ", and one
        // swallowed by the probe gives "| probe ".
        return controller->journal + "| " + probeJournal;
    }
    // Asks the device's dispatcher, whose state can differ from the controller's own flag.
    static bool deviceAccelerometerOn() {
        return bolt::BTAccelerometerDispatcher::sharedAccelerometerDispather()->isAccelerometerEnabled();
    }

    bolt::EventDispatcher* dispatcher = nullptr;
    JournalController* controller = nullptr;
    std::vector<bolt::EventListener*> probes;
    std::string probeJournal;
};

TEST_F(ComControllerTest, ANewControllerListensToNothing) {
    EXPECT_EQ(controller->getName(), "BTComController");
    // Mode 0 takes all touches at once; the tests below use 1 for one touch at a time. Smaller
    // priorities are served first, so -1 comes before the probes at 3 and 10.
    EXPECT_EQ(controller->getTouchMode(), 0);
    EXPECT_EQ(controller->getTouchPriority(), -1);
    EXPECT_FALSE(controller->isTouchEnabled());
    EXPECT_FALSE(controller->isKeyboardEnabled());
    EXPECT_FALSE(controller->isAccelerometerEnabled());
    EXPECT_EQ(tapped(), "| ");
}

TEST_F(ComControllerTest, AllTouchesAtOnceByDefaultAndOneListenerHowEverOftenEnabled) {
    watchingProbe(10);
    controller->setTouchEnabled(true);
    // If the second call added another listener, both words would appear twice in the journal.
    controller->setTouchEnabled(true);
    EXPECT_TRUE(controller->isTouchEnabled());
    // A listener for all touches at once does not hold the tap back, so the probe after it sees it
    // as well.
    EXPECT_EQ(tapped(), "touches-began:1 touches-ended:1 | watch ");

    controller->setTouchEnabled(false);
    EXPECT_EQ(tapped(), "| watch ");
}

// One touch at a time, the listener swallows what the controller claims; switching back to all at
// once replaces the listener, at the same priority.
TEST_F(ComControllerTest, OneByOneSwallowsClaimedTouchesAndTheModeCanChangeWhileEnabled) {
    // Between the two probes: 3 comes before 5, and 10 after it.
    controller->setTouchPriority(5);
    // Around the controller in the order of priorities, writing into its journal.
    watchingProbe(3, "w3", &controller->journal);
    watchingProbe(10, "w10", &controller->journal);
    controller->setTouchMode(1);
    controller->setTouchEnabled(true);
    // "w3" is missing although 3 comes before 5: one-by-one listeners are served before those for
    // all touches at once, so a claimed and swallowed touch reaches neither probe.
    EXPECT_EQ(tapped(), "began ended | ");
    controller->claims = false;  // the subclass decides, and a touch not claimed goes on
    // Without a claim there is no "ended", and "began" still stands before "w3" for the same
    // reason.
    EXPECT_EQ(tapped(), "began w3 w10 | ");

    controller->setTouchMode(0);
    EXPECT_TRUE(controller->isTouchEnabled());
    // Now all three listeners are of one kind and the priorities 3, 5 and 10 alone give the order.
    // "touches-ended" follows last because the probes listen only for the beginning.
    EXPECT_EQ(tapped(), "w3 touches-began:1 w10 touches-ended:1 | ");
}

TEST_F(ComControllerTest, ThePriorityOrdersTheControllerAmongTheOtherListeners) {
    swallowingProbe(3);
    controller->setTouchMode(1);
    controller->setTouchPriority(5);  // only stored while touch is off
    EXPECT_EQ(controller->getTouchPriority(), 5);
    EXPECT_EQ(tapped(), "| probe ");

    controller->setTouchEnabled(true);  // after the probe, which swallows
    EXPECT_EQ(tapped(), "| probe ");
    // A change while touch is on takes effect at once. With 1 before 3 the controller claims the
    // tap, and the probe no longer hears it.
    controller->setTouchPriority(1);  // now first
    EXPECT_EQ(tapped(), "began ended | ");
}

TEST_F(ComControllerTest, KeysReachTheControllerWhileTheKeyboardIsEnabled) {
    controller->setKeyboardEnabled(true);
    controller->setKeyboardEnabled(true);
    bolt::EventKeyboard down(bolt::EventKeyboard::KeyCode::KEY_BACK, true);
    bolt::EventKeyboard up(bolt::EventKeyboard::KeyCode::KEY_BACK, false);
    dispatcher->dispatchEvent(&down);
    dispatcher->dispatchEvent(&up);
    // One word per event, although the keyboard was enabled twice above.
    EXPECT_EQ(controller->journal, "key-down:7 key-up:7 ");

    controller->setKeyboardEnabled(false);
    controller->journal.clear();
    dispatcher->dispatchEvent(&down);
    EXPECT_EQ(controller->journal, "");
}

TEST_F(ComControllerTest, TheAccelerometerFollowsTheControllerOnlyWhenItsFlagChanges) {
    sim::AccelerometerData sample;
    sample.x = 0.5;
    controller->setAccelerometerEnabled(true);
    EXPECT_TRUE(deviceAccelerometerOn());
    // The sample travels from the device through the dispatcher to the controller, and its x
    // arrives unchanged.
    sim::Accelerometer::deliverSample(&sample);
    EXPECT_EQ(controller->journal, "accel:0.500000 ");

    controller->setAccelerometerEnabled(false);
    EXPECT_FALSE(deviceAccelerometerOn());
    controller->journal.clear();
    sim::Accelerometer::deliverSample(&sample);
    EXPECT_EQ(controller->journal, "");

    // Someone else switched the device on: disabling a disabled controller leaves it on.
    bolt::Device::setAccelerometerEnabled(true);
    controller->setAccelerometerEnabled(false);
    EXPECT_TRUE(deviceAccelerometerOn());
}

// Its listeners go with the controller (a listener left behind would call into freed memory), and
// the device accelerometer is switched off.
TEST_F(ComControllerTest, DestroyingTheControllerTakesItsListenersAway) {
    controller->setTouchEnabled(true);
    controller->setKeyboardEnabled(true);
    // The controller's own flag stays off here. Destruction switches the device off regardless of
    // it, unlike setAccelerometerEnabled(false) on a controller that is already disabled.
    bolt::Device::setAccelerometerEnabled(true);
    // create() left a reference in the pool; unless it is dropped first, the release below would
    // not be the last one.
    bolt::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    controller->release();
    // Keeps TearDown from releasing it a second time.
    controller = nullptr;
    EXPECT_FALSE(deviceAccelerometerOn());

    watchingProbe(10);
    tap(100, 100);
    EXPECT_EQ(probeJournal, "watch ");
    bolt::EventKeyboard down(bolt::EventKeyboard::KeyCode::KEY_MENU, true);
    // Nothing is compared here: the event only has to pass without calling a handler of the
    // destroyed controller.
    dispatcher->dispatchEvent(&down);
}

TEST_F(ComControllerTest, AddedToANodeItIsUpdatedEveryFrameWhileTheNodeRuns) {
    bolt::Node* node = bolt::Node::create();
    ASSERT_TRUE(node->addComponent(controller));
    bolt::Scheduler* scheduler = director->getScheduler();
    scheduler->runFrame(0.1f);
    EXPECT_EQ(controller->updates, 0);  // not running yet

    // The scene is already running, so the node starts to run when it is added, and the next two
    // frames give two updates.
    scene->addChild(node);
    scheduler->runFrame(0.1f);
    scheduler->runFrame(0.1f);
    EXPECT_EQ(controller->updates, 2);
    EXPECT_FLOAT_EQ(controller->lastDelta, 0.1f);

    ASSERT_TRUE(node->removeComponent(controller));
    scheduler->runFrame(0.1f);
    // Still 2: the frame after the removal no longer reaches the component.
    EXPECT_EQ(controller->updates, 2);
    node->removeFromParent();
}

// The scene reader creates the components by these names; registering them again keeps them.
TEST(SceneComponentsTest, EachComponentIsMadeUnderItsNameWithItsEditorName) {
    registerSceneComponents();
    const struct {
        const char* className;
        const char* name;
        // A function for each row, because dynamic_cast needs its target type at compile time. The
        // lambdas capture nothing and so convert to plain pointers.
        bool (*isRightClass)(bolt::Ref*);
    } cases[] = {
        {"ComRender", "BTComRender",
         [](bolt::Ref* made) { return dynamic_cast<ComRender*>(made) != nullptr; }},
        {"ComAttribute", "BTComAttribute",
         [](bolt::Ref* made) { return dynamic_cast<ComAttribute*>(made) != nullptr; }},
        {"ComAudio", "BTComAudio", [](bolt::Ref* made) { return dynamic_cast<ComAudio*>(made) != nullptr; }},
        {"ComController", "BTComController",
         [](bolt::Ref* made) { return dynamic_cast<ComController*>(made) != nullptr; }},
    };
    // This test has no fixture; the pool takes the objects the factory makes and lets them go at
    // the end of the test.
    bolt::AutoreleasePool pool("scene-components-test");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        bolt::Ref* made = bolt::ObjectFactory::getInstance()->createObject(c.className);
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(c.isRightClass(made));
        EXPECT_EQ(static_cast<bolt::Component*>(made)->getName(), c.name);
    }
}

}  // namespace com_controller_test
}  // namespace studio
