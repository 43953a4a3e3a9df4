/*
 * Makes bone and armature records and keeps their lists: displays are fetched by position and
 * bones by name, so a bone must have its name before it is added.
 */
#include "bolt/editor-support/armature/data/ArmatureData.h"

#include "bolt/editor-support/armature/data/detail/CreateRecord.h"

namespace studio {

BoneData* BoneData::create() { return detail::createInitialisedRecord<BoneData>(); }

void BoneData::addDisplayData(DisplayData* displayData) { displays.pushBack(displayData); }

DisplayData* BoneData::getDisplayData(int index) {
    // With two displays, indexes 0 and 1 pass, while -1 and 2 give null.
    if (index < 0 || index >= displays.size()) return nullptr;
    return displays.at(index);
}

ArmatureData* ArmatureData::create() { return detail::createInitialisedRecord<ArmatureData>(); }

void ArmatureData::addBoneData(BoneData* boneData) { bones.insert(boneData->name, boneData); }

BoneData* ArmatureData::getBoneData(const std::string& boneName) { return bones.at(boneName); }

}  // namespace studio
