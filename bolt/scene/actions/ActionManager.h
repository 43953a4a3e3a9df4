#pragma once

#include <sys/types.h>

#include <cstddef>
#include <vector>

#include "bolt/foundation/Ref.h"

namespace bolt {

class Action;
class Node;

namespace action_manager_detail {
struct TargetEntry;
}  // namespace action_manager_detail

// Owns the running actions of every node. One entry per target keeps the node and its actions
// retained while any action runs; `update` steps every action of every unpaused target once per
// frame and removes the finished ones. An action may remove itself, other actions or every action
// of its target from inside its own step: the entry being stepped is only marked and is deleted
// once its pass is over. Main thread only.
class ActionManager : public Ref {
public:
    using TargetEntry = action_manager_detail::TargetEntry;

    // Nodes held with one reference each, given back when the list goes (copies take their own).
    class TargetList {
    public:
        TargetList() = default;
        TargetList(const TargetList& other);
        TargetList(TargetList&& other) noexcept;
        TargetList& operator=(TargetList other) noexcept;
        ~TargetList();

        void pushBack(Node* node);
        std::size_t size() const { return _nodes.size(); }
        bool empty() const { return _nodes.empty(); }
        Node* at(std::size_t index) const { return _nodes[index]; }
        std::vector<Node*>::const_iterator begin() const { return _nodes.begin(); }
        std::vector<Node*>::const_iterator end() const { return _nodes.end(); }

    private:
        std::vector<Node*> _nodes;
    };

    ActionManager();
    // Removes every action without stopping any of them.
    ~ActionManager() override;

    // Fills the director's action-manager table: create, retain, release and the per-frame step
    // that the director registers with its scheduler at the system priority.
    static void installDirectorHooks();

    // Adds and starts an action. `paused` only matters for a target without an entry; an existing
    // entry keeps its state. Null arguments and an action that is already running are refused, on
    // this target or on another (see runningElsewhere): one action object moves one node at a time.
    void addAction(Action* action, Node* target, bool paused);

    // The action of `action`'s make-up (itself, or one it runs inside it: the members of a sequence,
    // the action inside an ease) that is running now on a node other than `target`, or null. Such
    // an action cannot be started on `target` as well: it has one target, and the first node's
    // steps would move the second.
    static Action* runningElsewhere(Action* action, const Node* target);

    void removeAllActions();
    void removeAllActionsFromTarget(Node* target);
    // The entry is found through the action's original target.
    void removeAction(Action* action);
    // The first action of the target with this tag whose original target is `target`.
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);

    // The first action of the target with this tag, whatever its original target; null if none.
    Action* getActionByTag(int tag, const Node* target) const;
    ssize_t getNumberOfRunningActionsInTarget(const Node* target) const;

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    // Pauses every entry that is running and answers their targets in map order; targets that
    // were paused already are left out, so resuming the answer leaves them paused.
    TargetList pauseAllRunningActions();
    void resumeTargets(const TargetList& targets);

    // The per-frame step. Called again while it runs (from an action's step or a callback it
    // reaches), it does nothing but say so in the log: the running pass holds entries the nested one
    // would finish and delete.
    void update(float dt);

private:
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    TargetEntry* findEntry(const Node* target) const;
    // Every target with an entry, held, in map order.
    TargetList allTargets() const;
    // Whether one of this manager's running actions is `action` or runs it inside it.
    bool isRunning(const Action* action) const;
    // True when the entry was deleted because its last action went.
    bool removeActionAtIndex(ssize_t index, TargetEntry* entry);
    void deleteEntry(TargetEntry* entry);

    TargetEntry* _targets = nullptr;
    TargetEntry* _currentTarget = nullptr;
    bool _currentTargetSalvaged = false;
    bool _updating = false;
};

}  // namespace bolt
