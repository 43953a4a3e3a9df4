#pragma once

// The player of an editor-made node animation. Run on the root of a loaded node tree, it binds each
// timeline to the node whose action tag matches, and every tick advances its clock by 1/60 s per
// frame (scaled by its speed) and steps every timeline to the frame reached. It plays a range once
// or in a loop, jumps and pauses, keeps named ranges, and reports frame events and the end of the
// range through two callbacks, from inside the tick (or the jump) that reached them.

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "bolt/editor-support/timeline/Timeline.h"
#include "bolt/foundation/RefVector.h"
#include "bolt/scene/actions/Action.h"

namespace studio {
namespace timeline {

class Frame;

// A named frame range of an action.
struct AnimationInfo {
    AnimationInfo() = default;
    AnimationInfo(const std::string& otherName, int otherStartIndex, int otherEndIndex)
        : name(otherName), startIndex(otherStartIndex), endIndex(otherEndIndex) {}

    std::string name;
    int startIndex = 0;
    int endIndex = 0;
};

class ActionTimeline : public bolt::Action {
public:
    using FrameEventCallFunc = std::function<void(Frame*)>;
    using LastFrameCallFunc = std::function<void()>;

    static ActionTimeline* create();
    ActionTimeline();
    ~ActionTimeline() override;

    // A stopped copy with the same duration, speed, cloned timelines (ordered by tag) and named
    // ranges; no callbacks, no target.
    ActionTimeline* clone() const override;
    ActionTimeline* reverse() const override { return nullptr; }
    // Never done: the action stays on its node until stopped.
    bool isDone() const override { return false; }
    void startWithTarget(bolt::Node* target) override;
    void step(float delta) override;

    // Plays the named range; nothing when there is no range of that name but a warning naming it
    // (once per name).
    virtual void play(const std::string& name, bool loop);
    virtual bool init() { return true; }

    virtual void gotoFrameAndPlay(int startIndex);
    virtual void gotoFrameAndPlay(int startIndex, bool loop);
    virtual void gotoFrameAndPlay(int startIndex, int endIndex, bool loop);
    virtual void gotoFrameAndPlay(int startIndex, int endIndex, int currentFrameIndex, bool loop);
    virtual void gotoFrameAndPause(int startIndex);

    virtual void pause() { _playing = false; }
    virtual void resume() { _playing = true; }
    virtual bool isPlaying() const { return _playing; }

    virtual void setTimeSpeed(float speed) { _timeSpeed = speed; }
    virtual float getTimeSpeed() const { return _timeSpeed; }
    virtual void setDuration(int duration) { _duration = duration; }
    virtual int getDuration() const { return _duration; }
    virtual int getStartFrame() const { return _startFrame; }
    virtual int getEndFrame() const { return _endFrame; }
    // Only inside the playing range; the timelines are not moved.
    virtual void setCurrentFrame(int frameIndex);
    virtual int getCurrentFrame() const { return _currentFrame; }

    virtual void addTimeline(Timeline* timeline);
    virtual void removeTimeline(Timeline* timeline);
    virtual const bolt::Vector<Timeline*>& getTimelines() const { return _timelineList; }

    // The first range stored under a name stays.
    virtual void addAnimationInfo(const AnimationInfo& info);
    virtual void removeAnimationInfo(const std::string& name);
    virtual bool IsAnimationInfoExists(const std::string& name) const;
    // A copy of the named range; an empty range when there is none (ask IsAnimationInfoExists).
    virtual AnimationInfo getAnimationInfo(const std::string& name) const;

    // Moves the bound nodes to the frame (only once the action runs on a node tree).
    virtual void gotoFrame(int frameIndex);
    virtual void stepToFrame(int frameIndex);
    virtual void fireFrameEvent(Frame* frame);

    void setFrameEventCallFunc(FrameEventCallFunc callback) { _frameEventCallback = std::move(callback); }
    void clearFrameEventCallFunc() { _frameEventCallback = nullptr; }
    void setLastFrameCallFunc(LastFrameCallFunc callback) { _lastFrameCallback = std::move(callback); }
    void clearLastFrameCallFunc() { _lastFrameCallback = nullptr; }

    static constexpr float kFrameInterval = 1.0f / 60.0f;

protected:
    // Calls fn for every timeline of the list as it is now; the timelines stay alive through the
    // calls even when a callback removes them.
    template <class Fn>
    void forEachTimeline(Fn fn);

    std::map<int, bolt::Vector<Timeline*>> _timelineMap;
    bolt::Vector<Timeline*> _timelineList;
    int _duration = 0;
    double _time = 0.0;
    float _timeSpeed = 1.0f;
    float _frameInterval = kFrameInterval;
    bool _playing = false;
    int _currentFrame = 0;
    int _startFrame = 0;
    int _endFrame = 0;
    bool _loop = false;
    FrameEventCallFunc _frameEventCallback;
    LastFrameCallFunc _lastFrameCallback;
    std::map<std::string, AnimationInfo> _animationInfos;
};

}  // namespace timeline
}  // namespace studio
