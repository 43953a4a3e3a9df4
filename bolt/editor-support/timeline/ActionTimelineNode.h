#pragma once

// A plain node that packages a loaded node tree (its only child) with the timeline action meant to
// animate it, so both travel as one node. It neither runs nor binds the action: the caller runs it
// on the root.

#include "bolt/scene/nodes/Node.h"

namespace studio {
namespace timeline {

class ActionTimeline;

class ActionTimelineNode : public bolt::Node {
public:
    // Moves root (when given) from its parent to the new node.
    static ActionTimelineNode* create(bolt::Node* root, ActionTimeline* action);
    ActionTimelineNode() = default;

    bool init() override;
    bool init(bolt::Node* root, ActionTimeline* action);

    // Plain accessors: setRoot does not touch the child list.
    virtual void setRoot(bolt::Node* root) { _root = root; }
    virtual bolt::Node* getRoot() const { return _root; }
    virtual void setActionTimeline(ActionTimeline* action) { _actionTimeline = action; }
    virtual ActionTimeline* getActionTimeline() const { return _actionTimeline; }

private:
    bolt::Node* _root = nullptr;                // held as a child, not through this field
    ActionTimeline* _actionTimeline = nullptr;  // not retained: the caller keeps the action
};

}  // namespace timeline
}  // namespace studio
