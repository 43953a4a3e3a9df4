#pragma once

#include "bolt/scene/actions/ActionInterval.h"

namespace bolt {

// Hides and shows a node a number of times; stop gives the node back the visibility it had.
class Blink : public ActionInterval {
public:
    // A negative count is refused with a log line: the action then leaves the visibility alone.
    static Blink* create(float duration, int blinks);

    bool initWithDuration(float duration, int blinks);

    Blink* clone() const override;
    Blink* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

protected:
    Blink() = default;

    int _times = -1;  // negative: no count
    bool _originalState = true;
};

}  // namespace bolt
