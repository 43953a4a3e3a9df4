#pragma once

// Hands one armature's movement events (start, complete, loop complete) to every callback registered
// for it, in the order they were added. The trigger manager keeps one per armature and installs it
// as that armature's movement listener.

#include <string>
#include <utility>
#include <vector>

#include "bolt/editor-support/armature/runtime/ArmatureAnimation.h"

namespace bolt {
class Ref;
}

namespace studio {

class ArmatureMovementDispatcher {
public:
    // The target identifies the callback for its removal; it is not retained.
    void addAnimationEventCallBack(bolt::Ref* target, MovementEventListener callback);
    void removeAnimationEventCallBack(bolt::Ref* target);
    void clear() { _callbacks.clear(); }
    bool empty() const { return _callbacks.empty(); }

    // Every callback registered when the event comes and still registered when its turn comes: a
    // callback may remove itself or others.
    void animationEvent(Armature* armature, MovementEventType type, const std::string& movementID);

private:
    std::vector<std::pair<bolt::Ref*, MovementEventListener>> _callbacks;
};

}  // namespace studio
