/*
 * Tests how movement events of an armature reach callbacks registered per target, first on a bare
 * ArmatureMovementDispatcher and then through TriggerMng. The first two tests call animationEvent
 * by hand with a null armature and collect what the callbacks push into a local vector. The
 * fixture's tests play a real clip, so an event travels from the armature's animation through the
 * manager to the listeners, which append text to events. Reference counts show how long the
 * manager holds on to the armature.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/editor-support/scene/triggers/ArmatureMovementDispatcher.h"
#include "bolt/editor-support/scene/triggers/TriggerMng.h"
#include "bolt/foundation/Ref.h"
#include "tests/editor-support/armature/runtime/ArmatureRuntimeTestSupport.h"

namespace studio {
namespace armature_movement_dispatcher_test {

// Has no behaviour of its own: its address is the key under which a callback is added, replaced
// and removed.
class Target : public bolt::Ref {};

TEST(ArmatureMovementDispatcherTest, CallbacksHearEventsInTheOrderTheyWereAddedOnePerTarget) {
    ArmatureMovementDispatcher dispatcher;
    Target first, second;
    std::vector<std::string> heard;
    // Each callback made here owns a copy of who but shares heard by reference, so one vector
    // shows the order across callbacks.
    const auto record = [&heard](const std::string& who) {
        return [&heard, who](Armature*, MovementEventType type, const std::string& id) {
            heard.push_back(who + ":" + std::to_string(static_cast<int>(type)) + ":" + id);
        };
    };
    dispatcher.addAnimationEventCallBack(&first, record("a"));
    dispatcher.addAnimationEventCallBack(&second, record("b"));
    // A second callback of a target replaces its first in its place.
    dispatcher.addAnimationEventCallBack(&first, record("c"));
    dispatcher.addAnimationEventCallBack(&second, MovementEventListener());  // nothing to call: ignored
    dispatcher.animationEvent(nullptr, MovementEventType::movementComplete, "run");
    // The first target keeps its early place with the new callback, so c comes before b. The 1 is
    // the numeric value of movementComplete, and the empty listener has left b in force.
    EXPECT_EQ(heard, (std::vector<std::string>{"c:1:run", "b:1:run"}));

    dispatcher.removeAnimationEventCallBack(&first);
    // The second removal finds nothing under this target and must leave the callback of the other
    // one alone.
    dispatcher.removeAnimationEventCallBack(&first);
    heard.clear();
    dispatcher.animationEvent(nullptr, MovementEventType::movementStart, "walk");
    EXPECT_EQ(heard, (std::vector<std::string>{"b:0:walk"}));
    dispatcher.removeAnimationEventCallBack(&second);
    EXPECT_TRUE(dispatcher.empty());
}

TEST(ArmatureMovementDispatcherTest, ACallbackMayRemoveCallbacksWhileTheEventIsDelivered) {
    ArmatureMovementDispatcher dispatcher;
    Target first, second, third;
    std::vector<std::string> heard;
    // The first removes itself and the second; the third still hears the event.
    dispatcher.addAnimationEventCallBack(&first, [&](Armature*, MovementEventType, const std::string&) {
        heard.push_back("first");
        // The lambda still reads its captures after removing itself, so the dispatcher has to keep
        // a running callback alive until it returns.
        dispatcher.removeAnimationEventCallBack(&first);
        dispatcher.removeAnimationEventCallBack(&second);
    });
    dispatcher.addAnimationEventCallBack(
        &second, [&](Armature*, MovementEventType, const std::string&) { heard.push_back("second"); });
    dispatcher.addAnimationEventCallBack(&third, [&](Armature*, MovementEventType, const std::string&) {
        heard.push_back("third");
        // Clearing from inside a callback empties the list while the delivery loop is still on the
        // stack.
        dispatcher.clear();
    });
    dispatcher.animationEvent(nullptr, MovementEventType::movementLoopComplete, "idle");
    // The second was registered when the event began but removed before its turn, so it hears
    // nothing.
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "third"}));
    EXPECT_TRUE(dispatcher.empty());
}

// An armature "clock" of one bone whose clip "tick" plays once in 10 frames.
class ArmatureMovementCallbackTest : public armature_test::ArmatureRuntimeTest {
protected:
    void SetUp() override {
        ArmatureRuntimeTest::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so it has to be
        // checked before the base's objects are used.
        if (HasFatalFailure()) return;
        armature_test::registerArmature(
            manager, "clock", {armature_test::makeBoneData("body", "")},
            {armature_test::makeMovement({"tick", 10, 0, 10, false},
                                         {armature_test::makeTrack("body", {{0, 0}, {10, 100}})})});
        armature = Armature::create("clock");
        ASSERT_NE(armature, nullptr);
        // The fixture's own reference keeps the armature alive across the pool drain, and the
        // counts read by the tests then include no pending release.
        armature->retain();
        drainAutoreleasePool();
        triggers = TriggerMng::getInstance();
    }
    // The manager goes first and the pool is drained, so its references are settled before the
    // fixture drops its own. The null check covers a SetUp that stopped early.
    void TearDown() override {
        TriggerMng::destroyInstance();
        drainAutoreleasePool();
        if (armature != nullptr) armature->release();
        ArmatureRuntimeTest::TearDown();
    }

    // The sender is compared with the fixture's armature: an event from another one would read
    // first:start:tick@other and fail the comparison.
    MovementEventListener record(const std::string& who) {
        return [this, who](Armature* from, MovementEventType type, const std::string& id) {
            events.push_back(who + ":" + armature_test::movementEventName(type) + ":" + id +
                             (from == armature ? "" : "@other"));
        };
    }
    // Plays the clip through: its start and its completion.
    void playTick() {
        armature->getAnimation()->play("tick", 0);
        // Twelve is past the ten frames of the clip, so the completion is reached as well as the
        // start.
        step(armature, 12);
    }

    Armature* armature = nullptr;
    TriggerMng* triggers = nullptr;
    Target first, second;
};

TEST_F(ArmatureMovementCallbackTest, TheManagerHandsAnArmaturesMovementEventsToItsCallbacksWhileAnyIsLeft) {
    const unsigned int held = armature->getReferenceCount();
    triggers->addArmatureMovementCallBack(armature, &first, record("first"));
    triggers->addArmatureMovementCallBack(armature, &second, record("second"));
    // Two callbacks of one armature share one dispatcher, and the manager takes a single reference
    // for both.
    EXPECT_EQ(triggers->getArmatureMovementDispatcherCount(), 1u);
    EXPECT_EQ(armature->getReferenceCount(), held + 1) << "kept while listened to";
    playTick();
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"first:start:tick", "second:start:tick",
                                                      "first:complete:tick", "second:complete:tick"}));

    triggers->removeArmatureMovementCallBack(armature, &first);
    playTick();
    EXPECT_EQ(takeEvents(), (std::vector<std::string>{"second:start:tick", "second:complete:tick"}));

    triggers->removeArmatureMovementCallBack(armature, &second);
    EXPECT_EQ(triggers->getArmatureMovementDispatcherCount(), 0u);
    // A reference may be given up through the autorelease pool, so the count is read only after a
    // drain.
    drainAutoreleasePool();
    EXPECT_EQ(armature->getReferenceCount(), held) << "let go with its last callback";
    playTick();
    EXPECT_TRUE(takeEvents().empty());
}

TEST_F(ArmatureMovementCallbackTest, CallbacksMayRemoveThemAllAndTheManagerMayGoFirst) {
    const unsigned int held = armature->getReferenceCount();
    // The first callback removes every callback of the armature while the start event is delivered.
    triggers->addArmatureMovementCallBack(
        armature, &first, [this](Armature* from, MovementEventType type, const std::string& id) {
            events.push_back(std::string("first:") + armature_test::movementEventName(type) + ":" + id);
            // This runs inside the dispatcher that is delivering, so the dispatcher has to outlive
            // its entry in the manager until the call returns.
            triggers->removeArmatureAllMovementCallBack(from);
        });
    triggers->addArmatureMovementCallBack(armature, &second, record("second"));
    playTick();
    EXPECT_EQ(takeEvents(), std::vector<std::string>{"first:start:tick"});
    EXPECT_EQ(triggers->getArmatureMovementDispatcherCount(), 0u);

    // A manager destroyed while it listens lets the armature go, and later events reach nobody.
    triggers->addArmatureMovementCallBack(armature, &second, record("second"));
    // The member triggers must not be used after this line. TearDown calls the static
    // destroyInstance once more, with the manager already gone.
    TriggerMng::destroyInstance();
    drainAutoreleasePool();
    EXPECT_EQ(armature->getReferenceCount(), held);
    playTick();
    EXPECT_TRUE(takeEvents().empty());
}

}  // namespace armature_movement_dispatcher_test
}  // namespace studio
