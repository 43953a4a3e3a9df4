// Animation state: tracks of queued animations played over a skeleton, mixed when one animation
// replaces another, reporting start, end, complete and user events to listeners.
#pragma once

#include <map>
#include <utility>
#include <vector>

struct spAnimation;
struct spEvent;
struct spSkeleton;
struct spSkeletonData;

// Mix durations between pairs of animations, and the default for pairs not listed.
struct spAnimationStateData {
    spSkeletonData* skeletonData = nullptr;  // not owned
    float defaultMix = 0;
    std::map<std::pair<const spAnimation*, const spAnimation*>, float> mixes;
};
spAnimationStateData* spAnimationStateData_create(spSkeletonData* skeletonData);
void spAnimationStateData_dispose(spAnimationStateData* data);
void spAnimationStateData_setMixByName(spAnimationStateData* data, const char* fromName, const char* toName,
                                       float duration);  // unknown names are ignored
void spAnimationStateData_setMix(spAnimationStateData* data, const spAnimation* from, const spAnimation* to,
                                 float duration);
float spAnimationStateData_getMix(const spAnimationStateData* data, const spAnimation* from,
                                  const spAnimation* to);

enum spEventType {
    SP_ANIMATION_START = 0,     // the entry became its track's current entry
    SP_ANIMATION_END = 1,       // the entry stopped being current (replaced, cleared or ran out)
    SP_ANIMATION_COMPLETE = 2,  // the entry reached the end of its animation (each loop)
    SP_ANIMATION_EVENT = 3,     // a user event of the animation fired
};

struct spAnimationState;
struct spTrackEntry;

// event is set for SP_ANIMATION_EVENT only; loopCount for SP_ANIMATION_COMPLETE (1 for the first).
typedef void (*spAnimationStateListener)(spAnimationState* state, int trackIndex, spEventType type,
                                         spEvent* event, int loopCount);

struct spTrackEntry {
    spAnimationState* state = nullptr;
    spTrackEntry* next = nullptr;      // queued after this one (owned by the queue)
    spTrackEntry* previous = nullptr;  // being mixed out while this one mixes in
    spAnimation* animation = nullptr;
    bool loop = false;
    float delay = 0;      // seconds on the preceding entry's clock before this one starts
    float time = 0;       // seconds played (times the entry's timeScale)
    float lastTime = -1;  // time of the last apply (-1: not applied yet)
    float endTime = 0;    // the animation's duration
    float timeScale = 1;
    float mixTime = 0, mixDuration = 0;
    float mix = 1;  // how much of this entry the pose shows (1: all)
    spAnimationStateListener listener = nullptr;
    void* rendererObject = nullptr;  // the host's, freed by the host's disposer if it sets one
};
// The runtime's default disposal of an entry (the entry only; rendererObject is the host's).
void spTrackEntry_dispose(spTrackEntry* entry);

struct spAnimationState {
    spAnimationStateData* data = nullptr;  // not owned
    float timeScale = 1;
    spAnimationStateListener listener = nullptr;
    void* rendererObject = nullptr;
    // Called for every entry the state lets go of; the default is spTrackEntry_dispose.
    void (*disposeTrackEntry)(spTrackEntry* entry) = spTrackEntry_dispose;
    std::vector<spTrackEntry*> tracks;  // current entry per track index, null for an empty track
};

// Track indexes above this are refused (tracks are a dense list).
constexpr int SP_MAX_TRACKS = 64;

spAnimationState* spAnimationState_create(spAnimationStateData* data);
void spAnimationState_dispose(spAnimationState* state);
// Advances every track by delta × timeScale. A queued entry starts once an apply has played its
// predecessor up to the entry's delay (so the predecessor's events and completion come first);
// an entry that does not loop and has nothing queued ends once an apply has played it to its end.
void spAnimationState_update(spAnimationState* state, float delta);
// Poses the skeleton from every track, lower tracks first; reports the user events of the span
// played since the last apply, then completion when the span reached the animation's end.
// Listeners run after the state has finished its own changes, and may set, add or clear animations
// or dispose the state.
void spAnimationState_apply(spAnimationState* state, spSkeleton* skeleton);
void spAnimationState_clearTracks(spAnimationState* state);
void spAnimationState_clearTrack(spAnimationState* state, int trackIndex);
// Makes the animation the track's current entry now, dropping what was queued; null for a bad
// track index or no animation. Mixes from the previous current entry.
spTrackEntry* spAnimationState_setAnimation(spAnimationState* state, int trackIndex, spAnimation* animation,
                                            int loop);
spTrackEntry* spAnimationState_setAnimationByName(spAnimationState* state, int trackIndex,
                                                  const char* animationName, int loop);
// Queues the animation after the track's last entry. delay > 0: seconds after that entry starts;
// delay <= 0: when that entry reaches its end, less the mix duration, plus delay. On an empty track
// the entry starts at once.
spTrackEntry* spAnimationState_addAnimation(spAnimationState* state, int trackIndex, spAnimation* animation,
                                            int loop, float delay);
spTrackEntry* spAnimationState_addAnimationByName(spAnimationState* state, int trackIndex,
                                                  const char* animationName, int loop, float delay);
// The track's current entry, null when empty or beyond the tracks.
spTrackEntry* spAnimationState_getCurrent(const spAnimationState* state, int trackIndex);
