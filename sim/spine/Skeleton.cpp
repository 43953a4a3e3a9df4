/*
 * Creates posed instances of shared skeleton data and computes where their bones lie in the world.
 * A frame advances the time, changes the bones' local values, then updates the world transforms;
 * the conversions between local and world space read only the result of that last step. The
 * skeleton's clock also dates attachment changes in its slots. Attachment names are resolved
 * through the current skin first and the default skin second. Bones and slots sit at the same
 * index as their data, which the lookups by name rely on.
 */
#include "sim/spine/Skeleton.h"

#include <cmath>

#include "sim/spine/Attachment.h"

namespace {
constexpr float kDegreesToRadians = 3.14159265358979323846f / 180.0f;
constexpr float kRadiansToDegrees = 180.0f / 3.14159265358979323846f;
}  // namespace

// Resets only the local values; the world transform stays stale until the next update.
void spBone_setToSetupPose(spBone* bone) {
    const spBoneData* data = bone->data;
    bone->x = data->x;
    bone->y = data->y;
    bone->rotation = data->rotation;
    bone->scaleX = data->scaleX;
    bone->scaleY = data->scaleY;
}

// Needs the parent's world transform to be current. The local matrix scales first and then
// rotates: rotation 90 with scaleX 2 and scaleY 1 gives a = 0, b = -1, c = 2, d = 0, so the local
// point (1, 0) maps to (0, 2) from the bone's origin.
void spBone_updateWorldTransform(spBone* bone) {
    float radians = bone->rotation * kDegreesToRadians;
    float cosine = std::cos(radians), sine = std::sin(radians);
    float la = cosine * bone->scaleX, lb = -sine * bone->scaleY;
    float lc = sine * bone->scaleX, ld = cosine * bone->scaleY;
    if (const spBone* parent = bone->parent) {
        // Parent matrix times local matrix, in that order, so the parent's rotation and scale also
        // act on this bone's own position.
        bone->a = parent->a * la + parent->b * lc;
        bone->b = parent->a * lb + parent->b * ld;
        bone->c = parent->c * la + parent->d * lc;
        bone->d = parent->c * lb + parent->d * ld;
        bone->worldX = parent->a * bone->x + parent->b * bone->y + parent->worldX;
        bone->worldY = parent->c * bone->x + parent->d * bone->y + parent->worldY;
    } else {
        bone->a = la;
        bone->b = lb;
        bone->c = lc;
        bone->d = ld;
        // Only root bones add the skeleton's position; the others inherit it through their
        // parent's worldX and worldY, and adding it again would shift them twice.
        float originX = bone->skeleton ? bone->skeleton->x : 0,
              originY = bone->skeleton ? bone->skeleton->y : 0;
        bone->worldX = bone->x + originX;
        bone->worldY = bone->y + originY;
    }
}

// The angle of the bone's x axis in degrees, within -180..180, however many turns rotation holds.
// A negative scaleX shows up as a half turn.
float spBone_getWorldRotation(const spBone* bone) {
    return std::atan2(bone->c, bone->a) * kRadiansToDegrees;
}

// The length of the transformed x axis, hence never negative: mirroring cannot be read from it.
float spBone_getWorldScaleX(const spBone* bone) {
    return std::sqrt(bone->a * bone->a + bone->c * bone->c);
}

float spBone_getWorldScaleY(const spBone* bone) {
    return std::sqrt(bone->b * bone->b + bone->d * bone->d);
}

void spBone_localToWorld(const spBone* bone, float localX, float localY, float* worldX, float* worldY) {
    *worldX = bone->a * localX + bone->b * localY + bone->worldX;
    *worldY = bone->c * localX + bone->d * localY + bone->worldY;
}

// Undoes spBone_localToWorld by inverting the 2x2 matrix. With a = 2, d = 4, b = c = 0 and the
// origin at (10, 0), the world point (14, 8) gives dx = 4, dy = 8, determinant 8 and the local
// point (2, 2).
void spBone_worldToLocal(const spBone* bone, float worldX, float worldY, float* localX, float* localY) {
    float determinant = bone->a * bone->d - bone->b * bone->c;
    if (determinant == 0) {
        // A bone scaled to nothing maps everything to its origin.
        *localX = *localY = 0;
        return;
    }
    float dx = worldX - bone->worldX, dy = worldY - bone->worldY;
    *localX = (bone->d * dx - bone->b * dy) / determinant;
    *localY = (bone->a * dy - bone->c * dx) / determinant;
}

