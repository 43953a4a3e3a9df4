#include "bolt/effects/transitions/TransitionScene.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "bolt/director/Director.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/foundation/Log.h"
#include "bolt/scene/actions/Action.h"
#include "bolt/scene/actions/CallFunc.h"
#include "bolt/scene/nodes/HoldLinks.h"
#include "bolt/scene/nodes/SceneHooksInstall.h"

namespace bolt {

namespace transition_scene_detail {

bool isTransitionScene(const Scene* scene) {
    return TransitionScene::isTransition(scene);
}

const Scene* outSceneOf(const Scene* scene) {
    const auto* transition = dynamic_cast<const TransitionScene*>(scene);
    return transition ? transition->getOutScene() : nullptr;
}

// Whether the scene is the node or one of its ancestors: a transition is a node that can be added
// below one of its own scenes, whose tree then enters, exits, cleans up and draws it.
bool holds(const Node* scene, const Node* node) {
    for (const Node* n = node; n; n = n->getParentConst()) {
        if (n == scene) return true;
    }
    return false;
}

// The scene as a transition leaves it: in place, unscaled, unturned.
void putBack(Scene* scene, bool visible) {
    scene->setVisible(visible);
    scene->setPosition(0.0f, 0.0f);
    scene->setScale(1.0f);
    scene->setRotation(0.0f);
    scene->setAdditionalTransform(nullptr);
}

// Sets a transition's re-entry flag for as long as the step it guards runs.
class FlagScope {
public:
    explicit FlagScope(bool* flag) : _flag(flag) { *_flag = true; }
    ~FlagScope() { *_flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool* _flag;
};

}  // namespace transition_scene_detail

bool TransitionScene::isTransition(const Scene* scene) {
    return dynamic_cast<const TransitionScene*>(scene) != nullptr;
}

TransitionScene::TransitionScene() : _handle(std::make_shared<TransitionScene*>(this)) {
    // The director learns which scenes are transitions once the first one exists.
    setTransitionSceneQuery(&transition_scene_detail::isTransitionScene, &transition_scene_detail::outSceneOf);
}

TransitionScene::~TransitionScene() {
    *_handle = nullptr;
    HoldLinks::replace(this, _inScene, static_cast<Scene*>(nullptr), HoldLinks::Link::Contains);
    HoldLinks::replace(this, _outScene, static_cast<Scene*>(nullptr), HoldLinks::Link::Contains);
}

TransitionScene* TransitionScene::create(float duration, Scene* scene) {
    return adopt(new (std::nothrow) TransitionScene(), duration, scene);
}

bool TransitionScene::initWithDuration(float duration, Scene* scene) {
    if (!scene || scene == this || !std::isfinite(duration) || duration < 0.0f) return false;
    // Only once: a second initialisation would otherwise drop the scenes of the first.
    if (_inScene || _outScene) return false;
    Director* owner = director();
    Scene* running = owner ? owner->getRunningScene() : nullptr;
    if (scene == running) return false;
    // The transition draws, enters and exits its scenes: one that has it below already would
    // contain itself. One that only keeps it (through a user object) is a cycle of references,
    // taken with a warning.
    const char* const who = "TransitionScene::initWithDuration";
    const HoldLinks::Closes incoming = HoldLinks::closes(this, scene);
    const HoldLinks::Closes current = running ? HoldLinks::closes(this, running) : HoldLinks::Closes::Nothing;
    if (HoldLinks::refuses(incoming)) {
        HoldLinks::warnRefused(who, this, scene, incoming);
        return false;
    }
    if (HoldLinks::refuses(current)) {
        HoldLinks::warnRefused(who, this, running, current);
        return false;
    }
    if (!Scene::init()) return false;
    HoldLinks::warnTaken(who, this, scene, incoming);
    if (running) HoldLinks::warnTaken(who, this, running, current);

    Scene* outgoing = running ? running : Scene::create();
    if (!outgoing) return false;
    _duration = duration;
    HoldLinks::replace(this, _inScene, scene, HoldLinks::Link::Contains);
    HoldLinks::replace(this, _outScene, outgoing, HoldLinks::Link::Contains);
    decideSceneOrder();
    return true;
}

void TransitionScene::decideSceneOrder() {
    _isInSceneOnTop = true;
}

Scene* TransitionScene::drivenScene(Scene* scene) const {
    return scene && !transition_scene_detail::holds(scene, this) ? scene : nullptr;
}

void TransitionScene::onEnter() {
    // Reached again from a scene it drives (another transition holds this one): the step that
    // is under way does the work.
    if (_drivingScenes) return;
    LifecycleHold hold(this);
    transition_scene_detail::FlagScope driving(&_drivingScenes);
    Scene::onEnter();
    if (hold.isReleased()) return;
    if (EventDispatcher* dispatcher = eventDispatcher()) dispatcher->setEnabled(false);
    // Not running (nothing ran before, or this transition runs again after a scene pushed over it
    // was popped), the outgoing scene has no exit to start.
    Scene* out = drivenScene(_outScene);
    if (out && out->isRunning()) out->onExitTransitionDidStart();
    Scene* in = drivenScene(_inScene);
    if (in && !in->isRunning()) {
        in->onEnter();
    } else if (_inScene) {
        // Entered again, it would enter its children again, this transition among them when it
        // holds it.
        BOLT_LOG_WARN("TransitionScene: the incoming scene %s; it is not entered again",
                      in ? "runs already" : "holds the transition");
    }
}

void TransitionScene::onExit() {
    if (_drivingScenes) return;  // reached again from a scene it drives, as in onEnter
    LifecycleHold hold(this);
    transition_scene_detail::FlagScope driving(&_drivingScenes);
    // Read before any handler runs: a handler may change the director's scenes.
    const bool handingOver = handsOver();
    Scene::onExit();
    if (EventDispatcher* dispatcher = eventDispatcher()) dispatcher->setEnabled(true);
    std::vector<Played> played = std::move(_played);
    _played.clear();
    if (!handingOver) {
        // Left before its end: what it started stops (an outgoing scene popped back to would
        // otherwise go on moving away), and both scenes are put back as its end would have put
        // them, shown, since either may run again.
        for (const Played& started : played) started.target->stopAction(started.action.get());
        if (_inScene) transition_scene_detail::putBack(_inScene, true);
        if (_outScene) transition_scene_detail::putBack(_outScene, true);
    }

    // The outgoing scene is exited, and later cleaned up, only when it runs still: it may have
    // been exited already, when this transition was left before and now runs again.
    Scene* out = drivenScene(_outScene);
    const bool outRuns = out && out->isRunning();
    _cleanOutScene = outRuns && (_isSendCleanupToScene || !handingOver);
    if (outRuns) out->onExit();
    Scene* in = drivenScene(_inScene);
    if (handingOver) {
        // The incoming scene keeps running: it becomes the director's scene.
        _cleanInScene = false;
        if (in) in->onEnterTransitionDidFinish();
        return;
    }
    // Nobody takes the incoming scene over: it leaves the stage with the transition, rather than
    // running on where no one draws it.
    _cleanInScene = in && in->isRunning();
    if (_cleanInScene) {
        in->onExitTransitionDidStart();
        if (in->isRunning()) in->onExit();
    }
}

void TransitionScene::cleanup() {
    if (_drivingScenes) return;  // reached again from a scene it drives, as in onEnter
    LifecycleHold hold(this);
    transition_scene_detail::FlagScope driving(&_drivingScenes);
    Scene::cleanup();
    const bool cleanOut = std::exchange(_cleanOutScene, false);
    const bool cleanIn = std::exchange(_cleanInScene, false);
    // A scene still on the director's stack runs again later: it keeps its actions and timers.
    Scene* out = cleanOut ? drivenScene(_outScene) : nullptr;
    if (out && !stackHolds(out)) out->cleanup();
    Scene* in = cleanIn ? drivenScene(_inScene) : nullptr;
    if (in && !stackHolds(in)) in->cleanup();
}

bool TransitionScene::handsOver() const {
    Director* owner = director();
    if (!owner || !_inScene || owner->getRunningScene() != this) return false;
    const std::vector<Scene*>& stack = owner->getSceneStack();
    return !stack.empty() && stack.back() == _inScene;
}

bool TransitionScene::stackHolds(const Scene* scene) const {
    Director* owner = director();
    if (!owner) return false;
    const std::vector<Scene*>& stack = owner->getSceneStack();
    return std::find(stack.begin(), stack.end(), scene) != stack.end();
}

void TransitionScene::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // A scene that holds this transition, drawn by it (itself or through a stand-in), comes back
    // here: it is drawn once.
    if (_visiting) return;
    transition_scene_detail::FlagScope visiting(&_visiting);
    Scene::visit(renderer, parentTransform, parentFlags);
}

void TransitionScene::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Scene::draw(renderer, transform, flags);
    visitInSceneOrder(_inScene, _outScene, renderer, transform, flags);
}

