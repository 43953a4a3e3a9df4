#pragma once

#include "bolt/scene/actions/ActionInterval.h"

namespace bolt {

// Runs an action on another node (the forced target) for as long as the action lasts.
class TargetedAction : public ActionInterval {
public:
    // Null when the action is null. The forced target is retained; without one the action is
    // not run.
    static TargetedAction* create(Node* target, FiniteTimeAction* action);

    ~TargetedAction() override;

    Node* getForcedTarget() const { return _forcedTarget; }
    void setForcedTarget(Node* forcedTarget);

    void startWithTarget(Node* target) override;
    // Stops the inner action only; this action keeps its own target.
    void stop() override;
    void update(float t) override;
    TargetedAction* clone() const override;
    TargetedAction* reverse() const override;
    void appendInnerActions(std::vector<Action*>* actions) const override;

protected:
    TargetedAction() = default;

    FiniteTimeAction* _action = nullptr;
    Node* _forcedTarget = nullptr;
    // The node the inner action was started on (null when it was not started).
    Node* _startedOn = nullptr;
    bool _actionInstant = false;
    bool _actionFired = false;  // an instant action fires once per start
};

}  // namespace bolt
