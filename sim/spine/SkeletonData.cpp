#include "sim/spine/SkeletonData.h"

#include "sim/spine/Animation.h"
#include "sim/spine/Attachment.h"

spSkin::~spSkin() = default;
spSkeletonData::~spSkeletonData() = default;

void spSkin_addAttachment(spSkin*, int, const char*, spAttachment* attachment) { delete attachment; }
spAttachment* spSkin_getAttachment(const spSkin*, int, const char*) { return nullptr; }
void spSkeletonData_dispose(spSkeletonData* data) { delete data; }
spBoneData* spSkeletonData_findBone(const spSkeletonData*, const char*) { return nullptr; }
int spSkeletonData_findBoneIndex(const spSkeletonData*, const char*) { return -1; }
spSlotData* spSkeletonData_findSlot(const spSkeletonData*, const char*) { return nullptr; }
int spSkeletonData_findSlotIndex(const spSkeletonData*, const char*) { return -1; }
spSkin* spSkeletonData_findSkin(const spSkeletonData*, const char*) { return nullptr; }
spEventData* spSkeletonData_findEvent(const spSkeletonData*, const char*) { return nullptr; }
spAnimation* spSkeletonData_findAnimation(const spSkeletonData*, const char*) { return nullptr; }
