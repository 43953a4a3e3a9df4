/*
 * Plays queued animations on numbered tracks, cross-fades when one replaces another, and tells
 * listeners what happened. A host alternates update, which advances clocks and switches or ends
 * entries, with apply, which poses the skeleton and records in lastTime how far each entry has
 * been shown; update relies on that record to decide when to switch. Both, like the set, add and
 * clear calls, only queue notices and released entries while they work, then finish with deliver.
 * Listeners therefore find the tracks in a settled state, and any entry or state pointer may be
 * gone once a call has delivered.
 */
#include "sim/spine/AnimationState.h"

#include <climits>
#include <cmath>

#include "sim/spine/Animation.h"
#include "sim/spine/SkeletonData.h"

spAnimationStateData* spAnimationStateData_create(spSkeletonData* skeletonData) {
    auto* data = new spAnimationStateData;
    data->skeletonData = skeletonData;
    return data;
}

void spAnimationStateData_dispose(spAnimationStateData* data) {
    delete data;
}

void spAnimationStateData_setMixByName(spAnimationStateData* data, const char* fromName, const char* toName,
                                       float duration) {
    // Without skeleton data there is nothing to look names up in.
    if (!data->skeletonData) return;
    const spAnimation* from = spSkeletonData_findAnimation(data->skeletonData, fromName);
    const spAnimation* to = spSkeletonData_findAnimation(data->skeletonData, toName);
    if (from && to) spAnimationStateData_setMix(data, from, to, duration);
}

void spAnimationStateData_setMix(spAnimationStateData* data, const spAnimation* from, const spAnimation* to,
                                 float duration) {
    // The pair is ordered, so the way back needs its own entry. A negative or non-finite duration
    // is stored as 0, which still counts as listed and forces a hard cut even when defaultMix is
    // positive.
    data->mixes[{from, to}] = std::isfinite(duration) && duration > 0 ? duration : 0;
}

float spAnimationStateData_getMix(const spAnimationStateData* data, const spAnimation* from,
                                  const spAnimation* to) {
    auto found = data->mixes.find({from, to});
    return found != data->mixes.end() ? found->second : data->defaultMix;
}

void spTrackEntry_dispose(spTrackEntry* entry) {
    delete entry;
}

