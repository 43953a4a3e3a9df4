#pragma once

#include "bolt/scene/actions/ActionInterval.h"

namespace bolt {

// Plays an action backwards: progress t reaches the action as 1 - t.
class ReverseTime : public ActionInterval {
public:
    // Keeps a clone of the action, not the action itself; null when the action is null or cannot
    // be cloned.
    static ReverseTime* create(FiniteTimeAction* action);

    ~ReverseTime() override;

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    ReverseTime* clone() const override;
    // A clone of the action played forwards.
    ActionInterval* reverse() const override;
    void appendInnerActions(std::vector<Action*>* actions) const override;

protected:
    ReverseTime() = default;

    FiniteTimeAction* _other = nullptr;
    bool _otherInstant = false;
    bool _otherFired = false;  // an instant action fires once per start
};

}  // namespace bolt
