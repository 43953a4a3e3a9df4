/*
 * Files listeners in buckets by listener id and calls them for each event in priority order:
 * negative fixed priorities, then scene-graph listeners from the topmost node down, then positive
 * ones. Sorting is lazy: changes set dirty flags, and dispatchEvent sorts the bucket it needs
 * before walking it. While _inDispatch is above zero the lists keep their entries: additions wait
 * in _toAddedListeners and removals just clear _isRegistered. applyDeferredListenerChanges carries
 * both out as the outermost dispatch finishes. Each registration holds one reference to its
 * listener, which every removal path has to release exactly once.
 */
#include "bolt/director/events/EventDispatcher.h"

#include <algorithm>
#include <utility>

#include "bolt/director/Director.h"
#include "bolt/director/NodeHooks.h"
#include "bolt/director/events/EventCustom.h"
#include "bolt/director/events/EventListenerAcceleration.h"
#include "bolt/director/events/EventListenerCustom.h"
#include "bolt/director/events/EventListenerFocus.h"
#include "bolt/director/events/EventListenerKeyboard.h"
#include "bolt/director/events/EventListenerMouse.h"
#include "bolt/director/events/EventListenerTouch.h"
#include "bolt/director/events/EventTouch.h"
#include "bolt/director/events/Touch.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/RefPtr.h"

