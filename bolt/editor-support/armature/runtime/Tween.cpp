#include "bolt/editor-support/armature/runtime/Tween.h"

#include "bolt/editor-support/armature/runtime/Bone.h"

namespace studio {

Tween* Tween::create(Bone* bone) {
    auto* tween = new Tween();
    if (!tween->init(bone)) {
        delete tween;
        return nullptr;
    }
    tween->autorelease();
    return tween;
}

Tween::Tween() = default;
Tween::~Tween() = default;

bool Tween::init(Bone* bone) {
    _bone = bone;
    return true;
}

void Tween::play(MovementBoneData*, int, int, int, int) {}
void Tween::gotoAndPlay(int) {}
void Tween::gotoAndPause(int) {}
void Tween::setBoneMovement(MovementBoneData* movementBoneData) { _movementBoneData = movementBoneData; }
MovementBoneData* Tween::getBoneMovement() const { return _movementBoneData; }
float Tween::locateKeyFrames(float) { return 0.0f; }
void Tween::setSpan(FrameData*, FrameData*, bool) {}
FrameData* Tween::applyTween(float, FrameData* target) { return target; }
void Tween::applyTweenColor(float, FrameData*) {}
void Tween::enterKeyFrame(FrameData*) {}
void Tween::handleProgress() {}

}  // namespace studio
