#include "bolt/scene/nodes/HoldLinks.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {

namespace {

// A listed holder, with the node it is when it is one: the walk climbs a node's parent chain.
struct Holder {
    const Ref* object;
    const Node* node;
};

// Held object -> its listed holders, read from the held side: the walk goes from an object up to
// what holds it. Objects are made and let go on worker threads too (loaders), so the table has a
// lock; the count lets the common walk, with nothing listed, skip both.
struct LinkTable {
    std::mutex lock;
    std::unordered_map<const Ref*, std::vector<Holder>> holdersOf;
    std::atomic<std::size_t> count{0};
};

LinkTable& table() {
    static auto* links = new LinkTable();  // outlives exit: objects die after static destructors
    return *links;
}

}  // namespace

void HoldLinks::add(const Ref* holder, const Ref* held) {
    if (!holder || !held) return;
    const Holder entry{holder, dynamic_cast<const Node*>(holder)};
    LinkTable& links = table();
    std::lock_guard<std::mutex> hold(links.lock);
    links.holdersOf[held].push_back(entry);
    links.count.fetch_add(1, std::memory_order_relaxed);
}

void HoldLinks::remove(const Ref* holder, const Ref* held) {
    if (!holder || !held) return;
    LinkTable& links = table();
    std::lock_guard<std::mutex> hold(links.lock);
    auto it = links.holdersOf.find(held);
    if (it == links.holdersOf.end()) return;
    std::vector<Holder>& holders = it->second;
    auto entry = std::find_if(holders.begin(), holders.end(),
                              [holder](const Holder& h) { return h.object == holder; });
    if (entry == holders.end()) return;
    holders.erase(entry);
    if (holders.empty()) links.holdersOf.erase(it);
    links.count.fetch_sub(1, std::memory_order_relaxed);
}

namespace {

// Whether candidate is reached from start by walking up: a node to its parent, any object to its
// listed holders. Every object is visited once, and at most kMaxVisits of them.
bool reaches(const Holder& start, const Ref* candidate) {
    if (!start.object || !candidate) return false;
    if (start.object == candidate) return true;
    LinkTable& links = table();
    if (links.count.load(std::memory_order_relaxed) == 0) {
        // The parent chain is a tree (setParent refuses anything else): it ends.
        for (const Node* up = start.node ? start.node->getParentConst() : nullptr; up;
             up = up->getParentConst()) {
            if (up == candidate) return true;
        }
        return false;
    }

    std::lock_guard<std::mutex> hold(links.lock);
    // Most walks (an ordinary addChild) meet no listed object on the parent chain: that climb needs
    // none of the bookkeeping below.
    bool linked = false;
    for (Holder at = start; at.object && !linked;) {
        if (at.object == candidate) return true;
        linked = links.holdersOf.count(at.object) != 0;
        const Node* parent = at.node ? at.node->getParentConst() : nullptr;
        at = Holder{parent, parent};
    }
    if (!linked) return false;

    std::vector<Holder> pending{start};
    std::unordered_set<const Ref*> seen{start.object};
    std::size_t visits = 0;
    while (!pending.empty()) {
        Holder at = pending.back();
        pending.pop_back();
        // Up the parent chain from here, queueing the listed holders of each object on it.
        while (at.object) {
            if (at.object == candidate) return true;
            if (++visits > HoldLinks::kMaxVisits) return false;
            auto it = links.holdersOf.find(at.object);
            if (it != links.holdersOf.end()) {
                for (const Holder& h : it->second) {
                    if (seen.insert(h.object).second) pending.push_back(h);
                }
            }
            const Node* parent = at.node ? at.node->getParentConst() : nullptr;
            if (!parent || !seen.insert(parent).second) break;
            at = Holder{parent, parent};
        }
    }
    return false;
}

}  // namespace

bool HoldLinks::wouldHoldItself(const Node* holder, const Ref* candidate) {
    return reaches(Holder{holder, holder}, candidate);
}

bool HoldLinks::wouldHoldItself(const Ref* holder, const Ref* candidate) {
    return reaches(Holder{holder, dynamic_cast<const Node*>(holder)}, candidate);
}

void HoldLinks::logRefusal(const char* who, const char* what) {
    printLog("%s: %s holds this node (it, an ancestor of it, or through other links); neither would ever be "
             "freed",
             who, what);
}

std::size_t HoldLinks::linkCount() {
    return table().count.load(std::memory_order_relaxed);
}

}  // namespace bolt
