#pragma once

#include "bolt/scene/actions/Action.h"

namespace bolt {

class ActionInterval;

// Runs an interval action faster or slower by scaling each frame's delta.
class Speed : public Action {
public:
    // Null when the action is null.
    static Speed* create(ActionInterval* action, float speed);

    ~Speed() override;

    float getSpeed() const { return _speed; }
    void setSpeed(float speed) { _speed = speed; }
    ActionInterval* getInnerAction() const { return _innerAction; }
    // Null is refused.
    void setInnerAction(ActionInterval* action);

    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    bool isDone() const override;
    Speed* clone() const override;
    Speed* reverse() const override;
    void appendInnerActions(std::vector<Action*>* actions) const override;

protected:
    Speed() = default;

    float _speed = 1.0f;
    ActionInterval* _innerAction = nullptr;
};

}  // namespace bolt