namespace {

// Listeners may change the tracks (set, add or clear animations) or dispose the state. So the
// state never calls out while it changes its tracks: every operation first does all of its work,
// queueing what happened, then delivers the queue; entries that left the tracks are disposed only
// once nothing can reach them any more, after the delivery.
struct Notice {
    // Remains valid during delivery even if the entry has left its track, since disposal waits
    // until the queue is done.
    spTrackEntry* entry;
    int trackIndex;
    spEventType type;
    spEvent* event;
    int loopCount;
};

// A listener that starts a new animation from every start notice would feed the queue for ever;
// one delivery ends after this many notices.
constexpr std::size_t kMaxNoticesPerDelivery = 100000;

// Adds the private queues to the public struct. The base has no virtual destructor, so the object
// must be deleted as a StateImpl, as destroy does.
struct StateImpl : spAnimationState {
    std::vector<Notice> notices;
    // Entries already off the tracks, waiting for disposal.
    std::vector<spTrackEntry*> released;
    // Scratch list for apply, emptied for each track.
    std::vector<spEvent*> firedEvents;
    // Set while listeners run; nested operations then leave their notices to the delivery in
    // progress.
    bool delivering = false;
    bool disposeRequested = false;
};

StateImpl* impl(spAnimationState* state) {
    // Valid only for states made by spAnimationState_create, which allocates a StateImpl.
    return static_cast<StateImpl*>(state);
}

void notice(StateImpl* state, spTrackEntry* entry, int trackIndex, spEventType type, spEvent* event = nullptr,
            int loopCount = 0) {
    state->notices.push_back(Notice{entry, trackIndex, type, event, loopCount});
}

void release(StateImpl* state, spTrackEntry* entry) {
    if (!entry) return;
    // The entry being mixed out hangs only on this link, so it goes along. Cutting the link first
    // keeps it from being released a second time.
    if (spTrackEntry* previous = entry->previous) {
        entry->previous = nullptr;
        release(state, previous);
    }
    state->released.push_back(entry);
}

// Releases the entries queued after entry (not entry itself).
void releaseQueue(StateImpl* state, spTrackEntry* entry) {
    spTrackEntry* next = entry->next;
    entry->next = nullptr;
    while (next) {
        // The successor is saved before the link is cut, or the rest of the queue would be lost.
        spTrackEntry* after = next->next;
        next->next = nullptr;
        release(state, next);
        next = after;
    }
}

// Frees the tracks without queueing end notices; each entry goes through the host's disposer,
// including those already waiting in released.
void destroy(StateImpl* state) {
    for (spTrackEntry*& entry : state->tracks) {
        if (entry) {
            releaseQueue(state, entry);
            release(state, entry);
            entry = nullptr;
        }
    }
    for (spTrackEntry* entry : state->released) state->disposeTrackEntry(entry);
    delete state;
}

// Delivers the queued notices, then disposes what was released. *watch (when given) is set to null
// when that entry was among the disposed. Returns false when a listener disposed the state.
bool deliver(StateImpl* state, spTrackEntry** watch = nullptr) {
    // A call made from inside a listener stops here. Its notices are already in the queue, and the
    // outer loop reaches them because it rereads the size on each turn.
    if (state->delivering) return true;
    state->delivering = true;
    for (std::size_t i = 0; i < state->notices.size() && i < kMaxNoticesPerDelivery; ++i) {
        // Copied, because a listener may add notices and make the vector reallocate.
        Notice notice = state->notices[i];
        if (notice.entry->listener)
            notice.entry->listener(state, notice.trackIndex, notice.type, notice.event, notice.loopCount);
        // A dispose during delivery only sets this flag, so the state can still be read here, but
        // no further listener is called.
        if (state->disposeRequested) break;
        if (state->listener)
            state->listener(state, notice.trackIndex, notice.type, notice.event, notice.loopCount);
        if (state->disposeRequested) break;
    }
    // Also drops notices left over when the limit was reached.
    state->notices.clear();
    state->delivering = false;
    if (state->disposeRequested) {
        if (watch) *watch = nullptr;
        // The state no longer exists after this; callers must not touch it.
        destroy(state);
        return false;
    }
    std::vector<spTrackEntry*> released;
    // Swapped out first, so a disposer that calls back into the state adds to a fresh list instead
    // of the one being walked.
    released.swap(state->released);
    for (spTrackEntry* entry : released) {
        if (watch && *watch == entry) *watch = nullptr;
        state->disposeTrackEntry(entry);
    }
    return true;
}

spTrackEntry* newEntry(StateImpl* state, spAnimation* animation, int loop) {
    auto* entry = new spTrackEntry;
    entry->state = state;
    entry->animation = animation;
    entry->loop = loop != 0;
    // A copy of the duration. lastTime keeps its default of -1, which makes the first apply
    // include events at 0.
    entry->endTime = animation->duration;
    return entry;
}

bool validTrack(int trackIndex) {
    return trackIndex >= 0 && trackIndex < SP_MAX_TRACKS;
}

// May grow the list, filling gaps with null. Growth moves the elements, so a reference from an
// earlier call must not be kept across it.
spTrackEntry*& track(StateImpl* state, int trackIndex) {
    if (state->tracks.size() <= static_cast<std::size_t>(trackIndex))
        state->tracks.resize(static_cast<std::size_t>(trackIndex) + 1, nullptr);
    return state->tracks[static_cast<std::size_t>(trackIndex)];
}

// Makes entry current on the track; the entry it replaces ends and mixes out when the pair has a
// mix duration. Its queue must already be released or be entry itself.
void setCurrent(StateImpl* state, int trackIndex, spTrackEntry* entry) {
    spTrackEntry*& current = track(state, trackIndex);
    if (spTrackEntry* old = current) {
        old->next = nullptr;
        // The end of the old entry is queued before the start of the new one, and listeners hear
        // them in that order.
        notice(state, old, trackIndex, SP_ANIMATION_END);
        // Only the last animation mixes out: an older mix still running stops here.
        if (spTrackEntry* older = old->previous) {
            old->previous = nullptr;
            release(state, older);
        }
        // With A still fading into B when C arrives, A is released and B becomes the one that
        // fades out. A duration of 0 releases B at once.
        entry->mixDuration = spAnimationStateData_getMix(state->data, old->animation, entry->animation);
        entry->mixTime = 0;
        if (entry->mixDuration > 0)
            entry->previous = old;
        else
            release(state, old);
    }
    current = entry;
    notice(state, entry, trackIndex, SP_ANIMATION_START);
}

// Changes the track and queues the end notice, but leaves delivery to the caller. Entries that
// were still waiting in the queue go without a notice because they never started.
void clearTrackQuietly(StateImpl* state, int trackIndex) {
    if (!validTrack(trackIndex) || static_cast<std::size_t>(trackIndex) >= state->tracks.size()) return;
    spTrackEntry*& current = state->tracks[static_cast<std::size_t>(trackIndex)];
    if (!current) return;
    notice(state, current, trackIndex, SP_ANIMATION_END);
    releaseQueue(state, current);
    release(state, current);
    current = nullptr;
}

}  // namespace

