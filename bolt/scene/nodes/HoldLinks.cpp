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

namespace bolt {

namespace {

// A listed holder, with the node it is when it is one (the walk climbs a node's parent chain), and
// the kind of its link.
struct Holder {
    const Ref* object;
    const Node* node;
    HoldLinks::Link link;
};

// Held object -> its listed holders, read from the held side: the walk goes from an object up to
// what holds it. Objects are made and let go on worker threads too (loaders), so the table has a
// lock; the count lets the common walk, with nothing listed, skip it.
struct LinkTable {
    std::mutex lock;
    std::unordered_map<const Ref*, std::vector<Holder>> holdersOf;
    std::atomic<std::size_t> count{0};
};

LinkTable& table() {
    static auto* links = new LinkTable();  // outlives exit: objects die after static destructors
    return *links;
}

// Names are the script's or a file's: a warning shows a bounded, printable piece of one.
constexpr std::size_t kNameShown = 40;

}  // namespace

void HoldLinks::add(const Ref* holder, const Ref* held, Link link) {
    if (!holder || !held) return;
    const Holder entry{holder, dynamic_cast<const Node*>(holder), link};
    LinkTable& links = table();
    std::lock_guard<std::mutex> hold(links.lock);
    links.holdersOf[held].push_back(entry);
    links.count.fetch_add(1, std::memory_order_relaxed);
}

void HoldLinks::remove(const Ref* holder, const Ref* held, Link link) {
    if (!holder || !held) return;
    LinkTable& links = table();
    std::lock_guard<std::mutex> hold(links.lock);
    auto it = links.holdersOf.find(held);
    if (it == links.holdersOf.end()) return;
    std::vector<Holder>& holders = it->second;
    auto entry = std::find_if(holders.begin(), holders.end(), [holder, link](const Holder& h) {
        return h.object == holder && h.link == link;
    });
    if (entry == holders.end()) return;
    holders.erase(entry);
    if (holders.empty()) links.holdersOf.erase(it);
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
    // climb ends however deep the tree is. Most walks (an ordinary addChild) meet no listed object
    // on it and need none of the bookkeeping below.
    bool linked = false;
    const Node* node = holderNode;
    for (const Ref* at = holder; at; at = node) {
        if (at == candidate) return Closes::Containment;
        if (anyListed && !linked && links.holdersOf.count(at) != 0) linked = true;
        node = node ? node->getParentConst() : nullptr;
    }
    if (!linked) return Closes::Nothing;

    // Then every listed holder of each object reached, and their parent chains. The objects
    // reached through links that contain are walked first: only they can make a containment, and
    // once they are done the first object reached the other way answers a cycle. Every object is
    // walked at most twice, once each way, and kMaxVisits objects at most.
    struct Step {
        const Ref* object;
        const Node* node;
    };
    std::vector<Step> containing{{holder, holderNode}};
    std::vector<Step> keeping;
    std::unordered_map<const Ref*, bool> seen{{holder, true}};  // true once reached containing
    const auto reach = [&](const Ref* object, const Node* node, bool contains) {
        auto found = seen.emplace(object, contains);
        if (!found.second) {
            if (found.first->second || !contains) return;
            found.first->second = true;
        }
        (contains ? containing : keeping).push_back({object, node});
    };
    std::size_t visits = 0;
    while (!containing.empty() || !keeping.empty()) {
        const bool contains = !containing.empty();
        std::vector<Step>& pending = contains ? containing : keeping;
        const Step at = pending.back();
        pending.pop_back();
        if (!contains && seen[at.object]) continue;  // walked already as contained
        if (at.object == candidate) return contains ? Closes::Containment : Closes::Cycle;
        if (++visits > kMaxVisits) return Closes::Nothing;
        if (const Node* parent = at.node ? at.node->getParentConst() : nullptr)
            reach(parent, parent, contains);
        auto it = links.holdersOf.find(at.object);
        if (it == links.holdersOf.end()) continue;
        for (const Holder& h : it->second) reach(h.object, h.node, contains && h.link == Link::Contains);
    }
    return Closes::Nothing;
}

bool HoldLinks::mayTake(const Ref* holder, const Ref* candidate, Link link, const char* who) {
    switch (closes(holder, candidate)) {
        case Closes::Nothing:
            return true;
        case Closes::Containment:
            if (link == Link::Contains) {
                warnContainment(who, holder, candidate);
                return false;
            }
            break;
        case Closes::Cycle:
            break;
    }
    warnCycle(who, holder, candidate);
    return true;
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
