#pragma once

#include "bolt/scene/actions/ActionInterval.h"

namespace bolt {

// Animates a ProgressTimer's percentage from wherever it is when the action starts to a fixed
// percentage. A target that is not a ProgressTimer is left alone.
class ProgressTo : public ActionInterval {
public:
    static ProgressTo* create(float duration, float percent);

    bool initWithDuration(float duration, float percent);

    ProgressTo* clone() const override;
    // The starting percentage is only known once the action runs, so there is no reverse.
    ProgressTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    ProgressTo() = default;

    float _to = 0.0f;
    float _from = 0.0f;
};

// Animates a ProgressTimer's percentage between two fixed percentages, whatever it showed before.
// A target that is not a ProgressTimer is left alone.
class ProgressFromTo : public ActionInterval {
public:
    static ProgressFromTo* create(float duration, float fromPercent, float toPercent);

    bool initWithDuration(float duration, float fromPercent, float toPercent);

    ProgressFromTo* clone() const override;
    // The same duration with the two percentages exchanged.
    ProgressFromTo* reverse() const override;
    void update(float t) override;

protected:
    ProgressFromTo() = default;

    float _to = 0.0f;
    float _from = 0.0f;
};

}  // namespace bolt
