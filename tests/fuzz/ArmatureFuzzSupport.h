#pragma once

// What the armature readers' fuzzers share: one input read as a whole file of the reader's form,
// then a walk over every definition it made, the way the armature runtime will use them: bones and
// their displays by a frame's display index, movements and their tracks, tweens between
// neighbouring key frames, textures and contours.

#include <cstddef>
#include <cstdint>
#include <string>

#include "bolt/editor-support/armature/ArmatureDataManager.h"
#include "bolt/editor-support/armature/data/DisplayData.h"
#include "bolt/editor-support/armature/loading/DataReaderHelper.h"
#include "tests/fuzz/FuzzSupport.h"

namespace studio {
namespace armature_fuzz {

inline double walkTrack(MovementBoneData* track, ArmatureData* armature) {
    double sum = track->delay + track->scale + track->duration;
    BoneData* bone = armature ? armature->getBoneData(track->name) : nullptr;
    FrameData* previous = nullptr;
    for (FrameData* frame : track->frames) {
        sum += frame->frameIndex + frame->duration + frame->x + frame->skewY + frame->getColor().b;
        sum += frame->eventName.size() + frame->blendFunc.src;
        for (int32_t i = 0; i < frame->easingParamCount; ++i) sum += frame->easingParams[i];
        if (bone) {
            if (DisplayData* display = bone->getDisplayData(frame->displayIndex)) {
                sum += DisplayData::changeDisplayToTexture(display->displayName).size();
                if (auto* sprite = dynamic_cast<SpriteDisplayData*>(display)) sum += sprite->skinTransform.skewX;
            }
        }
        if (previous) {
            FrameData between;
            between.subtract(previous, frame, true);
            sum += between.skewX + between.alpha;
        }
        previous = frame;
    }
    return sum;
}

inline double walk(ArmatureDataManager* manager) {
    double sum = 0;
    for (const auto& entry : manager->getAnimationDatas()) {
        ArmatureData* armature = manager->getArmatureData(entry.first);
        for (const std::string& name : entry.second->movementNames) {
            MovementData* movement = entry.second->getMovement(name);
            if (!movement) continue;
            sum += movement->duration + movement->easingType;
            for (const auto& track : movement->boneMovements) sum += walkTrack(track.second, armature);
        }
    }
    for (const auto& entry : manager->getArmatureDatas())
        for (const auto& bone : entry.second->bones) sum += bone.second->displays.size() + bone.second->zOrder;
    for (const auto& entry : manager->getTextureDatas()) {
        sum += entry.second->pivotX + entry.second->pivotY;
        for (ContourData* contour : entry.second->contours) sum += contour->vertices.size();
    }
    return sum;
}

inline void readAndWalk(ArmatureFileKind kind, const char* filePath, const uint8_t* data, std::size_t size) {
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    DataReaderHelper::getInstance();
    // An exact-size heap copy lets the sanitizer see a read one byte past the file.
    std::string content(reinterpret_cast<const char*>(data), size);
    LoadContext context;
    context.filePath = filePath;
    context.baseFilePath = DataReaderHelper::baseFilePathOf(filePath);
    DataReaderHelper::loadContent(kind, reinterpret_cast<const unsigned char*>(content.data()), content.size(),
                                  &context);
    volatile double sink = walk(manager);
    (void)sink;
    ArmatureDataManager::destroyInstance();
}

}  // namespace armature_fuzz
}  // namespace studio
