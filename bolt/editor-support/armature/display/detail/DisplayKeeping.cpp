#include "bolt/editor-support/armature/display/detail/DisplayKeeping.h"

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bolt/director/DirectorHooks.h"
#include "bolt/director/Scheduler.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/scene/nodes/Node.h"

namespace studio {
namespace detail {

namespace display_keeping_detail {

// Never destroyed: lists and nodes that outlive the program's statics may still ask.
std::unordered_map<const bolt::Node*, DisplayManager*>& holders() {
    static auto* map = new std::unordered_map<const bolt::Node*, DisplayManager*>();
    return *map;
}

// The owed nodes of one scheduler, cleaned up by one task queued on it.
struct Settlement {
    bolt::Scheduler* scheduler = nullptr;
    std::vector<bolt::RefPtr<bolt::Node>> nodes;
    ~Settlement();
};

struct Ledger {
    std::unordered_set<const bolt::Node*> owed;
    // The nodes whose cleanup runs now: their handlers may let go of them again.
    std::vector<const bolt::Node*> settling;
    // The settlements queued and not yet run, one a scheduler.
    std::vector<Settlement*> pending;
};

Ledger& ledger() {
    static auto* owed = new Ledger();
    return *owed;
}

template <class T>
void eraseOne(std::vector<T>& list, const T& value) {
    const auto found = std::find(list.begin(), list.end(), value);
    if (found != list.end()) list.erase(found);
}

// Run, or dropped with a scheduler that never ran it (a director going): what is left is owed
// nothing more and only let go of; its actions went with the action manager that held them.
Settlement::~Settlement() {
    Ledger& owed = ledger();
    eraseOne(owed.pending, this);
    for (const bolt::RefPtr<bolt::Node>& node : nodes) owed.owed.erase(node.get());
}

void settle(Settlement& settlement) {
    Ledger& owed = ledger();
    // What is owed from here on waits for the next step.
    eraseOne(owed.pending, &settlement);
    std::vector<bolt::RefPtr<bolt::Node>> nodes;
    nodes.swap(settlement.nodes);
    for (const bolt::RefPtr<bolt::Node>& node : nodes) {
        // Forgiven (a bone took it again), or listed twice and cleaned up already.
        if (owed.owed.erase(node.get()) == 0) continue;
        if (node->getParent()) continue;
        owed.settling.push_back(node.get());
        node->cleanup();
        eraseOne(owed.settling, static_cast<const bolt::Node*>(node.get()));
    }
}

// The director's end or restart: the step that would have settled what is owed may never come (the
// scheduler goes with the director, and its queue holds the nodes that hold it), so everything owed
// is cleaned up now, as the scenes just were. A cleanup handler may let go of more displays: those
// are settled too, a bounded number of rounds.
void settleAll() {
    Ledger& owed = ledger();
    for (int round = 0; round < 64 && !owed.pending.empty(); ++round) {
        const std::vector<Settlement*> now = owed.pending;
        for (Settlement* settlement : now) {
            // A handler may have settled or dropped it meanwhile.
            if (std::find(owed.pending.begin(), owed.pending.end(), settlement) != owed.pending.end())
                settle(*settlement);
        }
    }
}

}  // namespace display_keeping_detail

DisplayManager* DisplayHolders::holderOf(const bolt::Node* node) {
    const auto& holders = display_keeping_detail::holders();
    const auto found = holders.find(node);
    return found == holders.end() ? nullptr : found->second;
}

void DisplayHolders::set(const bolt::Node* node, DisplayManager* list) {
    display_keeping_detail::holders()[node] = list;
}

void DisplayHolders::drop(const bolt::Node* node, const DisplayManager* list) {
    auto& holders = display_keeping_detail::holders();
    const auto found = holders.find(node);
    if (found != holders.end() && found->second == list) holders.erase(found);
}

void OwedCleanups::owe(bolt::Node* node) {
    if (!node || node->getParent()) return;
    display_keeping_detail::Ledger& owed = display_keeping_detail::ledger();
    if (std::find(owed.settling.begin(), owed.settling.end(), node) != owed.settling.end()) return;
    bolt::Scheduler* scheduler = node->getScheduler();
    if (!scheduler) {
        // No director: nothing would ever settle it, and nothing runs meanwhile.
        node->cleanup();
        return;
    }
    if (!owed.owed.insert(node).second) return;
    display_keeping_detail::Settlement* settlement = nullptr;
    for (display_keeping_detail::Settlement* queued : owed.pending) {
        if (queued->scheduler == scheduler) settlement = queued;
    }
    if (!settlement) {
        auto made = std::make_shared<display_keeping_detail::Settlement>();
        made->scheduler = scheduler;
        owed.pending.push_back(made.get());
        settlement = made.get();
        scheduler->queueMainThreadTask([made] { display_keeping_detail::settle(*made); });
        bolt::registerDirectorResetStep(bolt::DirectorResetSlot::OwedDisplayCleanups,
                                        &display_keeping_detail::settleAll);
    }
    settlement->nodes.emplace_back(node);
}

void OwedCleanups::forgive(const bolt::Node* node) {
    display_keeping_detail::ledger().owed.erase(node);
}

bool OwedCleanups::isOwed(const bolt::Node* node) {
    return display_keeping_detail::ledger().owed.count(node) != 0;
}

}  // namespace detail
}  // namespace studio
