#pragma once

// Our stand-in for the mute-switch detector. A detection is answered later, on the main run loop,
// with the switch's position; a test or the client's console sets the position or injects an
// answer directly, as the detector would send it.

namespace sim {

class MuteSwitchDelegate {
public:
    virtual ~MuteSwitchDelegate() = default;
    virtual void isMuted(bool muted) = 0;
};

class MuteSwitch {
public:
    // Not owned; null stops delivery.
    static void setDelegate(MuteSwitchDelegate* delegate);
    static MuteSwitchDelegate* delegate();

    // Asks for a detection: the answer (the switch position) is posted to sim::RunLoop::main().
    static void detect();
    static int detections();

    // Injection: the switch's position for later detections, and an answer delivered at once
    // (false when no delegate takes it).
    static void setSwitchMuted(bool muted);
    static bool injectAnswer(bool muted);

    static void reset();
};

}  // namespace sim
