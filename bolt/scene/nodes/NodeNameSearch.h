#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace bolt {

class Node;

// The lookup behind Node::enumerateChildren, private to the scene library (its tests and
// benchmarks reach it here to see what a lookup cost).
namespace node_name_detail {

// The matching one lookup may do beyond what reading the names costs, in steps of the expression
// engine, over all the names and all the levels it matches: a few hundredths of a second of the
// main thread. Past it the lookup warns once and ends. Each match spends up to an allowance that
// grows with the name's length before it draws on this (NamePattern in the source), which an
// expression that only reads the names never passes: only backtracking runs the budget out.
constexpr std::size_t kLookupStepBudget = 1000000;

// What one lookup did.
struct LookupReport {
    std::size_t steps = 0;       // drawn from the budget (plain-text levels and reading cost none)
    std::size_t callbacks = 0;   // nodes offered to the callback
    bool ranOutOfSteps = false;  // the budget ran out: warned, and no further name was matched
    bool stopRequested = false;  // the run is ending (StopRequest): the lookup ended early
};

// The lookup of Node::enumerateChildren: `name` is the pattern as the script gave it, with its
// "//" and "/.." forms.
LookupReport lookUpNames(const Node& from, const std::string& name,
                         const std::function<bool(Node*)>& callback,
                         std::size_t stepBudget = kLookupStepBudget);

}  // namespace node_name_detail

}  // namespace bolt
