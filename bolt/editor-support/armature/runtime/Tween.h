#pragma once

// Moves one bone along its track of the current movement: finds the two key frames around the
// played time, eases the fraction between them and writes the values into the bone's tween data.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bolt/editor-support/armature/data/AnimationData.h"
#include "bolt/editor-support/armature/runtime/ProcessBase.h"
#include "bolt/editor-support/armature/runtime/detail/PoseTable.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/foundation/RefVector.h"
#include "bolt/foundation/WeakRef.h"

namespace studio {

class ArmatureAnimation;
class Bone;

class Tween : public ProcessBase {
public:
    static Tween* create(Bone* bone);

    Tween();
    ~Tween() override;

    // Tweens of this class come from a pool of their own.
    static void* operator new(std::size_t size);
    static void operator delete(void* pointer, std::size_t size);

    // A tween that moves the bone without being the bone's own (a script's create(bone)): it
    // follows the bone through a weak link and moves nothing once the bone is gone.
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
    // update for each tween of the list, in order; most frames of a plain tween take a short way.
    static void updateList(const bolt::Vector<Tween*>& tweens, float dt);

    // The bone is going away (or makes itself another tween): the tween stops and moves nothing
    // from now on.
    void detachBone();
    // The bone moved, or null once none is.
    Bone* getBone() const { return _ownedByBone ? _bone : _boneLink.get(); }
    // Something entering a key frame sets on the bone (the display shown, the z order, the blend)
    // was changed by other code: the next key frame is entered in full.
    void forgetEnteredKeyFrame() { _entered.holds = false; }

    void setAnimation(ArmatureAnimation* animation);
    // Where the bone's current values live while its armature's pose table holds them (null: in
    // the bone's tween data).
    void setPose(detail::PoseTable* table, int32_t index) {
        _poseTable = table;
        _poseIndex = index;
    }
    ArmatureAnimation* getAnimation() const { return _animation.get(); }

protected:
    friend class Bone;
    // The bone's own tween, which the bone makes and detaches when it goes (detachBone): the tween
    // reads its bone without the weak link's check, as the per-frame path wants. The bone's only.
    bool initForOwner(Bone* owner);
    bool start(Bone* bone, bool ownedByBone);

    // One frame of update for a frame that stays inside the current span and pass of a track
    // played in the pose table, without the bone's colour: the clock advances and the pose takes
    // the interpolated values, exactly as update does. False, with nothing changed, when the frame
    // needs update itself. For a Tween of this class only: it calls none of the overridable steps.
    bool updateWithinSpan(float dt);
    // The span's values at `fraction` into the bone's pose, which the table holds.
    void writePose(float fraction);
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
        // Whether take(values) would leave these values as they are.
        bool holds(const BaseData& values) const;
    };

    // The span's start becomes `keyFrame`'s values, its tween flag and easing parameters.
    void startSpanAt(const FrameData& keyFrame);
    // Whether entering `last` again, as a track held past its end does every frame, would change
    // nothing: the span already stands on it and the bone still shows what it set.
    bool holdsLastFrame(const FrameData& last) const;

    // What a frame inside a span reads, side by side after the clock: the object's first 192
    // bytes. (Aligning the object to a cache line was measured slower: the allocations spread.)
    SpanValues _from;
    SpanValues _between;
    detail::PoseTable* _poseTable = nullptr;
    // Held while played: a track a script hands in may be dropped by everyone else meanwhile.
    bolt::RefPtr<MovementBoneData> _movementBoneData;
    int32_t _poseIndex = -1;
    int _frameEasing = 0;
    int _spanLength = 0;
    int _spanStart = 0;
    bool _fromTweened = true;
    bool _passedLastFrame = false;

    // The bone: its own tween's, which the bone clears when it goes; any other tween's through
    // the weak link, read once per call (getBone). The bone's record is held with it, so that what
    // the tween writes stays valid as long as the tween.
    Bone* _bone = nullptr;
    bool _ownedByBone = false;
    bolt::WeakRef<Bone> _boneLink;
    bolt::RefPtr<FrameData> _tweenData;
    // The span was last set to start and end on this key frame (the track's last), and nothing
    // has set it since.
    const FrameData* _heldFrame = nullptr;
    // The easing parameters of the span's start; its capacity is kept from span to span.
    std::vector<float> _fromEasingParams;
    int _fromIndex = 0;
    int _toIndex = 0;
    // The animation of the bone's armature, for frame events; gone with it.
    bolt::WeakRef<ArmatureAnimation> _animation;

    // What the last key frame entered in full left on the bone. While it holds (the bone, its
    // display manager and its record have not been changed since by anything else), entering a
    // key frame that sets the same changes nothing, and the bone's objects need not be read: most
    // key frames of a track keep the display, z order and blend of the one before.
    struct EnteredKeyFrame {
        const BaseData* zBase = nullptr;  // the bone data whose z order the bone adds, if any
        int32_t zBaseOrder = 0;           // that z order then
        int displayIndex = -1;
        int zOrder = 0;
        bolt::BlendFunc blendFunc;
        bool holds = false;

        // Whether entering `keyFrame` would set what is already set.
        bool setsNothingNew(const FrameData& keyFrame) const {
            return holds && keyFrame.movementName.empty() && keyFrame.displayIndex == displayIndex &&
                   keyFrame.zOrder == zOrder && keyFrame.blendFunc == blendFunc &&
                   (!zBase || zBase->zOrder == zBaseOrder);
        }
    };
    EnteredKeyFrame _entered;
};

}  // namespace studio