namespace bolt {

namespace event_dispatcher_detail {

// Space reserved in advance to avoid early reallocation, not limits: both vectors grow beyond it.
constexpr std::size_t kListenerListCapacity = 100;
constexpr std::size_t kPendingCapacity = 50;
// These strings live as long as the program because listenerIdForEvent returns references to them.
const std::string kControllerListenerId = "__bt_controller";
const std::string kNoListenerId;

// The scene graph lives above this library: nodes are reached through its hook table, and a
// node without hooks reads as a childless node that is not running.
std::size_t childCount(const Node* node) {
    const NodeHooks& hooks = nodeHooks();
    return node && hooks.getChildrenCount && hooks.getChildAt ? hooks.getChildrenCount(node) : 0;
}

// Calls the hook unchecked: callers first ask childCount, which reports no children unless both
// child hooks are set.
Node* childAt(const Node* node, std::size_t index) {
    return nodeHooks().getChildAt(node, index);
}

int localZOrder(const Node* node) {
    const NodeHooks& hooks = nodeHooks();
    return hooks.getLocalZOrder ? hooks.getLocalZOrder(node) : 0;
}

float globalZOrder(const Node* node) {
    const NodeHooks& hooks = nodeHooks();
    return hooks.getGlobalZOrder ? hooks.getGlobalZOrder(node) : 0.0f;
}

bool isNodeRunning(const Node* node) {
    const NodeHooks& hooks = nodeHooks();
    return node && hooks.isRunning && hooks.isRunning(node);
}

// Tested right before each call, so a listener that an earlier callback removed, paused or
// disabled is already skipped for the current event.
bool isEligible(const EventListener* listener) {
    return listener->isEnabled() && !listener->isPaused() && listener->isRegistered();
}

// Keeps the dispatch depth right on every way out, an exception from a callback included.
class DispatchDepthGuard {
public:
    explicit DispatchDepthGuard(int& depth) : _depth(depth) { ++_depth; }
    ~DispatchDepthGuard() { --_depth; }
    DispatchDepthGuard(const DispatchDepthGuard&) = delete;
    DispatchDepthGuard& operator=(const DispatchDepthGuard&) = delete;

private:
    int& _depth;
};

}  // namespace event_dispatcher_detail

// ---- ListenerBucket ----

EventDispatcher::ListenerBucket::~ListenerBucket() {
    clear();
}

// A list that was not made yet counts as empty. Buckets for which this holds are dropped from the
// map unless a walk is using them.
bool EventDispatcher::ListenerBucket::empty() const {
    return (!_sceneGraphListeners || _sceneGraphListeners->empty()) &&
           (!_fixedListeners || _fixedListeners->empty());
}

void EventDispatcher::ListenerBucket::push_back(EventListener* listener) {
    std::unique_ptr<std::vector<EventListener*>>& list =
        listener->getFixedPriority() == 0 ? _sceneGraphListeners : _fixedListeners;
    if (!list) {
        list = std::make_unique<std::vector<EventListener*>>();
        list->reserve(event_dispatcher_detail::kListenerListCapacity);
    }
    list->push_back(listener);
}

void EventDispatcher::ListenerBucket::clearSceneGraphListeners() {
    _sceneGraphListeners.reset();
}

void EventDispatcher::ListenerBucket::clearFixedListeners() {
    _fixedListeners.reset();
    // The count belongs to the list just freed; left as it was, it would mark entries of a new
    // list as negative before that is sorted.
    _gt0Index = 0;
}

// Frees the vectors but not the references their entries hold. Whoever empties a bucket this way
// has to release its listeners first.
void EventDispatcher::ListenerBucket::clear() {
    clearSceneGraphListeners();
    clearFixedListeners();
}

// ---- construction ----

EventDispatcher::EventDispatcher() {
    _toAddedListeners.reserve(event_dispatcher_detail::kPendingCapacity);
    // Listeners of these ids belong to the engine itself and survive removeAllEventListeners.
    _internalCustomListenerIDs.insert("event_come_to_foreground");
    _internalCustomListenerIDs.insert("event_come_to_background");
    _internalCustomListenerIDs.insert("event_renderer_recreated");
}

EventDispatcher::~EventDispatcher() {
    // With no id left marked as internal, the call below removes the engine's own listeners as
    // well.
    _internalCustomListenerIDs.clear();
    removeAllEventListeners();
    // Additions left waiting by a dispatch that a callback's exception cut short.
    std::vector<EventListener*> pending;
    pending.swap(_toAddedListeners);
    for (EventListener* listener : pending) {
        listener->_isRegistered = false;
        listener->release();
    }
}

// ---- registration ----

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!listener || !listener->checkAvailable()) return;
    if (!node) {
        BOLT_LOG_WARN("EventDispatcher: a scene-graph listener needs a node; listener \"%s\" not added",
                      listener->getListenerID().c_str());
        return;
    }
    // The flag is set at registration, before the insertion, so a listener still waiting for a
    // dispatch to end is refused here too.
    if (listener->_isRegistered) {
        BOLT_LOG_WARN("EventDispatcher: listener \"%s\" is already registered",
                      listener->getListenerID().c_str());
        return;
    }
    // Node and priority are set before registering because the insertion reads both, to choose the
    // list and to link the node. The paused flag is left alone here: insertListenerNow clears it
    // if the node is running, otherwise resumeEventListenersForTarget does so later.
    listener->_node = node;
    listener->_fixedPriority = 0;
    listener->_isRegistered = true;
    registerListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority) {
    if (!listener || !listener->checkAvailable()) return;
    if (fixedPriority == 0) {
        BOLT_LOG_WARN(
            "EventDispatcher: fixed priority 0 is reserved for scene-graph listeners; listener \"%s\" not "
            "added",
            listener->getListenerID().c_str());
        return;
    }
    if (listener->_isRegistered) {
        BOLT_LOG_WARN("EventDispatcher: listener \"%s\" is already registered",
                      listener->getListenerID().c_str());
        return;
    }
    listener->_node = nullptr;
    listener->_fixedPriority = fixedPriority;
    listener->_isRegistered = true;
    // There is no node whose resume could clear the flag later, so a listener that was paused in
    // an earlier registration starts afresh.
    listener->_paused = false;
    registerListener(listener);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(
    const std::string& eventName, const std::function<void(EventCustom*)>& callback) {
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    // Priority 1 places the callback behind the scene-graph listeners of the same name. The
    // returned listener is the handle for removeEventListener.
    if (listener) addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

// Takes the one reference of this registration, which passes to the list entry. During a dispatch
// the listener is queued instead, since growing a list under its walk would let newcomers receive
// the event being delivered.
void EventDispatcher::registerListener(EventListener* listener) {
    listener->retain();
    if (_inDispatch == 0) {
        insertListenerNow(listener);
    } else {
        _toAddedListeners.push_back(listener);
    }
}

void EventDispatcher::insertListenerNow(EventListener* listener) {
    const EventListener::ListenerID& listenerID = listener->getListenerID();
    std::unique_ptr<ListenerBucket>& slot = _listenerMap[listenerID];
    if (!slot) slot = std::make_unique<ListenerBucket>();
    ListenerBucket* bucket = slot.get();

    // A listener removed during a dispatch stays in its list until that list is swept; when it
    // comes back before then, the old entry goes now, or it would be called twice per event.
    if (listener->_inDispatcherList) {
        removeListenerFromList(bucket->getSceneGraphPriorityListeners(), listener);
        if (listener->_inDispatcherList)
            removeListenerFromList(bucket->getFixedPriorityListeners(), listener);
    }

    bucket->push_back(listener);
    listener->_inDispatcherList = true;

    if (listener->_fixedPriority == 0) {
        markListenersDirty(listenerID, DIRTY_SCENE_GRAPH_PRIORITY);
        Node* node = listener->_node;
        linkListenerToNode(node, listener);
        // On a running node the listener can receive events at once. The call acts on the node, so
        // it also unpauses the node's other listeners, and it marks the node and its descendants
        // for a new ranking.
        if (event_dispatcher_detail::isNodeRunning(node)) resumeEventListenersForTarget(node, false);
    } else {
        markListenersDirty(listenerID, DIRTY_FIXED_PRIORITY);
    }
}

// Erases one entry of the listener and drops the reference the entry held.
void EventDispatcher::removeListenerFromList(std::vector<EventListener*>* list, EventListener* listener) {
    if (!list) return;
    auto found = std::find(list->begin(), list->end(), listener);
    if (found == list->end()) return;
    list->erase(found);
    // Written before the release, which may destroy the listener.
    listener->_inDispatcherList = false;
    listener->release();
}

// The map holds plain pointers without references, so a listener has to be unlinked here before
// its registration's reference is released.
void EventDispatcher::linkListenerToNode(Node* node, EventListener* listener) {
    std::unique_ptr<std::vector<EventListener*>>& listeners = _nodeListenersMap[node];
    if (!listeners) listeners = std::make_unique<std::vector<EventListener*>>();
    listeners->push_back(listener);
}

void EventDispatcher::unlinkListenerFromNode(Node* node, EventListener* listener) {
    auto found = _nodeListenersMap.find(node);
    if (found == _nodeListenersMap.end()) return;
    std::vector<EventListener*>& listeners = *found->second;
    auto entry = std::find(listeners.begin(), listeners.end(), listener);
    if (entry != listeners.end()) listeners.erase(entry);
    // Nodes without listeners leave the map, because markNodeDirty and rankSceneGraphNodes take a
    // node's presence in it to mean that it has some.
    if (listeners.empty()) _nodeListenersMap.erase(found);
}

// ---- removal ----

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener) return;

    bool found = false;
    for (auto it = _listenerMap.begin(); it != _listenerMap.end();) {
        ListenerBucket* bucket = it->second.get();
        std::vector<EventListener*>* sceneGraphListeners = bucket->getSceneGraphPriorityListeners();
        std::vector<EventListener*>* fixedListeners = bucket->getFixedPriorityListeners();

        std::vector<EventListener*>* holder = nullptr;
        if (sceneGraphListeners && std::find(sceneGraphListeners->begin(), sceneGraphListeners->end(),
                                             listener) != sceneGraphListeners->end()) {
            holder = sceneGraphListeners;
        } else if (fixedListeners && std::find(fixedListeners->begin(), fixedListeners->end(), listener) !=
                                         fixedListeners->end()) {
            holder = fixedListeners;
        }

        if (holder) {
            found = true;
            // Keeps the listener alive past the release in removeListenerFromList, because its id
            // is still read below. The release at the end of this round balances it.
            listener->retain();
            listener->_isRegistered = false;
            if (listener->_node) {
                // The node link is cut at once even when the list entry has to stay, so the entry
                // no longer refers to a node that may be gone before the sweep.
                unlinkListenerFromNode(listener->_node, listener);
                listener->_node = nullptr;
            }
            if (_inDispatch == 0) removeListenerFromList(holder, listener);
            // Removing an entry leaves the others in order, but the stored count of negative
            // priorities may now be too high; the flag has it counted again before the next walk.
            markListenersDirty(listener->getListenerID(), holder == sceneGraphListeners
                                                              ? DIRTY_SCENE_GRAPH_PRIORITY
                                                              : DIRTY_FIXED_PRIORITY);
        }

        // A bucket under a walk has to outlive that walk, even if it is empty;
        // applyDeferredListenerChanges drops it later.
        if (bucket->empty() && !bucket->isBeingWalked()) {
            _priorityDirtyFlagMap.erase(it->first);
            it = _listenerMap.erase(it);
        } else {
            ++it;
        }

        if (found) {
            listener->release();
            return;
        }
    }

    // A waiting listener is in no list yet, so it can be taken out and released at once, even
    // during a dispatch.
    auto pending = std::find(_toAddedListeners.begin(), _toAddedListeners.end(), listener);
    if (pending != _toAddedListeners.end()) {
        listener->_isRegistered = false;
        _toAddedListeners.erase(pending);
        listener->release();
    }
}

