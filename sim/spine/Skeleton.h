// A posable instance of skeleton data: bones with local and world transforms, slots with colour and
// attachment, a draw order and a tint.
#pragma once

#include <vector>

#include "sim/spine/SkeletonData.h"

struct spSkeleton;
struct spAttachment;

struct spBone {
    spBoneData* data = nullptr;
    spSkeleton* skeleton = nullptr;
    spBone* parent = nullptr;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;  // local pose (degrees for rotation)
    // World transform: the 2x2 matrix [a b; c d] (first column = the bone's x axis) and the position.
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
};
void spBone_setToSetupPose(spBone* bone);
// Composes the parent's world transform (already updated) with the local pose.
void spBone_updateWorldTransform(spBone* bone);
// Derived from the world transform on request (drawing does not need them): the x axis's angle in
// degrees and the lengths of the two axes.
float spBone_getWorldRotation(const spBone* bone);
float spBone_getWorldScaleX(const spBone* bone);
float spBone_getWorldScaleY(const spBone* bone);
// Maps a point between world space and the bone's space.
void spBone_localToWorld(const spBone* bone, float localX, float localY, float* worldX, float* worldY);
void spBone_worldToLocal(const spBone* bone, float worldX, float worldY, float* localX, float* localY);

struct spSlot {
    spSlotData* data = nullptr;
    spBone* bone = nullptr;
    spSkeleton* skeleton = nullptr;
    float r = 1, g = 1, b = 1, a = 1;
    spAttachment* attachment = nullptr;  // may be null
    float attachmentTime = 0;            // skeleton time when the attachment was set
};
void spSlot_setToSetupPose(spSlot* slot);
void spSlot_setAttachment(spSlot* slot, spAttachment* attachment);
float spSlot_getAttachmentTime(const spSlot* slot);

struct spSkeleton {
    spSkeletonData* data = nullptr;  // not owned
    std::vector<spBone*> bones;      // owned, in the data's order
    std::vector<spSlot*> slots;      // owned, in the data's order
    std::vector<spSlot*> drawOrder;  // the slots in drawing order
    spSkin* skin = nullptr;
    float r = 1, g = 1, b = 1, a = 1;  // tint the host applies when drawing
    float time = 0;                    // the skeleton's clock (spSkeleton_update)
    float x = 0, y = 0;                // position of the root bones
};

spSkeleton* spSkeleton_create(spSkeletonData* data);
void spSkeleton_dispose(spSkeleton* skeleton);
void spSkeleton_update(spSkeleton* skeleton, float deltaTime);
void spSkeleton_updateWorldTransform(spSkeleton* skeleton);
void spSkeleton_setToSetupPose(spSkeleton* skeleton);
void spSkeleton_setBonesToSetupPose(spSkeleton* skeleton);
void spSkeleton_setSlotsToSetupPose(spSkeleton* skeleton);  // also restores the draw order
spBone* spSkeleton_findBone(const spSkeleton* skeleton, const char* name);
int spSkeleton_findBoneIndex(const spSkeleton* skeleton, const char* name);
spSlot* spSkeleton_findSlot(const spSkeleton* skeleton, const char* name);
int spSkeleton_findSlotIndex(const spSkeleton* skeleton, const char* name);
// Sets the skin; slots without an attachment take the new skin's setup attachment.
void spSkeleton_setSkin(spSkeleton* skeleton, spSkin* skin);
// Non-zero when the skin exists (and is now set); 0 leaves the skin as it was.
int spSkeleton_setSkinByName(spSkeleton* skeleton, const char* skinName);
// Looks in the current skin, then in the default skin.
spAttachment* spSkeleton_getAttachmentForSlotName(const spSkeleton* skeleton, const char* slotName,
                                                  const char* attachmentName);
spAttachment* spSkeleton_getAttachmentForSlotIndex(const spSkeleton* skeleton, int slotIndex,
                                                   const char* attachmentName);
// Sets a slot's attachment by names (a null attachment name clears it); non-zero on success.
int spSkeleton_setAttachment(spSkeleton* skeleton, const char* slotName, const char* attachmentName);
