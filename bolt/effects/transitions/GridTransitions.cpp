/*
 * Plays scene changes as grid effects on proxy nodes that stand in for the scenes. Each transition
 * holds its proxies from constructor to destructor; onEnter points them at the scenes and runs the
 * effect on one of them, draw visits them in place of the scenes, and onExit lets the scenes go.
 * Initialisation fails when a proxy could not be made, so the later steps use the proxies without
 * checking. The variants supply only their own effect, through action or actionWithSize.
 */
#include "bolt/effects/transitions/GridTransitions.h"

#include "bolt/foundation/math/NumberCast.h"
#include "bolt/scene/actions/ActionEase.h"
#include "bolt/scene/actions/ActionInstant.h"
#include "bolt/scene/actions/ReverseTime.h"
#include "bolt/scene/actions/Sequence.h"
#include "bolt/text-and-drawing/grid-actions/FadeOutTiles.h"
#include "bolt/text-and-drawing/grid-actions/GridAction.h"
#include "bolt/text-and-drawing/grid-actions/PageTurn3D.h"
#include "bolt/text-and-drawing/grid-actions/TiledGridActions.h"
#include "bolt/text-and-drawing/grids/NodeGrid.h"

namespace bolt {

namespace grid_transition_detail {

constexpr float kTileRows = 12.0f;
constexpr unsigned int kSplitCount = 3;

// Twelve rows of square-ish tiles: (int)(w / h x 12) columns. A window without height gives no
// column, which no tile effect accepts.
Size tileGridSize(const Size& window) {
    // Written as a negation so that a NaN height is turned away along with zero and negative ones.
    if (!(window.height > 0.0f)) return Size(0.0f, kTileRows);
    // A 960 x 640 window gives 1.5 * 12 = 18 columns, and a 1024 x 768 one gives 16.
    const int columns = clampToInteger<int>(window.width / window.height * kTileRows);
    return Size(static_cast<float>(columns), kTileRows);
}

NodeGrid* newProxy() {
    NodeGrid* proxy = NodeGrid::create();
    // This reference is the transition's own and is given back by releaseProxy in the destructor.
    if (proxy) proxy->retain();
    return proxy;
}

// Takes the pointer by reference so that the member itself becomes null.
void releaseProxy(NodeGrid*& proxy) {
    if (proxy) proxy->release();
    proxy = nullptr;
}

// The proxy is not added as a child, so entering it is left to the transition, after it has a
// target.
void enterProxy(NodeGrid* proxy, Node* target) {
    proxy->setTarget(target);
    proxy->onEnter();
}

void exitProxy(NodeGrid* proxy) {
    proxy->setTarget(nullptr);
    proxy->onExit();
}

// The grid effect (eased by the transition when it eases), then the end of the transition, then
// the grid switched off; null when the effect could not be made.
FiniteTimeAction* effectThenFinish(ActionInterval* effect, TransitionEaseScene* ease, FiniteTimeAction* finish) {
    // A null effect skips the easing and comes out as null, so callers can pass on a failed create
    // unchecked. A null ease leaves the effect as it is, which the page turn uses.
    ActionInterval* eased = effect && ease ? ease->easeActionWithAction(effect) : effect;
    if (!eased) return nullptr;
    return Sequence::create(eased, finish, StopGrid::create());
}

}  // namespace grid_transition_detail

namespace gtd = grid_transition_detail;

// ---- turn off tiles ----

TransitionTurnOffTiles::TransitionTurnOffTiles() : _outSceneProxy(gtd::newProxy()) {}

TransitionTurnOffTiles::~TransitionTurnOffTiles() {
    gtd::releaseProxy(_outSceneProxy);
}

TransitionTurnOffTiles* TransitionTurnOffTiles::create(float duration, Scene* scene) {
    return adopt(new (std::nothrow) TransitionTurnOffTiles(), duration, scene);
}

bool TransitionTurnOffTiles::initWithDuration(float duration, Scene* scene) {
    // The proxy made in the constructor is checked before the base class does any work; everything
    // from onEnter on relies on it.
    return _outSceneProxy && TransitionScene::initWithDuration(duration, scene);
}

void TransitionTurnOffTiles::decideSceneOrder() {
    // The outgoing scene lies on top, so that each tile switched off uncovers the incoming scene
    // below.
    _isInSceneOnTop = false;
}

ActionInterval* TransitionTurnOffTiles::easeActionWithAction(ActionInterval* action) {
    // No easing: the tiles go at an even pace over the duration.
    return action;
}

void TransitionTurnOffTiles::onEnter() {
    LifecycleHold hold(this);
    TransitionScene::onEnter();
    if (hold.isReleased() || !isStartingToPlay()) return;
    // Only the outgoing scene goes through a grid; the incoming one is drawn as it is.
    gtd::enterProxy(_outSceneProxy, _outScene);
    ActionInterval* tiles = TurnOffTiles::create(_duration, gtd::tileGridSize(windowSize()));
    runOrFinish(_outSceneProxy, gtd::effectThenFinish(tiles, this, finishAction()));
}

void TransitionTurnOffTiles::onExit() {
    LifecycleHold hold(this);
    gtd::exitProxy(_outSceneProxy);
    TransitionScene::onExit();
}

void TransitionTurnOffTiles::cleanup() {
    TransitionScene::cleanup();
    // The base cleanup does not know the proxy, which is no child, so it is cleaned up separately.
    _outSceneProxy->cleanup();
}

void TransitionTurnOffTiles::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // Calls Scene::draw directly, passing over TransitionScene::draw, because the scenes are
    // visited below with the proxy in the outgoing scene's place.
    Scene::draw(renderer, transform, flags);
    visitInSceneOrder(_inScene, _outSceneProxy, renderer, transform, flags);
}

