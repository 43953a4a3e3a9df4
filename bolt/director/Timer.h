#pragma once

#include "bolt/foundation/Ref.h"

namespace bolt {

class Scheduler;

// An interval callback stepped by the scheduler. It fires at most once per step, however large
// the delta, and hands its callback the accumulated elapsed time rather than the frame delta.
class Timer : public Ref {
public:
    // The repeat count that means "for ever" (-2 as a signed int).
    static constexpr unsigned int kRepeatForever = 4294967294u;

    // Elapsed restarts at -1, so the first update only starts the clock.
    void setupTimerWithInterval(float seconds, unsigned int repeat, float delay);

    void update(float dt);
    virtual void trigger() = 0;
    virtual void cancel() = 0;

    float getInterval() const { return _interval; }
    void setInterval(float interval) { _interval = interval; }

protected:
    Timer() = default;

    Scheduler* _scheduler = nullptr;
    float _elapsed = -1.0f;
    bool _runForever = false;
    bool _useDelay = false;
    unsigned int _timesExecuted = 0;
    unsigned int _repeat = 0;
    float _delay = 0.0f;
    float _interval = 0.0f;
};

// Calls a member function of a Ref target.
class TimerTargetSelector : public Timer {
public:
    TimerTargetSelector() = default;
    bool initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target, float seconds,
                          unsigned int repeat, float delay);

    SEL_SCHEDULE getSelector() const { return _selector; }
    Ref* getTarget() const { return _target; }

    void trigger() override;
    // Removes itself from the scheduler.
    void cancel() override;

private:
    Ref* _target = nullptr;
    SEL_SCHEDULE _selector = nullptr;
};

// A script function behind a handler id; fires a kind-3 (schedule) script event.
class TimerScriptHandler : public Timer {
public:
    TimerScriptHandler() = default;
    bool initWithScriptHandler(int handler, float seconds);
    int getScriptHandler() const { return _scriptHandler; }

    void trigger() override;
    // Script timers run until their entry is unscheduled; the scheduler drops them itself.
    void cancel() override {}

private:
    int _scriptHandler = 0;
};

}  // namespace bolt
