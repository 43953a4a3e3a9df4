/*
 * Turns progress through an action into frame changes on a sprite. Initialisation converts the
 * frames' delay units into start times within one loop. Each update folds the overall progress
 * into the current loop and shows the frames that have come due, with _nextFrame remembering where
 * to go on. Starting saves the sprite's own frame and stopping puts it back, if the animation asks
 * for that. Frames with user info are also dispatched as events, and a listener may stop the
 * action in the middle of an update.
 */
#include "bolt/scene/actions/ActionAnimate.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "bolt/director/Director.h"
#include "bolt/director/events/EventCustom.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/math/NumberCast.h"
#include "bolt/scene/sprites/Animation.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/scene/sprites/SpriteFrame.h"

namespace bolt {

Animate* Animate::create(Animation* animation) {
    if (!animation) {
        printLog("Animate: no animation");
        return nullptr;
    }
    auto* action = new (std::nothrow) Animate();
    if (!action) return nullptr;
    // Only a null animation makes this fail, and that was ruled out above, so the result is not
    // checked.
    action->initWithAnimation(animation);
    action->autorelease();
    return action;
}

bool Animate::initWithAnimation(Animation* animation) {
    if (!animation) {
        printLog("Animate: no animation");
        return false;
    }
    const float singleDuration = animation->getDuration();
    // The action spans all loops: a loop of 0.5 s played 4 times lasts 2 s.
    ActionInterval::initWithDuration(singleDuration * static_cast<float>(animation->getLoops()));
    _nextFrame = 0;
    setAnimation(animation);
    _origFrame = nullptr;
    _executedLoops = 0;

    const Vector<AnimationFrame*>& frames = animation->getFrames();
    const float totalUnits = animation->getTotalDelayUnits();
    // Seconds per delay unit. A 2 s loop with frames of 1, 2 and 1 units gives 0.5 s per unit and
    // start times 0, 0.25 and 0.75.
    const float newUnitOfTimeValue = singleDuration / totalUnits;
    _splitTimes.clear();
    _splitTimes.reserve(static_cast<std::size_t>(frames.size()));
    float accumUnitsOfTime = 0.0f;
    for (AnimationFrame* frame : frames) {
        float value = (accumUnitsOfTime * newUnitOfTimeValue) / singleDuration;
        // A loop of no time (delay 0 or no units) would make every split time 0/0 and no frame
        // would ever show: fall back to the units' share of the loop.
        if (!std::isfinite(value)) value = totalUnits > 0.0f ? accumUnitsOfTime / totalUnits : 0.0f;
        // Added after value was computed, so a frame's own delay only pushes back the frames after
        // it and the first is due at 0.
        accumUnitsOfTime += frame->getDelayUnits();
        _splitTimes.push_back(value);
    }
    return true;
}

Animate::~Animate() {
    if (_animation) _animation->release();
    if (_origFrame) _origFrame->release();
    if (_frameDisplayedEvent) _frameDisplayedEvent->release();
}

void Animate::setAnimation(Animation* animation) {
    if (animation == _animation) return;
    // Retained before the old one is released, in case the old one holds the last reference to it.
    if (animation) animation->retain();
    if (_animation) _animation->release();
    _animation = animation;
}

Animate* Animate::clone() const {
    // Going through create computes the copy's split times from the animation held now, even if
    // setAnimation replaced the one given at creation.
    return _animation ? Animate::create(_animation->clone()) : nullptr;
}

Animate* Animate::reverse() const {
    if (!_animation) return nullptr;
    const Vector<AnimationFrame*>& frames = _animation->getFrames();
    Vector<AnimationFrame*> reversed(frames.size());
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        AnimationFrame* copy = *it ? (*it)->clone() : nullptr;
        // A null frame or a failed copy ends the list here; the reversed animation keeps the
        // frames gathered so far.
        if (!copy) break;
        reversed.pushBack(copy);
    }
    Animation* animation = Animation::create(reversed, _animation->getDelayPerUnit(), _animation->getLoops());
    if (!animation) return nullptr;
    animation->setRestoreOriginalFrame(_animation->getRestoreOriginalFrame());
    return Animate::create(animation);
}

