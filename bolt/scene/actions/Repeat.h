#pragma once

#include "bolt/scene/actions/ActionInterval.h"

namespace bolt {

// Runs an action a number of times. Each repetition ends with the inner action's update(1) and
// stop, and every repetition but the first starts it afresh.
class Repeat : public ActionInterval {
public:
    // Null when the action is null.
    static Repeat* create(FiniteTimeAction* action, unsigned int times);

    ~Repeat() override;

    FiniteTimeAction* getInnerAction() const { return _innerAction; }
    // Duration, count and the instant flag stay as they were computed at creation. Null is refused.
    void setInnerAction(FiniteTimeAction* action);

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    bool isDone() const override;
    Repeat* clone() const override;
    Repeat* reverse() const override;
    void appendInnerActions(std::vector<Action*>* actions) const override;

protected:
    Repeat() = default;
    bool initWithAction(FiniteTimeAction* action, unsigned int times);

    unsigned int _times = 0;
    unsigned int _total = 0;  // completed repetitions
    float _nextDt = 0.0f;     // progress at which the current repetition ends
    bool _actionInstant = false;
    FiniteTimeAction* _innerAction = nullptr;
};

// Runs an interval action again and again; it never finishes. Time that runs past the end of one
// cycle is carried into the next.
class RepeatForever : public ActionInterval {
public:
    // Null when the action is null.
    static RepeatForever* create(ActionInterval* action);

    ~RepeatForever() override;

    ActionInterval* getInnerAction() const { return _innerAction; }
    // Null is refused.
    void setInnerAction(ActionInterval* action);

    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override;
    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    void appendInnerActions(std::vector<Action*>* actions) const override;

protected:
    RepeatForever() = default;

    ActionInterval* _innerAction = nullptr;
};

}  // namespace bolt
