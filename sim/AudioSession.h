#pragma once

// Our stand-in for the device's audio session: its category, its activation and the interruption
// notifications (a phone call begins, then ends). Audio engines observe interruptions; a test or the
// client's console injects them as the device would send them. Safe from any thread; observers run
// on the thread that injects, with no lock held.

#include <functional>
#include <string>

namespace sim {

// The interruption kinds as the notification's "type" value carries them.
enum AudioSessionInterruptionType : long {
    kAudioSessionInterruptionEnded = 0,
    kAudioSessionInterruptionBegan = 1
};

class AudioSession {
public:
    using InterruptionObserver = std::function<void(long type)>;

    // A token for removeInterruptionObserver (never 0).
    static int addInterruptionObserver(InterruptionObserver observer);
    static void removeInterruptionObserver(int token);
    static int interruptionObserverCount();

    // Delivers one interruption notification to every observer, in registration order. Any type
    // value passes through as it is; observers decide what they understand.
    static void injectInterruption(long type);

    // Activation as the session call answers it: 0 on success, else the status that
    // setActivationStatus injected (the session stays as it was then).
    static int setActive(bool active);
    static bool isActive();
    static int activationCalls();
    static void setActivationStatus(int status);

    static void setCategory(const std::string& category);
    static std::string category();

    // Whether another application plays audio (the device tells; tests inject it). No by default.
    static void setOtherAudioPlaying(bool playing);
    static bool isOtherAudioPlaying();
    // The name of the current audio route ("Speaker" by default); empty when there is none.
    static void setRouteName(const std::string& route);
    static std::string routeName();

    // Drops observers and injected results; the session is inactive with no category.
    static void reset();
};

}  // namespace sim
