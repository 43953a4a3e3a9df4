#pragma once

// What the armature runtime tests share: a fixture with a fresh data manager and an event log
// that records every movement and frame event as text, in delivery order.

#include <string>
#include <vector>

#include "bolt/editor-support/armature/runtime/Armature.h"
#include "bolt/editor-support/armature/runtime/ArmatureAnimation.h"
#include "bolt/editor-support/armature/runtime/Bone.h"
#include "bolt/editor-support/armature/runtime/Tween.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "tests/editor-support/armature/ArmatureTestSupport.h"

namespace studio {
namespace armature_test {

// One frame of the animation clock.
constexpr float kFrame = 1.0f / 60.0f;

inline const char* movementEventName(MovementEventType type) {
    switch (type) {
    case MovementEventType::movementStart:
        return "start";
    case MovementEventType::movementComplete:
        return "complete";
    case MovementEventType::movementLoopComplete:
        return "loop";
    }
    return "?";
}

class ArmatureRuntimeTest : public ArmatureFilesTest {
protected:
    // Movement events read "start:walk" (with "@current" when `withCurrent`, the movement the
    // animation plays when the event arrives); frame events "frame:bone:event:keyFrame:current".
    void listen(Armature* armature, bool withCurrent = false) {
        ArmatureAnimation* animation = armature->getAnimation();
        animation->setMovementEventCallFunc(
            [this, animation, withCurrent](Armature*, MovementEventType type, const std::string& id) {
                std::string line = std::string(movementEventName(type)) + ":" + id;
                if (withCurrent) line += "@" + animation->getCurrentMovementID();
                events.push_back(line);
            });
        animation->setFrameEventCallFunc([this](Bone* bone, const std::string& name, int keyFrame, int current) {
            events.push_back("frame:" + bone->getName() + ":" + name + ":" + std::to_string(keyFrame) + ":" +
                             std::to_string(current));
        });
    }

    static void step(Armature* armature, int frames, float dt = kFrame) {
        for (int i = 0; i < frames; ++i) armature->update(dt);
    }

    // The events since the last call.
    std::vector<std::string> takeEvents() {
        std::vector<std::string> taken;
        taken.swap(events);
        return taken;
    }

    static void drainAutoreleasePool() { bolt::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear(); }

    std::vector<std::string> events;
};

}  // namespace armature_test
}  // namespace studio
