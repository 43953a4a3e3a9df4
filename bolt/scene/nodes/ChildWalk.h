#pragma once

#include <cstddef>
#include <type_traits>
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
    // Calls visit(Node*) for each child of `list`, a child list of `owner`. A visit that returns a
    // bool ends the walk by returning false.
    template <class Visit>
    static void each(Node* owner, const std::vector<Node*>& list, Visit&& visit) {
        if (list.empty()) return;
        ChildWalk walk(owner, list, false);
        walk.run(visit);
    }
    // As each, for a walk that enters the children: until it reaches a child, the child has not
    // entered (awaitsEnter).
    template <class Visit>
    static void entering(Node* owner, const std::vector<Node*>& list, Visit&& visit) {
        if (list.empty()) return;
        ChildWalk walk(owner, list, true);
        walk.run(visit);
    }
    // Whether a walk entering the children of `owner` under way has still to reach `child`. Its
    // parent may run already (a protected node enters its protected children after itself), but
    // the child has had no enter to leave.
    static bool awaitsEnter(const Node* owner, const Node* child);

    // A walk begun before it runs, for an enter that has steps of its own to take first (a
    // protected node's own enter before its protected children's): from here on the children
    // await their enter. Scoped, as the walks each and entering make.
    ChildWalk(Node* owner, const std::vector<Node*>& list, bool entering);
    ~ChildWalk();
    template <class Visit>
    void run(Visit&& visit) {
        for (std::size_t i = 0; !_moved; ++i) {
            if (i >= _list->size()) return;
            RefPtr<Node> child = (*_list)[i];
            _next = i + 1;
            if (child && !goOn(visit, child.get())) return;
        }
        // Indexes: visiting may append to the copy.
        while (_nextPending < _pending.size()) {
            RefPtr<Node> child = _pending[_nextPending++];
            if (child->getParentConst() == _owner && !goOn(visit, child.get())) return;
        }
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
    template <class Visit>
    static bool goOn(Visit& visit, Node* child) {
        if constexpr (std::is_void_v<decltype(visit(child))>) {
            visit(child);
            return true;
        } else {
            return visit(child);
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
    bool _entering;
    // Once the list moved: what was left to visit, then what was appended; and the first of these
    // not yet visited.
    std::vector<RefPtr<Node>> _pending;
    std::size_t _nextPending = 0;
};

}  // namespace bolt
