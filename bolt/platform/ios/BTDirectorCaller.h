#pragma once

#include <memory>

namespace sim {
class DisplayLink;
}

namespace bolt {

// Owns the display link and runs one pass of the director's main loop on every tick, with the GL
// view's context current. The frame rate is set in display refreshes per frame (60 refreshes a
// second). One shared instance; main thread only.
class BTDirectorCaller {
public:
    // Made on first use.
    static BTDirectorCaller* sharedDirectorCaller();
    // Stops the link and deletes the shared instance; safe from inside a tick.
    static void destroy();

    BTDirectorCaller();
    ~BTDirectorCaller();
    BTDirectorCaller(const BTDirectorCaller&) = delete;
    BTDirectorCaller& operator=(const BTDirectorCaller&) = delete;

    // Replaces any running link by a new one at the current interval, on the main run loop.
    void startMainLoop();
    void stopMainLoop();
    // Seconds per frame, truncated to whole refreshes; always (re)starts the link.
    void setAnimationInterval(double seconds);
    // One tick: the view's context made current, then the director's main loop.
    void doCaller(sim::DisplayLink& sender);

    int interval() const { return _interval; }
    // Takes effect at the next start.
    void setInterval(int interval) { _interval = interval; }
    // The running link, or null while stopped.
    sim::DisplayLink* displayLink() const { return _displayLink.get(); }

private:
    std::unique_ptr<sim::DisplayLink> _displayLink;
    int _interval = 1;
};

}  // namespace bolt