void EventDispatcher::removeListenersForId(const EventListener::ListenerID& id) {
    // A copy: the caller's string may belong to a listener released below.
    const EventListener::ListenerID listenerID = id;

    auto found = _listenerMap.find(listenerID);
    if (found != _listenerMap.end()) {
        ListenerBucket* bucket = found->second.get();
        // Follows the same rule as removeEventListener: outside a dispatch entries are erased and
        // released, during one they are just marked as unregistered. The node links go in both
        // cases.
        auto removeAllFrom = [this](std::vector<EventListener*>* list) {
            if (!list) return;
            for (auto entry = list->begin(); entry != list->end();) {
                EventListener* listener = *entry;
                listener->_isRegistered = false;
                if (listener->_node) {
                    unlinkListenerFromNode(listener->_node, listener);
                    listener->_node = nullptr;
                }
                if (_inDispatch == 0) {
                    // Erased before the release, so the list holds no pointer to a listener that
                    // the release may destroy.
                    entry = list->erase(entry);
                    listener->_inDispatcherList = false;
                    listener->release();
                } else {
                    ++entry;
                }
            }
        };
        removeAllFrom(bucket->getSceneGraphPriorityListeners());
        removeAllFrom(bucket->getFixedPriorityListeners());

        _priorityDirtyFlagMap.erase(listenerID);
        // During a dispatch the bucket stays because a walk may be using it and its marked entries
        // still hold their references.
        if (_inDispatch == 0) _listenerMap.erase(found);
    }

    for (auto entry = _toAddedListeners.begin(); entry != _toAddedListeners.end();) {
        EventListener* listener = *entry;
        if (listener->getListenerID() == listenerID) {
            listener->_isRegistered = false;
            entry = _toAddedListeners.erase(entry);
            listener->release();
        } else {
            ++entry;
        }
    }
}

// Touch listeners have two ids, one for each way of delivery, and each is removed separately. A
// type without a case here is left alone; custom listeners are removed by name.
void EventDispatcher::removeEventListenersForType(EventListener::Type listenerType) {
    switch (listenerType) {
        case EventListener::Type::TOUCH_ONE_BY_ONE:
            removeListenersForId(EventListenerTouchOneByOne::LISTENER_ID);
            break;
        case EventListener::Type::TOUCH_ALL_AT_ONCE:
            removeListenersForId(EventListenerTouchAllAtOnce::LISTENER_ID);
            break;
        case EventListener::Type::KEYBOARD:
            removeListenersForId(EventListenerKeyboard::LISTENER_ID);
            break;
        case EventListener::Type::MOUSE:
            removeListenersForId(EventListenerMouse::LISTENER_ID);
            break;
        case EventListener::Type::ACCELERATION:
            removeListenersForId(EventListenerAcceleration::LISTENER_ID);
            break;
        default:
            break;
    }
}

