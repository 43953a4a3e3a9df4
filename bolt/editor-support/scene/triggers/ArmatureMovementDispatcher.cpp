#include "bolt/editor-support/scene/triggers/ArmatureMovementDispatcher.h"

#include <algorithm>

namespace studio {

namespace armature_movement_dispatcher_detail {

template <class List>
auto findTarget(List& callbacks, bolt::Ref* target) {
    return std::find_if(callbacks.begin(), callbacks.end(),
                        [target](const auto& entry) { return entry.first == target; });
}

}  // namespace armature_movement_dispatcher_detail

using armature_movement_dispatcher_detail::findTarget;

void ArmatureMovementDispatcher::addAnimationEventCallBack(bolt::Ref* target,
                                                           MovementEventListener callback) {
    if (!callback) return;
    // One callback per target: a second one replaces the first, in its place.
    auto found = findTarget(_callbacks, target);
    if (found != _callbacks.end())
        found->second = std::move(callback);
    else
        _callbacks.emplace_back(target, std::move(callback));
}

void ArmatureMovementDispatcher::removeAnimationEventCallBack(bolt::Ref* target) {
    auto found = findTarget(_callbacks, target);
    if (found != _callbacks.end()) _callbacks.erase(found);
}

void ArmatureMovementDispatcher::animationEvent(Armature* armature, MovementEventType type,
                                                const std::string& movementID) {
    // The list may change under the calls: each runs from a copy, once its target is still there.
    const auto callbacks = _callbacks;
    for (const auto& entry : callbacks) {
        if (findTarget(_callbacks, entry.first) == _callbacks.end()) continue;
        entry.second(armature, type, movementID);
    }
}

}  // namespace studio
