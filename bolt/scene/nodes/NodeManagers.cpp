/*
 * Hands out shared, reference-counted records of four pointers, reusing a remembered record when
 * all four are equal and allocating one otherwise. The acquiring and with functions all end in
 * acquire, which tries the empty record and then two remembered ones. Those two pointers hold no
 * reference, so the destructor has to clear them.
 */
#include "bolt/scene/nodes/NodeManagers.h"

#include <new>

#include "bolt/director/Director.h"
#include "bolt/director/Scheduler.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/scene/actions/ActionManager.h"

namespace bolt {

namespace {
// Weak: the records clear these when they go. Two, so that nodes moved to a manager of their own
// (often many, one after the other) do not push out the record the next new node needs.
NodeManagers* lastForDirector = nullptr;
NodeManagers* lastForNodeChange = nullptr;
}  // namespace

NodeManagers::NodeManagers(Director* director, Scheduler* scheduler, ActionManager* actionManager,
                           EventDispatcher* dispatcher)
    : _director(director),
      _scheduler(scheduler),
      _actionManager(actionManager),
      _eventDispatcher(dispatcher) {
    if (_scheduler) _scheduler->retain();
    if (_actionManager) _actionManager->retain();
    if (_eventDispatcher) _eventDispatcher->retain();
}

NodeManagers::~NodeManagers() {
    // Without this, the next acquire would call holds on freed memory. The comparison leaves a
    // slot alone when a newer record has already taken it.
    if (lastForDirector == this) lastForDirector = nullptr;
    if (lastForNodeChange == this) lastForNodeChange = nullptr;
    if (_actionManager) _actionManager->release();
    if (_scheduler) _scheduler->release();
    if (_eventDispatcher) _eventDispatcher->release();
}

NodeManagers* NodeManagers::none() {
    // Built in place and never destroyed: nodes released late in the exit still find it.
    alignas(NodeManagers) static unsigned char storage[sizeof(NodeManagers)];
    // The constructor's first reference is never given up here, so balanced retains and releases
    // cannot bring the count to zero and run delete on static storage.
    static NodeManagers* const empty = new (storage) NodeManagers(nullptr, nullptr, nullptr, nullptr);
    return empty;
}

NodeManagers* NodeManagers::acquire(Director* director, Scheduler* scheduler, ActionManager* actionManager,
                                    EventDispatcher* dispatcher, Origin origin) {
    NodeManagers* found = nullptr;
    if (!director && !scheduler && !actionManager && !dispatcher) {
        found = none();
    } else if (lastForDirector && lastForDirector->holds(director, scheduler, actionManager, dispatcher)) {
        found = lastForDirector;
    } else if (lastForNodeChange &&
               lastForNodeChange->holds(director, scheduler, actionManager, dispatcher)) {
        found = lastForNodeChange;
    }
    if (found) {
        // A new record starts at a count of one, which is the caller's; a found one needs another.
        found->retain();
        return found;
    }
    // Equal values do not guarantee equal pointers: after director records A, then B, asking for
    // A's values again makes a second A unless the other slot holds them.
    auto* made = new NodeManagers(director, scheduler, actionManager, dispatcher);
    (origin == Origin::Director ? lastForDirector : lastForNodeChange) = made;
    return made;
}

NodeManagers* NodeManagers::acquireCurrent() {
    return acquireFor(Director::getInstance());
}

NodeManagers* NodeManagers::acquireFor(Director* director) {
    if (!director) return acquire(nullptr, nullptr, nullptr, nullptr, Origin::Director);
    return acquire(director, director->getScheduler(), director->getActionManager(),
                   director->getEventDispatcher(), Origin::Director);
}

NodeManagers* NodeManagers::withScheduler(Scheduler* scheduler) const {
    // Both slots are searched whatever the origin, so restoring the director's own scheduler can
    // find its shared record again. This record's count is not lowered.
    return acquire(_director, scheduler, _actionManager, _eventDispatcher, Origin::NodeChange);
}

NodeManagers* NodeManagers::withActionManager(ActionManager* actionManager) const {
    return acquire(_director, _scheduler, actionManager, _eventDispatcher, Origin::NodeChange);
}

NodeManagers* NodeManagers::withEventDispatcher(EventDispatcher* dispatcher) const {
    return acquire(_director, _scheduler, _actionManager, dispatcher, Origin::NodeChange);
}

}  // namespace bolt
