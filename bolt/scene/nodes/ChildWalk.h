#pragma once

#include <cstddef>
#include <vector>

#include "bolt/foundation/RefPtr.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {

// A walk over one of a node's child lists that calls out for each child (enter, exit, cleanup)
// and that nothing the callouts do can upset: each child is held while it is visited; a child taken
// away before its turn is not visited; none is skipped or visited twice because the list moved
// under the walk; children added meanwhile are visited after the others. The caller holds the node.
//
// Most walks change nothing and cost what an index walk costs: the list is copied only once it is
// about to move (an erase, a sort, a clear), which whoever changes a child list announces with
// listChanging; from then on the walk goes through the copy of what it had still to visit, and the
// children added afterwards (childAppended). Walks nest (a child's enter walks its own children) and
// several may walk the same list at once; each thread has its own.
class ChildWalk {
public:
    // Calls visit(Node*) for each child of `list`, a child list of `owner`.
    template <class Visit>
    static void each(Node* owner, const std::vector<Node*>& list, Visit&& visit) {
        if (list.empty()) return;
        ChildWalk walk(owner, list);
        walk.run(visit);
    }

    // Entries of the list are about to move or go (erase, sort, swap, clear).
    static void listChanging(const std::vector<Node*>& list) {
        if (innermost()) note(list, nullptr);
    }
    // A child was appended to the list.
    static void childAppended(const std::vector<Node*>& list, Node* child) {
        if (innermost() && child) note(list, child);
    }

    ChildWalk(const ChildWalk&) = delete;
    ChildWalk& operator=(const ChildWalk&) = delete;

private:
    ChildWalk(Node* owner, const std::vector<Node*>& list);
    ~ChildWalk();

    template <class Visit>
    void run(Visit& visit) {
        for (std::size_t i = 0; !_moved; ++i) {
            if (i >= _list->size()) return;
            RefPtr<Node> child = (*_list)[i];
            _next = i + 1;
            if (child) visit(child.get());
        }
        // Indexes: visiting may append to the copy.
        for (std::size_t i = 0; i < _pending.size(); ++i) {
            RefPtr<Node> child = _pending[i];
            if (child->getParentConst() == _owner) visit(child.get());
        }
    }

    static ChildWalk*& innermost() {
        // Nodes are built on loader threads too: each thread's walks are its own.
        static thread_local ChildWalk* walk = nullptr;
        return walk;
    }
    static void note(const std::vector<Node*>& list, Node* appended);

    const Node* _owner;
    const std::vector<Node*>* _list;
    ChildWalk* _outer;
    // The first entry not yet visited while the walk goes through the list itself.
    std::size_t _next = 0;
    bool _moved = false;
    // Once the list moved: what was left to visit, then what was appended.
    std::vector<RefPtr<Node>> _pending;
};

}  // namespace bolt
