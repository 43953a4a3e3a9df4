#pragma once

#include <string>
#include <vector>

#include "bolt/foundation/Clonable.h"
#include "bolt/foundation/Ref.h"
#include "bolt/foundation/WeakRef.h"

namespace bolt {

class Node;

// The link from an action to its node: it observes and reads null once the node is gone, so an
// action a script kept after its node went (or a finished action asked for its original target)
// never hands out a freed node. It reads like the node pointer the actions are written against.
class ActionTargetLink : public WeakRef<Node> {
public:
    using WeakRef<Node>::WeakRef;
    using WeakRef<Node>::operator=;
    operator Node*() const { return get(); }  // NOLINT(google-explicit-constructor)
};

// Something that changes a node over time. The action manager (or a containing action) binds it to
// a target with startWithTarget, advances it with step, asks isDone after each step and calls stop
// once it has finished. An action never retains its target: the node keeps its actions alive
// through the action manager, not the other way round; its links to the node read null once the
// node is gone.
class Action : public Ref, public Clonable {
public:
    static constexpr int INVALID_TAG = -1;

    // "<Action | Tag = %d", deliberately without a closing bracket.
    virtual std::string getDescription() const;
    // A new autoreleased action with the same parameters and no running state; null here.
    Action* clone() const override;
    // A new autoreleased action doing the opposite change, or null where there is none.
    virtual Action* reverse() const;
    virtual bool isDone() const;
    // Binds the action to a node and resets its running state.
    virtual void startWithTarget(Node* target);
    virtual void stop();
    virtual void step(float dt);
    // Applies progress t (normally 0..1) to the target.
    virtual void update(float t);

    Node* getTarget() const { return _target.get(); }
    void setTarget(Node* target);
    Node* getOriginalTarget() const { return _originalTarget.get(); }
    void setOriginalTarget(Node* originalTarget);
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }

    // Appends the actions this one runs itself (the members of a sequence, the action inside an
    // ease), not their own inner actions; none here.
    virtual void appendInnerActions(std::vector<Action*>* actions) const {}

protected:
    Action() = default;

    ActionTargetLink _originalTarget;
    ActionTargetLink _target;  // null while the action is not running
    int _tag = INVALID_TAG;
};

// Calls visit(action) for root and every action it runs inside it, at any depth, until visit
// answers true; answers whether it did. Iterative, and bounded: a script can nest actions deeply.
template <class Visit>
bool anyActionInTree(const Action* root, Visit visit) {
    constexpr int kMostVisited = 100000;
    std::vector<Action*> pending{const_cast<Action*>(root)};
    for (int visited = 0; !pending.empty() && visited < kMostVisited; ++visited) {
        Action* action = pending.back();
        pending.pop_back();
        if (!action) continue;
        if (visit(action)) return true;
        action->appendInnerActions(&pending);
    }
    return false;
}

// Whether taking inner would put wrapper inside itself (inner is wrapper, or runs it at any depth):
// its steps would then recurse for ever. Logs "<who>: an action cannot run inside itself" when so.
bool wouldRunInsideItself(const Action* wrapper, const Action* inner, const char* who);

// An action with a duration in seconds.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }

    FiniteTimeAction* clone() const override { return nullptr; }
    FiniteTimeAction* reverse() const override { return nullptr; }

protected:
    FiniteTimeAction() = default;

    float _duration = 0.0f;
};

// The empty filler that pairs a lone action inside a two-action composite.
class ExtraAction : public FiniteTimeAction {
public:
    static ExtraAction* create();

    ExtraAction* clone() const override;
    ExtraAction* reverse() const override;
    void step(float dt) override;
    void update(float t) override;
};

}  // namespace bolt
