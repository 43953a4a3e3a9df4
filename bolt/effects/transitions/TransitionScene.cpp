#include "bolt/effects/transitions/TransitionScene.h"

#include <cmath>
#include <utility>

#include "bolt/director/Director.h"
#include "bolt/foundation/Log.h"
#include "bolt/scene/actions/Action.h"
#include "bolt/scene/actions/CallFunc.h"
#include "bolt/scene/nodes/HoldLinks.h"
#include "bolt/scene/nodes/SceneHooksInstall.h"

namespace bolt {

namespace transition_scene_detail {

SceneTransition* asTransition(Scene* scene) {
    return dynamic_cast<TransitionScene*>(scene);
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
    setTransitionSceneQuery(&transition_scene_detail::asTransition);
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
    // The director plays a transition between two scenes; one that goes to another transition
    // would have to play that one as a scene of its own.
    if (isTransition(scene)) {
        BOLT_LOG_WARN("TransitionScene::initWithDuration: the incoming scene is a transition; a transition goes to a scene");
        return false;
    }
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

void TransitionScene::beginPlaying() {
    if (_phase == Phase::Made) _phase = Phase::Begun;
}

void TransitionScene::stopPlaying() {
    const Phase was = std::exchange(_phase, Phase::Stopped);
    if (was == Phase::Made || was == Phase::Stopped) return;
    unschedule(static_cast<SEL_SCHEDULE>(&TransitionScene::switchToInScene));
    // What it started stops (a scene shown again later would otherwise go on moving away), and
    // both scenes are put back as its end would have put them, shown, since either may run again.
    std::vector<Played> played = std::move(_played);
    _played.clear();
    for (const Played& started : played) started.target->stopAction(started.action.get());
    if (_inScene) transition_scene_detail::putBack(_inScene, true);
    if (_outScene) transition_scene_detail::putBack(_outScene, true);
}

void TransitionScene::onEnter() {
    LifecycleHold hold(this);
    // Only the enter that follows the director's begin sets the transition up; the classes'
    // onEnter read this after calling here.
    _startingToPlay = _phase == Phase::Begun;
    if (_startingToPlay) _phase = Phase::Playing;
    Scene::onEnter();
}

void TransitionScene::onExit() {
    LifecycleHold hold(this);
    Scene::onExit();
    _startingToPlay = false;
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
    if (_phase != Phase::Playing || !isRunning()) return;
    _phase = Phase::Finished;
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
    if (_phase != Phase::Finished) return;
    // The director stops the transition at its next switch, which shows the outgoing scene again
    // (it may run again later: a scene this transition was pushed over).
    if (Director* owner = director()) owner->handOverTransition(this);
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
