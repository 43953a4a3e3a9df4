#include "sim/spine/AnimationState.h"

spAnimationStateData* spAnimationStateData_create(spSkeletonData* skeletonData) {
    auto* data = new spAnimationStateData;
    data->skeletonData = skeletonData;
    return data;
}
void spAnimationStateData_dispose(spAnimationStateData* data) { delete data; }
void spAnimationStateData_setMixByName(spAnimationStateData*, const char*, const char*, float) {}
void spAnimationStateData_setMix(spAnimationStateData*, const spAnimation*, const spAnimation*, float) {}
float spAnimationStateData_getMix(const spAnimationStateData* data, const spAnimation*, const spAnimation*) {
    return data->defaultMix;
}
void spTrackEntry_dispose(spTrackEntry* entry) { delete entry; }
spAnimationState* spAnimationState_create(spAnimationStateData* data) {
    auto* state = new spAnimationState;
    state->data = data;
    return state;
}
void spAnimationState_dispose(spAnimationState* state) { delete state; }
void spAnimationState_update(spAnimationState*, float) {}
void spAnimationState_apply(spAnimationState*, spSkeleton*) {}
void spAnimationState_clearTracks(spAnimationState*) {}
void spAnimationState_clearTrack(spAnimationState*, int) {}
spTrackEntry* spAnimationState_setAnimation(spAnimationState*, int, spAnimation*, int) { return nullptr; }
spTrackEntry* spAnimationState_setAnimationByName(spAnimationState*, int, const char*, int) { return nullptr; }
spTrackEntry* spAnimationState_addAnimation(spAnimationState*, int, spAnimation*, int, float) { return nullptr; }
spTrackEntry* spAnimationState_addAnimationByName(spAnimationState*, int, const char*, int, float) { return nullptr; }
spTrackEntry* spAnimationState_getCurrent(const spAnimationState*, int) { return nullptr; }
