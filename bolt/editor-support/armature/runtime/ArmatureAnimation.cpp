#include "bolt/editor-support/armature/runtime/ArmatureAnimation.h"

#include "bolt/editor-support/armature/runtime/Tween.h"

namespace studio {

ArmatureAnimation* ArmatureAnimation::create(Armature* armature) {
    auto* animation = new ArmatureAnimation();
    if (!animation->init(armature)) {
        delete animation;
        return nullptr;
    }
    animation->autorelease();
    return animation;
}

ArmatureAnimation::ArmatureAnimation() = default;
ArmatureAnimation::~ArmatureAnimation() = default;

bool ArmatureAnimation::init(Armature* armature) {
    _armature = armature;
    return true;
}

void ArmatureAnimation::setPlaybackScale(float) {}
float ArmatureAnimation::getPlaybackScale() const { return _speedScale; }
void ArmatureAnimation::setSpeedScale(float) {}
float ArmatureAnimation::getSpeedScale() const { return _speedScale; }
void ArmatureAnimation::setFrameInterval(float) {}
void ArmatureAnimation::play(const std::string&, int, int) {}
void ArmatureAnimation::playByIndex(int, int, int) {}
void ArmatureAnimation::playWithIndex(int, int, int) {}
void ArmatureAnimation::playWithNames(const std::vector<std::string>&, int, bool) {}
void ArmatureAnimation::playWithIndexes(const std::vector<int>&, int, bool) {}
void ArmatureAnimation::gotoAndPlay(int) {}
void ArmatureAnimation::gotoAndPause(int) {}
void ArmatureAnimation::setAnimationData(AnimationData*) {}
AnimationData* ArmatureAnimation::getAnimationData() const { return _animationData; }
bolt::Ref* ArmatureAnimation::getUserObject() { return _userObject; }
const bolt::Ref* ArmatureAnimation::getUserObject() const { return _userObject; }
void ArmatureAnimation::setUserObject(bolt::Ref*) {}
void ArmatureAnimation::pause() {}
void ArmatureAnimation::resume() {}
void ArmatureAnimation::stop() {}
void ArmatureAnimation::update(float) {}
void ArmatureAnimation::handleProgress() {}
ssize_t ArmatureAnimation::getMovementCount() const { return 0; }
std::string ArmatureAnimation::getCurrentMovementID() const { return std::string(); }
void ArmatureAnimation::setMovementEventCallFunc(MovementEventListener) {}
void ArmatureAnimation::setFrameEventCallFunc(FrameEventListener) {}
void ArmatureAnimation::frameEvent(Bone*, const std::string&, int, int) {}
void ArmatureAnimation::movementEvent(Armature*, MovementEventType, const std::string&) {}
void ArmatureAnimation::advanceMovementList() {}
const std::string* ArmatureAnimation::movementNameAt(int) const { return nullptr; }

}  // namespace studio
