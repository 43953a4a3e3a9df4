#pragma once

#include <functional>

namespace sim {

class RunLoop;

// The device's frame clock: once added to a run loop it calls its target every `frameInterval`
// display refreshes (60 a second) on that loop's thread, as a repeating timer on the current
// clock (sim::currentClock), so tests on a virtual clock tick without sleeping. A link that falls
// behind skips the frames it missed. Loop thread only.
class DisplayLink {
public:
    static constexpr double kRefreshesPerSecond = 60.0;

    using Target = std::function<void(DisplayLink& sender)>;

    explicit DisplayLink(Target target);
    ~DisplayLink();  // invalidates
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    // Display refreshes per call; at least 1. A value below 1 is refused (false, nothing changes).
    // Takes effect at once on a link that is in a run loop.
    bool setFrameInterval(int frameInterval);
    int frameInterval() const { return _frameInterval; }
    // Seconds between two calls.
    double duration() const { return _frameInterval / kRefreshesPerSecond; }

    // Starts the calls; the first comes one frame interval later. A link lives in one loop at a
    // time: adding it again (to any loop) is refused with false.
    bool addToRunLoop(RunLoop& loop);
    // Takes the link out of its loop for good; no call follows, even from inside a call.
    void invalidate();
    bool isInRunLoop() const { return _loop != nullptr; }

    // Clock time of the call in progress or of the last one; 0 before the first.
    double timestamp() const { return _timestamp; }

private:
    void fire();

    Target _target;
    int _frameInterval = 1;
    RunLoop* _loop = nullptr;
    int _timerId = 0;
    double _timestamp = 0.0;
};

}  // namespace sim
