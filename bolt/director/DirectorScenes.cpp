#include <utility>

#include "bolt/director/Director.h"
#include "bolt/director/NodeHooks.h"
#include "bolt/foundation/Log.h"

namespace bolt {

namespace director_scenes_detail {
Node* asNode(Scene* scene) {
    const NodeHooks& hooks = nodeHooks();
    return (scene && hooks.sceneAsNode) ? hooks.sceneAsNode(scene) : nullptr;
}

void retainScene(Scene* scene) {
    Node* node = asNode(scene);
    if (node && nodeHooks().retain) nodeHooks().retain(node);
}

void releaseScene(Scene* scene) {
    Node* node = asNode(scene);
    if (node && nodeHooks().release) nodeHooks().release(node);
}

bool isTransition(const Scene* scene) {
    return scene && nodeHooks().isTransitionScene && nodeHooks().isTransitionScene(scene);
}

// Whether the scene is a transition that goes from the other one, and so drives its exit.
bool goesFrom(const Scene* scene, const Scene* from) {
    const NodeHooks& hooks = nodeHooks();
    return from && isTransition(scene) && hooks.transitionOutScene && hooks.transitionOutScene(scene) == from;
}

// A scene leaving without a switch: exit when it is running, then clean up.
void exitIfRunningAndCleanup(Scene* scene) {
    const NodeHooks& hooks = nodeHooks();
    Node* node = asNode(scene);
    if (!node) return;
    if (hooks.isRunning && hooks.isRunning(node) && hooks.onExit) hooks.onExit(node);
    if (hooks.cleanup) hooks.cleanup(node);
}
}  // namespace director_scenes_detail

void Director::runWithScene(Scene* scene) {
    if (!scene) {
        BOLT_LOG_WARN("Director::runWithScene: no scene given");
        return;
    }
    pushScene(scene);
    startAnimation();
}

void Director::pushScene(Scene* scene) {
    if (!scene) {
        BOLT_LOG_WARN("Director::pushScene: no scene given");
        return;
    }
    _sendCleanupToScene = false;
    director_scenes_detail::retainScene(scene);
    _scenesStack.push_back(scene);
    _nextScene = scene;
}

void Director::replaceScene(Scene* scene) {
    if (!scene) {
        BOLT_LOG_WARN("Director::replaceScene: no scene given");
        return;
    }
    if (!_runningScene) {
        runWithScene(scene);
        return;
    }
    if (scene == _nextScene) return;

    // A scene pending from earlier in this frame never becomes the running one. The running scene
    // itself may be pending again (a push undone by a pop); the switch exits it, so not here. It is
    // no longer pending while its handlers run: one that replaces the scene again does not clean it
    // up a second time.
    Scene* dropped = std::exchange(_nextScene, nullptr);
    if (dropped && dropped != _runningScene) director_scenes_detail::exitIfRunningAndCleanup(dropped);

    _sendCleanupToScene = true;
    director_scenes_detail::retainScene(scene);
    if (_scenesStack.empty()) {
        // Emptied by a pop that ends the director; keep the invariant that the next scene is on the stack.
        _scenesStack.push_back(scene);
    } else {
        director_scenes_detail::releaseScene(_scenesStack.back());
        _scenesStack.back() = scene;
    }
    _nextScene = scene;
}

void Director::popScene() {
    if (_scenesStack.empty()) {
        BOLT_LOG_WARN("Director::popScene: the scene stack is empty");
        return;
    }
    Scene* top = _scenesStack.back();
    _scenesStack.pop_back();
    director_scenes_detail::releaseScene(top);

    if (_scenesStack.empty()) {
        // Nothing is left to switch to, not even a scene pushed or replaced earlier this frame: the
        // stack held it, and it may be gone.
        _nextScene = nullptr;
        end();
    } else {
        _sendCleanupToScene = true;
        _nextScene = _scenesStack.back();
    }
}

void Director::popToSceneStackLevel(int level) {
    if (level < 0) {
        BOLT_LOG_WARN("Director::popToSceneStackLevel: invalid level %d", level);
        return;
    }
    if (level == 0) {
        end();
        return;
    }
    if (static_cast<size_t>(level) >= _scenesStack.size()) return;

    // The running scene is exited and cleaned up by the switch, not here.
    Scene* top = _scenesStack.back();
    if (top == _runningScene) {
        _scenesStack.pop_back();
        director_scenes_detail::releaseScene(top);
    }

    // Each scene leaves the stack before its handlers run, and the stack's size is read again after
    // them: a handler that pops or pushes scenes itself changes what is left, never which scene
    // this loop lets go.
    while (_scenesStack.size() > static_cast<size_t>(level)) {
        Scene* current = _scenesStack.back();
        _scenesStack.pop_back();
        director_scenes_detail::exitIfRunningAndCleanup(current);
        director_scenes_detail::releaseScene(current);
    }

    // A handler's pop may have emptied the stack, which ends the director.
    _nextScene = _scenesStack.empty() ? nullptr : _scenesStack.back();
    _sendCleanupToScene = true;
}

void Director::switchToPendingScene() {
    const NodeHooks& hooks = nodeHooks();

    // A push undone by a pop within one frame leaves the running scene as the next one: it stays
    // as it is, rather than being cleaned up and entered again.
    if (_nextScene == _runningScene) {
        _nextScene = nullptr;
        return;
    }

    bool runningIsTransition = director_scenes_detail::isTransition(_runningScene);

    // A transition made over the running scene exits it itself. Any other scene left is exited here:
    // also when the scene switched to is a transition that goes from another one (a transition a
    // scene was pushed over, popped back to).
    if (!director_scenes_detail::goesFrom(_nextScene, _runningScene)) {
        if (Node* running = director_scenes_detail::asNode(_runningScene)) {
            if (hooks.onExitTransitionDidStart) hooks.onExitTransitionDidStart(running);
            if (hooks.onExit) hooks.onExit(running);
            if (_sendCleanupToScene && hooks.cleanup) hooks.cleanup(running);
        }
    }

    // The leaving scene's handlers may have changed what comes next: read it again. A pop of the
    // last scene leaves nothing, and the director ends at its next pass.
    if (_runningScene) director_scenes_detail::releaseScene(_runningScene);
    _runningScene = _nextScene;
    director_scenes_detail::retainScene(_runningScene);
    _nextScene = nullptr;

    // A transition enters its incoming scene itself and hands over to it running: that scene is not
    // entered again. Any other scene switched to from a transition (left before its end, it exited
    // the scenes it drove) is entered here.
    Node* running = director_scenes_detail::asNode(_runningScene);
    if (running && !(runningIsTransition && hooks.isRunning && hooks.isRunning(running))) {
        if (hooks.onEnter) hooks.onEnter(running);
        if (hooks.onEnterTransitionDidFinish) hooks.onEnterTransitionDidFinish(running);
    }
}

}  // namespace bolt
