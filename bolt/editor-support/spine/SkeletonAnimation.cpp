/*
 * Plays animations on a skeleton by pairing it with a runtime animation state, and passes that
 * state's events to listeners. The constructor builds the state and installs the hooks; update
 * then advances it, poses the skeleton and recomputes its world transforms. Events arrive through
 * stateListenerHook for the node's own listeners, while handleTrackEntryEvent serves those
 * recorded on a single track entry. If the state could not be built, _state stays null, and the
 * methods that play, clear or query tracks do nothing or return an empty result.
 */
#include "bolt/editor-support/spine/SkeletonAnimation.h"

#include <new>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/WarnedNames.h"
#include "sim/spine/Runtime.h"

namespace spine {

namespace {

void stateListenerHook(spAnimationState* state, int trackIndex, spEventType type, spEvent* event, int loopCount) {
    if (auto* node = static_cast<SkeletonAnimation*>(state->rendererObject))
        node->handleStateEvent(trackIndex, type, event, loopCount);
}

// The record goes first, as its pointer lives in the entry that is disposed last. For an entry
// without listeners the pointer is null, and deleting null does nothing.
void disposeTrackEntryHook(spTrackEntry* entry) {
    // The record was made with new: it holds callables whose destructors must run.
    delete static_cast<TrackEntryListeners*>(entry->rendererObject);
    entry->rendererObject = nullptr;
    spTrackEntry_dispose(entry);
}

// The type is the runtime's spEventType carried as an int, so the kTrackEvent constants must keep
// the same values. An unset listener is skipped, and an unknown type is ignored.
template <class Listeners>
void dispatch(const Listeners& listeners, int trackIndex, int type, spEvent* event, int loopCount) {
    switch (type) {
        case kTrackEventStart:
            if (listeners.start) listeners.start(trackIndex);
            break;
        case kTrackEventEnd:
            if (listeners.end) listeners.end(trackIndex);
            break;
        case kTrackEventComplete:
            if (listeners.complete) listeners.complete(trackIndex, loopCount);
            break;
        case kTrackEventUser:
            if (listeners.user) listeners.user(trackIndex, event);
            break;
        default:
            break;
    }
}

// The four listeners of one dispatch, copied: a listener may replace itself (or the others) while
// it runs, and the callable being run must outlive that.
struct ListenerSet {
    StartListener start;
    EndListener end;
    CompleteListener complete;
    EventListener user;
};

}  // namespace

SkeletonAnimation* SkeletonAnimation::createWithFile(const std::string& skeletonDataFile,
                                                     const std::string& atlasFile, float scale) {
    if (!filesFound(skeletonDataFile, atlasFile)) return nullptr;
    return autoreleasedIfRead(new (std::nothrow) SkeletonAnimation(skeletonDataFile, atlasFile, scale));
}

SkeletonAnimation::SkeletonAnimation(const std::string& skeletonDataFile, const std::string& atlasFile,
                                     float scale)
    : SkeletonRenderer(skeletonDataFile, atlasFile, scale) {
    _ownsAnimationStateData = true;
    // A node whose files could not be read has no skeleton and plays nothing.
    if (!_skeleton) return;
    spAnimationStateData* data = spAnimationStateData_create(_skeleton->data);
    _state = data ? spAnimationState_create(data) : nullptr;
    if (!_state) {
        spAnimationStateData_dispose(data);
        return;
    }
    // Set before any animation is started, so that the events and the disposal of track entries go
    // through these hooks from the first one on.
    _state->rendererObject = this;
    _state->listener = stateListenerHook;
    _state->disposeTrackEntry = disposeTrackEntryHook;
}

SkeletonAnimation::~SkeletonAnimation() {
    if (_state) {
        // The data is fetched while the state still exists and disposed after it, because the
        // state refers to it. disposeTrackEntry stays set, so entries let go now still have their
        // listener records deleted.
        spAnimationStateData* data = _state->data;
        // Entries let go from here on report to no node.
        _state->listener = nullptr;
        _state->rendererObject = nullptr;
        spAnimationState_dispose(_state);
        if (_ownsAnimationStateData) spAnimationStateData_dispose(data);
    }
}

void SkeletonAnimation::update(float delta) {
    // Listeners run in here and may remove this node from its parent: the scheduler holds the node
    // for the length of the call.
    SkeletonRenderer::update(delta);
    if (_state && _skeleton) {
        // Only the tracks run at _timeScale; the base class gets the plain delta. At a scale of 2,
        // a delta of 0.016 moves them by 0.032. World transforms come last because they are
        // computed from the pose that apply has just set.
        spAnimationState_update(_state, delta * _timeScale);
        spAnimationState_apply(_state, _skeleton);
        spSkeleton_updateWorldTransform(_skeleton);
    }
}

void SkeletonAnimation::setMix(const std::string& fromAnimation, const std::string& toAnimation, float duration) {
    if (_state) spAnimationStateData_setMixByName(_state->data, fromAnimation.c_str(), toAnimation.c_str(), duration);
}

spAnimation* SkeletonAnimation::findAnimationOrWarn(const std::string& name) {
    if (!_skeleton || !_state) return nullptr;
    spAnimation* animation = spSkeletonData_findAnimation(_skeleton->data, name.c_str());
    // Once per name: a script may set its animation every frame, or on each of many nodes.
    static bolt::WarnedNames warned;
    // The name is offered to firstTime only after a failed lookup, so names that are found are not
    // recorded.
    if (!animation && warned.firstTime(name)) BOLT_LOG_WARN("Spine: Animation not found: %s", name.c_str());
    return animation;
}

spTrackEntry* SkeletonAnimation::setAnimation(int trackIndex, const std::string& name, bool loop) {
    spAnimation* animation = findAnimationOrWarn(name);
    if (!animation) return nullptr;
    // A found animation implies a state, as findAnimationOrWarn returns null without one; hence
    // _state is not checked again.
    return spAnimationState_setAnimation(_state, trackIndex, animation, loop ? 1 : 0);
}

spTrackEntry* SkeletonAnimation::addAnimation(int trackIndex, const std::string& name, bool loop, float delay) {
    spAnimation* animation = findAnimationOrWarn(name);
    if (!animation) return nullptr;
    return spAnimationState_addAnimation(_state, trackIndex, animation, loop ? 1 : 0, delay);
}

void SkeletonAnimation::clearTracks() {
    if (_state) spAnimationState_clearTracks(_state);
}

void SkeletonAnimation::clearTrack(int trackIndex) {
    if (_state) spAnimationState_clearTrack(_state, trackIndex);
}

std::string SkeletonAnimation::getCurrentAnimationName(int trackIndex) const {
    const spTrackEntry* entry = _state ? spAnimationState_getCurrent(_state, trackIndex) : nullptr;
    return entry && entry->animation ? entry->animation->name : std::string();
}

void SkeletonAnimation::handleStateEvent(int trackIndex, int type, spEvent* event, int loopCount) {
    const ListenerSet listeners{_startListener, _endListener, _completeListener, _eventListener};
    dispatch(listeners, trackIndex, type, event, loopCount);
}

void SkeletonAnimation::handleTrackEntryEvent(int trackIndex, int type, spEvent* event, int loopCount) {
    const spTrackEntry* entry = _state ? spAnimationState_getCurrent(_state, trackIndex) : nullptr;
    const auto* record = entry ? static_cast<const TrackEntryListeners*>(entry->rendererObject) : nullptr;
    if (!record) return;
    // The listeners belong to the entry now current on the track. They are copied because one of
    // them may start another animation there, which can dispose the entry and its record while the
    // call is still running.
    const ListenerSet listeners{record->startListener, record->endListener, record->completeListener,
                                record->eventListener};
    dispatch(listeners, trackIndex, type, event, loopCount);
}

}  // namespace spine
