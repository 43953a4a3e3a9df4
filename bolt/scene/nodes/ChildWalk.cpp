#include "bolt/scene/nodes/ChildWalk.h"

#include <algorithm>

namespace bolt {

ChildWalk::ChildWalk(Node* owner, const std::vector<Node*>& list)
    : _owner(owner), _list(&list), _outer(innermost()) {
    innermost() = this;
}

ChildWalk::~ChildWalk() {
    // Walks are scoped, so this one is the innermost.
    innermost() = _outer;
}

void ChildWalk::note(const std::vector<Node*>& list, Node* appended) {
    for (ChildWalk* walk = innermost(); walk; walk = walk->_outer) {
        if (walk->_list != &list) continue;
        if (!appended) {
            if (walk->_moved) continue;
            walk->_moved = true;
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