// ---- split columns and rows ----

TransitionSplitCols::TransitionSplitCols() : _gridProxy(gtd::newProxy()) {}

TransitionSplitCols::~TransitionSplitCols() {
    gtd::releaseProxy(_gridProxy);
}

TransitionSplitCols* TransitionSplitCols::create(float duration, Scene* scene) {
    return adopt(new (std::nothrow) TransitionSplitCols(), duration, scene);
}

bool TransitionSplitCols::initWithDuration(float duration, Scene* scene) {
    return _gridProxy && TransitionScene::initWithDuration(duration, scene);
}

ActionInterval* TransitionSplitCols::action() {
    // Half the duration, because onEnter plays the effect and then its reverse: a 2-second
    // transition splits for 1 second and joins for 1.
    return SplitCols::create(_duration / 2.0f, gtd::kSplitCount);
}

ActionInterval* TransitionSplitCols::easeActionWithAction(ActionInterval* action) {
    // Wraps the whole split and join, so the motion is slow at both ends and fastest around the
    // middle, where the scenes change over.
    return EaseInOut::create(action, 3.0f);
}

void TransitionSplitCols::retargetToInScene() {
    // Runs between the split and the join. From here the same proxy shows the incoming scene, so
    // the pieces that left with one scene come back with the other.
    _gridProxy->setTarget(_inScene);
}

void TransitionSplitCols::onEnter() {
    LifecycleHold hold(this);
    TransitionScene::onEnter();
    if (hold.isReleased() || !isStartingToPlay()) return;
    gtd::enterProxy(_gridProxy, _outScene);
    ActionInterval* split = action();
    // The reverse is made from the split before the sequence is built; if either is missing, both
    // stays null and no partial effect is run.
    ActionInterval* join = split ? split->reverse() : nullptr;
    ActionInterval* both =
        join ? Sequence::create(split, callAction(&TransitionSplitCols::retargetToInScene), join) : nullptr;
    runOrFinish(_gridProxy, gtd::effectThenFinish(both, this, finishAction()));
}

void TransitionSplitCols::onExit() {
    LifecycleHold hold(this);
    gtd::exitProxy(_gridProxy);
    TransitionScene::onExit();
}