// A custom listener's id is the name of its event, so the name can be used directly.
void EventDispatcher::removeCustomEventListeners(const std::string& customEventName) {
    removeListenersForId(customEventName);
}

void EventDispatcher::removeAllEventListeners() {
    // The ids are collected first because removeListenersForId erases entries from the map this
    // loop goes through.
    std::vector<EventListener::ListenerID> ids;
    bool cleanMap = true;
    for (const auto& entry : _listenerMap) {
        if (_internalCustomListenerIDs.count(entry.first)) {
            cleanMap = false;
        } else {
            ids.push_back(entry.first);
        }
    }
    // Ids that so far only have additions waiting for the current dispatch to end.
    for (EventListener* listener : _toAddedListeners) {
        const EventListener::ListenerID& id = listener->getListenerID();
        if (!_internalCustomListenerIDs.count(id) && std::find(ids.begin(), ids.end(), id) == ids.end()) {
            ids.push_back(id);
        }
    }
    for (const EventListener::ListenerID& id : ids) removeListenersForId(id);
    // Waits until no dispatch can be using a bucket, and leaves the map alone when an internal id
    // has one in it.
    if (_inDispatch == 0 && cleanMap) _listenerMap.clear();
}

void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive) {
    if (!target) return;
    // Both containers are keyed by the node's address. Forgotten here, an entry cannot be mistaken
    // for that of a new node created at the same address.
    _nodePriorityMap.erase(target);
    _dirtyNodes.erase(target);

    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end()) {
        // A copy: each removal edits the node's vector and may erase it.
        const std::vector<EventListener*> listeners = *found->second;
        for (EventListener* listener : listeners) removeEventListener(listener);
    }

    // Waiting listeners are not linked in _nodeListenersMap until they are inserted, so they need
    // a pass of their own. Pausing and resuming visit the queue for the same reason.
    for (auto entry = _toAddedListeners.begin(); entry != _toAddedListeners.end();) {
        EventListener* listener = *entry;
        if (listener->_node == target) {
            listener->_node = nullptr;
            listener->_isRegistered = false;
            entry = _toAddedListeners.erase(entry);
            listener->release();
        } else {
            ++entry;
        }
    }

    // Descends through the children attached at this moment; a child detached earlier has to be
    // handled by a call of its own.
    if (recursive) {
        const std::size_t count = event_dispatcher_detail::childCount(target);
        for (std::size_t i = 0; i < count; ++i) {
            Node* child = event_dispatcher_detail::childAt(target, i);
            if (child) removeEventListenersForTarget(child, true);
        }
    }
}

// ---- pause, resume, priority ----

void EventDispatcher::pauseEventListenersForTarget(Node* target, bool recursive) {
    if (!target) return;
    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end()) {
        // Paused listeners keep their registration and their place in the order; isEligible skips
        // them until the node is resumed.
        for (EventListener* listener : *found->second) listener->_paused = true;
    }
    for (EventListener* listener : _toAddedListeners) {
        if (listener->_node == target) listener->_paused = true;
    }
    if (recursive) {
        const std::size_t count = event_dispatcher_detail::childCount(target);
        for (std::size_t i = 0; i < count; ++i) {
            Node* child = event_dispatcher_detail::childAt(target, i);
            if (child) pauseEventListenersForTarget(child, true);
        }
    }
}

void EventDispatcher::resumeEventListenersForTarget(Node* target, bool recursive) {
    if (!target) return;
    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end()) {
        for (EventListener* listener : *found->second) listener->_paused = false;
    }
    for (EventListener* listener : _toAddedListeners) {
        if (listener->_node == target) listener->_paused = false;
    }
    // The node may have entered the scene or moved since the last ranking, so its listeners are
    // ranked again. This covers the descendants even when they are not resumed themselves.
    markNodeDirty(target);
    if (recursive) {
        const std::size_t count = event_dispatcher_detail::childCount(target);
        for (std::size_t i = 0; i < count; ++i) {
            Node* child = event_dispatcher_detail::childAt(target, i);
            if (child) resumeEventListenersForTarget(child, true);
        }
    }
}

// Affects listeners already in a fixed-priority list; scene-graph listeners and waiting additions
// are not looked up. The entry keeps its position until the next sort for its id, which also
// counts the negative priorities again.
void EventDispatcher::setPriority(EventListener* listener, int fixedPriority) {
    if (!listener) return;
    for (const auto& entry : _listenerMap) {
        std::vector<EventListener*>* fixedListeners = entry.second->getFixedPriorityListeners();
        if (!fixedListeners) continue;
        if (std::find(fixedListeners->begin(), fixedListeners->end(), listener) == fixedListeners->end())
            continue;
        if (listener->_fixedPriority != fixedPriority) {
            listener->_fixedPriority = fixedPriority;
            markListenersDirty(listener->getListenerID(), DIRTY_FIXED_PRIORITY);
        }
        return;
    }
}

void EventDispatcher::markNodeDirty(Node* node) {
    if (!node) return;
    // Only nodes with linked listeners are recorded, but the descent goes on below the others,
    // since a change to a parent also shifts the drawing order of its descendants.
    if (_nodeListenersMap.count(node)) _dirtyNodes.insert(node);
    const std::size_t count = event_dispatcher_detail::childCount(node);
    for (std::size_t i = 0; i < count; ++i) {
        Node* child = event_dispatcher_detail::childAt(node, i);
        if (child) markNodeDirty(child);
    }
}

