#include "bolt/scene/actions/Repeat.h"

#include <cmath>
#include <new>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/scene/actions/ActionInstant.h"

namespace bolt {

// ---- Repeat ----

namespace {

// One update runs every repetition that its progress passed, and a repeat inside a repeat runs all
// of its own for each of the outer's: a count a script gives (2^32 - 1 of an instant action, or an
// update far past the end) or two large counts nested would keep one update going for hours. The
// repetitions that one update runs, those of the repeats nested in it included, are capped far
// above what real content asks for in one frame; past the cap the repeats end where they are.
constexpr unsigned long long kMaxRepetitionsPerUpdate = 1ull << 18;

struct UpdateBudget {
    int depth = 0;
    unsigned long long repetitions = 0;
    bool logged = false;
};
thread_local UpdateBudget updateBudget;

// The outermost repeat's update starts the count afresh; nested ones share it.
class BudgetScope {
public:
    BudgetScope() {
        if (updateBudget.depth++ == 0) {
            updateBudget.repetitions = 0;
            updateBudget.logged = false;
        }
    }
    ~BudgetScope() { --updateBudget.depth; }
    BudgetScope(const BudgetScope&) = delete;
    BudgetScope& operator=(const BudgetScope&) = delete;

    // Counts one repetition; false once the cap is spent.
    static bool takeRepetition() {
        if (updateBudget.repetitions >= kMaxRepetitionsPerUpdate) {
            if (!updateBudget.logged) {
                updateBudget.logged = true;
                printLog("Repeat: one update ran %llu repetitions; the repeats still counting end here",
                         kMaxRepetitionsPerUpdate);
            }
            return false;
        }
        ++updateBudget.repetitions;
        return true;
    }
};

}  // namespace

Repeat* Repeat::create(FiniteTimeAction* action, unsigned int times) {
    if (!action) {
        printLog("Repeat: the action is null");
        return nullptr;
    }
    auto* repeat = new (std::nothrow) Repeat();
    if (!repeat) return nullptr;
    repeat->initWithAction(action, times);
    repeat->autorelease();
    return repeat;
}

bool Repeat::initWithAction(FiniteTimeAction* action, unsigned int times) {
    if (!action) {
        printLog("Repeat::initWithAction: the action is null");
        return false;
    }
    if (wouldRunInsideItself(this, action, "Repeat::initWithAction")) return false;
    initWithDuration(action->getDuration() * static_cast<float>(times));
    // An instant action runs once per repetition too: the count is kept as asked, so it runs
    // exactly `times` times, and so do its clones and reverses.
    _times = times;
    _actionInstant = dynamic_cast<ActionInstant*>(action) != nullptr;
    _total = 0;
    // Made again: the action it repeated goes.
    action->retain();
    if (_innerAction) _innerAction->release();
    _innerAction = action;
    return true;
}

Repeat::~Repeat() {
    if (_innerAction) _innerAction->release();
}

void Repeat::setInnerAction(FiniteTimeAction* action) {
    if (!action) {
        printLog("Repeat::setInnerAction: the action is null");
        return;
    }
    if (action == _innerAction || wouldRunInsideItself(this, action, "Repeat::setInnerAction")) return;
    action->retain();
    if (_innerAction) _innerAction->release();
    _innerAction = action;
}

void Repeat::startWithTarget(Node* target) {
    _total = 0;
    _nextDt = _innerAction->getDuration() / _duration;
    ActionInterval::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

void Repeat::stop() {
    _innerAction->stop();
    ActionInterval::stop();
}

void Repeat::update(float t) {
    // The inner action can call out (a function call's handler) and take this repeat away: it
    // holds itself, and stops once nothing else does.
    RefPtr<Repeat> self(this);
    // The share of the whole timeline that one repetition takes.
    const float share = _innerAction->getDuration() / _duration;
    if (t < _nextDt || std::isnan(t)) {
        // Updating an instant action fires it: it runs only where a repetition is counted below.
        if (!_actionInstant) _innerAction->update(std::fmod(t * static_cast<float>(_times), 1.0f));
        return;
    }
    BudgetScope budget;
    bool lastRunFinished = false;
    while (t > _nextDt && _total < _times) {
        if (!BudgetScope::takeRepetition()) {
            // The run under way is finished below, as the last one.
            _total = _times;
            break;
        }
        _innerAction->update(1.0f);
        if (self.isLastReference()) return;
        ++_total;
        _innerAction->stop();
        if (self.isLastReference()) return;
        if (_total == _times) {
            // Rounding can put the last deadline just below 1; the final run is over, and must
            // not be started (and finished) once more below.
            lastRunFinished = true;
            break;
        }
        _innerAction->startWithTarget(_target);
        if (self.isLastReference()) return;
        _nextDt = share * static_cast<float>(_total + 1);
    }
    if (t >= 1.0f && _total < _times) ++_total;
    if (_actionInstant) return;
    if (_total == _times) {
        if (lastRunFinished) return;
        _innerAction->update(1.0f);
        if (self.isLastReference()) return;
        _innerAction->stop();
    } else {
        // Progress inside the current repetition, in the inner action's own terms.
        float start = _nextDt - share;
        _innerAction->update(share > 0.0f ? (t - start) / share : 1.0f);
    }
}

bool Repeat::isDone() const {
    return _total == _times;
}

Repeat* Repeat::clone() const {
    FiniteTimeAction* inner = _innerAction ? _innerAction->clone() : nullptr;
    return inner ? Repeat::create(inner, _times) : nullptr;
}

Repeat* Repeat::reverse() const {
    FiniteTimeAction* inner = _innerAction ? _innerAction->reverse() : nullptr;
    return inner ? Repeat::create(inner, _times) : nullptr;
}

// ---- RepeatForever ----

RepeatForever* RepeatForever::create(ActionInterval* action) {
    if (!action) {
        printLog("RepeatForever: the action is null");
        return nullptr;
    }
    auto* repeat = new (std::nothrow) RepeatForever();
    if (!repeat) return nullptr;
    action->retain();
    repeat->_innerAction = action;
    repeat->autorelease();
    return repeat;
}

RepeatForever::~RepeatForever() {
    if (_innerAction) _innerAction->release();
}

void RepeatForever::setInnerAction(ActionInterval* action) {
    if (!action) {
        printLog("RepeatForever::setInnerAction: the action is null");
        return;
    }
    if (action == _innerAction || wouldRunInsideItself(this, action, "RepeatForever::setInnerAction")) return;
    action->retain();
    if (_innerAction) _innerAction->release();
    _innerAction = action;
}

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    _innerAction->startWithTarget(target);
}

void RepeatForever::step(float dt) {
    // As a repeat: the inner action can take this one away while it runs.
    RefPtr<RepeatForever> self(this);
    _innerAction->step(dt);
    if (self.isLastReference() || !_innerAction->isDone()) return;
    float duration = _innerAction->getDuration();
    float diff = _innerAction->getElapsed() - duration;
    if (diff > duration) diff = std::fmod(diff, duration);
    _innerAction->startWithTarget(_target);
    // The first step of a fresh start only starts its clock; the second carries the overrun.
    _innerAction->step(0.0f);
    if (self.isLastReference()) return;
    _innerAction->step(diff);
}

bool RepeatForever::isDone() const {
    return false;
}

RepeatForever* RepeatForever::clone() const {
    ActionInterval* inner = _innerAction ? _innerAction->clone() : nullptr;
    return inner ? RepeatForever::create(inner) : nullptr;
}

RepeatForever* RepeatForever::reverse() const {
    ActionInterval* inner = _innerAction ? _innerAction->reverse() : nullptr;
    return inner ? RepeatForever::create(inner) : nullptr;
}

void Repeat::appendInnerActions(std::vector<Action*>* actions) const {
    if (_innerAction) actions->push_back(_innerAction);
}

void RepeatForever::appendInnerActions(std::vector<Action*>* actions) const {
    if (_innerAction) actions->push_back(_innerAction);
}

}  // namespace bolt
