/*
 * Plays scene changes by moving, scaling, jumping or orbiting the two scenes themselves with timed
 * actions. Each onEnter first runs the base class's onEnter, then puts the scenes at their
 * starting values, builds one action chain per moving scene and hands them to play. Exactly one
 * chain in each transition carries finishAction, placed last, so the total length of that chain
 * decides when the transition ends. Move-in and slide classes share one onEnter per family and
 * vary it through virtual hooks, while the flips share helper functions that take angles and
 * return a pair of actions.
 */
#include "bolt/effects/transitions/MotionTransitions.h"

#include "bolt/scene/actions/ActionCamera.h"
#include "bolt/scene/actions/ActionEase.h"
#include "bolt/scene/actions/ActionInstant.h"
#include "bolt/scene/actions/ActionTransformJump.h"
#include "bolt/scene/actions/ActionTransformMove.h"
#include "bolt/scene/actions/ActionTransformRotate.h"
#include "bolt/scene/actions/ActionTransformScale.h"
#include "bolt/scene/actions/DelayTime.h"
#include "bolt/scene/actions/Sequence.h"
#include "bolt/scene/actions/Spawn.h"

namespace bolt {

namespace motion_transition_detail {

// The slides stop half a point short of the window's size.
constexpr float kSlideMargin = 0.5f;

// How a flip turns: the orbit's start and delta around Z for the incoming scene (the outgoing one
// starts at 0 with the same delta) and the X angles of each scene.
struct FlipTurn {
    // In degrees, and chosen so that startZ + deltaZ is a whole turn or zero, which leaves the
    // incoming scene facing forwards: 270 + 90 = 360, or 90 - 90 = 0.
    float startZ;
    float deltaZ;
    // Constant during the orbit, since both orbit helpers pass 0 as the X delta; only the Z angle
    // moves.
    float angleXIn;
    float angleXOut;
};

// The orientation that turns by +90 degrees from 270; any other turns by -90 from 90.
FlipTurn flipTurn(int orientation, int positiveOrientation, float angleXIn, float angleXOut) {
    // The outgoing scene goes from 0 to 90 here and the incoming one from 270 to 360, so both turn
    // in the same sense and the swap between them falls where each is edge-on.
    if (orientation == positiveOrientation) return FlipTurn{270.0f, 90.0f, angleXIn, angleXOut};
    return FlipTurn{90.0f, -90.0f, angleXIn, angleXOut};
}

// Radius stays at 1 with no change. Lasts only half the transition, so the caller must put a delay
// of the other half in front of it.
OrbitCamera* orbitIn(float half, const FlipTurn& turn) {
    return OrbitCamera::create(half, 1.0f, 0.0f, turn.startZ, turn.deltaZ, turn.angleXIn, 0.0f);
}

// Starts at 0, the undisturbed view, whatever the orientation; only the sign of deltaZ differs. It
// stops a quarter turn away, edge-on, which is when the caller hides the scene.
OrbitCamera* orbitOut(float half, const FlipTurn& turn) {
    return OrbitCamera::create(half, 1.0f, 0.0f, 0.0f, turn.deltaZ, turn.angleXOut, 0.0f);
}

// What a flip plays on each scene.
struct FlipActions {
    // Carries the finish action as its last step, so it must be played for the transition to end.
    FiniteTimeAction* in;
    FiniteTimeAction* out;
};

// The outgoing scene turns away in the first half; the incoming one (hidden here) appears and
// turns in during the second.
FlipActions flip(Scene* in, float duration, const FlipTurn& turn, FiniteTimeAction* finish) {
    // Both chains add up to the full duration. With 2 seconds, the outgoing scene turns during the
    // first second, is hidden and then waits one more; the incoming one waits a second, is shown
    // and turns during the next, after which finish runs.
    const float half = duration / 2.0f;
    // Takes effect at once, not when the action starts: without it the incoming scene would be
    // seen flat during the first half.
    in->setVisible(false);
    return FlipActions{Sequence::create(DelayTime::create(half), Show::create(), orbitIn(half, turn), finish),
                       Sequence::create(orbitOut(half, turn), Hide::create(), DelayTime::create(half))};
}

// As flip, with the outgoing scene shrinking to half and the incoming one growing back from half.
// showAgain adds a second Show before the end.
FlipActions zoomFlip(Scene* in, float duration, const FlipTurn& turn, bool showAgain,
                     FiniteTimeAction* finish) {
    const float half = duration / 2.0f;
    in->setVisible(false);
    // Show sits inside the spawn, so the scene becomes visible at the moment its turn and growth
    // begin, not after them.
    FiniteTimeAction* turnIn = Spawn::create(orbitIn(half, turn), ScaleTo::create(half, 1.0f), Show::create());
    // The added Show is instant and changes no timing; both forms last half + half before finish.
    FiniteTimeAction* inAction = showAgain
                                     ? Sequence::create(DelayTime::create(half), turnIn, Show::create(), finish)
                                     : Sequence::create(DelayTime::create(half), turnIn, finish);
    FiniteTimeAction* outAction = Sequence::create(Spawn::create(orbitOut(half, turn), ScaleTo::create(half, 0.5f)),
                                                   Hide::create(), DelayTime::create(half));
    // ScaleTo names only its target, so this start value is what makes the growth run from 0.5 to
    // 1, matching the size at which the outgoing scene disappears.
    in->setScale(0.5f);
    return FlipActions{inAction, outAction};
}

}  // namespace motion_transition_detail

namespace mtd = motion_transition_detail;

// ---- roto-zoom and jump-zoom ----

TransitionRotoZoom* TransitionRotoZoom::create(float duration, Scene* scene) {
    return adopt(new (std::nothrow) TransitionRotoZoom(), duration, scene);
}

void TransitionRotoZoom::onEnter() {
    LifecycleHold hold(this);
    TransitionScene::onEnter();
    // The base onEnter can end or refuse the transition, so the hold is asked first, before a
    // member of this object is used. The scenes are touched only after both tests pass; every
    // onEnter below keeps this order.
    if (hold.isReleased() || !isStartingToPlay()) return;
    const float half = _duration / 2.0f;
    // Tiny but not zero: the growth below is a multiplication, and a scale of zero would stay
    // zero.
    _inScene->setScale(0.001f);
    _outScene->setScale(1.0f);
    _inScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    _outScene->setAnchorPoint(Vec2(0.5f, 0.5f));

    // The trailing delay looks idle for the outgoing scene but matters for the reverse, where it
    // comes first and holds the incoming scene back until half time.
    ActionInterval* away = Sequence::create(
        Spawn::create(ScaleBy::create(half, 0.001f), RotateBy::create(half, 720.0f)), DelayTime::create(half));
    play(_outScene, away);
    // Reversed, the chain waits half, then scales by 1 / 0.001 = 1000 and rotates by -720. The
    // incoming scene therefore goes from 0.001 to 0.001 * 1000 = 1 and ends upright after two full
    // turns.
    play(_inScene, Sequence::create(away->reverse(), finishAction()));
}

TransitionJumpZoom* TransitionJumpZoom::create(float duration, Scene* scene) {
    return adopt(new (std::nothrow) TransitionJumpZoom(), duration, scene);
}

void TransitionJumpZoom::onEnter() {
    LifecycleHold hold(this);
    TransitionScene::onEnter();
    if (hold.isReleased() || !isStartingToPlay()) return;
    const Size size = windowSize();
    // The timeline has four equal parts. With 4 seconds: the outgoing scene shrinks in second 1
    // and jumps out in second 2; the incoming one waits through both, jumps in during second 3 and
    // grows in second 4.
    const float quarter = _duration / 4.0f;
    _inScene->setScale(0.5f);
    // One window width to the right, the exact distance the jump covers to the left, so it lands
    // at x = 0. For a width of 960 that is 960 - 960, in two hops 240 high.
    _inScene->setPosition(size.width, 0.0f);
    _inScene->setAnchorPoint(Vec2(0.5f, 0.5f));
    _outScene->setAnchorPoint(Vec2(0.5f, 0.5f));

    JumpBy* jump = JumpBy::create(quarter, Vec2(-size.width, 0.0f), size.width / 4.0f, 2);
    // Each scene gets its own jump: one action object started on both would be handed from one
    // target to the other in the frame where the first use ends and the second begins.
    JumpBy* jumpIn = jump->clone();
    play(_outScene, Sequence::create(ScaleTo::create(quarter, 0.5f), jump));
    play(_inScene,
         Sequence::create(DelayTime::create(_duration / 2.0f),
                          Sequence::create(jumpIn, ScaleTo::create(quarter, 1.0f)), finishAction()));
}

// ---- move-in ----

TransitionMoveInL* TransitionMoveInL::create(float duration, Scene* scene) {
    return adopt(new (std::nothrow) TransitionMoveInL(), duration, scene);
}

ActionInterval* TransitionMoveInL::action() {
    // An absolute target lets all four directions share this action: whatever placeInScene chose
    // as the start, the scene ends at the origin.
    return MoveTo::create(_duration, Vec2(0.0f, 0.0f));
}

ActionInterval* TransitionMoveInL::easeActionWithAction(ActionInterval* action) {
    return EaseOut::create(action, 2.0f);
}

void TransitionMoveInL::placeInScene() {
    // One full window width out, so the incoming scene starts just outside the left edge.
    _inScene->setPosition(-windowSize().width, 0.0f);
}

void TransitionMoveInL::onEnter() {
    LifecycleHold hold(this);
    TransitionScene::onEnter();
    if (hold.isReleased() || !isStartingToPlay()) return;
    // Must come before play, as the move begins from the position the scene has when it starts.
    // The outgoing scene gets no action and stays still underneath.
    placeInScene();
    play(_inScene, Sequence::create(easeActionWithAction(action()), finishAction()));
}

TransitionMoveInR* TransitionMoveInR::create(float duration, Scene* scene) {
    return adopt(new (std::nothrow) TransitionMoveInR(), duration, scene);
}

void TransitionMoveInR::placeInScene() {
    _inScene->setPosition(windowSize().width, 0.0f);
}

TransitionMoveInT* TransitionMoveInT::create(float duration, Scene* scene) {
    return adopt(new (std::nothrow) TransitionMoveInT(), duration, scene);
}

void TransitionMoveInT::placeInScene() {
    _inScene->setPosition(0.0f, windowSize().height);
}

TransitionMoveInB* TransitionMoveInB::create(float duration, Scene* scene) {
    return adopt(new (std::nothrow) TransitionMoveInB(), duration, scene);
}

void TransitionMoveInB::placeInScene() {
    _inScene->setPosition(0.0f, -windowSize().height);
}

// ---- slide-in ----

TransitionSlideInL* TransitionSlideInL::create(float duration, Scene* scene) {
    return adopt(new (std::nothrow) TransitionSlideInL(), duration, scene);
}

void TransitionSlideInL::decideSceneOrder() {
    // At the seam the two scenes overlap by half a point, and this order decides which one shows
    // there. With a width of 960 the incoming scene starts at -959.5 and its right edge reaches
    // 0.5, under the outgoing scene.
    _isInSceneOnTop = false;
}

ActionInterval* TransitionSlideInL::easeActionWithAction(ActionInterval* action) {
    return EaseOut::create(action, 2.0f);
}

ActionInterval* TransitionSlideInL::action() {
    // A relative move, because the same offset has to serve two scenes with different starting
    // points. It must be the exact opposite of the position in placeInScene: -959.5 + 959.5 = 0
    // for a width of 960. A subclass that overrides one has to override the other.
    return MoveBy::create(_duration, Vec2(windowSize().width - mtd::kSlideMargin, 0.0f));
}

void TransitionSlideInL::placeInScene() {
    _inScene->setPosition(-(windowSize().width - mtd::kSlideMargin), 0.0f);
}

void TransitionSlideInL::onEnter() {
    LifecycleHold hold(this);
    TransitionScene::onEnter();
    if (hold.isReleased() || !isStartingToPlay()) return;
    placeInScene();
    // Two separate objects, since an action works on one target at a time. Being equal in offset,
    // duration and easing, they keep the scenes locked together while they slide.
    ActionInterval* inMove = action();
    ActionInterval* outMove = action();
    ActionInterval* inAction = easeActionWithAction(inMove);
    // Finish may hang on either chain, as both last the whole duration; here the outgoing scene
    // carries it.
    FiniteTimeAction* outAction = Sequence::create(easeActionWithAction(outMove), finishAction());
    play(_inScene, inAction);
    play(_outScene, outAction);
}

TransitionSlideInR* TransitionSlideInR::create(float duration, Scene* scene) {
    return adopt(new (std::nothrow) TransitionSlideInR(), duration, scene);
}

void TransitionSlideInR::decideSceneOrder() {
    _isInSceneOnTop = true;
}

ActionInterval* TransitionSlideInR::action() {
    // Cancels the start below: 959.5 - 959.5 = 0 for a width of 960, while the outgoing scene goes
    // from 0 to -959.5.
    return MoveBy::create(_duration, Vec2(-(windowSize().width - mtd::kSlideMargin), 0.0f));
}

void TransitionSlideInR::placeInScene() {
    _inScene->setPosition(windowSize().width - mtd::kSlideMargin, 0.0f);
}

TransitionSlideInT* TransitionSlideInT::create(float duration, Scene* scene) {
    return adopt(new (std::nothrow) TransitionSlideInT(), duration, scene);
}

void TransitionSlideInT::decideSceneOrder() {
    _isInSceneOnTop = false;
}

ActionInterval* TransitionSlideInT::action() {
    // Negative because y grows upwards: with a height of 640 the incoming scene comes down from
    // 639.5 to 0 and the outgoing one goes down to -639.5.
    return MoveBy::create(_duration, Vec2(0.0f, -(windowSize().height - mtd::kSlideMargin)));
}

void TransitionSlideInT::placeInScene() {
    _inScene->setPosition(0.0f, windowSize().height - mtd::kSlideMargin);
}

TransitionSlideInB* TransitionSlideInB::create(float duration, Scene* scene) {
    return adopt(new (std::nothrow) TransitionSlideInB(), duration, scene);
}

void TransitionSlideInB::decideSceneOrder() {
    _isInSceneOnTop = true;
}

ActionInterval* TransitionSlideInB::action() {
    return MoveBy::create(_duration, Vec2(0.0f, windowSize().height - mtd::kSlideMargin));
}

void TransitionSlideInB::placeInScene() {
    // Below the window; action adds the same amount, so -639.5 + 639.5 = 0 for a height of 640.
    _inScene->setPosition(0.0f, -(windowSize().height - mtd::kSlideMargin));
}

// ---- shrink-grow ----

TransitionShrinkGrow* TransitionShrinkGrow::create(float duration, Scene* scene) {
    return adopt(new (std::nothrow) TransitionShrinkGrow(), duration, scene);
}

ActionInterval* TransitionShrinkGrow::easeActionWithAction(ActionInterval* action) {
    return EaseOut::create(action, 2.0f);
}

void TransitionShrinkGrow::onEnter() {
    LifecycleHold hold(this);
    TransitionScene::onEnter();
    if (hold.isReleased() || !isStartingToPlay()) return;
    _inScene->setScale(0.001f);
    _outScene->setScale(1.0f);
    // The anchors are the fixed points of the scaling, at two thirds and one third of the scene's
    // width and at mid-height. They are set before the actions start so that the scenes scale
    // about these points from the first frame.
    _inScene->setAnchorPoint(Vec2(2.0f / 3.0f, 0.5f));
    _outScene->setAnchorPoint(Vec2(1.0f / 3.0f, 0.5f));
    // Both scalings run over the whole duration at the same time, unlike the roto-zoom, where one
    // follows the other.
    ActionInterval* shrink = ScaleTo::create(_duration, 0.01f);
    ActionInterval* grow = ScaleTo::create(_duration, 1.0f);
    play(_inScene, easeActionWithAction(grow));
    play(_outScene, Sequence::create(easeActionWithAction(shrink), finishAction()));
}

// ---- flips ----

TransitionFlipX* TransitionFlipX::create(float duration, Scene* scene, int orientation) {
    return adopt(new (std::nothrow) TransitionFlipX(), duration, scene, orientation);
}

TransitionFlipX* TransitionFlipX::create(float duration, Scene* scene) {
    // Passes the value that onEnter compares against, so the default is the +90 degree turn.
    return create(duration, scene, 1);
}

void TransitionFlipX::onEnter() {
    LifecycleHold hold(this);
    TransitionSceneOriented::onEnter();
    if (hold.isReleased() || !isStartingToPlay()) return;
    // flip hides the incoming scene immediately and only builds the actions; nothing moves until
    // both are played below.
    const mtd::FlipActions turn =
        mtd::flip(_inScene, _duration, mtd::flipTurn(_orientation, 1, 0.0f, 0.0f), finishAction());
    play(_inScene, turn.in);
    play(_outScene, turn.out);
}

TransitionFlipY* TransitionFlipY::create(float duration, Scene* scene, int orientation) {
    return adopt(new (std::nothrow) TransitionFlipY(), duration, scene, orientation);
}

TransitionFlipY* TransitionFlipY::create(float duration, Scene* scene) {
    // The default is 0 here, not 1, because 0 is what the Y flips treat as the positive
    // orientation.
    return create(duration, scene, 0);
}

void TransitionFlipY::onEnter() {
    LifecycleHold hold(this);
    TransitionSceneOriented::onEnter();
    if (hold.isReleased() || !isStartingToPlay()) return;
    // Same timing and Z sweep as the X flip; the fixed X angle of 90 on both scenes is what
    // changes the axis of the turn.
    const mtd::FlipActions turn =
        mtd::flip(_inScene, _duration, mtd::flipTurn(_orientation, 0, 90.0f, 90.0f), finishAction());
    play(_inScene, turn.in);
    play(_outScene, turn.out);
}

TransitionFlipAngular* TransitionFlipAngular::create(float duration, Scene* scene, int orientation) {
    return adopt(new (std::nothrow) TransitionFlipAngular(), duration, scene, orientation);
}

TransitionFlipAngular* TransitionFlipAngular::create(float duration, Scene* scene) {
    return create(duration, scene, 1);
}

void TransitionFlipAngular::onEnter() {
    LifecycleHold hold(this);
    TransitionSceneOriented::onEnter();
    if (hold.isReleased() || !isStartingToPlay()) return;
    // The two scenes take opposite X tilts, -45 coming in and 45 going out, so each turns about a
    // slanted axis.
    const mtd::FlipActions turn =
        mtd::flip(_inScene, _duration, mtd::flipTurn(_orientation, 1, -45.0f, 45.0f), finishAction());
    play(_inScene, turn.in);
    play(_outScene, turn.out);
}

TransitionZoomFlipX* TransitionZoomFlipX::create(float duration, Scene* scene, int orientation) {
    return adopt(new (std::nothrow) TransitionZoomFlipX(), duration, scene, orientation);
}

TransitionZoomFlipX* TransitionZoomFlipX::create(float duration, Scene* scene) {
    return create(duration, scene, 1);
}

void TransitionZoomFlipX::onEnter() {
    LifecycleHold hold(this);
    TransitionSceneOriented::onEnter();
    if (hold.isReleased() || !isStartingToPlay()) return;
    // zoomFlip also sets the incoming scene's scale to 0.5 at once, so it must be called after the
    // base onEnter and the guard.
    const mtd::FlipActions turn =
        mtd::zoomFlip(_inScene, _duration, mtd::flipTurn(_orientation, 1, 0.0f, 0.0f), false, finishAction());
    play(_inScene, turn.in);
    play(_outScene, turn.out);
}

TransitionZoomFlipY* TransitionZoomFlipY::create(float duration, Scene* scene, int orientation) {
    return adopt(new (std::nothrow) TransitionZoomFlipY(), duration, scene, orientation);
}

TransitionZoomFlipY* TransitionZoomFlipY::create(float duration, Scene* scene) {
    return create(duration, scene, 0);
}

void TransitionZoomFlipY::onEnter() {
    LifecycleHold hold(this);
    TransitionSceneOriented::onEnter();
    if (hold.isReleased() || !isStartingToPlay()) return;
    const mtd::FlipActions turn = mtd::zoomFlip(
        _inScene, _duration, mtd::flipTurn(_orientation, 0, 90.0f, 90.0f), false, finishAction());
    play(_inScene, turn.in);
    play(_outScene, turn.out);
}

TransitionZoomFlipAngular* TransitionZoomFlipAngular::create(float duration, Scene* scene, int orientation) {
    return adopt(new (std::nothrow) TransitionZoomFlipAngular(), duration, scene, orientation);
}

TransitionZoomFlipAngular* TransitionZoomFlipAngular::create(float duration, Scene* scene) {
    return create(duration, scene, 1);
}

void TransitionZoomFlipAngular::onEnter() {
    LifecycleHold hold(this);
    TransitionSceneOriented::onEnter();
    if (hold.isReleased() || !isStartingToPlay()) return;
    // The only flip that asks for the second Show; it runs after the turn and just before finish.
    const mtd::FlipActions turn = mtd::zoomFlip(
        _inScene, _duration, mtd::flipTurn(_orientation, 1, -45.0f, 45.0f), true, finishAction());
    play(_inScene, turn.in);
    play(_outScene, turn.out);
}

}  // namespace bolt
