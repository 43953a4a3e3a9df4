#pragma once

// Moves one bone along its track of the current movement: finds the two key frames around the
// played time, eases the fraction between them and writes the values into the bone's tween data.

#include <cstdint>
#include <vector>

#include "bolt/editor-support/armature/data/AnimationData.h"
#include "bolt/editor-support/armature/runtime/ProcessBase.h"

namespace studio {

class ArmatureAnimation;
class Bone;

class Tween : public ProcessBase {
public:
    static Tween* create(Bone* bone);

    Tween();
    ~Tween() override;

    virtual bool init(Bone* bone);
    virtual void play(MovementBoneData* movementBoneData, int durationTo, int durationTween, int loop, int tweenEasing);
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);
    virtual void setBoneMovement(MovementBoneData* movementBoneData);
    virtual MovementBoneData* getBoneMovement() const;

    // The eased fraction within the span that encloses `progress`.
    virtual float locateKeyFrames(float progress);
    virtual void setSpan(FrameData* from, FrameData* to, bool limit = true);
    // Writes into `target`, the bone's tween data when null; returns the target.
    virtual FrameData* applyTween(float fraction, FrameData* target = nullptr);
    virtual void applyTweenColor(float fraction, FrameData* target);
    virtual void enterKeyFrame(FrameData* keyFrame);

    void handleProgress() override;

    // The bone is going away: the tween stops and moves nothing from now on.
    void detachBone();

    void setAnimation(ArmatureAnimation* animation) { _animation = animation; }
    ArmatureAnimation* getAnimation() const { return _animation; }

protected:
    // The key frame values the interpolation reads: where the span starts, and how far it moves.
    // Kept inside the tween, so that a frame's tween reads one object besides the bone's.
    struct SpanValues {
        float x = 0.0f;
        float y = 0.0f;
        float skewX = 0.0f;
        float skewY = 0.0f;
        float scaleX = 1.0f;
        float scaleY = 1.0f;
        int32_t alpha = 255;
        int32_t red = 255;
        int32_t green = 255;
        int32_t blue = 255;
        bool hasColor = false;

        void take(const BaseData& values);
    };

    // The span's start becomes `keyFrame`'s values, its tween flag and easing parameters.
    void startSpanAt(const FrameData& keyFrame);

    MovementBoneData* _movementBoneData = nullptr;
    FrameData* _tweenData = nullptr;  // the bone's
    SpanValues _from;
    SpanValues _between;
    bool _fromTweened = true;
    // The easing parameters of the span's start; its capacity is kept from span to span.
    std::vector<float> _fromEasingParams;
    Bone* _bone = nullptr;
    int _frameEasing = 0;
    int _spanLength = 0;
    int _spanStart = 0;
    int _fromIndex = 0;
    int _toIndex = 0;
    ArmatureAnimation* _animation = nullptr;
    bool _passedLastFrame = false;
};

}  // namespace studio
