/*
 * Finds and frees parts of the shared skeleton description. The by-name finders for bones, slots,
 * skins, events and animations go through two templates that scan a list from the front, so the
 * first of equal names wins. The pointers they return stay owned by the data and die with it.
 */
#include "sim/spine/SkeletonData.h"

#include <cstring>

#include "sim/spine/Animation.h"
#include "sim/spine/Attachment.h"

// Defined here, with Animation.h and Attachment.h included, because the header only
// forward-declares the types its unique_ptrs delete.
spSkin::~spSkin() = default;
spSkeletonData::~spSkeletonData() = default;

void spSkin_addAttachment(spSkin* skin, int slotIndex, const char* name, spAttachment* attachment) {
    // reset deletes an attachment already stored under this key, so older pointers to it dangle
    // afterwards.
    skin->attachments[{slotIndex, name ? name : ""}].reset(attachment);
}

spAttachment* spSkin_getAttachment(const spSkin* skin, int slotIndex, const char* name) {
    // A null skin or name counts as not found.
    if (!skin || !name) return nullptr;
    auto found = skin->attachments.find({slotIndex, name});
    return found == skin->attachments.end() ? nullptr : found->second.get();
}

void spSkeletonData_dispose(spSkeletonData* data) {
    delete data;
}

namespace {

// Index of the first element whose name equals name, -1 when none (or no name).
template <typename List>
int indexByName(const List& list, const char* name) {
    if (!name) return -1;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]->name == name) return static_cast<int>(i);
    return -1;
}

template <typename List>
auto findByName(const List& list, const char* name) -> decltype(list[0].get()) {
    // Searches by index first, so both kinds of finder agree on which element matches.
    int index = indexByName(list, name);
    return index < 0 ? nullptr : list[static_cast<std::size_t>(index)].get();
}

}  // namespace

spBoneData* spSkeletonData_findBone(const spSkeletonData* data, const char* name) {
    return findByName(data->bones, name);
}
int spSkeletonData_findBoneIndex(const spSkeletonData* data, const char* name) {
    return indexByName(data->bones, name);
}
spSlotData* spSkeletonData_findSlot(const spSkeletonData* data, const char* name) {
    return findByName(data->slots, name);
}
int spSkeletonData_findSlotIndex(const spSkeletonData* data, const char* name) {
    return indexByName(data->slots, name);
}
spSkin* spSkeletonData_findSkin(const spSkeletonData* data, const char* name) {
    return findByName(data->skins, name);
}
spEventData* spSkeletonData_findEvent(const spSkeletonData* data, const char* name) {
    return findByName(data->events, name);
}
spAnimation* spSkeletonData_findAnimation(const spSkeletonData* data, const char* name) {
    return findByName(data->animations, name);
}
