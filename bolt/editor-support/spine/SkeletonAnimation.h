#pragma once

// A skeleton node that plays animations: it owns an animation state of the skeletal runtime,
// advances and applies it every frame and turns the runtime's track events (start, end, complete,
// user event) into calls of four stored listeners.

#include <functional>
#include <string>

#include "bolt/editor-support/spine/SkeletonRenderer.h"

struct spAnimation;
struct spAnimationState;
struct spAnimationStateData;
struct spEvent;
struct spTrackEntry;

namespace spine {

// Event type codes as the runtime reports them.
enum : int {
    kTrackEventStart = 0,
    kTrackEventEnd = 1,
    kTrackEventComplete = 2,
    kTrackEventUser = 3,
};

using StartListener = std::function<void(int trackIndex)>;
using EndListener = std::function<void(int trackIndex)>;
using CompleteListener = std::function<void(int trackIndex, int loopCount)>;
using EventListener = std::function<void(int trackIndex, spEvent* event)>;

// Listeners a track entry may carry as its renderer object; the entry's disposal deletes them.
struct TrackEntryListeners {
    StartListener startListener;
    EndListener endListener;
    CompleteListener completeListener;
    EventListener eventListener;
};

class SkeletonAnimation : public SkeletonRenderer {
public:
    static SkeletonAnimation* createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                             float scale = 1);

    SkeletonAnimation(const std::string& skeletonDataFile, const std::string& atlasFile, float scale = 1);
    ~SkeletonAnimation() override;

    void update(float delta) override;

    void setMix(const std::string& fromAnimation, const std::string& toAnimation, float duration);
    // Null when the skeleton has no such animation (or the track index is refused by the runtime).
    // An unknown name is warned about, "Spine: Animation not found: <name>", once per name; a node
    // whose skeleton did not load says nothing more, its load having warned already.
    spTrackEntry* setAnimation(int trackIndex, const std::string& name, bool loop);
    spTrackEntry* addAnimation(int trackIndex, const std::string& name, bool loop, float delay = 0);
    void clearTracks();
    void clearTrack(int trackIndex = 0);

    // Each stores a copy, replacing the previous listener.
    void setStartListener(const StartListener& listener) { _startListener = listener; }
    void setEndListener(const EndListener& listener) { _endListener = listener; }
    void setCompleteListener(const CompleteListener& listener) { _completeListener = listener; }
    void setEventListener(const EventListener& listener) { _eventListener = listener; }

    spAnimationState* getAnimationState() const { return _state; }
    // The name of the animation of the track's current entry; empty when there is none.
    std::string getCurrentAnimationName(int trackIndex) const;

    virtual void handleStateEvent(int trackIndex, int type, spEvent* event, int loopCount);
    virtual void handleTrackEntryEvent(int trackIndex, int type, spEvent* event, int loopCount);

private:
    spAnimation* findAnimationOrWarn(const std::string& name);

    spAnimationState* _state = nullptr;
    bool _ownsAnimationStateData = true;
    StartListener _startListener;
    EndListener _endListener;
    CompleteListener _completeListener;
    EventListener _eventListener;
};

}  // namespace spine
