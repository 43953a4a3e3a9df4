#include "bolt/scene/actions/ActionManager.h"

#include <uthash.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/foundation/RefArray.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/scene/actions/Action.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {
namespace action_manager_detail {

// The actions of one target. The array holds one reference on each action; the entry holds one on
// the target, so a node cannot die while it has running actions.
struct TargetEntry {
    RefArray* actions;
    Node* target;  // key
    ssize_t actionIndex;
    Action* currentAction;
    // The current action left the array during its own step; the entry holds one extra reference
    // on it until the step has returned.
    bool currentActionSalvaged;
    bool paused;
    UT_hash_handle hh;
};

TargetEntry* newTargetEntry() {
    auto* entry = static_cast<TargetEntry*>(std::calloc(1, sizeof(TargetEntry)));
    if (!entry) {
        printLog("ActionManager: out of memory");
        std::exit(-1);
    }
    return entry;
}

Action* actionAt(const TargetEntry* entry, ssize_t index) {
    return static_cast<Action*>(entry->actions->items[index]);
}

}  // namespace action_manager_detail

using action_manager_detail::TargetEntry;

// ---- TargetList ----

ActionManager::TargetList::TargetList(const TargetList& other) : _nodes(other._nodes) {
    for (Node* node : _nodes) node->retain();
}

ActionManager::TargetList::TargetList(TargetList&& other) noexcept : _nodes(std::move(other._nodes)) {
    other._nodes.clear();
}

ActionManager::TargetList& ActionManager::TargetList::operator=(TargetList other) noexcept {
    _nodes.swap(other._nodes);
    return *this;
}

ActionManager::TargetList::~TargetList() {
    for (Node* node : _nodes) node->release();
}

void ActionManager::TargetList::pushBack(Node* node) {
    if (!node) return;
    node->retain();
    _nodes.push_back(node);
}

// ---- ActionManager ----

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() {
    // Nobody holds the manager any more: only the targets need holding across the walk.
    for (Node* target : allTargets()) removeAllActionsFromTarget(target);
}

ActionManager::TargetList ActionManager::allTargets() const {
    TargetList targets;
    for (TargetEntry* entry = _targets; entry; entry = static_cast<TargetEntry*>(entry->hh.next)) {
        targets.pushBack(entry->target);
    }
    return targets;
}

TargetEntry* ActionManager::findEntry(const Node* target) const {
    TargetEntry* entry = nullptr;
    HASH_FIND_PTR(_targets, &target, entry);
    return entry;
}

void ActionManager::deleteEntry(TargetEntry* entry) {
    // Out of the map before anything is released, so that a destructor reaching back into the
    // manager cannot find a half-deleted entry.
    HASH_DEL(_targets, entry);
    refArrayFree(entry->actions);
    Node* target = entry->target;
    std::free(entry);
    target->release();
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) {
        printLog("ActionManager::addAction: %s is null", action ? "the target" : "the action");
        return;
    }
    if (Action* running = runningElsewhere(action, target)) {
        printLog("ActionManager::addAction: %s already runs on another node; it is not started on this "
                 "one (run a clone)",
                 running == action ? "the action" : "an action inside the action");
        return;
    }
    TargetEntry* entry = findEntry(target);
    if (!entry) {
        entry = action_manager_detail::newTargetEntry();
        entry->paused = paused;
        target->retain();
        entry->target = target;
        HASH_ADD_PTR(_targets, target, entry);
    }
    if (!entry->actions) {
        entry->actions = refArrayNew(4);
    } else if (refArrayContains(entry->actions, action)) {
        printLog("ActionManager::addAction: the action is already running on this target");
        return;
    } else if (entry->actions->count == entry->actions->capacity) {
        refArrayDoubleCapacity(entry->actions);
    }
    refArrayAppend(entry->actions, action);
    action->startWithTarget(target);
}

void ActionManager::removeAllActions() {
    // Every action let go runs its destructor, and through it scripts that may remove any entry
    // (the next one too), walk again, or drop the last node that holds this manager. So the walk
    // holds the manager and the targets, and looks each target's entry up when its turn comes.
    RefPtr<ActionManager> self(this);
    const TargetList targets = allTargets();
    for (Node* target : targets) {
        removeAllActionsFromTarget(target);
        // Nobody else wants the manager: what is left goes with it.
        if (self.isLastReference()) return;
    }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    if (!target) return;
    TargetEntry* entry = findEntry(target);
    if (!entry) return;
    if (entry->actions && refArrayContains(entry->actions, entry->currentAction) &&
        !entry->currentActionSalvaged) {
        entry->currentAction->retain();
        entry->currentActionSalvaged = true;
    }
    if (entry == _currentTarget) {
        // The step loop keeps the entry; letting the actions go may remove them again, which the
        // array allows.
        _currentTargetSalvaged = true;
        if (entry->actions) refArrayRemoveAll(entry->actions);
    } else {
        // The entry leaves the map before its actions go: a removal they reach finds nothing.
        deleteEntry(entry);
    }
}

