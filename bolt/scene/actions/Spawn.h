#pragma once

#include <vector>

#include "bolt/scene/actions/ActionInterval.h"

namespace bolt {

// Runs two actions together. The shorter one is padded with a delay at creation, so both members
// always share the spawn's duration.
class Spawn : public ActionInterval {
public:
    // Null when either action is null.
    static Spawn* createWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);
    // The list ends at its first null; a lone action is paired with an ExtraAction; (a, b, c) is
    // ((a, b), c).
    template <class... More>
    static Spawn* create(FiniteTimeAction* first, More... more) {
        return create(std::vector<FiniteTimeAction*>{first, static_cast<FiniteTimeAction*>(more)...});
    }
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);

    ~Spawn() override;

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Spawn* clone() const override;
    Spawn* reverse() const override;
    void appendInnerActions(std::vector<Action*>* actions) const override;

protected:
    Spawn() = default;
    bool initWithTwoActions(FiniteTimeAction* one, FiniteTimeAction* two);

    FiniteTimeAction* _one = nullptr;
    FiniteTimeAction* _two = nullptr;
    // Updating an instant member fires it, and a spawn of two zero-length members is updated on
    // two frames: these keep such a member to one firing per start.
    bool _oneInstant = false;
    bool _twoInstant = false;
    bool _oneFired = false;
    bool _twoFired = false;
};

}  // namespace bolt
