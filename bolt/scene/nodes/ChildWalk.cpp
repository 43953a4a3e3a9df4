/*
 * Keeps a per-thread stack of running child walks, linked through _outer, so that a change to a
 * child list can reach the walks going over it. The constructor pushes and the destructor pops, so
 * walks must end in the reverse of the order they began. On the first change note() moves a walk
 * from the list to its own copy, and awaitsEnter() searches whichever of the two is in use.
 */
#include "bolt/scene/nodes/ChildWalk.h"

#include <algorithm>

namespace bolt {

ChildWalk::ChildWalk(Node* owner, const std::vector<Node*>& list, bool entering)
    : _owner(owner), _list(&list), _outer(innermost()), _entering(entering) {
    innermost() = this;
}

ChildWalk::~ChildWalk() {
    // Walks are scoped, so this one is the innermost.
    innermost() = _outer;
}

bool ChildWalk::awaitsEnter(const Node* owner, const Node* child) {
    for (const ChildWalk* walk = innermost(); walk; walk = walk->_outer) {
        if (walk->_owner != owner || !walk->_entering) continue;
        // _next is already past the child being visited, so that child no longer counts as
        // waiting.
        if (!walk->_moved) {
            const std::vector<Node*>& list = *walk->_list;
            if (walk->_next < list.size() &&
                std::find(list.begin() + walk->_next, list.end(), child) != list.end())
                return true;
        } else if (std::any_of(walk->_pending.begin() + walk->_nextPending, walk->_pending.end(),
                               [child](const RefPtr<Node>& n) { return n.get() == child; })) {
            return true;
        }
    }
    return false;
}

void ChildWalk::note(const std::vector<Node*>& list, Node* appended) {
    for (ChildWalk* walk = innermost(); walk; walk = walk->_outer) {
        if (walk->_list != &list) continue;
        if (!appended) {
            if (walk->_moved) continue;
            walk->_moved = true;
            // The copy must be taken before the edit. With five children and _next at 2, it takes
            // entries 2 to 4.
            const std::size_t from = std::min(walk->_next, list.size());
            walk->_pending.reserve(list.size() - from);
            for (std::size_t i = from; i < list.size(); ++i) {
                if (list[i]) walk->_pending.emplace_back(list[i]);
            }
        } else if (walk->_moved) {
            // Taken away and added again before its turn: still one visit.
            const bool listed = std::any_of(walk->_pending.begin(), walk->_pending.end(),
                                            [appended](const RefPtr<Node>& n) { return n.get() == appended; });
            if (!listed) walk->_pending.emplace_back(appended);
        }
        // Before the list moved, an appended child is reached by the walk through the list.
    }
}

}  // namespace bolt
