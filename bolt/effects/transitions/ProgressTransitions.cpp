/*
 * Plays a scene change by animating a ProgressTimer over a still picture of one scene. On the
 * enter that starts play, chooseSceneToRender picks the scene and the percentages, the picture is
 * taken, makeProgressTimer wraps it, and a sequence runs the percentage and then calls finish. The
 * subclasses vary the timer's settings, and the one that grows its picture also swaps the scene
 * and the direction. The percentage a timer is built with has to agree with _from, which is set
 * separately.
 */
#include "bolt/effects/transitions/ProgressTransitions.h"

#include "bolt/effects/transitions/ScenePicture.h"
#include "bolt/scene/actions/Sequence.h"
#include "bolt/scene/sprites/Sprite.h"
#include "bolt/text-and-drawing/effects/ProgressActions.h"
#include "bolt/text-and-drawing/effects/ProgressTimer.h"
#include "bolt/text-and-drawing/effects/RenderTexture.h"

namespace bolt {

namespace progress_transition_detail {

// The tag of the timer, added at local Z 2 over both scenes.
constexpr int kTimerTag = 0xC001;
constexpr int kTimerZ = 2;

// What timerOver applies to a new timer. A RADIAL timer reads reverse and ignores midpoint and
// barChangeRate; a BAR timer does the opposite, so the helpers below fill the unused fields with
// placeholders.
struct TimerSettings {
    ProgressTimer::Type type;
    bool reverse;
    Vec2 midpoint;
    Vec2 barChangeRate;
    float percentage;
};

// A timer over the picture's sprite, turned upright (the picture is stored upside down), set up
// as asked and centred in the window.
ProgressTimer* timerOver(RenderTexture* texture, const Size& window, const TimerSettings& settings) {
    ProgressTimer* timer = texture ? ProgressTimer::create(texture->getSprite()) : nullptr;
    if (!timer) return nullptr;
    if (Sprite* sprite = timer->getSprite()) sprite->setFlippedY(true);
    timer->setType(settings.type);
    if (settings.type == ProgressTimer::Type::RADIAL) {
        timer->setReverseDirection(settings.reverse);
    } else {
        timer->setMidpoint(settings.midpoint);
        timer->setBarChangeRate(settings.barChangeRate);
    }
    timer->setPercentage(settings.percentage);
    timer->setPosition(window.width / 2.0f, window.height / 2.0f);
    timer->setAnchorPoint(Vec2(0.5f, 0.5f));
    return timer;
}

TimerSettings radial(bool reverse) {
    return TimerSettings{ProgressTimer::Type::RADIAL, reverse, Vec2(), Vec2(), 100.0f};
}

TimerSettings bar(const Vec2& midpoint, const Vec2& rate, float percentage) {
    return TimerSettings{ProgressTimer::Type::BAR, false, midpoint, rate, percentage};
}

}  // namespace progress_transition_detail

namespace ptd = progress_transition_detail;

TransitionProgress* TransitionProgress::create(float duration, Scene* scene) {
    return adopt(new (std::nothrow) TransitionProgress(), duration, scene);
}

// Runs during initWithDuration, before any enter. With false the incoming scene is drawn first and
// the outgoing one over it, so the incoming scene shows only once the outgoing one is hidden or
// the timer covers it.
void TransitionProgress::decideSceneOrder() {
    _isInSceneOnTop = false;
}

void TransitionProgress::chooseSceneToRender() {
    _sceneToBeModified = _outScene;
    _from = 100.0f;
    _to = 0.0f;
}

// The null sends onEnter down its finish branch, so a subclass has to override this to show any
// effect.
ProgressTimer* TransitionProgress::makeProgressTimer(RenderTexture*) {
    return nullptr;
}

void TransitionProgress::onEnter() {
    LifecycleHold hold(this);
    TransitionScene::onEnter();
    // A later enter, such as after a pushed scene is popped, stops here, so no second picture is
    // taken and no second timer is added.
    if (hold.isReleased() || !isStartingToPlay()) return;
    chooseSceneToRender();
    RenderTexture* picture = transition_picture::takePicture(_sceneToBeModified, windowSize(), true);
    ProgressTimer* timer = picture ? makeProgressTimer(picture) : nullptr;
    if (!timer) {
        // Nothing to uncover the scenes with: hand over at once rather than never.
        finish();
        return;
    }
    // From now on the picture stands in for the outgoing scene.
    if (_sceneToBeModified == _outScene) hideOutShowIn();
    // With a duration of 2 and the base percentages, the timer goes from 100 to 0 in two seconds
    // and then finish runs. The action is recorded with its target, so stopPlaying can stop it if
    // the transition is left early.
    runOrFinish(timer, Sequence::create(ProgressFromTo::create(_duration, _from, _to), finishAction()));
    addChild(timer, ptd::kTimerZ, ptd::kTimerTag);
}

void TransitionProgress::onExit() {
    LifecycleHold hold(this);
    // The timer goes whether or not its run ended. The record in _played may still hold a
    // reference to it until stopPlaying clears that list.
    removeChildByTag(ptd::kTimerTag, true);
    TransitionScene::onExit();
}

TransitionProgressRadialCCW* TransitionProgressRadialCCW::create(float duration, Scene* scene) {
    return adopt(new (std::nothrow) TransitionProgressRadialCCW(), duration, scene);
}

ProgressTimer* TransitionProgressRadialCCW::makeProgressTimer(RenderTexture* texture) {
    return ptd::timerOver(texture, windowSize(), ptd::radial(false));
}

TransitionProgressRadialCW* TransitionProgressRadialCW::create(float duration, Scene* scene) {
    return adopt(new (std::nothrow) TransitionProgressRadialCW(), duration, scene);
}

ProgressTimer* TransitionProgressRadialCW::makeProgressTimer(RenderTexture* texture) {
    return ptd::timerOver(texture, windowSize(), ptd::radial(true));
}

TransitionProgressHorizontal* TransitionProgressHorizontal::create(float duration, Scene* scene) {
    return adopt(new (std::nothrow) TransitionProgressHorizontal(), duration, scene);
}

ProgressTimer* TransitionProgressHorizontal::makeProgressTimer(RenderTexture* texture) {
    return ptd::timerOver(texture, windowSize(), ptd::bar(Vec2(1, 0), Vec2(1, 0), 100.0f));
}

TransitionProgressVertical* TransitionProgressVertical::create(float duration, Scene* scene) {
    return adopt(new (std::nothrow) TransitionProgressVertical(), duration, scene);
}

ProgressTimer* TransitionProgressVertical::makeProgressTimer(RenderTexture* texture) {
    return ptd::timerOver(texture, windowSize(), ptd::bar(Vec2(0, 0), Vec2(0, 1), 100.0f));
}

TransitionProgressInOut* TransitionProgressInOut::create(float duration, Scene* scene) {
    return adopt(new (std::nothrow) TransitionProgressInOut(), duration, scene);
}

void TransitionProgressInOut::decideSceneOrder() {
    _isInSceneOnTop = false;
}

// Picturing the incoming scene makes onEnter skip hideOutShowIn, so the outgoing scene stays
// visible around the growing picture until finish hides it.
void TransitionProgressInOut::chooseSceneToRender() {
    _sceneToBeModified = _inScene;
    _from = 0.0f;
    _to = 100.0f;
}

ProgressTimer* TransitionProgressInOut::makeProgressTimer(RenderTexture* texture) {
    // Starts at 0 to match _from here; at 100 the incoming picture would cover the window before
    // the action's first step.
    return ptd::timerOver(texture, windowSize(), ptd::bar(Vec2(0.5f, 0.5f), Vec2(1, 1), 0.0f));
}

TransitionProgressOutIn* TransitionProgressOutIn::create(float duration, Scene* scene) {
    return adopt(new (std::nothrow) TransitionProgressOutIn(), duration, scene);
}

ProgressTimer* TransitionProgressOutIn::makeProgressTimer(RenderTexture* texture) {
    // Same centre and rates as the growing version, but the inherited choice of the outgoing scene
    // runs it from 100 down to 0.
    return ptd::timerOver(texture, windowSize(), ptd::bar(Vec2(0.5f, 0.5f), Vec2(1, 1), 100.0f));
}

}  // namespace bolt
