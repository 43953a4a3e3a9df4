#pragma once

// A plain node that packages a loaded node tree (its only child) with the timeline action meant to
// animate it, so both travel as one node. It neither runs nor binds the action: the caller runs it
// on the root.

#include "bolt/foundation/WeakRef.h"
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

    // Plain accessors: setRoot does not touch the child list. Neither link owns its target (the
    // root is held as a child, the caller keeps the action); each reads null once its target is
    // gone, since a script can set either to an object it frees later.
    virtual void setRoot(bolt::Node* root);
    virtual bolt::Node* getRoot() const;
    virtual void setActionTimeline(ActionTimeline* action);
    virtual ActionTimeline* getActionTimeline() const;

private:
    bolt::WeakRef<bolt::Node> _root;
    bolt::WeakRef<ActionTimeline> _actionTimeline;
};

}  // namespace timeline
}  // namespace studio
