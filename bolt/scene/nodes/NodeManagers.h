#pragma once

#include <cstdint>

namespace bolt {

class ActionManager;
class Director;
class EventDispatcher;
class Scheduler;

// The director a node was made under and the scheduler, action manager and event dispatcher it
// took from it. Nearly every node of a game holds the same four, so the nodes share one
// immutable, reference-counted record instead of carrying four pointers each; a node given a
// manager of its own moves to another record (copy on write). The record retains the three
// managers, not the director. Main thread only, like nodes.
class NodeManagers {
public:
    // The record of the director current now, retained for the caller. Nodes made under one
    // configuration get the same record.
    static NodeManagers* acquireCurrent();
    // The record of this director's current managers; the empty record for no director.
    static NodeManagers* acquireFor(Director* director);
    // The record with nothing in it; never freed, so a node may point to it without a reference.
    static NodeManagers* none();
    // A record equal to this one but for one value, retained for the caller.
    NodeManagers* withScheduler(Scheduler* scheduler) const;
    NodeManagers* withActionManager(ActionManager* actionManager) const;
    NodeManagers* withEventDispatcher(EventDispatcher* dispatcher) const;

    Director* director() const { return _director; }
    Scheduler* scheduler() const { return _scheduler; }
    ActionManager* actionManager() const { return _actionManager; }
    EventDispatcher* eventDispatcher() const { return _eventDispatcher; }

    void retain() { ++_references; }
    void release() {
        if (--_references == 0) delete this;
    }
    uint32_t referenceCount() const { return _references; }

    NodeManagers(const NodeManagers&) = delete;
    NodeManagers& operator=(const NodeManagers&) = delete;

private:
    enum class Origin { Director, NodeChange };

    NodeManagers(Director* director, Scheduler* scheduler, ActionManager* actionManager,
                 EventDispatcher* dispatcher);
    ~NodeManagers();

    // A cached record holding exactly these values, or a new one remembered as the last made
    // for its origin.
    static NodeManagers* acquire(Director* director, Scheduler* scheduler, ActionManager* actionManager,
                                 EventDispatcher* dispatcher, Origin origin);
    bool holds(const Director* director, const Scheduler* scheduler, const ActionManager* actionManager,
               const EventDispatcher* dispatcher) const {
        return _director == director && _scheduler == scheduler && _actionManager == actionManager &&
               _eventDispatcher == dispatcher;
    }

    Director* const _director;
    Scheduler* const _scheduler;
    ActionManager* const _actionManager;
    EventDispatcher* const _eventDispatcher;
    uint32_t _references = 1;
};

}  // namespace bolt
