#pragma once

// An armature's movements (clips): per movement, the key frames of every animated bone.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bolt/editor-support/armature/data/BaseData.h"
#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefMap.h"
#include "bolt/foundation/RefVector.h"
#include "bolt/renderer/BlendFunc.h"

namespace studio {

// A key frame: the BaseData fields are its transform and colour.
class FrameData : public BaseData {
public:
    // In key frames this easing type means the bone jumps to the next frame instead of tweening.
    static constexpr int32_t kNoTween = 10000;

    static FrameData* create();
    FrameData() = default;
    ~FrameData() override = default;

    // The BaseData fields, then, from another key frame, its duration, display index, easing
    // (with an array of its own), blend function and tween flag. The frame index and the four
    // names stay this frame's own.
    void copy(const BaseData* baseData) override;

    // Replaces the easing parameters with a copy of `count` values (none when count <= 0).
    void setEasingParams(const float* params, int32_t count);

    int32_t frameIndex = 0;  // first frame of this key frame within the movement
    int32_t duration = 1;    // in frames
    // The engine's tween type numbers: -1 a custom curve from easingParams, 0 linear, then the
    // eased families as in, out and in-out.
    int32_t easingType = 0;
    int32_t easingParamCount = 0;
    std::unique_ptr<float[]> easingParams;  // easingParamCount values, or null
    bool tweened = true;                    // whether the bone tweens from here to the next frame
    int32_t displayIndex = 0;               // into the bone's displays
    bolt::BlendFunc blendFunc = bolt::BlendFunc::ALPHA_PREMULTIPLIED;

    std::string eventName;
    std::string movementName;
    std::string soundName;
    std::string soundEffectName;
};

// One bone's track within a movement.
class MovementBoneData : public bolt::Ref {
public:
    static MovementBoneData* create();
    MovementBoneData() = default;
    ~MovementBoneData() override = default;

    virtual bool init() { return true; }

    // Appends; the track's duration is the reader's to set.
    void addFrameData(FrameData* frameData);
    // Null when there is no frame at `index`.
    FrameData* getFrameData(int index);

    float delay = 0.0f;     // start delay of the track
    float scale = 1.0f;
    float duration = 0.0f;  // track length in frames
    std::string name;       // the bone's name
    bolt::Vector<FrameData*> frames;  // in time order
};

class MovementData : public bolt::Ref {
public:
    static MovementData* create();
    MovementData() = default;
    ~MovementData() override = default;

    // Stored under the track's name, replacing an earlier track of that name.
    void addMovementBoneData(MovementBoneData* movBoneData);
    // Null when the movement has no track for that bone.
    MovementBoneData* getMovementBoneData(const std::string& boneName);

    std::string name;
    int32_t duration = 0;       // frames
    float scale = 1.0f;         // speed factor
    int32_t durationTo = 0;     // frames of the transition into this movement by default
    int32_t durationTween = 0;  // frames of one pass of the tween; 0 stands for duration
    bool loop = true;           // when played without an explicit loop setting
    int32_t easingType = 0;
    bolt::Map<std::string, MovementBoneData*> boneMovements;
};

class AnimationData : public bolt::Ref {
public:
    static AnimationData* create();
    AnimationData() = default;
    ~AnimationData() override = default;

    // Stored under its name (replacing an earlier movement of that name); the name is appended to
    // movementNames either way.
    void addMovement(MovementData* movData);
    // Null when there is no movement of that name.
    MovementData* getMovement(const std::string& movementName);
    ssize_t getMovementCount();

    std::string name;  // the armature's name
    bolt::Map<std::string, MovementData*> movements;
    std::vector<std::string> movementNames;  // in order of addition
};

}  // namespace studio
