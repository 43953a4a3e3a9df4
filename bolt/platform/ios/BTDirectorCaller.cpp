#include "bolt/platform/ios/BTDirectorCaller.h"

#include <cmath>
#include <new>

#include "bolt/director/Director.h"
#include "bolt/foundation/Log.h"
#include "bolt/platform/ios/BTEAGLView.h"
#include "bolt/platform/ios/GLView.h"
#include "sim/DisplayLink.h"
#include "sim/GLSurface.h"
#include "sim/RunLoop.h"

namespace bolt {

namespace director_caller_detail {
BTDirectorCaller* shared = nullptr;

// The director draws into its view's context, whichever surface was current before the tick.
void makeViewContextCurrent(Director* director) {
    GLView* view = director->getOpenGLView();
    BTEAGLView* nativeView = view ? view->getEAGLView() : nullptr;
    sim::GLSurface* context = nativeView ? nativeView->context() : nullptr;
    if (context) context->makeCurrent();
}
}  // namespace director_caller_detail

BTDirectorCaller* BTDirectorCaller::sharedDirectorCaller() {
    if (!director_caller_detail::shared)
        director_caller_detail::shared = new (std::nothrow) BTDirectorCaller();
    return director_caller_detail::shared;
}

void BTDirectorCaller::destroy() {
    BTDirectorCaller* caller = director_caller_detail::shared;
    director_caller_detail::shared = nullptr;
    if (!caller) return;
    caller->stopMainLoop();
    delete caller;
}

BTDirectorCaller::BTDirectorCaller() = default;

BTDirectorCaller::~BTDirectorCaller() {
    stopMainLoop();
    if (director_caller_detail::shared == this) director_caller_detail::shared = nullptr;
}

void BTDirectorCaller::startMainLoop() {
    // At most one link at a time.
    stopMainLoop();
    _displayLink.reset(new (std::nothrow)
                           sim::DisplayLink([this](sim::DisplayLink& sender) { doCaller(sender); }));
    if (!_displayLink) {
        printLog("BTDirectorCaller: no display link");
        return;
    }
    _displayLink->setFrameInterval(_interval);
    _displayLink->addToRunLoop(sim::RunLoop::main());
}

void BTDirectorCaller::stopMainLoop() {
    if (!_displayLink) return;
    _displayLink->invalidate();
    _displayLink.reset();
}

void BTDirectorCaller::setAnimationInterval(double seconds) {
    stopMainLoop();
    // A hair of tolerance so that an interval like 1/30 s, which may come out a rounding error
    // short of two refreshes, still counts as two.
    const double refreshes = seconds * sim::DisplayLink::kRefreshesPerSecond + 1e-9;
    if (!(refreshes >= 1.0)) {
        printLog("BTDirectorCaller: animation interval %g s is shorter than one refresh; using every refresh",
                 seconds);
        _interval = 1;
    } else if (refreshes >= 1e6) {
        _interval = 1000000;
    } else {
        _interval = static_cast<int>(std::trunc(refreshes));
    }
    startMainLoop();
}

void BTDirectorCaller::doCaller(sim::DisplayLink&) {
    Director* director = Director::getInstance();
    if (!director) return;
    director_caller_detail::makeViewContextCurrent(director);
    // The loop may end the director, whose view then destroys this caller: nothing after this
    // line may touch it.
    director->mainLoop();
}

}  // namespace bolt
