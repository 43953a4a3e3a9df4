#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bolt/director/events/EventListener.h"
#include "bolt/foundation/Ref.h"

namespace bolt {

class Event;
class EventCustom;
class EventListenerCustom;
class EventTouch;
class Node;

// Routes every input and notification event to the listeners filed under its listener id.
// Per id, listeners run in this order: negative fixed priorities ascending, then the listeners
// attached to nodes from the topmost drawn node down, then positive fixed priorities ascending.
// Callbacks may add and remove listeners, pause and resume nodes and dispatch further events:
// additions wait and removals only mark the listener until the outermost dispatch ends, so no
// list changes size under a walk. Main thread only.
class EventDispatcher : public Ref {
public:
    // The node whose tree gives the drawing order; null while there is none.
    using RootProvider = std::function<Node*()>;

    EventDispatcher();
    ~EventDispatcher() override;

    // Ordered by the drawing order of node; the listener stays paused until the node runs.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // Ordered by fixedPriority, which must not be 0 (reserved for node-ordered listeners).
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    // A custom listener at fixed priority 1; returned (autoreleased) even when refused.
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                const std::function<void(EventCustom*)>& callback);

    void removeEventListener(EventListener* listener);
    // Touch one-by-one, touch all-at-once, keyboard, mouse and acceleration; other types are ignored.
    void removeEventListenersForType(EventListener::Type listenerType);
    void removeEventListenersForTarget(Node* target, bool recursive = false);
    void removeCustomEventListeners(const std::string& customEventName);
    // Keeps the listeners of the internal ids ("event_come_to_foreground" and the like).
    void removeAllEventListeners();

    void pauseEventListenersForTarget(Node* target, bool recursive = false);
    void resumeEventListenersForTarget(Node* target, bool recursive = false);

    // For listeners with a fixed priority only.
    void setPriority(EventListener* listener, int fixedPriority);

    void setEnabled(bool isEnabled) { _isEnabled = isEnabled; }
    bool isEnabled() const { return _isEnabled; }

    void dispatchEvent(Event* event);
    // Calls visit for every listener of the id, those still waiting to be added included, so that
    // a sender can tell whether anyone wants an event before it builds and sends it.
    void visitListeners(const EventListener::ListenerID& listenerID,
                        const std::function<void(EventListener*)>& visit) const;
    void dispatchNamedEvent(const std::string& eventName, void* optionalUserData = nullptr);
    void dispatchCustomEvent(const std::string& eventName, void* optionalUserData = nullptr) {
        dispatchNamedEvent(eventName, optionalUserData);
    }

    // The scene graph calls this when a node's local or global Z order changes: the node and its
    // descendants with listeners are re-ranked before the next dispatch that needs them.
    void markNodeDirty(Node* node);

    // The id an event is filed under; empty for touches (they have two) and unknown types.
    static const std::string& listenerIdForEvent(Event* event);

    // By default the director's running scene; an empty provider restores that.
    void setRootProvider(RootProvider provider) { _rootProvider = std::move(provider); }

    // The listeners filed under one id: those with a fixed priority and those ordered by their node,
    // each list in walk order once sorted.
    class ListenerBucket {
    public:
        ListenerBucket() = default;
        ~ListenerBucket();
        ListenerBucket(const ListenerBucket&) = delete;
        ListenerBucket& operator=(const ListenerBucket&) = delete;

        bool empty() const;
        void push_back(EventListener* listener);
        void clearSceneGraphListeners();
        void clearFixedListeners();
        void clear();

        std::vector<EventListener*>* getFixedPriorityListeners() const { return _fixedListeners.get(); }
        std::vector<EventListener*>* getSceneGraphPriorityListeners() const {
            return _sceneGraphListeners.get();
        }
        int getGt0Index() const { return _gt0Index; }
        void setGt0Index(int index) { _gt0Index = index; }
        // Dispatches walking the lists now: a nested dispatch leaves their order alone.
        bool isBeingWalked() const { return _walks != 0; }
        void beginWalk() { ++_walks; }
        void endWalk() { --_walks; }

    private:
        std::unique_ptr<std::vector<EventListener*>> _fixedListeners;
        std::unique_ptr<std::vector<EventListener*>> _sceneGraphListeners;
        // Count of leading fixed-list entries whose priority is below 0.
        int _gt0Index = 0;
        int _walks = 0;
    };

private:
    enum DirtyFlag : int {
        DIRTY_NONE = 0,
        DIRTY_FIXED_PRIORITY = 1 << 0,
        DIRTY_SCENE_GRAPH_PRIORITY = 1 << 1,
    };

    void registerListener(EventListener* listener);
    void insertListenerNow(EventListener* listener);
    void removeListenersForId(const EventListener::ListenerID& listenerID);
    void removeListenerFromList(std::vector<EventListener*>* list, EventListener* listener);
    void linkListenerToNode(Node* node, EventListener* listener);
    void unlinkListenerFromNode(Node* node, EventListener* listener);
    void markListenersDirty(const EventListener::ListenerID& listenerID, int flags);
    void markListenersOfDirtyNodes();
    void resortListenersIfDirty(const EventListener::ListenerID& listenerID);
    void sortFixedPriorityListeners(const EventListener::ListenerID& listenerID);
    void sortSceneGraphListeners(const EventListener::ListenerID& listenerID, Node* rootNode);
    void rankSceneGraphNodes(Node* node, bool isRoot);
    // Calls step for each eligible listener in order; step answers true to stop the walk.
    void callListenersInOrder(ListenerBucket* bucket, const std::function<bool(EventListener*)>& step);
    void dispatchTouchEvent(EventTouch* event);
    void applyDeferredListenerChanges(Event* event);
    void sweepUnregisteredListeners(const EventListener::ListenerID& listenerID);
    ListenerBucket* findBucket(const EventListener::ListenerID& listenerID) const;
    Node* currentRoot() const;

    std::unordered_map<EventListener::ListenerID, std::unique_ptr<ListenerBucket>> _listenerMap;
    std::unordered_map<EventListener::ListenerID, int> _priorityDirtyFlagMap;
    std::unordered_map<Node*, std::unique_ptr<std::vector<EventListener*>>> _nodeListenersMap;
    std::unordered_map<Node*, int> _nodePriorityMap;
    // Scratch space of the rank walk, keyed (and so ordered) by global Z; empty between walks.
    std::map<float, std::vector<Node*>> _globalZOrderNodeMap;
    std::vector<EventListener*> _toAddedListeners;
    std::set<Node*> _dirtyNodes;
    int _inDispatch = 0;
    bool _isEnabled = false;
    int _nodePriorityIndex = 0;
    std::set<std::string> _internalCustomListenerIDs;
    RootProvider _rootProvider;
};

}  // namespace bolt
