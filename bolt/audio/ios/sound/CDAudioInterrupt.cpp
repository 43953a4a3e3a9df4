/*
 * Keeps a list of retained objects and repeats each change of mute or enabled to them. A group
 * answers the same switches, so it can be a member of another group and pass a change further
 * down.
 */
#include "bolt/audio/ios/sound/CDAudioInterrupt.h"

namespace bolt {

CDAudioInterruptTargetGroup::CDAudioInterruptTargetGroup() {
    children_.reserve(32);
}

CDAudioInterruptTargetGroup::~CDAudioInterruptTargetGroup() {
    for (Target& target : children_) target.object->release();
}

// An object added twice has two entries and two references; removing it takes away one of each.
void CDAudioInterruptTargetGroup::addAudioInterruptTarget(Ref* target) {
    auto* switches = dynamic_cast<CDAudioInterruptProtocol*>(target);
    if (!switches) return;
    switches->setMute(mute_);
    switches->setEnabled(enabled_);
    target->retain();
    children_.push_back({target, switches});
}

void CDAudioInterruptTargetGroup::removeAudioInterruptTarget(Ref* target) {
    for (auto it = children_.begin(); it != children_.end(); ++it) {
        if (it->object == target) {
            children_.erase(it);
            // Released after the erase, since this may destroy the target.
            target->release();
            return;
        }
    }
}

void CDAudioInterruptTargetGroup::forEachTarget(const std::function<void(CDAudioInterruptProtocol*)>& call) {
    // A retained copy: a target may leave the group while it is being switched.
    const std::vector<Target> targets = children_;
    for (const Target& target : targets) target.object->retain();
    // A target removed by an earlier call is still switched in this round.
    for (const Target& target : targets) call(target.switches);
    for (const Target& target : targets) target.object->release();
}

void CDAudioInterruptTargetGroup::setMute(bool mute) {
    if (mute == mute_) return;
    // Set before the round, so a target added during it takes the new value.
    mute_ = mute;
    forEachTarget([mute](CDAudioInterruptProtocol* target) { target->setMute(mute); });
}

void CDAudioInterruptTargetGroup::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    forEachTarget([enabled](CDAudioInterruptProtocol* target) { target->setEnabled(enabled); });
}

}  // namespace bolt
