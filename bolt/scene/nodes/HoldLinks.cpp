#include "bolt/scene/nodes/HoldLinks.h"

#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/nodes/ProtectedNode.h"

namespace bolt {

namespace {

// One end of a listed link, with the node it is when it is one (the walks follow a node's parent
// and children), and the kind of the link.
struct End {
    const Ref* object;
    const Node* node;
    HoldLinks::Link link;
};

// Every link twice: held object -> its holders, for the walk that goes from an object up to what
// holds it, and holder -> what it holds, for the walk down from an object to what it holds.
// Objects are made and let go on worker threads too (loaders), so the table has a lock; the count
// lets the common walk, with nothing listed, skip it.
struct LinkTable {
    std::mutex lock;
    std::unordered_map<const Ref*, std::vector<End>> holdersOf;
    std::unordered_map<const Ref*, std::vector<End>> heldBy;
    std::atomic<std::size_t> count{0};
};

// Takes one entry for `other` by a link of this kind out of the list of `key`; false when there
// is none.
bool unlist(std::unordered_map<const Ref*, std::vector<End>>& ends, const Ref* key, const Ref* other,
            HoldLinks::Link link) {
    auto it = ends.find(key);
    if (it == ends.end()) return false;
    std::vector<End>& list = it->second;
    auto entry = std::find_if(list.begin(), list.end(),
                              [other, link](const End& e) { return e.object == other && e.link == link; });
    if (entry == list.end()) return false;
    list.erase(entry);
    if (list.empty()) ends.erase(it);
    return true;
}

// An object a walk goes on from. A step of the holder's own parent chain has had its parent
// climbed already.
struct Step {
    const Ref* object;
    const Node* node;
    bool climbed;
};

// What a walk found: what the link closes, or, for a walk that had more to visit than the limit,
// the worst it could still find.
enum class Found { Nothing, Cycle, Containment, MaybeCycle, MaybeContainment };

// The bounded part of a walk, the same in both directions: from the steps it starts with (all
// reached through links that contain), every object `next` leads to, looking for `sought`. The
// objects reached through links that contain are walked first: only they can make a containment,
// and once they are all walked, `sought` reached the other way answers a cycle. Every object is
// walked at most twice, once each way. next(step, reach) calls reach(object, node, whether its
// link contains) for every neighbour, and stops when reach answers true (`sought`, contained).
//
// The limit counts the objects whose walk led somewhere new, kMaxVisits at most: an object that
// leads nowhere new (a leaf, a grid whose parent was walked already, one of many nodes that share a
// user object) closes nothing, and what it costs is paid for by the object that led to it. So a
// target drawn by thousands of grids, or a new child with thousands of plain children, is walked
// to its end.
template <class Next>
Found boundedWalk(std::vector<Step> containing, const Ref* sought, Next next) {
    std::vector<Step> keeping;
    std::unordered_map<const Ref*, bool> seen;  // true once reached containing
    for (const Step& start : containing) seen.emplace(start.object, true);
    bool cycle = false;
    std::size_t reached = 0;  // objects put on either stack
    const auto reach = [&](const Ref* object, const Node* node, bool contains) {
        if (object == sought) {
            if (contains) return true;
            cycle = true;
            return false;
        }
        auto found = seen.emplace(object, contains);
        if (!found.second) {
            if (found.first->second || !contains) return false;
            found.first->second = true;
        }
        (contains ? containing : keeping).push_back({object, node, false});
        ++reached;
        return false;
    };
    std::size_t visits = 0;
    while (!containing.empty()) {
        const Step at = containing.back();
        containing.pop_back();
        const std::size_t before = reached;
        if (next(at, true, reach)) return Found::Containment;
        if (reached != before && ++visits > HoldLinks::kMaxVisits) return Found::MaybeContainment;
    }
    if (cycle) return Found::Cycle;
    while (!keeping.empty()) {
        const Step at = keeping.back();
        keeping.pop_back();
        if (seen[at.object]) continue;  // walked already as contained
        const std::size_t before = reached;
        next(at, false, reach);
        if (cycle) return Found::Cycle;
        if (reached != before && ++visits > HoldLinks::kMaxVisits) return Found::MaybeCycle;
    }
    return Found::Nothing;
}

bool exact(Found found) {
    return found != Found::MaybeCycle && found != Found::MaybeContainment;
}

HoldLinks::Closes answer(Found found) {
    switch (found) {
        case Found::Nothing:
            return HoldLinks::Closes::Nothing;
        case Found::Cycle:
            return HoldLinks::Closes::Cycle;
        case Found::MaybeCycle:
            return HoldLinks::Closes::CycleUnchecked;
        case Found::Containment:
            return HoldLinks::Closes::Containment;
        case Found::MaybeContainment:
            break;
    }
    return HoldLinks::Closes::Unchecked;
}

// "4,096": the limit as the warnings write it.
std::string limitText() {
    std::string digits = std::to_string(HoldLinks::kMaxVisits);
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

LinkTable& table() {
    static auto* links = new LinkTable();  // outlives exit: objects die after static destructors
    return *links;
}

// Names are the script's or a file's: a warning shows a bounded, printable piece of one.
constexpr std::size_t kNameShown = 40;

}  // namespace

void HoldLinks::add(const Ref* holder, const Ref* held, Link link) {
    if (!holder || !held) return;
    const End holderEnd{holder, dynamic_cast<const Node*>(holder), link};
    const End heldEnd{held, dynamic_cast<const Node*>(held), link};
    LinkTable& links = table();
    std::lock_guard<std::mutex> hold(links.lock);
    links.holdersOf[held].push_back(holderEnd);
    links.heldBy[holder].push_back(heldEnd);
    links.count.fetch_add(1, std::memory_order_relaxed);
}

void HoldLinks::remove(const Ref* holder, const Ref* held, Link link) {
    if (!holder || !held) return;
    LinkTable& links = table();
    std::lock_guard<std::mutex> hold(links.lock);
    if (!unlist(links.holdersOf, held, holder, link)) return;
    unlist(links.heldBy, holder, held, link);
    links.count.fetch_sub(1, std::memory_order_relaxed);
}

HoldLinks::Closes HoldLinks::closes(const Ref* holder, const Ref* candidate) {
    return closesFrom(holder, dynamic_cast<const Node*>(holder), candidate);
}

HoldLinks::Closes HoldLinks::closes(const Node* holder, const Ref* candidate) {
    return closesFrom(holder, holder, candidate);
}

HoldLinks::Closes HoldLinks::closesFrom(const Ref* holder, const Node* holderNode, const Ref* candidate) {
    if (!holder || !candidate) return Closes::Nothing;
    LinkTable& links = table();
    std::unique_lock<std::mutex> hold(links.lock, std::defer_lock);
    const bool anyListed = links.count.load(std::memory_order_relaxed) != 0;
    if (anyListed) hold.lock();

    // The parent chain first, to its top: it is a tree (insertion refuses anything else), so the
    // climb ends however deep the tree is, and it costs nothing against the limit. Most walks (an
    // ordinary addChild) meet no listed object on it and need none of the bookkeeping below.
    std::vector<Step> listed;
    const Node* node = holderNode;
    for (const Ref* at = holder; at; at = node) {
        if (at == candidate) return Closes::Containment;
        if (anyListed && links.holdersOf.count(at) != 0) listed.push_back({at, node, true});
        node = node ? node->getParentConst() : nullptr;
    }
    if (listed.empty()) return Closes::Nothing;

    // Then up from the listed objects of the chain: every listed holder of each object reached,
    // and its parent chain.
    const Found up =
        boundedWalk(std::move(listed), candidate, [&](const Step& at, bool contains, auto& reach) {
            if (const Node* parent = !at.climbed && at.node ? at.node->getParentConst() : nullptr) {
                if (reach(parent, parent, contains)) return true;
            }
            auto it = links.holdersOf.find(at.object);
            if (it == links.holdersOf.end()) return false;
            for (const End& h : it->second) {
                if (reach(h.object, h.node, contains && h.link == Link::Contains)) return true;
            }
            return false;
        });
    if (exact(up)) return answer(up);

    // Too much holds the holder (a target that thousands of grids draw): the same question from
    // the other end, down from the candidate through its children and what it holds, which for a
    // new child is often itself alone.
    const Found down =
        boundedWalk({{candidate, dynamic_cast<const Node*>(candidate), false}}, holder,
                    [&](const Step& at, bool contains, auto& reach) {
                        if (at.node) {
                            for (const Node* child : at.node->getChildrenConst()) {
                                if (child && reach(child, child, contains)) return true;
                            }
                            if (const auto* protectedNode = dynamic_cast<const ProtectedNode*>(at.node)) {
                                for (const Node* child : protectedNode->getProtectedChildren()) {
                                    if (child && reach(child, child, contains)) return true;
                                }
                            }
                        }
                        auto it = links.heldBy.find(at.object);
                        if (it == links.heldBy.end()) return false;
                        for (const End& h : it->second) {
                            if (reach(h.object, h.node, contains && h.link == Link::Contains)) return true;
                        }
                        return false;
                    });
    if (exact(down)) return answer(down);
    // Neither walk could finish. A containment that either walk ruled out is none; what is left
    // open is said as such, never as found.
    return answer(up == Found::MaybeCycle ? up : down);
}

bool HoldLinks::mayTake(const Ref* holder, const Ref* candidate, Link link, const char* who) {
    const Closes closed = closes(holder, candidate);
    if (link == Link::Contains && refuses(closed)) {
        warnRefused(who, holder, candidate, closed);
        return false;
    }
    warnTaken(who, holder, candidate, closed);
    return true;
}

bool HoldLinks::refuses(Closes closed) {
    return closed == Closes::Containment || closed == Closes::Unchecked;
}

bool HoldLinks::refuseContainment(const Ref* holder, const Ref* candidate, const char* who,
                                  const Ref* named) {
    const Closes closed = closes(holder, candidate);
    if (!refuses(closed)) return false;
    warnRefused(who, named ? named : holder, candidate, closed);
    return true;
}

void HoldLinks::warnRefused(const char* who, const Ref* holder, const Ref* candidate, Closes closed) {
    if (closed == Closes::Unchecked) {
        // Past the limit a containment could be neither found nor ruled out: the link is refused
        // rather than let through unchecked, and the warning says no more than that.
        BOLT_LOG_WARN("%s: whether %s contains %s could not be checked within %s objects; refused", who,
                      describe(candidate).c_str(), describe(holder).c_str(), limitText().c_str());
        return;
    }
    warnContainment(who, holder, candidate);
}

void HoldLinks::warnTaken(const char* who, const Ref* holder, const Ref* candidate, Closes closed) {
    switch (closed) {
        case Closes::Nothing:
            return;
        case Closes::Cycle:
        case Closes::Containment:  // through a link that keeps: a cycle of references
            warnCycle(who, holder, candidate);
            return;
        case Closes::Unchecked:
        case Closes::CycleUnchecked:
            break;
    }
    BOLT_LOG_WARN("%s: whether %s holds %s could not be checked within %s objects; taken (if it does, "
                  "neither is freed until the script breaks the link)",
                  who, describe(candidate).c_str(), describe(holder).c_str(), limitText().c_str());
}

void HoldLinks::warnContainment(const char* who, const Ref* holder, const Ref* candidate) {
    const std::string inner = describe(holder);
    if (holder == candidate) {
        BOLT_LOG_WARN("%s: %s cannot contain itself; refused", who, inner.c_str());
        return;
    }
    BOLT_LOG_WARN("%s: %s contains %s, which cannot contain itself; refused", who,
                  describe(candidate).c_str(), inner.c_str());
}

void HoldLinks::warnCycle(const char* who, const Ref* holder, const Ref* held) {
    BOLT_LOG_WARN("%s: %s holds %s; neither is freed until the script breaks the link", who,
                  describe(holder).c_str(), describe(held).c_str());
}

std::string HoldLinks::describe(const Ref* object) {
    if (!object) return "nothing";
    const char* mangled = typeid(*object).name();
    int status = -1;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string type = status == 0 && plain ? plain : mangled;
    std::free(plain);
    // The class's own name: its namespace says where it lives, not what it is.
    const std::size_t scope = type.rfind("::", type.find('<'));
    if (scope != std::string::npos) type.erase(0, scope + 2);

    std::string text = type + " #" + std::to_string(object->_ID);
    const Node* node = dynamic_cast<const Node*>(object);
    const std::string name = node ? node->getName() : std::string();
    if (!name.empty()) {
        // Cut at a character's start, so that a long UTF-8 name stays readable.
        std::size_t shown = std::min(name.size(), kNameShown);
        while (shown > 0 && shown < name.size() && (static_cast<unsigned char>(name[shown]) & 0xc0) == 0x80)
            --shown;
        text += " \"";
        for (std::size_t i = 0; i < shown; ++i) {
            const unsigned char c = static_cast<unsigned char>(name[i]);
            text += c < 0x20 || c == 0x7f || c == '"' ? '?' : static_cast<char>(c);
        }
        if (shown < name.size()) text += "...";
        text += '"';
    }
    return text;
}

std::size_t HoldLinks::linkCount() {
    return table().count.load(std::memory_order_relaxed);
}

}  // namespace bolt
