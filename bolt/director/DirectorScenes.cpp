/*
 * Passes scene requests on to _scenes, refusing null scenes and negative levels with a warning.
 * Requests change the scene stack at once, but the scenes get their enter and exit calls only when
 * switchToPendingScene applies them.
 */
#include "bolt/director/Director.h"
#include "bolt/foundation/Log.h"

namespace bolt {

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
    _scenes.push(scene);
}

void Director::replaceScene(Scene* scene) {
    if (!scene) {
        BOLT_LOG_WARN("Director::replaceScene: no scene given");
        return;
    }
    // With nothing running, the scene is pushed and the animation started too.
    if (!_scenes.running()) {
        runWithScene(scene);
        return;
    }
    _scenes.replace(scene);
}

void Director::popScene() {
    _scenes.pop();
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
    _scenes.popToLevel(static_cast<std::size_t>(level));
}

void Director::switchToPendingScene() {
    _scenes.apply();
}

}  // namespace bolt