void TransitionSplitCols::cleanup() {
    TransitionScene::cleanup();
    _gridProxy->cleanup();
}

void TransitionSplitCols::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Scene::draw(renderer, transform, flags);
    // One visit is enough, since the proxy shows a single scene at a time: the outgoing one first,
    // the incoming one after retargetToInScene.
    _gridProxy->visit(renderer, transform, flags);
}

TransitionSplitRows* TransitionSplitRows::create(float duration, Scene* scene) {
    return adopt(new (std::nothrow) TransitionSplitRows(), duration, scene);
}

ActionInterval* TransitionSplitRows::action() {
    // Half the duration here as well, for the same split and join, with rows in place of columns.
    return SplitRows::create(_duration / 2.0f, gtd::kSplitCount);
}

// ---- fading tiles ----

TransitionFadeTR::TransitionFadeTR() : _outSceneProxy(gtd::newProxy()) {}

TransitionFadeTR::~TransitionFadeTR() {
    gtd::releaseProxy(_outSceneProxy);
}

TransitionFadeTR* TransitionFadeTR::create(float duration, Scene* scene) {
    return adopt(new (std::nothrow) TransitionFadeTR(), duration, scene);
}

bool TransitionFadeTR::initWithDuration(float duration, Scene* scene) {
    return _outSceneProxy && TransitionScene::initWithDuration(duration, scene);
}

void TransitionFadeTR::decideSceneOrder() {
    // The outgoing scene must be on top, or its fading tiles would be hidden behind the incoming
    // one.
    _isInSceneOnTop = false;
}

ActionInterval* TransitionFadeTR::actionWithSize(const Size& size) {
    // Takes the full duration, as there is no second half to play. The other directions replace
    // just this choice of effect and receive the same grid size.
    return FadeOutTRTiles::create(_duration, size);
}

ActionInterval* TransitionFadeTR::easeActionWithAction(ActionInterval* action) {
    return action;
}

void TransitionFadeTR::onEnter() {
    LifecycleHold hold(this);
    TransitionScene::onEnter();
    if (hold.isReleased() || !isStartingToPlay()) return;
    gtd::enterProxy(_outSceneProxy, _outScene);
    // The effect is chosen by a virtual call, so this one onEnter can serve each fading direction.
    ActionInterval* tiles = actionWithSize(gtd::tileGridSize(windowSize()));
    runOrFinish(_outSceneProxy, gtd::effectThenFinish(tiles, this, finishAction()));
}

void TransitionFadeTR::onExit() {
    LifecycleHold hold(this);
    // Leaves the proxy before the base class exits, the reverse of the order in onEnter.
    gtd::exitProxy(_outSceneProxy);
    TransitionScene::onExit();
}

void TransitionFadeTR::cleanup() {
    TransitionScene::cleanup();
    _outSceneProxy->cleanup();
}

void TransitionFadeTR::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Scene::draw(renderer, transform, flags);
    // The proxy takes the outgoing scene's place, so the tiles fade over an incoming scene drawn
    // without a grid.
    visitInSceneOrder(_inScene, _outSceneProxy, renderer, transform, flags);
}

TransitionFadeBL* TransitionFadeBL::create(float duration, Scene* scene) {
    return adopt(new (std::nothrow) TransitionFadeBL(), duration, scene);
}

ActionInterval* TransitionFadeBL::actionWithSize(const Size& size) {
    return FadeOutBLTiles::create(_duration, size);
}

TransitionFadeUp* TransitionFadeUp::create(float duration, Scene* scene) {
    return adopt(new (std::nothrow) TransitionFadeUp(), duration, scene);
}

ActionInterval* TransitionFadeUp::actionWithSize(const Size& size) {
    return FadeOutUpTiles::create(_duration, size);
}

TransitionFadeDown* TransitionFadeDown::create(float duration, Scene* scene) {
    return adopt(new (std::nothrow) TransitionFadeDown(), duration, scene);
}

ActionInterval* TransitionFadeDown::actionWithSize(const Size& size) {
    return FadeOutDownTiles::create(_duration, size);
}

