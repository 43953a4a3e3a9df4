// The shared, read-only description of a skeleton: bones, slots, skins, events and animations.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct spAttachment;
struct spAnimation;

struct spBoneData {
    int index = 0;
    std::string name;
    spBoneData* parent = nullptr;  // earlier in the bone list
    float length = 0;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;  // setup pose, relative to the parent
};

struct spSlotData {
    int index = 0;
    std::string name;
    spBoneData* boneData = nullptr;
    float r = 1, g = 1, b = 1, a = 1;
    std::string attachmentName;  // setup attachment, empty for none
    bool additiveBlending = false;
};

// Attachments by (slot index, attachment name).
struct spSkin {
    std::string name;
    std::map<std::pair<int, std::string>, std::unique_ptr<spAttachment>> attachments;
    ~spSkin();
};
// Takes ownership of the attachment (a previous one under the same key is replaced).
void spSkin_addAttachment(spSkin* skin, int slotIndex, const char* name, spAttachment* attachment);
spAttachment* spSkin_getAttachment(const spSkin* skin, int slotIndex, const char* name);

struct spEventData {
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

struct spSkeletonData {
    std::vector<std::unique_ptr<spBoneData>> bones;  // parents before children
    std::vector<std::unique_ptr<spSlotData>> slots;  // setup draw order
    std::vector<std::unique_ptr<spSkin>> skins;
    spSkin* defaultSkin = nullptr;  // one of skins, or null
    std::vector<std::unique_ptr<spEventData>> events;
    std::vector<std::unique_ptr<spAnimation>> animations;
    float width = 0, height = 0;
    ~spSkeletonData();
};

void spSkeletonData_dispose(spSkeletonData* data);
spBoneData* spSkeletonData_findBone(const spSkeletonData* data, const char* name);
int spSkeletonData_findBoneIndex(const spSkeletonData* data, const char* name);  // -1 when missing
spSlotData* spSkeletonData_findSlot(const spSkeletonData* data, const char* name);
int spSkeletonData_findSlotIndex(const spSkeletonData* data, const char* name);
spSkin* spSkeletonData_findSkin(const spSkeletonData* data, const char* name);
spEventData* spSkeletonData_findEvent(const spSkeletonData* data, const char* name);
spAnimation* spSkeletonData_findAnimation(const spSkeletonData* data, const char* name);