bool ActionManager::removeActionAtIndex(ssize_t index, TargetEntry* entry) {
    Action* action = action_manager_detail::actionAt(entry, index);
    if (action == entry->currentAction && !entry->currentActionSalvaged) {
        action->retain();
        entry->currentActionSalvaged = true;
    }
    // The array's reference is given back last: the action's destructor may reach back into the
    // manager and remove the entry, which is not read after that.
    refArrayRemoveAt(entry->actions, index, false);
    // The step loop goes on with the element that moved into the freed place.
    if (entry->actionIndex >= index) entry->actionIndex--;
    bool deleted = false;
    if (entry->actions->count == 0) {
        if (entry == _currentTarget) {
            _currentTargetSalvaged = true;
        } else {
            deleteEntry(entry);
            deleted = true;
        }
    }
    action->release();
    return deleted;
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    TargetEntry* entry = findEntry(action->getOriginalTarget());
    if (!entry || !entry->actions) return;
    ssize_t index = refArrayIndexOf(entry->actions, action);
    if (index >= 0) removeActionAtIndex(index, entry);
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    TargetEntry* entry = findEntry(target);
    if (!entry || !entry->actions) return;
    for (ssize_t i = 0; i < entry->actions->count; ++i) {
        Action* action = action_manager_detail::actionAt(entry, i);
        if (action->getTag() == tag && action->getOriginalTarget() == target) {
            removeActionAtIndex(i, entry);
            return;
        }
    }
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    TargetEntry* entry = findEntry(target);
    if (!entry || !entry->actions) return;
    ssize_t limit = entry->actions->count;
    for (ssize_t i = 0; i < limit;) {
        Action* action = action_manager_detail::actionAt(entry, i);
        if (action->getTag() == tag && action->getOriginalTarget() == target) {
            if (removeActionAtIndex(i, entry)) return;
            // The action let go may have removed actions, or the entry: it is looked up again.
            entry = findEntry(target);
            if (!entry || !entry->actions) return;
            limit = std::min(limit - 1, entry->actions->count);
        } else {
            ++i;
        }
    }
}

bool ActionManager::isRunning(const Action* action) const {
    for (TargetEntry* entry = _targets; entry; entry = static_cast<TargetEntry*>(entry->hh.next)) {
        if (!entry->actions) continue;
        for (ssize_t i = 0; i < entry->actions->count; ++i) {
            Action* running = action_manager_detail::actionAt(entry, i);
            if (anyActionInTree(running, [action](Action* a) { return a == action; })) return true;
        }
    }
    return false;
}

Action* ActionManager::runningElsewhere(Action* action, const Node* target) {
    Action* found = nullptr;
    anyActionInTree(action, [target, &found](Action* candidate) {
        // An action that has no target, or has this one, is not running elsewhere: only one bound
        // to another node that is still alive needs the (rarer, slower) look at that node's actions.
        Node* other = candidate->getTarget();
        if (!other || other == target) return false;
        ActionManager* its = other->getActionManager();
        ActionManager* ours = target ? const_cast<Node*>(target)->getActionManager() : nullptr;
        if ((its && its->isRunning(candidate)) || (ours && ours != its && ours->isRunning(candidate))) {
            found = candidate;
            return true;
        }
        return false;
    });
    return found;
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    TargetEntry* entry = findEntry(target);
    if (!entry || !entry->actions) return nullptr;
    for (ssize_t i = 0; i < entry->actions->count; ++i) {
        Action* action = action_manager_detail::actionAt(entry, i);
        if (action->getTag() == tag) return action;
    }
    return nullptr;
}

ssize_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    TargetEntry* entry = findEntry(target);
    return entry && entry->actions ? entry->actions->count : 0;
}

void ActionManager::pauseTarget(Node* target) {
    if (TargetEntry* entry = findEntry(target)) entry->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (TargetEntry* entry = findEntry(target)) entry->paused = false;
}

ActionManager::TargetList ActionManager::pauseAllRunningActions() {
    TargetList paused;
    for (TargetEntry* entry = _targets; entry; entry = static_cast<TargetEntry*>(entry->hh.next)) {
        if (entry->paused) continue;
        entry->paused = true;
        paused.pushBack(entry->target);
    }
    return paused;
}

void ActionManager::resumeTargets(const TargetList& targets) {
    for (Node* node : targets) resumeTarget(node);
}

void ActionManager::update(float dt) {
    if (_updating) {
        printLog("ActionManager::update: called while the manager updates; the call does nothing");
        return;
    }
    _updating = true;
    // A target dying in this pass may hold the last reference on its manager.
    retain();
    // The targets of the entries this pass deletes, let go once it is over: a dying node may take
    // other entries with it (its destructor cleans its children up), the next one too.
    TargetList emptied;
    for (TargetEntry* entry = _targets; entry;) {
        _currentTarget = entry;
        _currentTargetSalvaged = false;
        if (!entry->paused && entry->actions) {
            // The count is read again before every action: actions may come and go in a step.
            for (entry->actionIndex = 0; entry->actionIndex < entry->actions->count; ++entry->actionIndex) {
                Action* action = action_manager_detail::actionAt(entry, entry->actionIndex);
                entry->currentAction = action;
                if (!action) continue;
                entry->currentActionSalvaged = false;
                action->step(dt);
                if (entry->currentActionSalvaged) {
                    // Removed during its own step: only now may it go.
                    action->release();
                } else if (action->isDone()) {
                    action->stop();
                    if (entry->currentActionSalvaged) {
                        // Its stop removed it already.
                        action->release();
                    } else {
                        entry->currentAction = nullptr;
                        ssize_t index = refArrayIndexOf(entry->actions, action);
                        if (index >= 0) removeActionAtIndex(index, entry);
                    }
                }
                entry->currentAction = nullptr;
            }
        }
        auto* next = static_cast<TargetEntry*>(entry->hh.next);
        // An entry emptied during its pass but given new actions since survives.
        if (_currentTargetSalvaged && (!entry->actions || entry->actions->count == 0)) {
            emptied.pushBack(entry->target);
            deleteEntry(entry);
        }
        entry = next;
    }
    _currentTarget = nullptr;
    _currentTargetSalvaged = false;
    _updating = false;
    emptied = TargetList();
    release();
}

}  // namespace bolt
