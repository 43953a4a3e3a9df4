#pragma once

#include <initializer_list>
#include <vector>

#include "bolt/scene/actions/ActionInterval.h"

namespace bolt {

// Runs two actions one after the other; longer chains are left-nested pairs, so (a, b, c) is
// ((a, b), c). Members are started lazily, when the sequence reaches them, and each gets its
// final update(1) and stop in order even when one update jumps over it.
class Sequence : public ActionInterval {
public:
    // Null when either action is null.
    static Sequence* createWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);
    // The list ends at its first null (a trailing nullptr is accepted but not needed). A null
    // first action gives null; a lone action is paired with an ExtraAction.
    template <class... More>
    static Sequence* create(FiniteTimeAction* first, More... more) {
        return create(std::vector<FiniteTimeAction*>{first, static_cast<FiniteTimeAction*>(more)...});
    }
    // The same over a list; an empty list gives null.
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);

    ~Sequence() override;

    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    Sequence* clone() const override;
    Sequence* reverse() const override;
    void appendInnerActions(std::vector<Action*>* actions) const override;

protected:
    Sequence() = default;
    bool initWithTwoActions(FiniteTimeAction* first, FiniteTimeAction* second);

    FiniteTimeAction* _actions[2] = {nullptr, nullptr};
    float _split = 0.0f;
    int _last = -1;  // index of the member updated last; -1 before the first update
};

}  // namespace bolt
