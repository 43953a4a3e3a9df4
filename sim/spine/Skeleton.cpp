#include "sim/spine/Skeleton.h"

void spBone_setToSetupPose(spBone*) {}
void spBone_updateWorldTransform(spBone*) {}
void spBone_localToWorld(const spBone*, float, float, float* worldX, float* worldY) { *worldX = *worldY = 0; }
void spBone_worldToLocal(const spBone*, float, float, float* localX, float* localY) { *localX = *localY = 0; }
void spSlot_setToSetupPose(spSlot*) {}
void spSlot_setAttachment(spSlot* slot, spAttachment* attachment) { slot->attachment = attachment; }
float spSlot_getAttachmentTime(const spSlot*) { return 0; }
spSkeleton* spSkeleton_create(spSkeletonData*) { return nullptr; }
void spSkeleton_dispose(spSkeleton* skeleton) { delete skeleton; }
void spSkeleton_update(spSkeleton*, float) {}
void spSkeleton_updateWorldTransform(spSkeleton*) {}
void spSkeleton_setToSetupPose(spSkeleton*) {}
void spSkeleton_setBonesToSetupPose(spSkeleton*) {}
void spSkeleton_setSlotsToSetupPose(spSkeleton*) {}
spBone* spSkeleton_findBone(const spSkeleton*, const char*) { return nullptr; }
int spSkeleton_findBoneIndex(const spSkeleton*, const char*) { return -1; }
spSlot* spSkeleton_findSlot(const spSkeleton*, const char*) { return nullptr; }
int spSkeleton_findSlotIndex(const spSkeleton*, const char*) { return -1; }
void spSkeleton_setSkin(spSkeleton*, spSkin*) {}
int spSkeleton_setSkinByName(spSkeleton*, const char*) { return 0; }
spAttachment* spSkeleton_getAttachmentForSlotName(const spSkeleton*, const char*, const char*) { return nullptr; }
spAttachment* spSkeleton_getAttachmentForSlotIndex(const spSkeleton*, int, const char*) { return nullptr; }
int spSkeleton_setAttachment(spSkeleton*, const char*, const char*) { return 0; }
