/*
 * Runs one pass of the main loop: a pending teardown or restart first, otherwise one frame,
 * followed by clearing the autorelease pool. A frame measures its time step, runs the scheduler,
 * takes up a pending scene, renders and swaps buffers. Pausing slows the loop and skips the
 * scheduler while drawing goes on; stopping the animation skips the frame altogether. Both resume
 * and startAnimation make the next time step zero, so the idle time is not played back.
 */
#include <cmath>

#include "bolt/director/Director.h"
#include "bolt/director/DirectorHooks.h"
#include "bolt/director/NodeHooks.h"
#include "bolt/director/Scheduler.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "bolt/foundation/Log.h"
#include "sim/Clock.h"

namespace bolt {

void Director::drawScene() {
    if (_drawingScene) {
        printLog("Director::drawScene: a frame is being drawn; no frame is drawn inside it");
        return;
    }
    // Scope guard: the flag falls again on every way out of the function, an exception included.
    struct Drawing {
        bool& flag;
        explicit Drawing(bool& f) : flag(f) { flag = true; }
        ~Drawing() { flag = false; }
    } drawing(_drawingScene);

    computeDeltaTime();

    const GLViewHooks& views = glViewHooks();
    const RendererHooks& renderer = rendererHooks();
    const NodeHooks& nodes = nodeHooks();

    if (_openGLView && views.pollEvents) views.pollEvents(_openGLView);

    if (!_paused) {
        if (_scheduler) _scheduler->runFrame(_deltaTime);
        dispatchDirectorEvent(_eventAfterUpdate);
    }

    if (_renderer && renderer.clearFrame) renderer.clearFrame(_renderer);

    // Comes after the scheduler, so a scene change asked for by a scheduled callback is taken up
    // in this same frame, before anything is rendered.
    if (_scenes.isPending()) switchToPendingScene();

    pushMatrix(MatrixStackType::MODELVIEW);

    if (Scene* running = _scenes.running()) {
        if (nodes.stepScenePhysics) nodes.stepScenePhysics(running, _deltaTime);
        if (_renderer && renderer.resetDrawCounters) renderer.resetDrawCounters(_renderer);
        if (_renderer && nodes.renderScene) nodes.renderScene(running, _renderer);
        dispatchDirectorEvent(_eventAfterVisit);
    }

    if (_notificationNode && _renderer && nodes.visit)
        nodes.visit(_notificationNode, _renderer, Mat4::IDENTITY, 0);

    if (_displayStats) updateStatsLabels();

    if (_renderer && renderer.drawAllQueues) renderer.drawAllQueues(_renderer);

    dispatchDirectorEvent(_eventAfterDraw);
    if (hostHooks().frameDrawn) hostHooks().frameDrawn();

    popMatrix(MatrixStackType::MODELVIEW);

    _totalFrames++;

    if (_openGLView && views.swapBuffers) views.swapBuffers(_openGLView);

    if (_displayStats) measureFrameTime();
}

void Director::computeDeltaTime() {
    double now = sim::currentClock().now();
    // An unusable reading leaves _lastUpdate alone, so no time is lost: after 10.0, NaN and 10.5
    // the deltas are 0 and then 0.5.
    if (!std::isfinite(now)) {
        _deltaTime = 0.0f;
        return;
    }

    if (_nextDeltaTimeZero) {
        _nextDeltaTimeZero = false;
        _deltaTime = 0.0f;
    } else {
        // A clock that stepped backwards gives no negative time; a long stall gives one large delta.
        _deltaTime = static_cast<float>(now - _lastUpdate);
        // Written as a negation so that a NaN difference also becomes 0; startAnimation stores the
        // clock reading unchecked.
        if (!(_deltaTime > 0.0f)) _deltaTime = 0.0f;
    }
    _lastUpdate = now;
}

void Director::pause() {
    if (_paused) return;
    // Saved before the slow interval overwrites it: 1/60 is kept, 1/4 runs, and resume puts 1/60
    // back. The early return above stops a second pause from saving 1/4.
    _oldAnimationInterval = _animationInterval;
    // Four frames a second while the application is inactive.
    setAnimationInterval(1.0 / 4.0);
    _paused = true;
}

void Director::resume() {
    if (!_paused) return;
    setAnimationInterval(_oldAnimationInterval);
    _paused = false;
    _deltaTime = 0.0f;
    setNextDeltaTimeZero(true);
}

void DisplayLinkDirector::mainLoop() {
    // From inside a frame, neither a purge (which deletes the director the frame runs on) nor a
    // second frame.
    if (isDrawingScene()) {
        printLog("Director::mainLoop: a frame is being drawn; the loop does not run inside it");
        return;
    }
    // Teardown is tested before restart, so when both were asked for the director goes away and no
    // restart happens.
    if (_purgeDirectorInNextLoop) {
        _purgeDirectorInNextLoop = false;
        // Deletes this director: nothing may touch it afterwards.
        purgeDirector();
        return;
    }
    if (_restartDirectorInNextLoop) {
        _restartDirectorInNextLoop = false;
        restartDirector();
        return;
    }
    if (_invalid) return;

    drawScene();
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
}

void DisplayLinkDirector::startAnimation() {
    _lastUpdate = sim::currentClock().now();
    _invalid = false;
    if (applicationHooks().setAnimationInterval) applicationHooks().setAnimationInterval(_animationInterval);
    setNextDeltaTimeZero(true);
}

void DisplayLinkDirector::stopAnimation() {
    _invalid = true;
}

void DisplayLinkDirector::setAnimationInterval(double interval) {
    _animationInterval = interval;
    // The stop and start pair hands the new interval to the application. While stopped, the value
    // is only stored, and the next startAnimation passes it on.
    if (!_invalid) {
        stopAnimation();
        startAnimation();
    }
}

}  // namespace bolt