spAnimationState* spAnimationState_create(spAnimationStateData* data) {
    if (!data) return nullptr;
    auto* state = new StateImpl;
    state->data = data;
    return state;
}

void spAnimationState_dispose(spAnimationState* state) {
    if (!state) return;
    StateImpl* self = impl(state);
    if (self->delivering) {
        // A listener disposes the state: the delivery in progress finishes the job.
        self->disposeRequested = true;
        return;
    }
    // Disposing outside a delivery sends no notices.
    destroy(self);
}

void spAnimationState_update(spAnimationState* state, float delta) {
    StateImpl* self = impl(state);
    delta *= state->timeScale;
    // No listener runs inside this loop, so the list and its entries cannot change except through
    // the calls made here.
    for (std::size_t i = 0; i < state->tracks.size(); ++i) {
        spTrackEntry* current = state->tracks[i];
        if (!current) continue;
        current->time += delta * current->timeScale;
        if (spTrackEntry* previous = current->previous) {
            previous->time += delta * previous->timeScale;
            // The fade follows the state's clock; an entry's own timeScale does not stretch it.
            current->mixTime += delta;
        }
        // Suppose the delay is 1, the last apply was at 1.125 and this update brings the clock to
        // 1.25: the next entry becomes current with 0.25 already played. Had the last apply been
        // at 0.875, the switch would wait for another apply.
        if (spTrackEntry* next = current->next) {
            // The switch waits until an apply has shown the current entry up to the start, so its
            // events and completion up to there are reported before it ends.
            if (current->lastTime >= next->delay) {
                // The time played past the start carries over, so the result does not depend on
                // how the time was cut into frames.
                next->time = current->time - next->delay;
                setCurrent(self, static_cast<int>(i), next);
            }
        } else if (!current->loop && current->lastTime >= current->endTime) {
            // Waiting for lastTime rather than time ensures the final pose was applied. A
            // zero-length animation also gets its one apply, as lastTime starts at -1.
            clearTrackQuietly(self, static_cast<int>(i));
        }
    }
    deliver(self);
}

void spAnimationState_apply(spAnimationState* state, spSkeleton* skeleton) {
    StateImpl* self = impl(state);
    for (std::size_t i = 0; i < state->tracks.size(); ++i) {
        spTrackEntry* current = state->tracks[i];
        if (!current) continue;
        int trackIndex = static_cast<int>(i);
        self->firedEvents.clear();
        float lastTime = current->lastTime, time = current->time, endTime = current->endTime;
        if (spTrackEntry* previous = current->previous) {
            // The outgoing animation is posed at full strength first, as the base the current one
            // mixes into. It gets no event list, so an entry that has already been reported as
            // ended fires nothing more.
            spAnimation_apply(previous->animation, skeleton, previous->lastTime, previous->time,
                              previous->loop, nullptr);
            previous->lastTime = previous->time;
            // With 0.1 of 0.4 seconds mixed, the current animation contributes a quarter. On
            // reaching 1 the outgoing entry has been posed for the last time and is let go.
            float alpha = current->mixDuration > 0 ? current->mixTime / current->mixDuration : 1;
            if (alpha >= 1) {
                alpha = 1;
                current->previous = nullptr;
                release(self, previous);
            }
            current->mix = alpha;
            spAnimation_mix(current->animation, skeleton, lastTime, time, current->loop, &self->firedEvents,
                            alpha);
        } else {
            current->mix = 1;
            spAnimation_apply(current->animation, skeleton, lastTime, time, current->loop,
                              &self->firedEvents);
        }
        for (spEvent* event : self->firedEvents) notice(self, current, trackIndex, SP_ANIMATION_EVENT, event);
        // A loop completes when the span crosses a multiple of endTime. The unplayed mark -1 is
        // raised to 0 first, as it would otherwise count as an earlier loop and report a
        // completion on the first apply. Without looping, only the apply that first reaches the
        // end qualifies.
        bool completed;
        if (current->loop)
            completed =
                endTime > 0 && std::floor(std::max(lastTime, 0.0f) / endTime) < std::floor(time / endTime);
        else
            completed = lastTime < endTime && time >= endTime;
        if (completed) {
            // Several loops in one step give a single notice carrying the total: with endTime 2,
            // going from 1.5 to 4.5 reports 2. The cap avoids converting a value that an int
            // cannot hold.
            double loops = endTime > 0 ? std::floor(time / endTime) : 1;
            notice(self, current, trackIndex, SP_ANIMATION_COMPLETE, nullptr,
                   loops >= INT_MAX ? INT_MAX : static_cast<int>(loops));
        }
        // Moved only after the span has been used for the events and the completion test; the next
        // update reads it to decide on switching.
        current->lastTime = time;
    }
    deliver(self);
}