// ---- ordering ----

void EventDispatcher::markListenersDirty(const EventListener::ListenerID& listenerID, int flags) {
    // A new entry starts at zero, and the flags add up, so a change to one list does not erase a
    // pending sort of the other.
    _priorityDirtyFlagMap[listenerID] |= flags;
}

// Translates changed nodes into the listener ids that need sorting, once per dispatch. This lets
// many node changes between two events cost a single sort for each id that is dispatched. A node
// whose listeners have since been removed is passed over.
void EventDispatcher::markListenersOfDirtyNodes() {
    if (_dirtyNodes.empty()) return;
    for (Node* node : _dirtyNodes) {
        auto found = _nodeListenersMap.find(node);
        if (found == _nodeListenersMap.end()) continue;
        for (EventListener* listener : *found->second) {
            markListenersDirty(listener->getListenerID(), DIRTY_SCENE_GRAPH_PRIORITY);
        }
    }
    _dirtyNodes.clear();
}

void EventDispatcher::resortListenersIfDirty(const EventListener::ListenerID& listenerID) {
    auto found = _priorityDirtyFlagMap.find(listenerID);
    if (found == _priorityDirtyFlagMap.end() || found->second == DIRTY_NONE) return;
    // A dispatch nested in a listener of the same id keeps the order the outer one walks: sorted
    // under it, the list would make it skip some listeners and call others twice. The new order
    // waits for the next dispatch.
    const ListenerBucket* walked = findBucket(listenerID);
    if (walked && walked->isBeingWalked()) return;
    const int flags = found->second;
    // Cleared before the sorting because the branch without a scene sets its flag again, which a
    // later reset would lose.
    found->second = DIRTY_NONE;

    if (flags & DIRTY_FIXED_PRIORITY) sortFixedPriorityListeners(listenerID);
    if (flags & DIRTY_SCENE_GRAPH_PRIORITY) {
        Node* root = currentRoot();
        if (root) {
            sortSceneGraphListeners(listenerID, root);
        } else {
            // The drawing order waits for a scene.
            _priorityDirtyFlagMap[listenerID] = DIRTY_SCENE_GRAPH_PRIORITY;
        }
    }
}

void EventDispatcher::sortFixedPriorityListeners(const EventListener::ListenerID& listenerID) {
    ListenerBucket* bucket = findBucket(listenerID);
    if (!bucket) return;
    std::vector<EventListener*>* fixedListeners = bucket->getFixedPriorityListeners();
    if (!fixedListeners) return;

    // Stable, so listeners of equal priority are called in the order in which they were inserted.
    std::stable_sort(
        fixedListeners->begin(), fixedListeners->end(),
        [](const EventListener* a, const EventListener* b) { return a->_fixedPriority < b->_fixedPriority; });

    // The priorities 3, -2, 1, -5 are sorted to -5, -2, 1, 3 and give a count of 2: the first two
    // entries run before the scene-graph listeners, the others after them.
    int negativeCount = 0;
    for (const EventListener* listener : *fixedListeners) {
        if (listener->_fixedPriority >= 0) break;
        ++negativeCount;
    }
    bucket->setGt0Index(negativeCount);
}

void EventDispatcher::sortSceneGraphListeners(const EventListener::ListenerID& listenerID, Node* rootNode) {
    ListenerBucket* bucket = findBucket(listenerID);
    if (!bucket) return;
    std::vector<EventListener*>* sceneGraphListeners = bucket->getSceneGraphPriorityListeners();
    if (!sceneGraphListeners) return;

    // The ranks are worked out anew from the current tree for each sort, since nodes may have been
    // added, moved or removed.
    _nodePriorityIndex = 0;
    _nodePriorityMap.clear();
    rankSceneGraphNodes(rootNode, true);

    auto rankOf = [this](const EventListener* listener) {
        auto found = _nodePriorityMap.find(listener->_node);
        // Real ranks start at 1, so a listener whose node is not under this root gets 0 and goes
        // to the end of the list.
        return found == _nodePriorityMap.end() ? 0 : found->second;
    };
    std::stable_sort(
        sceneGraphListeners->begin(), sceneGraphListeners->end(),
        [&rankOf](const EventListener* a, const EventListener* b) { return rankOf(a) > rankOf(b); });
}

// Visits the tree in drawing order and collects the nodes that have listeners. For a root with
// children A at local Z -1 and B at 0, the order is A, root, B, with ranks 1, 2, 3. If A has
// global Z 1 and the others 0, the ranks are root 1, B 2, A 3.
void EventDispatcher::rankSceneGraphNodes(Node* node, bool isRoot) {
    const std::size_t count = event_dispatcher_detail::childCount(node);
    std::size_t i = 0;
    // Drawing order: children with negative local Z, then the node, then the other children.
    for (; i < count; ++i) {
        Node* child = event_dispatcher_detail::childAt(node, i);
        // Relies on the children being ordered by ascending local Z: the first one at 0 or above
        // ends this loop, and the second loop goes on from it.
        if (!child || event_dispatcher_detail::localZOrder(child) >= 0) break;
        rankSceneGraphNodes(child, false);
    }
    if (_nodeListenersMap.count(node)) {
        _globalZOrderNodeMap[event_dispatcher_detail::globalZOrder(node)].push_back(node);
    }
    for (; i < count; ++i) {
        Node* child = event_dispatcher_detail::childAt(node, i);
        if (child) rankSceneGraphNodes(child, false);
    }

    // Ranks are given out after the whole tree has been collected, because a node's global Z can
    // move it past nodes in any other branch.
    if (isRoot) {
        // Ascending global Z, visit order within one Z: what is drawn later ranks higher.
        for (const auto& bucket : _globalZOrderNodeMap) {
            for (Node* ranked : bucket.second) _nodePriorityMap[ranked] = ++_nodePriorityIndex;
        }
        _globalZOrderNodeMap.clear();
    }
}