void spSlot_setAttachment(spSlot* slot, spAttachment* attachment) {
    // Setting the attachment already shown must not restart its time, so a caller may repeat the
    // same call on every frame.
    if (slot->attachment == attachment) return;
    slot->attachment = attachment;
    slot->attachmentTime = slot->skeleton ? slot->skeleton->time : 0;
}

// The skeleton's clock minus the stamp left by spSlot_setAttachment: changed at 1.5 and asked at
// 2.0, it gives 0.5. It advances only through spSkeleton_update.
float spSlot_getAttachmentTime(const spSlot* slot) {
    return slot->skeleton ? slot->skeleton->time - slot->attachmentTime : 0;
}

void spSlot_setToSetupPose(spSlot* slot) {
    const spSlotData* data = slot->data;
    slot->r = data->r;
    slot->g = data->g;
    slot->b = data->b;
    slot->a = data->a;
    spAttachment* attachment = nullptr;
    // Resolved by name through the skeleton's current skin, so the same setup pose can show
    // different attachments under different skins. A name found in no skin leaves the slot empty.
    if (!data->attachmentName.empty() && slot->skeleton)
        attachment =
            spSkeleton_getAttachmentForSlotIndex(slot->skeleton, data->index, data->attachmentName.c_str());
    slot->attachment = nullptr;  // so that the attachment time restarts
    spSlot_setAttachment(slot, attachment);
}

// The skeleton, its bones and its slots point into data, which must therefore outlive them. Only
// the local setup pose is applied here; call spSkeleton_updateWorldTransform before reading world
// positions.
spSkeleton* spSkeleton_create(spSkeletonData* data) {
    if (!data) return nullptr;
    auto* skeleton = new spSkeleton;
    skeleton->data = data;
    skeleton->bones.reserve(data->bones.size());
    for (const auto& boneData : data->bones) {
        auto* bone = new spBone;
        bone->data = boneData.get();
        bone->skeleton = skeleton;
        // The reader puts parents before children, so the parent already exists.
        if (boneData->parent)
            bone->parent = skeleton->bones[static_cast<std::size_t>(boneData->parent->index)];
        skeleton->bones.push_back(bone);
    }
    skeleton->slots.reserve(data->slots.size());
    for (const auto& slotData : data->slots) {
        auto* slot = new spSlot;
        slot->data = slotData.get();
        slot->skeleton = skeleton;
        slot->bone = skeleton->bones[static_cast<std::size_t>(slotData->boneData->index)];
        skeleton->slots.push_back(slot);
    }
    // Copies the pointers, so reordering drawOrder leaves slots in data order and slot indices
    // stay valid.
    skeleton->drawOrder = skeleton->slots;
    spSkeleton_setToSetupPose(skeleton);
    return skeleton;
}

// Bones and slots are held as raw pointers and have to be deleted one by one. drawOrder repeats
// the slots' pointers and must not be deleted as well.
void spSkeleton_dispose(spSkeleton* skeleton) {
    if (!skeleton) return;
    for (spSlot* slot : skeleton->slots) delete slot;
    for (spBone* bone : skeleton->bones) delete bone;
    delete skeleton;
}

// Moves the clock only; no bone or slot is posed by it.
void spSkeleton_update(spSkeleton* skeleton, float deltaTime) {
    skeleton->time += deltaTime;
}

// One pass is enough because parents come before their children in bones; in another order a child
// would use its parent's transform from the previous update.
void spSkeleton_updateWorldTransform(spSkeleton* skeleton) {
    for (spBone* bone : skeleton->bones) spBone_updateWorldTransform(bone);
}

void spSkeleton_setToSetupPose(spSkeleton* skeleton) {
    spSkeleton_setBonesToSetupPose(skeleton);
    spSkeleton_setSlotsToSetupPose(skeleton);
}

