// Feeds arbitrary bytes to the armature XML reader as a whole file and walks every definition it
// made the way the armature runtime will: bones and their displays by a frame's display index,
// movements and their tracks, tweens between neighbouring key frames, textures and contours.

#include <cstdint>
#include <cstdio>
#include <string>

#include "bolt/editor-support/armature/ArmatureDataManager.h"
#include "bolt/editor-support/armature/loading/DataReaderHelper.h"

namespace studio {
namespace armature_xml_fuzz {

double walkTrack(MovementBoneData* track, ArmatureData* armature) {
    double sum = track->delay + track->scale + track->duration;
    BoneData* bone = armature ? armature->getBoneData(track->name) : nullptr;
    FrameData* previous = nullptr;
    for (FrameData* frame : track->frames) {
        sum += frame->frameIndex + frame->duration + frame->x + frame->skewY + frame->getColor().b;
        sum += frame->eventName.size() + frame->blendFunc.src;
        if (bone) {
            if (DisplayData* display = bone->getDisplayData(frame->displayIndex))
                sum += DisplayData::changeDisplayToTexture(display->displayName).size();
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

double walk(ArmatureDataManager* manager) {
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

}  // namespace armature_xml_fuzz
}  // namespace studio

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    studio::ArmatureDataManager* manager = studio::ArmatureDataManager::getInstance();
    studio::DataReaderHelper::getInstance();
    // An exact-size heap copy lets the sanitizer see a read one byte past the file.
    std::string content(reinterpret_cast<const char*>(data), size);
    studio::LoadContext context;
    context.filePath = "fuzz/armature.xml";
    context.baseFilePath = "fuzz/";
    studio::DataReaderHelper::loadContent(studio::ArmatureFileKind::XML,
                                          reinterpret_cast<const unsigned char*>(content.data()), content.size(),
                                          &context);
    volatile double sink = studio::armature_xml_fuzz::walk(manager);
    (void)sink;
    studio::ArmatureDataManager::destroyInstance();
    return 0;
}