// A root provider, when set, takes precedence over the director's running scene. With a null
// result the scene-graph sort stays pending and the list keeps its present order.
Node* EventDispatcher::currentRoot() const {
    if (_rootProvider) return _rootProvider();
    Scene* scene = Director::getInstance()->getRunningScene();
    const NodeHooks& hooks = nodeHooks();
    return scene && hooks.sceneAsNode ? hooks.sceneAsNode(scene) : nullptr;
}

EventDispatcher::ListenerBucket* EventDispatcher::findBucket(
    const EventListener::ListenerID& listenerID) const {
    auto found = _listenerMap.find(listenerID);
    return found == _listenerMap.end() ? nullptr : found->second.get();
}

// ---- dispatch ----

// A reference to a name that outlives the dispatch: every event goes through here, and a copy of
// a custom event's name cost an allocation per dispatch.
void EventDispatcher::visitListeners(const EventListener::ListenerID& listenerID,
                                     const std::function<void(EventListener*)>& visit) const {
    // Visits fixed-priority listeners, then scene-graph ones, then waiting additions, which is not
    // the calling order. Entries removed during a dispatch may still appear, so a visitor that
    // cares has to check isRegistered. It must not add or remove listeners, as that could
    // invalidate these loops.
    if (ListenerBucket* bucket = findBucket(listenerID)) {
        if (auto* fixed = bucket->getFixedPriorityListeners()) {
            for (EventListener* listener : *fixed) visit(listener);
        }
        if (auto* sceneGraph = bucket->getSceneGraphPriorityListeners()) {
            for (EventListener* listener : *sceneGraph) visit(listener);
        }
    }
    for (EventListener* listener : _toAddedListeners) {
        if (listener->getListenerID() == listenerID) visit(listener);
    }
}

// The id of a custom event is a reference into the event itself, so the result is valid no longer
// than the event; dispatchEvent holds the event for that reason too.
const std::string& EventDispatcher::listenerIdForEvent(Event* event) {
    if (!event) return event_dispatcher_detail::kNoListenerId;
    switch (event->getType()) {
        case Event::Type::KEYBOARD:
            return EventListenerKeyboard::LISTENER_ID;
        case Event::Type::ACCELERATION:
            return EventListenerAcceleration::LISTENER_ID;
        case Event::Type::MOUSE:
            return EventListenerMouse::LISTENER_ID;
        case Event::Type::FOCUS:
            return EventListenerFocus::LISTENER_ID;
        case Event::Type::GAME_CONTROLLER:
            return event_dispatcher_detail::kControllerListenerId;
        case Event::Type::CUSTOM:
            return static_cast<EventCustom*>(event)->getEventName();
        default:
            // Touches are filed under two ids and never mapped here.
            return event_dispatcher_detail::kNoListenerId;
    }
}

void EventDispatcher::dispatchNamedEvent(const std::string& eventName, void* optionalUserData) {
    // The event lives on the stack for this one call, so a listener must not keep its address; the
    // user pointer is passed on untouched.
    EventCustom event(eventName);
    event.setUserPointer(optionalUserData);
    dispatchEvent(&event);
}

// Walks the bucket in priority order until a step returns true. Going by index works because
// listeners added by a callback wait in the queue and removed ones stay in place, so no entry
// moves during the walk. Eligibility is tested before each step.
void EventDispatcher::callListenersInOrder(ListenerBucket* bucket,
                                           const std::function<bool(EventListener*)>& step) {
    // Nothing below may touch the bucket once a step asked to stop: the step may have swept it.
    std::vector<EventListener*>* fixedListeners = bucket->getFixedPriorityListeners();
    std::vector<EventListener*>* sceneGraphListeners = bucket->getSceneGraphPriorityListeners();
    // The count keeps the bucket from being sorted or dropped while it is walked.
    struct Walk {
        ListenerBucket* bucket;
        explicit Walk(ListenerBucket* b) : bucket(b) { bucket->beginWalk(); }
        ~Walk() { bucket->endWalk(); }
    } walk(bucket);

    // Shared by the first and the last loop: with a count of 2 the first handles entries 0 and 1,
    // and the last goes on at 2 after the scene-graph listeners.
    std::size_t i = 0;
    if (fixedListeners) {
        // The negative count is read again after each call: a nested dispatch may re-sort.
        for (; i < fixedListeners->size() && i < static_cast<std::size_t>(bucket->getGt0Index()); ++i) {
            EventListener* listener = (*fixedListeners)[i];
            if (event_dispatcher_detail::isEligible(listener) && step(listener)) return;
        }
    }
    if (sceneGraphListeners) {
        for (std::size_t j = 0; j < sceneGraphListeners->size(); ++j) {
            EventListener* listener = (*sceneGraphListeners)[j];
            if (event_dispatcher_detail::isEligible(listener) && step(listener)) return;
        }
    }
    if (fixedListeners) {
        for (; i < fixedListeners->size(); ++i) {
            EventListener* listener = (*fixedListeners)[i];
            if (event_dispatcher_detail::isEligible(listener) && step(listener)) return;
        }
    }
}

