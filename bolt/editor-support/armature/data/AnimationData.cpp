/*
 * Builds the levels of an animation: frames in order within a bone's movement, bone movements by
 * bone name within a movement, and movements by name within the animation. The names are read at
 * the moment of adding, so a record must be named before it is added.
 */
#include "bolt/editor-support/armature/data/AnimationData.h"

#include <algorithm>

#include "bolt/editor-support/armature/data/detail/CreateRecord.h"

namespace studio {

FrameData* FrameData::create() { return detail::createRecord<FrameData>(); }

void FrameData::copy(const BaseData* baseData) {
    // A copy onto itself would free the easing parameters it reads.
    if (baseData == this) return;
    BaseData::copy(baseData);
    // Any other kind of record passes on only the base part copied above.
    const auto* frameData = dynamic_cast<const FrameData*>(baseData);
    if (!frameData) return;
    duration = frameData->duration;
    displayIndex = frameData->displayIndex;
    easingType = frameData->easingType;
    // Copies the values, so the two frames never share a buffer.
    setEasingParams(frameData->easingParams.get(), frameData->easingParamCount);
    blendFunc = frameData->blendFunc;
    tweened = frameData->tweened;
}

// The old buffer is freed first, so the source must not lie inside it. A null source or a count of
// 0 or less leaves the frame without parameters.
void FrameData::setEasingParams(const float* params, int32_t count) {
    easingParams.reset();
    easingParamCount = 0;
    if (!params || count <= 0) return;
    easingParams.reset(new float[static_cast<std::size_t>(count)]);
    std::copy(params, params + count, easingParams.get());
    // Set last, so the count never promises values that are not there.
    easingParamCount = count;
}

MovementBoneData* MovementBoneData::create() { return detail::createInitialisedRecord<MovementBoneData>(); }

void MovementBoneData::addFrameData(FrameData* frameData) { frames.pushBack(frameData); }

FrameData* MovementBoneData::getFrameData(int index) {
    // With 3 frames, 0 to 2 are valid; -1 and 3 give null.
    if (index < 0 || index >= frames.size()) return nullptr;
    return frames.at(index);
}

MovementData* MovementData::create() { return detail::createRecord<MovementData>(); }

void MovementData::addMovementBoneData(MovementBoneData* movBoneData) {
    boneMovements.insert(movBoneData->name, movBoneData);
}

MovementBoneData* MovementData::getMovementBoneData(const std::string& boneName) {
    return boneMovements.at(boneName);
}

AnimationData* AnimationData::create() { return detail::createRecord<AnimationData>(); }

void AnimationData::addMovement(MovementData* movData) {
    movements.insert(movData->name, movData);
    // Keeps the order of adding. Adding "walk" twice leaves one movement but two names, so the
    // list can be longer than getMovementCount.
    movementNames.push_back(movData->name);
}

MovementData* AnimationData::getMovement(const std::string& movementName) { return movements.at(movementName); }

ssize_t AnimationData::getMovementCount() { return movements.size(); }

}  // namespace studio
