#pragma once

#include "bolt/scene/actions/ActionInterval.h"

namespace bolt {

// Waits; mostly a spacer inside sequences.
class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);

    void update(float t) override;
    DelayTime* reverse() const override;
    DelayTime* clone() const override;
};

}  // namespace bolt
