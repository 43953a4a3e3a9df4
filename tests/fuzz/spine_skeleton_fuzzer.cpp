// Skeletons and their atlases arrive with updates: both texts must read or fail cleanly, and what
// reads must pose, animate and give world vertices without stepping outside its lists. The input is
// the atlas text, then a NUL byte, then the skeleton JSON (read without an atlas when the atlas
// part does not read).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sim/spine/Runtime.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// Keeps the computed sums alive so that the reads are not optimised away.
volatile double g_sink;

// Poses the bones first, since the vertex functions work from world transforms, then fills one
// scratch buffer per slot in draw order. The returned sum mixes in values read back from the
// buffer, so the reads have a use; its value means nothing.
double drawAll(spSkeleton* skeleton, std::vector<float>* buffer) {
    double sum = 0;
    spSkeleton_updateWorldTransform(skeleton);
    for (spSlot* slot : skeleton->drawOrder) {
        spAttachment* attachment = slot->attachment;
        int length = spAttachment_worldVerticesLength(attachment);
        // Past this check the buffer holds at least one float, which the read of element 0 after
        // the switch relies on.
        if (length <= 0) continue;
        // Sized to exactly the reported length and zeroed, so a type the switch does not handle
        // adds 0.
        buffer->assign(static_cast<std::size_t>(length), 0);
        switch (attachment->type) {
            case SP_ATTACHMENT_REGION:
                spRegionAttachment_computeWorldVertices(static_cast<spRegionAttachment*>(attachment),
                                                        slot->bone, buffer->data());
                break;
            case SP_ATTACHMENT_MESH: {
                auto* mesh = static_cast<spMeshAttachment*>(attachment);
                spMeshAttachment_computeWorldVertices(mesh, slot, buffer->data());
                // Vertices lie as x, y pairs, so triangle index 3 reads element 6 here, and
                // element 7 (the y) in the skinned case. The indices come from the skeleton, and
                // operator[] does not check them: one past the vertices would read outside the
                // buffer.
                for (int i = 0; i < mesh->trianglesCount; ++i)
                    sum +=
                        (*buffer)[static_cast<std::size_t>(mesh->triangles[static_cast<std::size_t>(i)]) * 2];
                break;
            }
            case SP_ATTACHMENT_SKINNED_MESH: {
                auto* mesh = static_cast<spSkinnedMeshAttachment*>(attachment);
                spSkinnedMeshAttachment_computeWorldVertices(mesh, slot, buffer->data());
                for (int i = 0; i < mesh->trianglesCount; ++i)
                    sum +=
                        (*buffer)[static_cast<std::size_t>(mesh->triangles[static_cast<std::size_t>(i)]) * 2 +
                                  1];
                break;
            }
            default:
                break;
        }
        sum += (*buffer)[0];
    }
    return sum;
}

// Runs inside the state's own calls, so track 1 can vanish while the state is still working. The
// rendererObject must point to a live double, because event values are added through it.
void notice(spAnimationState* state, int track, spEventType type, spEvent* event, int) {
    // Changing the tracks from inside a notice, as script listeners do.
    if (type == SP_ANIMATION_COMPLETE && track == 0) spAnimationState_clearTrack(state, 1);
    if (event) *static_cast<double*>(state->rendererObject) += event->intValue + event->stringValue.size();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bolt::fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const char* text = reinterpret_cast<const char*>(bytes);
    const char* split = static_cast<const char*>(std::memchr(text, 0, size));
    // For "ab", NUL, "{}" the size is 5: the atlas length is 2, the JSON starts at offset 3 and
    // its length is 5 - 2 - 1 = 2. Without a NUL the whole input is JSON; a leading NUL also means
    // no atlas.
    std::size_t atlasLength = split ? static_cast<std::size_t>(split - text) : 0;
    const char* json = split ? split + 1 : text;
    std::size_t jsonLength = split ? size - atlasLength - 1 : size;

    spAtlas* atlas = atlasLength ? spAtlas_create(text, static_cast<int>(atlasLength), "", nullptr) : nullptr;
    spSkeletonJson* reader = spSkeletonJson_create(atlas);
    spSkeletonData* data = spSkeletonJson_readSkeletonData(reader, json, static_cast<int>(jsonLength));
    spSkeletonJson_dispose(reader);
    if (data) {
        double sum = 0;
        std::vector<float> buffer;
        spSkeleton* skeleton = spSkeleton_create(data);
        for (const auto& skin : data->skins) {
            spSkeleton_setSkinByName(skeleton, skin->name.c_str());
            sum += drawAll(skeleton, &buffer);
        }
        spAnimationStateData* stateData = spAnimationStateData_create(data);
        // With a 0.1 second mix, the steps of 0 and 0.016 land inside the blend from the previous
        // animation and the 0.25 step passes its end.
        stateData->defaultMix = 0.1f;
        spAnimationState* state = spAnimationState_create(stateData);
        state->rendererObject = &sum;
        state->listener = notice;
        // At most 8 animations of 5 steps each, which bounds the time one input can take.
        for (std::size_t i = 0; i < data->animations.size() && i < 8; ++i) {
            spAnimation* animation = data->animations[i].get();
            spAnimation_apply(animation, skeleton, -1, animation->duration * 0.5f, 0, nullptr);
            // Track 0 loops, so a short animation can complete repeatedly over the 4.266 seconds
            // stepped below, and each completion clears track 1 through the listener.
            spAnimationState_setAnimation(state, 0, animation, 1);
            spAnimationState_addAnimation(state, 1, animation, 0, 0);
            for (float delta : {0.0f, 0.016f, 0.25f, 1.0f, 3.0f}) {
                spAnimationState_update(state, delta);
                spAnimationState_apply(state, skeleton);
                sum += drawAll(skeleton, &buffer);
            }
        }
        // Released in reverse order of creation, each object before the one it was made from; the
        // atlas goes last.
        spAnimationState_dispose(state);
        spAnimationStateData_dispose(stateData);
        spSkeleton_dispose(skeleton);
        spSkeletonData_dispose(data);
        g_sink = sum;
    }
    spAtlas_dispose(atlas);
    return 0;
}