// ---- page turn ----

TransitionPageTurn::TransitionPageTurn() : _inSceneProxy(gtd::newProxy()), _outSceneProxy(gtd::newProxy()) {}

TransitionPageTurn::~TransitionPageTurn() {
    // Either proxy may be null here, when its creation failed; releaseProxy accepts that.
    gtd::releaseProxy(_inSceneProxy);
    gtd::releaseProxy(_outSceneProxy);
}

TransitionPageTurn* TransitionPageTurn::create(float duration, Scene* scene, bool backwards) {
    return adopt(new (std::nothrow) TransitionPageTurn(), duration, scene, backwards);
}

bool TransitionPageTurn::initWithDuration(float duration, Scene* scene, bool backwards) {
    if (!_inSceneProxy || !_outSceneProxy) return false;
    // Before the scene order is decided, which depends on it.
    _back = backwards;
    return TransitionScene::initWithDuration(duration, scene);
}

void TransitionPageTurn::decideSceneOrder() {
    // Going forwards, the outgoing page is lifted off the incoming one and so lies on top. Going
    // backwards, the incoming page is laid down over the outgoing one.
    _isInSceneOnTop = _back;
}

ActionInterval* TransitionPageTurn::actionWithSize(const Size& size) {
    ActionInterval* turn = PageTurn3D::create(_duration, size);
    // Turning back is the same page turn played from its end to its start. A null turn is returned
    // before ReverseTime can wrap it.
    if (!_back || !turn) return turn;
    return ReverseTime::create(turn);
}

void TransitionPageTurn::onEnter() {
    LifecycleHold hold(this);
    TransitionScene::onEnter();
    if (hold.isReleased() || !isStartingToPlay()) return;
    // Both scenes are shown through proxies, whichever of them the effect runs on, so draw needs
    // no case for the direction.
    _inSceneProxy->setTarget(_inScene);
    _outSceneProxy->setTarget(_outScene);
    _inSceneProxy->onEnter();
    _outSceneProxy->onEnter();

    const Size window = windowSize();
    // The longer side gets the 16 cells: 1024 x 768 uses 16 x 12 and 768 x 1024 uses 12 x 16. A
    // square window takes 12 x 16.
    const Size grid = window.width > window.height ? Size(16, 12) : Size(12, 16);
    ActionInterval* turn = actionWithSize(grid);
    if (_back) {
        // The incoming page lies on top here and would cover the outgoing scene, flat, before the
        // effect first bends it. It stays hidden until Show, the first step of the sequence.
        _inSceneProxy->setVisible(false);
        ActionInterval* shown = turn ? Sequence::create(Show::create(), turn) : nullptr;
        runOrFinish(_inSceneProxy, gtd::effectThenFinish(shown, nullptr, finishAction()));
    } else {
        // Forwards, the page that moves is the outgoing one. The null argument means that neither
        // direction is eased.
        runOrFinish(_outSceneProxy, gtd::effectThenFinish(turn, nullptr, finishAction()));
    }
}

void TransitionPageTurn::onExit() {
    LifecycleHold hold(this);
    // Both proxies let go of their scenes before either of them exits.
    _outSceneProxy->setTarget(nullptr);
    _inSceneProxy->setTarget(nullptr);
    _outSceneProxy->onExit();
    _inSceneProxy->onExit();
    TransitionScene::onExit();
}

void TransitionPageTurn::cleanup() {
    TransitionScene::cleanup();
    // Both proxies are cleaned up, though only one ran the effect, so this need not ask for the
    // direction.
    _inSceneProxy->cleanup();
    _outSceneProxy->cleanup();
}

void TransitionPageTurn::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Scene::draw(renderer, transform, flags);
    // Both places are taken by proxies, and the order follows from decideSceneOrder, so the
    // turning page is drawn over the still one.
    visitInSceneOrder(_inSceneProxy, _outSceneProxy, renderer, transform, flags);
}

}  // namespace bolt
