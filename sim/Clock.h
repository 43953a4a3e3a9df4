#pragma once

namespace sim {

// Time source for everything that ticks: the frame clock, timers and the run loop. A normal run
// uses the real clock; tests install a virtual clock and step it, so nothing in a test sleeps.
class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since an arbitrary, fixed origin; never decreases.
    virtual double now() const = 0;
    virtual bool isVirtual() const = 0;
};

class RealClock final : public Clock {
public:
    double now() const override;
    bool isVirtual() const override { return false; }
};

class VirtualClock final : public Clock {
public:
    explicit VirtualClock(double start = 0.0) : _now(start) {}
    double now() const override { return _now; }
    bool isVirtual() const override { return true; }
    // Moves time forward; a negative step is ignored so time never runs backwards.
    void advance(double seconds) {
        if (seconds > 0) _now += seconds;
    }
    void setNow(double seconds) {
        if (seconds > _now) _now = seconds;
    }

private:
    double _now;
};

// The clock the process reads. Defaults to a process-wide real clock; `setCurrentClock(nullptr)`
// restores it. The caller keeps ownership of what it installs.
Clock& currentClock();
void setCurrentClock(Clock* clock);

// Installs a virtual clock for the lifetime of this object (tests).
class ScopedVirtualClock {
public:
    explicit ScopedVirtualClock(double start = 0.0);
    ~ScopedVirtualClock();
    ScopedVirtualClock(const ScopedVirtualClock&) = delete;
    ScopedVirtualClock& operator=(const ScopedVirtualClock&) = delete;
    VirtualClock& clock() { return _clock; }
    void advance(double seconds) { _clock.advance(seconds); }

private:
    VirtualClock _clock;
    Clock* _previous;
};

}  // namespace sim
