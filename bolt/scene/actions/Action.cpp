/*
 * Gives actions their base behaviour, which mostly does nothing until a subclass overrides it, and
 * the check that keeps an action from being nested inside itself. Starting sets both links to the
 * node, while stopping clears only the running one, so the original target can still be asked for
 * afterwards.
 */
#include "bolt/scene/actions/Action.h"

#include <cstdio>
#include <new>

#include "bolt/foundation/Log.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {

std::string Action::getDescription() const {
    char text[48];
    std::snprintf(text, sizeof(text), "<Action | Tag = %d", _tag);
    return text;
}

Action* Action::clone() const {
    return nullptr;
}

Action* Action::reverse() const {
    return nullptr;
}

// True by default, so a subclass that needs more than one step has to override this.
bool Action::isDone() const {
    return true;
}

void Action::startWithTarget(Node* target) {
    _originalTarget = target;
    _target = target;
}

void Action::stop() {
    _target = nullptr;
}

void Action::setTarget(Node* target) {
    _target = target;
}

void Action::setOriginalTarget(Node* originalTarget) {
    _originalTarget = originalTarget;
}

void Action::step(float dt) {}

void Action::update(float t) {}

bool wouldRunInsideItself(const Action* wrapper, const Action* inner, const char* who) {
    // A null on either side cannot form a loop, so the answer is false and nothing is logged.
    if (!wrapper || !inner) return false;
    if (!anyActionInTree(inner, [wrapper](const Action* action) { return action == wrapper; })) return false;
    printLog("%s: an action cannot run inside itself", who);
    return true;
}

ExtraAction* ExtraAction::create() {
    auto* action = new (std::nothrow) ExtraAction();
    if (action) action->autorelease();
    return action;
}

ExtraAction* ExtraAction::clone() const {
    return ExtraAction::create();
}

ExtraAction* ExtraAction::reverse() const {
    return ExtraAction::create();
}

void ExtraAction::step(float dt) {}

void ExtraAction::update(float t) {}

}  // namespace bolt