void spAnimationState_clearTracks(spAnimationState* state) {
    StateImpl* self = impl(state);
    // All tracks are emptied before the one delivery, so a listener never sees some of them still
    // waiting to be cleared.
    for (std::size_t i = 0; i < state->tracks.size(); ++i) clearTrackQuietly(self, static_cast<int>(i));
    deliver(self);
}

void spAnimationState_clearTrack(spAnimationState* state, int trackIndex) {
    StateImpl* self = impl(state);
    clearTrackQuietly(self, trackIndex);
    deliver(self);
}

spTrackEntry* spAnimationState_setAnimation(spAnimationState* state, int trackIndex, spAnimation* animation,
                                            int loop) {
    if (!animation || !validTrack(trackIndex)) return nullptr;
    StateImpl* self = impl(state);
    // Must come before setCurrent, which cuts the old entry's next link and would leave the queued
    // entries unreachable.
    if (spTrackEntry* current = track(self, trackIndex)) releaseQueue(self, current);
    spTrackEntry* entry = newEntry(self, animation, loop);
    setCurrent(self, trackIndex, entry);
    // A listener may replace the new entry or dispose the state before this returns; entry is then
    // nulled if it was disposed, and the caller gets null.
    deliver(self, &entry);
    return entry;
}

spTrackEntry* spAnimationState_setAnimationByName(spAnimationState* state, int trackIndex,
                                                  const char* animationName, int loop) {
    spAnimation* animation = spSkeletonData_findAnimation(state->data->skeletonData, animationName);
    // A null lookup result is refused by the animation check there, leaving the track as it was.
    return spAnimationState_setAnimation(state, trackIndex, animation, loop);
}

spTrackEntry* spAnimationState_addAnimation(spAnimationState* state, int trackIndex, spAnimation* animation,
                                            int loop, float delay) {
    if (!animation || !validTrack(trackIndex) || !std::isfinite(delay)) return nullptr;
    StateImpl* self = impl(state);
    spTrackEntry* entry = newEntry(self, animation, loop);
    spTrackEntry* last = track(self, trackIndex);
    if (last) {
        while (last->next) last = last->next;
        last->next = entry;
        // With a last entry of 2 seconds and a mix of 0.25, delay 0 becomes 1.75, so the fade
        // finishes as that entry ends; delay -0.5 becomes 1.25. For a looping entry endTime is the
        // end of its first loop. The mix duration is read now, so changing it later does not move
        // the start.
        if (delay <= 0)
            delay += last->endTime - spAnimationStateData_getMix(state->data, last->animation, animation);
        entry->delay = delay;
    } else {
        // With nothing to wait for, the delay is not used.
        setCurrent(self, trackIndex, entry);
    }
    deliver(self, &entry);
    return entry;
}

spTrackEntry* spAnimationState_addAnimationByName(spAnimationState* state, int trackIndex,
                                                  const char* animationName, int loop, float delay) {
    spAnimation* animation = spSkeletonData_findAnimation(state->data->skeletonData, animationName);
    return spAnimationState_addAnimation(state, trackIndex, animation, loop, delay);
}

spTrackEntry* spAnimationState_getCurrent(const spAnimationState* state, int trackIndex) {
    // Checks against the current size instead of calling track, so asking about an unused track
    // does not grow the list.
    if (trackIndex < 0 || static_cast<std::size_t>(trackIndex) >= state->tracks.size()) return nullptr;
    return state->tracks[static_cast<std::size_t>(trackIndex)];
}