void spSkeleton_setBonesToSetupPose(spSkeleton* skeleton) {
    for (spBone* bone : skeleton->bones) spBone_setToSetupPose(bone);
}

void spSkeleton_setSlotsToSetupPose(spSkeleton* skeleton) {
    // Also undoes any reordering of the draw order, not just the slots' colours and attachments.
    skeleton->drawOrder = skeleton->slots;
    for (spSlot* slot : skeleton->slots) spSlot_setToSetupPose(slot);
}

spBone* spSkeleton_findBone(const spSkeleton* skeleton, const char* name) {
    int index = spSkeleton_findBoneIndex(skeleton, name);
    return index < 0 ? nullptr : skeleton->bones[static_cast<std::size_t>(index)];
}

int spSkeleton_findBoneIndex(const spSkeleton* skeleton, const char* name) {
    return spSkeletonData_findBoneIndex(skeleton->data, name);
}

spSlot* spSkeleton_findSlot(const spSkeleton* skeleton, const char* name) {
    int index = spSkeleton_findSlotIndex(skeleton, name);
    return index < 0 ? nullptr : skeleton->slots[static_cast<std::size_t>(index)];
}

int spSkeleton_findSlotIndex(const spSkeleton* skeleton, const char* name) {
    return spSkeletonData_findSlotIndex(skeleton->data, name);
}

// Only the given skin is searched here, without the fallback to the default skin: a slot for which
// it has no match keeps what it shows. A null skin changes no slot, only later lookups.
void spSkeleton_setSkin(spSkeleton* skeleton, spSkin* skin) {
    if (skin) {
        // Slots keep what they show under the new skin's attachment of the same name; empty slots
        // take their setup attachment from it.
        for (spSlot* slot : skeleton->slots) {
            const std::string& name = slot->attachment ? slot->attachment->name : slot->data->attachmentName;
            if (name.empty()) continue;
            if (spAttachment* attachment = spSkin_getAttachment(skin, slot->data->index, name.c_str()))
                spSlot_setAttachment(slot, attachment);
        }
    }
    skeleton->skin = skin;
}

// Returns 1 when the skin was set, or 0 for an unknown name, which leaves the current skin in
// place.
int spSkeleton_setSkinByName(spSkeleton* skeleton, const char* skinName) {
    spSkin* skin = spSkeletonData_findSkin(skeleton->data, skinName);
    if (!skin) return 0;
    spSkeleton_setSkin(skeleton, skin);
    return 1;
}

spAttachment* spSkeleton_getAttachmentForSlotName(const spSkeleton* skeleton, const char* slotName,
                                                  const char* attachmentName) {
    int slotIndex = spSkeletonData_findSlotIndex(skeleton->data, slotName);
    return slotIndex < 0 ? nullptr
                         : spSkeleton_getAttachmentForSlotIndex(skeleton, slotIndex, attachmentName);
}

spAttachment* spSkeleton_getAttachmentForSlotIndex(const spSkeleton* skeleton, int slotIndex,
                                                   const char* attachmentName) {
    if (!attachmentName) return nullptr;
    // An attachment in the current skin hides the one with the same slot and name in the default
    // skin, so a skin needs to hold only what differs.
    if (skeleton->skin)
        if (spAttachment* attachment = spSkin_getAttachment(skeleton->skin, slotIndex, attachmentName))
            return attachment;
    return spSkin_getAttachment(skeleton->data->defaultSkin, slotIndex, attachmentName);
}

// Returns 1 on success and 0 when the slot or the attachment is unknown, in which case the slot is
// left as it was. A null attachmentName empties the slot and counts as success.
int spSkeleton_setAttachment(spSkeleton* skeleton, const char* slotName, const char* attachmentName) {
    spSlot* slot = spSkeleton_findSlot(skeleton, slotName);
    if (!slot) return 0;
    if (!attachmentName) {
        spSlot_setAttachment(slot, nullptr);
        return 1;
    }
    spAttachment* attachment =
        spSkeleton_getAttachmentForSlotIndex(skeleton, slot->data->index, attachmentName);
    if (!attachment) return 0;
    spSlot_setAttachment(slot, attachment);
    return 1;
}
