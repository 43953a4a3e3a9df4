#include "sim/DisplayLink.h"

#include "sim/Clock.h"
#include "sim/RunLoop.h"

namespace sim {

DisplayLink::DisplayLink(Target target) : _target(std::move(target)) {}

DisplayLink::~DisplayLink() {
    invalidate();
}

bool DisplayLink::setFrameInterval(int frameInterval) {
    if (frameInterval < 1) return false;
    _frameInterval = frameInterval;
    if (_loop) _loop->setTimerInterval(_timerId, duration());
    return true;
}

bool DisplayLink::addToRunLoop(RunLoop& loop) {
    if (_loop) return false;
    _loop = &loop;
    _timerId = loop.addTimer(duration(), [this] { fire(); });
    return true;
}

void DisplayLink::invalidate() {
    if (!_loop) return;
    _loop->removeTimer(_timerId);
    _loop = nullptr;
    _timerId = 0;
}

void DisplayLink::fire() {
    _timestamp = currentClock().now();
    // The target may invalidate or even delete this link, so it runs from a copy and nothing here
    // touches the link afterwards.
    Target target = _target;
    if (target) target(*this);
}

}  // namespace sim
