#include "bolt/effects/transitions/TransitionScene.h"

#include <cmath>

#include "bolt/director/Director.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/scene/actions/CallFunc.h"
#include "bolt/scene/nodes/SceneHooksInstall.h"

namespace bolt {

namespace transition_scene_detail {

bool isTransitionScene(const Scene* scene) {
    return TransitionScene::isTransition(scene);
}

// The scene as a transition leaves it: in place, unscaled, unturned.
void putBack(Scene* scene, bool visible) {
    scene->setVisible(visible);
    scene->setPosition(0.0f, 0.0f);
    scene->setScale(1.0f);
    scene->setRotation(0.0f);
    scene->setAdditionalTransform(nullptr);
}

}  // namespace transition_scene_detail

bool TransitionScene::isTransition(const Scene* scene) {
    return dynamic_cast<const TransitionScene*>(scene) != nullptr;
}

TransitionScene::TransitionScene() : _handle(std::make_shared<TransitionScene*>(this)) {
    // The director learns which scenes are transitions once the first one exists.
    setTransitionSceneQuery(&transition_scene_detail::isTransitionScene);
}

TransitionScene::~TransitionScene() {
    *_handle = nullptr;
    if (_inScene) _inScene->release();
    if (_outScene) _outScene->release();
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
    if (!Scene::init()) return false;

    Scene* outgoing = running ? running : Scene::create();
    if (!outgoing) return false;
    _duration = duration;
    _inScene = scene;
    _inScene->retain();
    _outScene = outgoing;
    _outScene->retain();
    decideSceneOrder();
    return true;
}

void TransitionScene::decideSceneOrder() {
    _isInSceneOnTop = true;
}

void TransitionScene::onEnter() {
    LifecycleHold hold(this);
    Scene::onEnter();
    if (hold.isReleased()) return;
    if (EventDispatcher* dispatcher = eventDispatcher()) dispatcher->setEnabled(false);
    if (_outScene) _outScene->onExitTransitionDidStart();
    if (_inScene) _inScene->onEnter();
}

void TransitionScene::onExit() {
    LifecycleHold hold(this);
    Scene::onExit();
    if (EventDispatcher* dispatcher = eventDispatcher()) dispatcher->setEnabled(true);
    if (_outScene) _outScene->onExit();
    // The incoming scene keeps running: it becomes the director's scene.
    if (_inScene) _inScene->onEnterTransitionDidFinish();
}

void TransitionScene::cleanup() {
    Scene::cleanup();
    if (_isSendCleanupToScene && _outScene) _outScene->cleanup();
}

void TransitionScene::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Scene::draw(renderer, transform, flags);
    visitInSceneOrder(_inScene, _outScene, renderer, transform, flags);
}

void TransitionScene::visitInSceneOrder(Node* in, Node* out, Renderer* renderer, const Mat4& transform,
                                        uint32_t flags) {
    Node* first = _isInSceneOnTop ? out : in;
    Node* second = _isInSceneOnTop ? in : out;
    if (first) first->visit(renderer, transform, flags);
    if (second) second->visit(renderer, transform, flags);
}

void TransitionScene::finish() {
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
    if (!owner || !_inScene) return;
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
        target->runAction(action);
    } else {
        finish();
    }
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
