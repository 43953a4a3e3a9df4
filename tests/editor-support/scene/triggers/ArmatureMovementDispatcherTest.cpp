#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/editor-support/scene/triggers/ArmatureMovementDispatcher.h"
#include "bolt/foundation/Ref.h"

namespace studio {
namespace armature_movement_dispatcher_test {

class Target : public bolt::Ref {};

TEST(ArmatureMovementDispatcherTest, CallbacksHearEventsInTheOrderTheyWereAddedOnePerTarget) {
    ArmatureMovementDispatcher dispatcher;
    Target first, second;
    std::vector<std::string> heard;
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
    EXPECT_EQ(heard, (std::vector<std::string>{"c:1:run", "b:1:run"}));

    dispatcher.removeAnimationEventCallBack(&first);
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
        dispatcher.removeAnimationEventCallBack(&first);
        dispatcher.removeAnimationEventCallBack(&second);
    });
    dispatcher.addAnimationEventCallBack(
        &second, [&](Armature*, MovementEventType, const std::string&) { heard.push_back("second"); });
    dispatcher.addAnimationEventCallBack(&third, [&](Armature*, MovementEventType, const std::string&) {
        heard.push_back("third");
        dispatcher.clear();
    });
    dispatcher.animationEvent(nullptr, MovementEventType::movementLoopComplete, "idle");
    EXPECT_EQ(heard, (std::vector<std::string>{"first", "third"}));
    EXPECT_TRUE(dispatcher.empty());
}

}  // namespace armature_movement_dispatcher_test
}  // namespace studio