void TransitionScene::visitInSceneOrder(Node* in, Node* out, Renderer* renderer, const Mat4& transform,
                                        uint32_t flags) {
    Node* first = _isInSceneOnTop ? out : in;
    Node* second = _isInSceneOnTop ? in : out;
    // A scene that holds this transition is drawn by its own tree.
    if (first && !transition_scene_detail::holds(first, this)) first->visit(renderer, transform, flags);
    if (second && !transition_scene_detail::holds(second, this)) second->visit(renderer, transform, flags);
}

void TransitionScene::finish() {
    if (!isRunning()) return;
    if (_inScene) transition_scene_detail::putBack(_inScene, true);
    if (_outScene) transition_scene_detail::putBack(_outScene, false);
    // Not inside the action that called this: the director takes over at the next scheduler pass.
    scheduleWithInterval(static_cast<SEL_SCHEDULE>(&TransitionScene::switchToInScene), 0.0f);
}

void TransitionScene::hideOutShowIn() {
    if (_inScene) _inScene->setVisible(true);
    if (_outScene) _outScene->setVisible(false);
}

void TransitionScene::switchToInScene(float) {
    unschedule(static_cast<SEL_SCHEDULE>(&TransitionScene::switchToInScene));
    Director* owner = director();
    if (!owner || !_inScene || owner->getRunningScene() != this) return;
    // Whether the scene this transition replaced is to be cleaned up: not when it was pushed.
    _isSendCleanupToScene = owner->isSendCleanupToScene();
    owner->replaceScene(_inScene);
    // The outgoing scene may be shown again later (a scene this transition was pushed over).
    if (_outScene) _outScene->setVisible(true);
}

