#pragma once

// The animation of one armature: plays a movement of the armature's animation data, starts the
// tweens of the bones it animates, and delivers movement and frame events to listeners once per
// frame, after every bone was posed.

#include <sys/types.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "bolt/editor-support/armature/data/AnimationData.h"
#include "bolt/editor-support/armature/runtime/ProcessBase.h"
#include "bolt/foundation/RefVector.h"
#include "bolt/foundation/WeakRef.h"

namespace studio {

class Armature;
class Bone;
class Tween;

enum class MovementEventType : int {
    movementStart = 0,         // the body pass begins after the blend-in
    movementComplete = 1,      // a clip that plays once has ended
    movementLoopComplete = 2,  // a looping clip finished one body pass
};

using MovementEventListener = std::function<void(Armature*, MovementEventType, const std::string&)>;
// (bone, event name, key frame index, current frame index)
using FrameEventListener = std::function<void(Bone*, const std::string&, int, int)>;

class ArmatureAnimation : public ProcessBase {
public:
    static ArmatureAnimation* create(Armature* armature);

    ArmatureAnimation();
    ~ArmatureAnimation() override;

    virtual bool init(Armature* armature);

    virtual void setPlaybackScale(float scale);
    virtual float getPlaybackScale() const;
    virtual void setSpeedScale(float speedScale);
    virtual float getSpeedScale() const;
    // The frame interval is fixed; kept for callers that set it.
    virtual void setFrameInterval(float interval);

    // durationTo: blend-in frames (-1: the movement's own); loop: -1 the movement's own, 0 once,
    // more than 0 looping. A name the animation data lacks plays nothing and is warned about once.
    virtual void play(const std::string& name, int durationTo = -1, int loop = -1);
    virtual void playByIndex(int index, int durationTo = -1, int loop = -1);
    // An index outside the movement names is logged and ignored.
    virtual void playWithIndex(int index, int durationTo = -1, int loop = -1);
    // Plays the movements in turn, each once; with loop the list starts over.
    virtual void playWithNames(const std::vector<std::string>& names, int durationTo = -1, bool loop = true);
    virtual void playWithIndexes(const std::vector<int>& indexes, int durationTo = -1, bool loop = true);
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);

    virtual void setAnimationData(AnimationData* data);
    virtual AnimationData* getAnimationData() const;
    virtual bolt::Ref* getUserObject();
    virtual const bolt::Ref* getUserObject() const;
    // Retained. An object that holds the animation already (its armature, which owns it, an
    // ancestor of the armature, or anything whose links lead back) is kept too, with a warning.
    virtual void setUserObject(bolt::Ref* userObject);

    void pause() override;
    void resume() override;
    void stop() override;
    void update(float dt) override;
    void handleProgress() override;

    ssize_t getMovementCount() const;
    // Empty while complete.
    std::string getCurrentMovementID() const;
    MovementData* getMovementData() const { return _movementData; }
    Armature* getArmature() const { return _armature.get(); }
    const bolt::Vector<Tween*>& getTweenList() const { return _tweenList; }

    void setMovementEventCallFunc(MovementEventListener listener);
    void setFrameEventCallFunc(FrameEventListener listener);

    // Queued for delivery at the end of update; dropped when no listener is set.
    void frameEvent(Bone* bone, const std::string& eventName, int keyFrameIndex, int currentFrameIndex);
    void movementEvent(Armature* armature, MovementEventType type, const std::string& movementID);
    bool isIgnoreFrameEvent() const { return _ignoreFrameEvent; }
    // Takes the tween of a bone that leaves the armature out of the tween list.
    void forgetTween(Tween* tween);

protected:
    struct FrameEventRecord {
        Bone* bone;  // retained while queued
        std::string eventName;
        int keyFrameIndex;
        int currentFrameIndex;
    };
    struct MovementEventRecord {
        Armature* armature;
        MovementEventType type;
        std::string movementID;
    };

    void advanceMovementList();
    void clearFrameEvents();
    // The movement name at `index`, or null (logged) when the index is out of range.
    const std::string* movementNameAt(int index) const;

    AnimationData* _animationData = nullptr;
    float _speedScale = 1.0f;
    MovementData* _movementData = nullptr;
    // The armature owns its animation, not the other way round; a script's animation
    // (create(armature)) may outlive the armature, and then plays nothing.
    bolt::WeakRef<Armature> _armature;
    std::string _movementID;
    bolt::Vector<Tween*> _tweenList;
    bool _ignoreFrameEvent = false;
    std::deque<FrameEventRecord> _frameEventQueue;
    std::deque<MovementEventRecord> _movementEventQueue;
    std::vector<std::string> _movementList;
    bool _onMovementList = false;
    bool _movementListLoop = false;
    int _movementIndex = 0;
    int _movementListDurationTo = -1;
    bolt::Ref* _userObject = nullptr;  // retained, listed in HoldLinks
    MovementEventListener _movementListener;
    FrameEventListener _frameListener;
};

}  // namespace studio
