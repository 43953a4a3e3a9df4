/*
 * Plays one named movement of an armature at a time and reports its progress to listeners. play
 * looks the name up in the animation data, sets up the inherited process for the blend-in and
 * starts a tween for each bone that has key frames; those tweens form _tweenList, which pause,
 * resume, stop and update walk. handleProgress switches from the blend-in to the body pass and, at
 * the end of a single pass, moves a movement list on to its next clip. Events are only queued when
 * raised; update delivers them last, since a listener may destroy the bone, the armature or this
 * animation.
 */
#include "bolt/editor-support/armature/runtime/ArmatureAnimation.h"

#include <cmath>

#include "bolt/editor-support/armature/data/detail/CreateRecord.h"
#include "bolt/editor-support/armature/display/DisplayManager.h"
#include "bolt/editor-support/armature/runtime/Armature.h"
#include "bolt/editor-support/armature/runtime/Bone.h"
#include "bolt/editor-support/armature/runtime/Tween.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/foundation/WarnedNames.h"
#include "bolt/scene/nodes/HoldLinks.h"

namespace studio {

ArmatureAnimation* ArmatureAnimation::create(Armature* armature) {
    auto* animation = new ArmatureAnimation();
    return detail::autoreleaseInitialised(animation, animation->init(armature));
}

ArmatureAnimation::ArmatureAnimation() = default;

ArmatureAnimation::~ArmatureAnimation() {
    // Queued frame events each hold a reference to their bone, which has to be given back;
    // movement events hold plain pointers, so clearing that queue is enough.
    clearFrameEvents();
    _movementEventQueue.clear();
    if (_animationData) _animationData->release();
    bolt::HoldLinks::replace(this, _userObject, static_cast<bolt::Ref*>(nullptr),
                             bolt::HoldLinks::Link::Keeps);
}

bool ArmatureAnimation::init(Armature* armature) {
    _armature = armature;
    _tweenList.clear();
    return true;
}

void ArmatureAnimation::setPlaybackScale(float scale) { setSpeedScale(scale); }
float ArmatureAnimation::getPlaybackScale() const { return getSpeedScale(); }

// The rate of the process and its tweens is this scale times the movement's own: a speed scale of
// 2 on a movement with scale 0.5 gives a progress scale of 1. A child armature receives that
// product as its speed scale and multiplies it by the scale of its own movement, so rates compound
// down the nesting.
void ArmatureAnimation::setSpeedScale(float speedScale) {
    if (speedScale == _speedScale) return;
    _speedScale = speedScale;
    _progressScale = _movementData ? speedScale * _movementData->scale : speedScale;
    Armature* armature = _armature.get();
    if (!armature) return;
    // Child armatures run at their parent's effective rate.
    for (const auto& entry : armature->getBoneDic()) {
        Bone* bone = entry.second;
        bone->getTween()->setProgressScale(_progressScale);
        if (Armature* child = bone->getChildArmature()) {
            if (child->getAnimation()) child->getAnimation()->setSpeedScale(_progressScale);
        }
    }
}

float ArmatureAnimation::getSpeedScale() const { return _speedScale; }

void ArmatureAnimation::setFrameInterval(float) {}

void ArmatureAnimation::play(const std::string& name, int durationTo, int loop) {
    MovementData* movement = _animationData ? _animationData->getMovement(name) : nullptr;
    if (!movement) {
        // Once per animation and name: a script may ask every frame, or for each of many armatures.
        static bolt::WarnedNames warned;
        // The line break keeps the two parts of the key apart: without it, animation "ab" with
        // movement "c" and animation "a" with movement "bc" would share one warning.
        if (warned.firstTime((_animationData ? _animationData->name : std::string()) + '\n' + name))
            BOLT_LOG_WARN("ArmatureAnimation: no movement named \"%s\"", name.c_str());
        return;
    }
    _movementData = movement;
    _frameCount = movement->duration;
    _movementID = name;
    _progressScale = _speedScale * movement->scale;

    if (durationTo == -1) durationTo = movement->durationTo;
    // A tween duration of 0 means the movement's own length, so a movement of 30 frames plays its
    // body over 30.
    const int durationTween = movement->durationTween == 0 ? _frameCount : movement->durationTween;
    const int easing = movement->easingType;
    if (loop < 0) loop = movement->loop ? 1 : 0;

    // A direct play ends any list being played.
    _onMovementList = false;
    startProcess(durationTo, durationTween, loop, easing);
    // The loop mode is the state that handleProgress acts on. A movement without frames has no
    // body to blend into and completes on its first full pass; the others begin in a blend-in
    // mode, and _tweenDuration is kept for the body pass that follows.
    if (_frameCount == 0) {
        _loopMode = singleFrame;
    } else {
        _loopMode = loop != 0 ? blendInLoop : blendInOnce;
        _tweenDuration = durationTween;
    }

    // The list is rebuilt from the bones this movement animates, so update no longer steps a tween
    // that only the previous movement used.
    _tweenList.clear();
    Armature* armature = _armature.get();
    if (!armature) return;
    for (const auto& entry : armature->getBoneDic()) {
        Bone* bone = entry.second;
        Tween* tween = bone->getTween();
        MovementBoneData* track = movement->getMovementBoneData(bone->getName());
        if (track && !track->frames.empty()) {
            _tweenList.pushBack(tween);
            // This writes into the animation data itself: the track takes the length of the whole
            // movement, whatever its own key frames add up to.
            track->duration = static_cast<float>(movement->duration);
            tween->play(track, durationTo, durationTween, loop, easing);
            tween->setProgressScale(_progressScale);
            if (Armature* child = bone->getChildArmature()) {
                if (child->getAnimation()) child->getAnimation()->setSpeedScale(_progressScale);
            }
        } else if (!bone->isIgnoreMovementBoneData()) {
            // Bones the movement does not animate are hidden.
            bone->getDisplayManager()->changeDisplayWithIndex(-1, false);
            tween->stop();
        }
    }
    // A step of zero time lets the armature take up the new movement now instead of at the next
    // frame.
    armature->update(0.0f);
}

void ArmatureAnimation::playByIndex(int index, int durationTo, int loop) { playWithIndex(index, durationTo, loop); }

void ArmatureAnimation::playWithIndex(int index, int durationTo, int loop) {
    const std::string* name = movementNameAt(index);
    if (name) play(*name, durationTo, loop);
}

void ArmatureAnimation::playWithNames(const std::vector<std::string>& names, int durationTo, bool loop) {
    _movementList.clear();
    _movementListLoop = loop;
    _movementListDurationTo = durationTo;
    // Has to be set before advanceMovementList, which does nothing while no list is being played.
    _onMovementList = true;
    _movementIndex = 0;
    _movementList = names;
    advanceMovementList();
}

// All indexes are turned into names before any list state changes, so a bad one leaves the current
// playback and list as they were.
void ArmatureAnimation::playWithIndexes(const std::vector<int>& indexes, int durationTo, bool loop) {
    std::vector<std::string> names;
    names.reserve(indexes.size());
    for (int index : indexes) {
        const std::string* name = movementNameAt(index);
        if (!name) return;  // nothing is played for a list with a bad index
        names.push_back(*name);
    }
    playWithNames(names, durationTo, loop);
}

// Valid frames run from 0 to duration - 1: a movement of 10 frames takes 0 to 9, and one of
// duration 0 takes none. A refused frame changes nothing.
void ArmatureAnimation::gotoAndPlay(int frameIndex) {
    if (frameIndex < 0 || !_movementData || frameIndex >= _movementData->duration) return;

    // The jump itself produces no frame events.
    const bool ignoreFrameEvent = _ignoreFrameEvent;
    _ignoreFrameEvent = true;
    _playing = true;
    _complete = false;
    _paused = false;

    seekFrame(frameIndex);
    _progress = playedFraction(_playedFrameIndex, _movementData->duration);
    _currentFrame = static_cast<float>(_passLength) * _progress;

    // Walks a copy, so a change to _tweenList during the jump cannot upset the loop.
    const bolt::Vector<Tween*> tweens = _tweenList;
    for (Tween* tween : tweens) tween->gotoAndPlay(frameIndex);
    if (Armature* armature = _armature.get()) armature->update(0.0f);
    _ignoreFrameEvent = ignoreFrameEvent;
}

// A frame that gotoAndPlay refuses causes no jump, but the pause still applies to whatever is
// playing.
void ArmatureAnimation::gotoAndPause(int frameIndex) {
    gotoAndPlay(frameIndex);
    pause();
}

void ArmatureAnimation::setAnimationData(AnimationData* data) {
    if (data == _animationData) return;
    // The new data is retained before the old is released, in case the old data holds the last
    // reference to it.
    if (data) data->retain();
    // The movement being played and the tracks of the tweens belong to the old data.
    if (_movementData) {
        for (Tween* tween : _tweenList) {
            tween->stop();
            tween->setBoneMovement(nullptr);
        }
        _tweenList.clear();
        _movementData = nullptr;
        // The base version is enough here, as the tweens were already stopped and dropped above.
        ProcessBase::stop();
    }
    if (_animationData) _animationData->release();
    _animationData = data;
}

AnimationData* ArmatureAnimation::getAnimationData() const { return _animationData; }
bolt::Ref* ArmatureAnimation::getUserObject() { return _userObject; }
const bolt::Ref* ArmatureAnimation::getUserObject() const { return _userObject; }

void ArmatureAnimation::setUserObject(bolt::Ref* userObject) {
    if (userObject == _userObject) return;
    // The object let go may hold the last reference to the animation (its armature): the
    // animation outlives the call.
    const bolt::RefPtr<ArmatureAnimation> self(this);
    // Any object is kept, one that holds the animation too (its armature, which owns it): the
    // warning says that the two are freed only once the script breaks the link.
    bolt::HoldLinks::take(this, _userObject, userObject, bolt::HoldLinks::Link::Keeps,
                          "ArmatureAnimation::setUserObject");
}

void ArmatureAnimation::pause() {
    for (Tween* tween : _tweenList) tween->pause();
    ProcessBase::pause();
}

void ArmatureAnimation::resume() {
    for (Tween* tween : _tweenList) tween->resume();
    ProcessBase::resume();
}

// Emptying the list means that a later resume reaches no tween; play has to fill it again.
void ArmatureAnimation::stop() {
    for (Tween* tween : _tweenList) tween->stop();
    _tweenList.clear();
    ProcessBase::stop();
}

void ArmatureAnimation::update(float dt) {
    ProcessBase::update(dt);

    Tween::updateList(_tweenList, dt);

    // Frames without events skip the references taken below.
    if (_frameEventQueue.empty() && _movementEventQueue.empty()) return;
    // A listener may remove the armature: it lives to the end of the frame.
    if (Armature* armature = _armature.get()) {
        armature->retain();
        armature->autorelease();
    }
    // Or give the armature another animation (or build it again), which lets go of this one: it
    // lives through the call, and the events still queued go with it.
    const bolt::RefPtr<ArmatureAnimation> self(this);

    while (!_frameEventQueue.empty()) {
        FrameEventRecord event = std::move(_frameEventQueue.front());
        // The record leaves the queue before its listener runs, so an update made from inside the
        // listener cannot deliver it again.
        _frameEventQueue.pop_front();
        // A copy: the listener may replace itself.
        FrameEventListener listener = _frameListener;
        _ignoreFrameEvent = true;
        if (listener) listener(event.bone, event.eventName, event.keyFrameIndex, event.currentFrameIndex);
        _ignoreFrameEvent = false;
        // Gives back the reference frameEvent took, before the check that may leave the loop.
        event.bone->release();
        if (self.isLastReference()) return;
    }
    while (!_movementEventQueue.empty()) {
        // The record's armature is not retained by the queue; the reference taken above keeps it
        // alive during these calls.
        MovementEventRecord event = std::move(_movementEventQueue.front());
        _movementEventQueue.pop_front();
        MovementEventListener listener = _movementListener;
        if (listener) listener(event.armature, event.type, event.movementID);
        if (self.isLastReference()) return;
    }
}

void ArmatureAnimation::handleProgress() {
    if (_progress < 1.0f) return;

    switch (_loopMode) {
    case blendInOnce:
        _loopMode = playingOnce;
        // The overshoot carries over into the body pass. With a progress of 1.2 over a pass of 10
        // frames, 2 frames are already played; in a body of 20 frames that is a progress of 0.1.
        _currentFrame = (_progress - 1.0f) * static_cast<float>(_passLength);
        _progress = _tweenDuration > 0 ? _currentFrame / static_cast<float>(_tweenDuration) : 1.0f;
        if (_progress >= 1.0f) break;
        _passLength = _tweenDuration;
        movementEvent(_armature.get(), MovementEventType::movementStart, _movementID);
        break;
    case blendInLoop:
        _loopMode = looping;
        _progress = std::fmod(_progress, 1.0f);
        // Wrapped by the old pass length, so this comes before _passLength changes: frame 10 of a
        // pass of 8 becomes 2. A zero length is handled apart because fmod by zero gives NaN, and
        // the new length is kept at 1 or more.
        _currentFrame = _passLength == 0 ? 0.0f : std::fmod(_currentFrame, static_cast<float>(_passLength));
        _passLength = _tweenDuration >= 1 ? _tweenDuration : 1;
        movementEvent(_armature.get(), MovementEventType::movementStart, _movementID);
        break;
    case playingOnce:
    case singleFrame:
        _progress = 1.0f;
        // The state is set and the event queued before the list advances: play may start the next
        // clip there, replacing _movementID and the flags that these lines would otherwise
        // overwrite.
        _complete = true;
        _playing = false;
        movementEvent(_armature.get(), MovementEventType::movementComplete, _movementID);
        advanceMovementList();
        break;
    default:
        // Later passes of a looping clip wrap the frame only: frame 23 of a pass of 20 goes on
        // from 3.
        if (_passLength > 0) _currentFrame = std::fmod(_currentFrame, static_cast<float>(_passLength));
        movementEvent(_armature.get(), MovementEventType::movementLoopComplete, _movementID);
        break;
    }
}

ssize_t ArmatureAnimation::getMovementCount() const {
    return _animationData ? _animationData->getMovementCount() : 0;
}

std::string ArmatureAnimation::getCurrentMovementID() const { return _complete ? std::string() : _movementID; }

void ArmatureAnimation::setMovementEventCallFunc(MovementEventListener listener) {
    _movementListener = std::move(listener);
}

void ArmatureAnimation::setFrameEventCallFunc(FrameEventListener listener) { _frameListener = std::move(listener); }

void ArmatureAnimation::frameEvent(Bone* bone, const std::string& eventName, int keyFrameIndex, int currentFrameIndex) {
    // Without a listener nothing is retained or queued, so events raised earlier are not delivered
    // to one set later.
    if (!_frameListener || !bone) return;
    // Held until delivered: a listener called before may remove the bone.
    bone->retain();
    _frameEventQueue.push_back(FrameEventRecord{bone, eventName, keyFrameIndex, currentFrameIndex});
}

void ArmatureAnimation::movementEvent(Armature* armature, MovementEventType type, const std::string& movementID) {
    if (!_movementListener) return;
    _movementEventQueue.push_back(MovementEventRecord{armature, type, movementID});
}

void ArmatureAnimation::advanceMovementList() {
    if (!_onMovementList || _movementList.empty()) return;
    const int count = static_cast<int>(_movementList.size());
    if (_movementListLoop) {
        if (_movementIndex >= count) _movementIndex = 0;
        // Copied because play takes a reference, which would dangle if the list were replaced
        // during the call. The index moves on before play: in a list of three, index 2 is followed
        // by 0.
        const std::string name = _movementList[static_cast<std::size_t>(_movementIndex)];
        _movementIndex = (_movementIndex + 1) % count;
        play(name, _movementListDurationTo, 0);
    } else if (_movementIndex < count) {
        // Without looping the index stops at the list's size, after which further calls start
        // nothing.
        const std::string name = _movementList[static_cast<std::size_t>(_movementIndex)];
        ++_movementIndex;
        play(name, _movementListDurationTo, 0);
    }
    // play ended the list; every clip of it plays once, the list itself is what loops.
    _onMovementList = true;
}

const std::string* ArmatureAnimation::movementNameAt(int index) const {
    if (!_animationData || index < 0 || static_cast<std::size_t>(index) >= _animationData->movementNames.size()) {
        BOLT_LOG_WARN("ArmatureAnimation: no movement at index %d", index);
        return nullptr;
    }
    // Points into the animation data, so it is good only while that data lives and its names stay
    // unchanged.
    return &_animationData->movementNames[static_cast<std::size_t>(index)];
}

void ArmatureAnimation::forgetTween(Tween* tween) {
    if (tween) _tweenList.eraseObject(tween);
}

// Drops the queued events without telling the listener, releasing the bone that each one holds.
void ArmatureAnimation::clearFrameEvents() {
    for (FrameEventRecord& event : _frameEventQueue) event.bone->release();
    _frameEventQueue.clear();
}

}  // namespace studio
