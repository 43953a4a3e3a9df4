/*
 * Counts frame time for interval callbacks and fires them through a member function or a script
 * handler. Each update adds its delta to the elapsed time and calls trigger once the delay or
 * interval is reached. A timer with a finite repeat count then calls cancel, which for selectors
 * goes back to the scheduler.
 */
#include "bolt/director/Timer.h"

#include "bolt/director/Scheduler.h"
#include "bolt/director/script/ScriptEngineRegistry.h"

namespace bolt {

void Timer::setupTimerWithInterval(float seconds, unsigned int repeat, float delay) {
    _elapsed = -1.0f;
    _interval = seconds;
    _delay = delay;
    _useDelay = _delay > 0.0f;
    _repeat = repeat;
    _runForever = _repeat == kRepeatForever;
}

void Timer::update(float dt) {
    // The first step's delta is dropped, so it counts towards neither delay nor interval.
    if (_elapsed == -1.0f) {
        _elapsed = 0.0f;
        _timesExecuted = 0;
        return;
    }

    _elapsed += dt;

    if (_runForever && !_useDelay) {
        if (_elapsed >= _interval) {
            trigger();
            // Cleared after trigger, which reads it. The excess is lost: an interval of 1.0
            // reached at 1.25 restarts from 0.
            _elapsed = 0.0f;
        }
        return;
    }

    if (_useDelay) {
        if (_elapsed >= _delay) {
            trigger();
            // The excess over the delay counts towards the first interval.
            _elapsed -= _delay;
            ++_timesExecuted;
            _useDelay = false;
        }
    } else if (_elapsed >= _interval) {
        trigger();
        _elapsed = 0.0f;
        ++_timesExecuted;
    }

    // Repeat counts the calls after the first: with 2, the third call makes 3 > 2 and cancels.
    if (!_runForever && _timesExecuted > _repeat) cancel();
}

bool TimerTargetSelector::initWithSelector(Scheduler* scheduler, SEL_SCHEDULE selector, Ref* target,
                                           float seconds, unsigned int repeat, float delay) {
    _scheduler = scheduler;
    _target = target;
    _selector = selector;
    setupTimerWithInterval(seconds, repeat, delay);
    return true;
}

void TimerTargetSelector::trigger() {
    if (!_target || !_selector) return;
    Scheduler::HeldTarget<Ref> hold(_target);
    (_target->*_selector)(_elapsed);
}

void TimerTargetSelector::cancel() {
    if (_scheduler) _scheduler->unscheduleMemberCallback(_selector, _target);
}

bool TimerScriptHandler::initWithScriptHandler(int handler, float seconds) {
    _scriptHandler = handler;
    // Repeat 0 does not end this timer after one call, because its cancel does nothing.
    setupTimerWithInterval(seconds, 0, 0.0f);
    return true;
}

void TimerScriptHandler::trigger() {
    if (_scriptHandler == 0) return;
    ScriptEngineRegistry* registry = ScriptEngineRegistry::getInstance();
    ScriptEngineProtocol* engine = registry ? registry->getEngine() : nullptr;
    if (!engine) return;
    ScriptScheduleData data{_scriptHandler, _elapsed, nullptr};
    ScriptEngineEvent event{kScriptEventSchedule, &data};
    engine->sendScriptEvent(&event);
}

}  // namespace bolt
