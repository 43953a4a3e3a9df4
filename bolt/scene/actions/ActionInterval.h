#pragma once

#include "bolt/scene/actions/Action.h"

namespace bolt {

// An action that turns the time elapsed since its first step into a progress from 0 to 1. The
// first step only starts the clock (its dt is not counted), so every interval action is updated
// with 0 first and is done after the step that brings the accumulated time to its duration.
class ActionInterval : public FiniteTimeAction {
public:
    // A duration of exactly 0 becomes FLT_EPSILON, so the progress never divides by zero.
    bool initWithDuration(float duration);

    float getElapsed() const { return _elapsed; }
    // Only the grid actions give these a meaning; on a plain interval they do nothing.
    void setAmplitudeRate(float amp) {}
    float getAmplitudeRate() const { return 0.0f; }

    ActionInterval* clone() const override { return nullptr; }
    ActionInterval* reverse() const override { return nullptr; }
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;

protected:
    ActionInterval() = default;

    float _elapsed = 0.0f;
    bool _firstTick = false;
};

}  // namespace bolt