void EventDispatcher::dispatchEvent(Event* event) {
    if (!event || !_isEnabled) return;

    // Has to come before the sorting below, which looks at the flags of the ids and not at the
    // nodes.
    markListenersOfDirtyNodes();
    // A listener may drop the last other reference to the event (a script that made it and
    // releases it); every later listener and the clean-up below still read it.
    RefPtr<Event> heldEvent(event);
    // From here on additions and removals are deferred. A dispatch started by a listener raises
    // the depth to 2 or more, which tells applyDeferredListenerChanges to leave the lists alone.
    event_dispatcher_detail::DispatchDepthGuard depth(_inDispatch);

    if (event->getType() == Event::Type::TOUCH) {
        dispatchTouchEvent(static_cast<EventTouch*>(event));
        return;
    }

    const EventListener::ListenerID& listenerID = listenerIdForEvent(event);
    resortListenersIfDirty(listenerID);
    ListenerBucket* bucket = findBucket(listenerID);
    if (bucket) {
        callListenersInOrder(bucket, [event](EventListener* listener) {
            // Read again for each listener: it is null for fixed priorities, and an earlier
            // callback may have changed it by removing the listener.
            event->setCurrentTarget(listener->_node);
            if (listener->_onEvent) listener->_onEvent(event);
            return event->isStopped();
        });
    }
    // Runs while the depth is still 1, the value it tests for. If a callback throws, this is
    // skipped, and the queued additions wait for a later dispatch.
    applyDeferredListenerChanges(event);
}

// Offers each touch on its own to the one-by-one listeners first, then passes the remaining
// touches together to the all-at-once listeners. With touches A and B, a swallowing listener that
// claims A leaves just B for the second group; if both are swallowed, that group is not called.
void EventDispatcher::dispatchTouchEvent(EventTouch* event) {
    resortListenersIfDirty(EventListenerTouchOneByOne::LISTENER_ID);
    resortListenersIfDirty(EventListenerTouchAllAtOnce::LISTENER_ID);
    ListenerBucket* oneByOne = findBucket(EventListenerTouchOneByOne::LISTENER_ID);
    ListenerBucket* allAtOnce = findBucket(EventListenerTouchAllAtOnce::LISTENER_ID);
    if (!oneByOne && !allAtOnce) return;

    // The touches live across the whole dispatch: a listener may end a finger (a nested end from
    // the view frees its touch) or release a touch a script held, while later listeners, and the
    // all-at-once listeners' list below, still hand the same touches out.
    const std::vector<RefPtr<Touch>> heldTouches(event->getTouches().begin(), event->getTouches().end());

    // What the all-at-once listeners get: the touches no one-by-one listener swallowed.
    const bool needsMutableSet = oneByOne && allAtOnce;
    std::vector<Touch*> mutableTouches(event->getTouches());
    const EventTouch::EventCode code = event->getEventCode();

    if (oneByOne) {
        // By index: a callback may edit the event's list.
        for (std::size_t t = 0; t < event->getTouches().size(); ++t) {
            Touch* touch = event->getTouches()[t];
            callListenersInOrder(oneByOne, [&](EventListener* base) {
                // Listeners of another class may sit under this id (a custom listener named like
                // it): they get no touches.
                if (!base->_isRegistered || base->getType() != EventListener::Type::TOUCH_ONE_BY_ONE)
                    return false;
                auto* listener = static_cast<EventListenerTouchOneByOne*>(base);
                event->setCurrentTarget(listener->_node);

                bool isClaimed = false;
                std::vector<Touch*>& claimed = listener->_claimedTouches;
                // A listener claims a touch by returning true when it begins. Its later move, end
                // and cancel callbacks are called for claimed touches alone; the claim is kept in
                // the listener between dispatches and dropped at the end or cancel.
                if (code == EventTouch::EventCode::BEGAN) {
                    if (listener->onTouchBegin) {
                        isClaimed = listener->onTouchBegin(touch, event);
                        // A listener that removed itself inside the callback records no claim,
                        // since it will not be called for the end that would clear it.
                        if (isClaimed && listener->_isRegistered) claimed.push_back(touch);
                    }
                } else if (std::find(claimed.begin(), claimed.end(), touch) != claimed.end()) {
                    isClaimed = true;
                    bool finished = false;
                    switch (code) {
                        case EventTouch::EventCode::MOVED:
                            if (listener->onTouchMove) listener->onTouchMove(touch, event);
                            break;
                        case EventTouch::EventCode::ENDED:
                            if (listener->onTouchEnd) listener->onTouchEnd(touch, event);
                            finished = true;
                            break;
                        case EventTouch::EventCode::CANCELLED:
                            if (listener->onTouchCancel) listener->onTouchCancel(touch, event);
                            finished = true;
                            break;
                        default:
                            break;
                    }
                    if (finished && listener->_isRegistered) {
                        // Looked up again: the callback may have changed the list.
                        auto entry = std::find(claimed.begin(), claimed.end(), touch);
                        if (entry != claimed.end()) claimed.erase(entry);
                    }
                }

                if (event->isStopped()) {
                    // Done here because both the walk and this function return without reaching
                    // the call at the end. The sweep may free the lists being walked, so returning
                    // true at once is essential.
                    applyDeferredListenerChanges(event);
                    return true;
                }
                // Swallowing needs a claim as well as the flag. It ends the walk for this touch,
                // hiding it from the one-by-one listeners further down, and takes it from the list
                // for the all-at-once group. The next touch starts again from the first listener.
                if (isClaimed && listener->_isRegistered && listener->_needSwallow) {
                    if (needsMutableSet) {
                        auto entry = std::find(mutableTouches.begin(), mutableTouches.end(), touch);
                        if (entry != mutableTouches.end()) mutableTouches.erase(entry);
                    }
                    return true;
                }
                return false;
            });
            // Stopping the event, unlike swallowing a touch, also ends the remaining touches and
            // the all-at-once group. The deferred changes have been handled in the step by then.
            if (event->isStopped()) return;
        }
    }

    if (allAtOnce && !mutableTouches.empty()) {
        // There are no claims and no swallowing in this group: each eligible listener of the right
        // class gets the same remaining touches until one stops the event.
        callListenersInOrder(allAtOnce, [&](EventListener* base) {
            if (!base->_isRegistered || base->getType() != EventListener::Type::TOUCH_ALL_AT_ONCE)
                return false;
            auto* listener = static_cast<EventListenerTouchAllAtOnce*>(base);
            event->setCurrentTarget(listener->_node);
            switch (code) {
                case EventTouch::EventCode::BEGAN:
                    if (listener->onTouchesBegin) listener->onTouchesBegin(mutableTouches, event);
                    break;
                case EventTouch::EventCode::MOVED:
                    if (listener->onTouchesMove) listener->onTouchesMove(mutableTouches, event);
                    break;
                case EventTouch::EventCode::ENDED:
                    if (listener->onTouchesEnd) listener->onTouchesEnd(mutableTouches, event);
                    break;
                case EventTouch::EventCode::CANCELLED:
                    if (listener->onTouchesCancel) listener->onTouchesCancel(mutableTouches, event);
                    break;
                default:
                    break;
            }
            if (event->isStopped()) {
                applyDeferredListenerChanges(event);
                return true;
            }
            return false;
        });
        if (event->isStopped()) return;
    }

    applyDeferredListenerChanges(event);
}