void Animate::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    Sprite* sprite = dynamic_cast<Sprite*>(target);
    if (target && !sprite) printLog("Animate: the target is not a sprite; its frames will not change");
    // Drops the frame saved by an earlier run, so stop cannot restore it after this one.
    if (_origFrame) {
        _origFrame->release();
        _origFrame = nullptr;
    }
    if (_animation && _animation->getRestoreOriginalFrame() && sprite) {
        _origFrame = sprite->getSpriteFrame();
        if (_origFrame) _origFrame->retain();
    }
    _nextFrame = 0;
    _executedLoops = 0;
}

void Animate::stop() {
    // Action::stop clears _target, so the restore has to come before the base call.
    if (_animation && _animation->getRestoreOriginalFrame() && _target && _origFrame) {
        if (Sprite* sprite = dynamic_cast<Sprite*>(getTarget())) sprite->setSpriteFrame(_origFrame);
    }
    ActionInterval::stop();
}

void Animate::update(float t) {
    if (!_animation) return;
    // With 3 loops, t = 0.5 becomes 1.5: loop number 1, halfway through. The end, t = 1, skips
    // this, because fmod would turn 3.0 into 0 and the last frames would never come due.
    if (t < 1.0f) {
        t *= static_cast<float>(_animation->getLoops());
        // A script's t may be negative, NaN or past the unsigned range: clamped, never converted raw.
        const auto loopNumber = clampToInteger<unsigned int>(t);
        // A new loop starts again at the first frame; frames of the previous loop that were not
        // yet shown are skipped.
        if (loopNumber > _executedLoops) {
            _nextFrame = 0;
            _executedLoops++;
        }
        t = std::fmod(t, 1.0f);
    }

    // A listener may stop this action (and drop the last reference to it) from an announcement.
    retain();
    for (int i = _nextFrame;; ++i) {
        // Fetched again on each pass, since a listener may have swapped the animation during the
        // last announcement.
        const Vector<AnimationFrame*>& frames = _animation->getFrames();
        // Frames added after creation have no split time: they are never shown.
        const ssize_t count = std::min(frames.size(), static_cast<ssize_t>(_splitTimes.size()));
        // The negated comparison also ends the loop for a NaN t. After a long step several frames
        // can be due at once: with start times 0, 0.25 and 0.75, a first update at 0.8 shows all
        // three in turn and the last one stays.
        if (i >= count || !(_splitTimes[static_cast<std::size_t>(i)] <= t)) break;
        AnimationFrame* frame = frames.at(i);
        if (Sprite* sprite = dynamic_cast<Sprite*>(getTarget())) sprite->setSpriteFrame(frame->getSpriteFrame());
        _nextFrame = i + 1;
        if (!frame->getUserInfo().empty()) {
            announceFrame(frame->getUserInfo());
            if (!_target || !_animation) break;
        }
    }
    // May destroy this action, so no member may be touched after it.
    release();
}

void Animate::announceFrame(const ValueMap& userInfo) {
    // The event is made at the first announcement and then reused. If it cannot be allocated, the
    // frame is still shown, only not announced.
    if (!_frameDisplayedEvent) {
        _frameDisplayedEvent = new (std::nothrow) EventCustom(FRAME_DISPLAYED_NOTIFICATION);
        if (!_frameDisplayedEvent) return;
    }
    _frameDisplayedEventInfo.target = _target;
    _frameDisplayedEventInfo.userInfo = &userInfo;
    _frameDisplayedEvent->setUserPointer(&_frameDisplayedEventInfo);
    if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher()) {
        dispatcher->dispatchEvent(_frameDisplayedEvent);
    }
}

}  // namespace bolt