FiniteTimeAction* TransitionScene::callWhileRunning(std::function<void(TransitionScene*)> call) {
    std::shared_ptr<TransitionScene*> handle = _handle;
    return CallFunc::create([handle, call] {
        TransitionScene* transition = *handle;
        // A transition the director no longer runs has nothing left to hand over.
        if (transition && transition->isRunning()) call(transition);
    });
}

void TransitionScene::runOrFinish(Node* target, FiniteTimeAction* action) {
    if (target && action) {
        play(target, action);
    } else {
        finish();
    }
}

void TransitionScene::play(Node* target, FiniteTimeAction* action) {
    target->runAction(action);
    _played.push_back(Played{target, action});
}

FiniteTimeAction* TransitionScene::finishAction() {
    return callAction(&TransitionScene::finish);
}

Size TransitionScene::windowSize() const {
    Director* owner = director();
    return owner ? owner->getWinSize() : Size(0.0f, 0.0f);
}

// ---- oriented ----

TransitionSceneOriented* TransitionSceneOriented::create(float duration, Scene* scene, int orientation) {
    return adopt(new (std::nothrow) TransitionSceneOriented(), duration, scene, orientation);
}

bool TransitionSceneOriented::initWithDuration(float duration, Scene* scene, int orientation) {
    if (!TransitionScene::initWithDuration(duration, scene)) return false;
    _orientation = orientation;
    return true;
}

}  // namespace bolt