// Carries out the removals that a dispatch could only mark: it erases unregistered entries and
// releases the reference each held. The caller must not go on walking this bucket afterwards,
// since lists that became empty are freed.
void EventDispatcher::sweepUnregisteredListeners(const EventListener::ListenerID& listenerID) {
    ListenerBucket* bucket = findBucket(listenerID);
    if (!bucket) return;
    auto sweep = [](std::vector<EventListener*>* list) {
        if (!list) return;
        for (auto entry = list->begin(); entry != list->end();) {
            EventListener* listener = *entry;
            if (!listener->_isRegistered) {
                entry = list->erase(entry);
                // As in removeListenerFromList, the flag is written before the release that may
                // destroy the listener.
                listener->_inDispatcherList = false;
                listener->release();
            } else {
                ++entry;
            }
        }
    };
    std::vector<EventListener*>* sceneGraphListeners = bucket->getSceneGraphPriorityListeners();
    sweep(sceneGraphListeners);
    if (sceneGraphListeners && sceneGraphListeners->empty()) bucket->clearSceneGraphListeners();
    std::vector<EventListener*>* fixedListeners = bucket->getFixedPriorityListeners();
    sweep(fixedListeners);
    if (fixedListeners && fixedListeners->empty()) bucket->clearFixedListeners();
}

void EventDispatcher::applyDeferredListenerChanges(Event* event) {
    // Nested dispatches leave everything to the outermost one.
    if (_inDispatch != 1) return;

    if (event->getType() == Event::Type::TOUCH) {
        sweepUnregisteredListeners(EventListenerTouchOneByOne::LISTENER_ID);
        sweepUnregisteredListeners(EventListenerTouchAllAtOnce::LISTENER_ID);
    } else {
        // Only the ids of this event are swept. Listeners of other ids removed meanwhile keep
        // their marked entries, which isEligible skips, until a later sweep or removal for that
        // id; insertListenerNow allows for such leftovers.
        sweepUnregisteredListeners(listenerIdForEvent(event));
    }

    // Goes through all ids, since a callback can have emptied the bucket of another event. The
    // dirty flags go with the bucket; inserting a listener under the id later sets them again.
    for (auto it = _listenerMap.begin(); it != _listenerMap.end();) {
        // A stopping touch listener sweeps from inside the walk of its bucket, which goes later.
        if (it->second->empty() && !it->second->isBeingWalked()) {
            _priorityDirtyFlagMap.erase(it->first);
            it = _listenerMap.erase(it);
        } else {
            ++it;
        }
    }

    if (_toAddedListeners.empty()) return;
    std::vector<EventListener*> pending;
    // Taken out of the queue before inserting, because the insertion may resume a node's
    // listeners, which goes through _toAddedListeners. The reserve gives the new queue back the
    // space lost in the swap.
    pending.swap(_toAddedListeners);
    _toAddedListeners.reserve(event_dispatcher_detail::kPendingCapacity);
    for (EventListener* listener : pending) {
        if (listener->_isRegistered) {
            // Calls the insertion directly: the depth is still 1, so registerListener would put
            // the listener back into the queue and take a second reference.
            insertListenerNow(listener);
        } else {
            // Removed again while it waited: drop the reference its registration took.
            listener->release();
        }
    }
}

}  // namespace bolt
