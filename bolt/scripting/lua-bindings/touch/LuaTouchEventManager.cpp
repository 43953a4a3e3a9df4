/*
 * Turns batches of touches into calls on the records of script nodes. A touch that arrives while
 * there are no targets starts a sequence: the touchable nodes are ranked by drawing order, and
 * those that are hit and not vetoed become its targets. Later batches go to those targets alone
 * until the last finger lifts or the touches are cancelled. Removals asked for while such a batch
 * is delivered wait for the clean-up pass after it, and the singleton ends itself once its last
 * touchable record is gone.
 */
#include "bolt/scripting/lua-bindings/touch/LuaTouchEventManager.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "bolt/director/Director.h"
#include "bolt/director/events/EventDispatcher.h"
#include "bolt/director/events/EventListenerTouch.h"
#include "bolt/director/events/Touch.h"
#include "bolt/scene/nodes/EngineUtils.h"
#include "bolt/scene/nodes/Scene.h"

namespace bolt {
namespace touch_manager_detail {

LuaTouchEventManager* instance = nullptr;

}  // namespace touch_manager_detail

// ---- LuaTouchTargetNode -----------------------------------------------------------------------

LuaTouchTargetNode* LuaTouchTargetNode::create(LuaEventNode* record) {
    if (!record) return nullptr;
    auto* target = new (std::nothrow) LuaTouchTargetNode(record);
    if (target) target->autorelease();
    return target;
}

// Copies the mode, so a script that changes it mid-sequence doesn't switch this target between
// single touches and whole batches.
LuaTouchTargetNode::LuaTouchTargetNode(LuaEventNode* record)
    : _node(record), _touchMode(record->getTouchMode()) {
    _node->retain();
}

LuaTouchTargetNode::~LuaTouchTargetNode() {
    _node->release();
}

Touch* LuaTouchTargetNode::findTouch(const std::vector<Touch*>& touches) const {
    for (Touch* touch : touches) {
        if (touch && touch->getId() == _touchId) return touch;
    }
    return nullptr;
}

// ---- LuaTouchEventManager ---------------------------------------------------------------------

LuaTouchEventManager* LuaTouchEventManager::getInstance() {
    if (!touch_manager_detail::instance) {
        auto* manager = new (std::nothrow) LuaTouchEventManager();
        if (manager && manager->init()) {
            touch_manager_detail::instance = manager;
        } else {
            delete manager;
        }
    }
    return touch_manager_detail::instance;
}

LuaTouchEventManager* LuaTouchEventManager::peekInstance() {
    return touch_manager_detail::instance;
}

LuaTouchEventManager::LuaTouchEventManager() {
    // Never added to a scene, so nothing needs to hear of these.
    _ignoreAnchorPointForPosition = true;
    _anchorPoint = Vec2(0.5f, 0.5f);
    _touchableNodes.reserve(100);
    _touchingTargets.reserve(10);
}

LuaTouchEventManager::~LuaTouchEventManager() {
    // After destroy() a new manager may already be the singleton, so the pointer is cleared only
    // if it is still this one.
    if (touch_manager_detail::instance == this) touch_manager_detail::instance = nullptr;
    // cleanup() has to run before the object goes, since the listener's callbacks hold a bare
    // this. _running is false if it has run already.
    if (_running) cleanup();
}

bool LuaTouchEventManager::init() {
    _running = true;
    if (Director* director = Director::getInstance()) setContentSize(director->getWinSize());
    return true;
}

std::string LuaTouchEventManager::getDescription() const {
    char text[64];
    std::snprintf(text, sizeof text, "<LuaTouchEventManager | tag = %d>", getTag());
    return text;
}

void LuaTouchEventManager::cleanup() {
    _nodePriorityMap.clear();
    _touchableNodes.clear();
    _touchingTargets.clear();
    if (_touchListener) {
        if (eventDispatcher()) eventDispatcher()->removeEventListener(_touchListener);
        _touchListener = nullptr;
    }
    _running = false;
}

// Clearing the pointer before the release lets a handler further up the call stack see that its
// manager has ended, and lets the next getInstance() make a fresh one. The first test keeps a
// second call from releasing twice.
void LuaTouchEventManager::destroy() {
    if (touch_manager_detail::instance != this) return;
    touch_manager_detail::instance = nullptr;
    // A handler that is running holds its own reference and finishes on this object first.
    release();
}

// A record without a node or one already listed is ignored. The first record to arrive switches
// listening on; if that fails, the next new record tries again.
void LuaTouchEventManager::addTouchableNode(LuaEventNode* record) {
    if (!record || !record->getNode()) return;
    if (_touchableNodes.getIndex(record) >= 0) return;
    _touchableNodes.pushBack(record);
    _nodeMap.emplace(record->getNode(), record);
    LuaNodeManager::watchNodeDeaths();
    if (!_listening) startListening();
}

void LuaTouchEventManager::startListening() {
    if (!_touchListener) {
        EventListenerTouchAllAtOnce* listener = EventListenerTouchAllAtOnce::create();
        if (!listener || !eventDispatcher()) return;
        listener->onTouchesBegin = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesBegan(touches, event);
        };
        listener->onTouchesMove = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesMoved(touches, event);
        };
        listener->onTouchesEnd = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesEnded(touches, event);
        };
        listener->onTouchesCancel = [this](const std::vector<Touch*>& touches, Event* event) {
            onTouchesCancelled(touches, event);
        };
        eventDispatcher()->addEventListenerWithFixedPriority(listener, -1);
        _touchListener = listener;
    }
    _listening = true;
}

void LuaTouchEventManager::removeTouchableNode(LuaEventNode* record) {
    // Taking out the last record would end the manager in the middle of a dispatch. The request is
    // dropped, not queued: cleanDisabledNode() finds the record later by its disabled state.
    if (_inDispatch || !record) return;
    // Only the record's own entry: a later node may live at the address of a detached one.
    auto found = _nodeMap.find(record->getActiveNode());
    if (found != _nodeMap.end() && found->second == record) _nodeMap.erase(found);
    _touchableNodes.eraseObject(record);
    // With nobody left to serve, the manager ends itself. A caller that goes on using it must hold
    // its own reference, as the touch handlers do.
    if (_touchableNodes.empty() && _listening) {
        _listening = false;
        destroy();
    }
}

// Takes out the map entries first, so a new node made at the same address can't be found under the
// old record. The record is detached only if it still points to this node.
void LuaTouchEventManager::forgetNode(Node* node) {
    if (!node) return;
    _nodePriorityMap.erase(node);
    auto found = _nodeMap.find(node);
    if (found == _nodeMap.end()) return;
    LuaEventNode* record = found->second;
    _nodeMap.erase(found);
    if (record->getNode() == node) record->detachNode();
    removeTouchableNode(record);
}

// Index 0 is the record itself and the last index its outermost ancestor, so callers walk the path
// backwards to go from the top down.
void LuaTouchEventManager::collectPath(LuaEventNode* record, Vector<LuaEventNode*>& path) {
    path.clear();
    for (LuaEventNode* step = record; step; step = step->getParent()) path.pushBack(step);
}

// ---- ranking ----

void LuaTouchEventManager::sortAllTouchableNodes() {
    if (_touchableNodes.empty()) return;
    _priorityIndex = 0;
    _nodePriorityMap.clear();
    Director* director = Director::getInstance();
    Scene* scene = director ? director->getRunningScene() : nullptr;
    if (!scene) return;
    visitTarget(scene, true);
    // Ranks start at 1, so a record whose node the walk didn't reach, such as one outside the
    // running scene, gets 0 and sorts last.
    auto priorityOf = [this](LuaEventNode* record) {
        auto found = _nodePriorityMap.find(record->getActiveNode());
        return found == _nodePriorityMap.end() ? 0 : found->second;
    };
    std::sort(_touchableNodes.begin(), _touchableNodes.end(),
              [&priorityOf](LuaEventNode* a, LuaEventNode* b) { return priorityOf(a) > priorityOf(b); });
}

// Files the listed nodes by global Z in drawing order; only the root call turns that into ranks.
// With equal global Z, a child at local Z -1, its parent and a child at 0 get 1, 2 and 3. If the
// first child has global Z 1 and the others 0, it gets 3 instead. The split around the parent
// relies on the children being sorted by local Z.
void LuaTouchEventManager::visitTarget(Node* node, bool isRoot) {
    std::vector<Node*>& children = node->getChildren();
    const bool listed = _nodeMap.count(node) != 0;
    if (!children.empty()) {
        std::size_t i = 0;
        // Children behind the node are drawn before it, the others after it.
        for (; i < children.size(); ++i) {
            Node* child = children[i];
            if (!child || child->getLocalZOrder() >= 0) break;
            visitTarget(child, false);
        }
        if (listed) _globalZNodeMap[node->getGlobalZOrder()].push_back(node);
        for (; i < children.size(); ++i) {
            if (children[i]) visitTarget(children[i], false);
        }
    } else if (listed) {
        _globalZNodeMap[node->getGlobalZOrder()].push_back(node);
    }

    if (isRoot) {
        std::vector<float> globalZOrders;
        globalZOrders.reserve(_globalZNodeMap.size());
        for (const auto& entry : _globalZNodeMap) globalZOrders.push_back(entry.first);
        std::sort(globalZOrders.begin(), globalZOrders.end());
        for (float globalZ : globalZOrders) {
            for (Node* drawn : _globalZNodeMap[globalZ]) _nodePriorityMap[drawn] = ++_priorityIndex;
        }
        _globalZNodeMap.clear();
    }
}

// ---- handlers ----

void LuaTouchEventManager::onTouchesBegan(const std::vector<Touch*>& touches, Event* event) {
    if (!_listening || _touchableNodes.empty()) return;
    // Scripts called from here may end this manager; it lives until the handler is done.
    retain();
    // Notes fingers even when no node is hit, because onTouchesEnded() tells the last lift from
    // the others by this set being empty.
    for (Touch* touch : touches) {
        if (touch) _touchIds.insert(touch->getId());
    }

    if (!_touchingTargets.empty()) {
        // A sequence is in progress: new fingers go to its targets only.
        _inDispatch = true;
        dispatchingTouchEvent(touches, event, LuaTouchEventKind::Added);
        _inDispatch = false;
        cleanDisabledNode();
        release();
        return;
    }

    sortAllTouchableNodes();
    // Handlers may enable or disable touch on any node: walk a copy.
    const Vector<LuaEventNode*> records = _touchableNodes;
    Vector<LuaEventNode*> path;
    path.reserve(10);
    for (LuaEventNode* record : records) {
        if (touch_manager_detail::instance != this) break;
        if (!record->getNode()) continue;

        bool eligible = true;
        // One stopped, hidden or capture-disabled ancestor rules out the whole branch below it.
        // The record itself is tested too.
        for (LuaEventNode* step = record; step; step = step->getParent()) {
            if (!step->isRunning() || !step->isVisible() || !step->isTouchCaptureEnabled()) {
                eligible = false;
                break;
            }
        }
        if (!eligible) continue;

        const Rect box = utils::getCascadeBoundingBox(record->getNode());
        LuaTouchTargetNode* target = nullptr;
        // One touch inside the box is enough to make a target. In one-by-one mode it takes the
        // first such touch: of fingers 3 and 5, both inside, it owns 3. In all-at-once mode it
        // gets the whole batch, including touches outside the box.
        for (Touch* touch : touches) {
            if (!touch || !box.containsPoint(touch->getLocation())) continue;
            if (!target) target = LuaTouchTargetNode::create(record);
            if (!target) break;
            if (target->getTouchMode() == LuaEventNode::kModeOneByOne) {
                target->setTouchId(touch->getId());
                break;
            }
        }
        if (!target) continue;

        collectPath(record, path);
        if (target->getTouchMode() != LuaEventNode::kModeAllAtOnce) {
            Touch* touch = target->findTouch(touches);
            bool givenUp = false;
            // Outermost ancestor first, and the record's own capture last. A false from one of
            // them ends the walk, so the ones below aren't asked.
            for (ssize_t i = path.size() - 1; i >= 0; --i) {
                if (!path.at(i)->captureTouchBegan(touch, record)) {
                    givenUp = true;
                    break;
                }
            }
            // A veto costs only this record its place; the next one down may still take the touch.
            if (givenUp) continue;
            record->targetTouchBegan(touch, event);
        } else {
            for (ssize_t i = path.size() - 1; i >= 0; --i) path.at(i)->captureTouchesBegan(touches, record);
            record->targetTouchesBegan(touches, event);
        }
        _touchingTargets.pushBack(target);
        // Swallowing keeps lower ranked records out for the whole sequence, not just this batch,
        // since later touches go to the targets collected here.
        if (record->isTouchSwallowEnabled()) break;
    }
    release();
}

// Hands one batch to the targets in place. Erasing moves the next target into the current slot, so
// index advances only when the current target stays.
void LuaTouchEventManager::dispatchingTouchEvent(const std::vector<Touch*>& touches, Event* event,
                                                 LuaTouchEventKind kind) {
    Vector<LuaEventNode*> path;
    path.reserve(10);
    ssize_t index = 0;
    while (index < _touchingTargets.size()) {
        LuaTouchTargetNode* target = _touchingTargets.at(index);
        LuaEventNode* record = target->getNode();
        if (!record->isRunning()) {
            _touchingTargets.erase(index);
            continue;
        }
        target->retain();
        const bool allAtOnce = target->getTouchMode() == LuaEventNode::kModeAllAtOnce;
        Touch* touch = allAtOnce ? nullptr : target->findTouch(touches);
        // A one-by-one target skips batches that lack its finger. With targets for fingers 1 and
        // 2, a move of 2 alone reaches only the second.
        if (!allAtOnce && !touch) {
            target->release();
            ++index;
            continue;
        }

        collectPath(record, path);
        for (ssize_t i = path.size() - 1; i >= 0; --i) {
            LuaEventNode* step = path.at(i);
            if (allAtOnce) {
                switch (kind) {
                    case LuaTouchEventKind::Moved:
                        step->captureTouchesMoved(touches, record);
                        break;
                    case LuaTouchEventKind::Ended:
                        step->captureTouchesEnded(touches, record);
                        break;
                    case LuaTouchEventKind::Cancelled:
                        step->captureTouchesCancelled(touches, record);
                        break;
                    case LuaTouchEventKind::Added:
                        step->captureTouchesAdded(touches, record);
                        break;
                    case LuaTouchEventKind::Removed:
                        step->captureTouchesRemoved(touches, record);
                        break;
                    default:
                        break;
                }
            } else {
                switch (kind) {
                    case LuaTouchEventKind::Moved:
                        step->captureTouchMoved(touch, record);
                        break;
                    case LuaTouchEventKind::Ended:
                    case LuaTouchEventKind::Removed:
                        step->captureTouchEnded(touch, record);
                        break;
                    case LuaTouchEventKind::Cancelled:
                        step->captureTouchCancelled(touch, record);
                        break;
                    default:
                        break;
                }
            }
        }

        bool leaves = false;
        if (allAtOnce) {
            switch (kind) {
                case LuaTouchEventKind::Moved:
                    record->targetTouchesMoved(touches, event);
                    break;
                case LuaTouchEventKind::Ended:
                    record->targetTouchesEnded(touches, event);
                    break;
                case LuaTouchEventKind::Cancelled:
                    record->targetTouchesCancelled(touches, event);
                    break;
                case LuaTouchEventKind::Added:
                    record->targetTouchesAdded(touches, event);
                    break;
                case LuaTouchEventKind::Removed:
                    record->targetTouchesRemoved(touches, event);
                    break;
                default:
                    break;
            }
        } else {
            switch (kind) {
                case LuaTouchEventKind::Moved:
                    record->targetTouchMoved(touch, event);
                    break;
                case LuaTouchEventKind::Ended:
                    record->targetTouchEnded(touch, event);
                    break;
                case LuaTouchEventKind::Cancelled:
                    record->targetTouchCancelled(touch, event);
                    break;
                case LuaTouchEventKind::Removed:
                    // Its own finger was lifted while others stay down: it leaves the sequence.
                    record->targetTouchEnded(touch, event);
                    leaves = true;
                    break;
                default:
                    break;
            }
        }

        if (leaves) {
            // The scripts may have changed the list, so the place is looked up again. If the
            // target still sits at index, the next one slides into that slot; if it sits earlier,
            // index must step back with the rest.
            const ssize_t at = _touchingTargets.getIndex(target);
            if (at >= 0) _touchingTargets.erase(at);
            if (at >= 0 && at < index) --index;
        } else {
            ++index;
        }
        target->release();
    }
}

// The handlers for a running sequence share this order: hold the manager, dispatch with removals
// blocked, then unblock and clean up. Cleaning while _inDispatch is set would remove nothing, and
// the clean-up may end the manager, which is why the release comes last.
void LuaTouchEventManager::onTouchesMoved(const std::vector<Touch*>& touches, Event* event) {
    retain();
    _inDispatch = true;
    dispatchingTouchEvent(touches, event, LuaTouchEventKind::Moved);
    _inDispatch = false;
    cleanDisabledNode();
    release();
}

void LuaTouchEventManager::onTouchesEnded(const std::vector<Touch*>& touches, Event* event) {
    retain();
    for (Touch* touch : touches) {
        if (touch) _touchIds.erase(touch->getId());
    }
    _inDispatch = true;
    // With fingers 1 and 2 down, lifting 1 leaves {2} and is sent as Removed; lifting 2 leaves the
    // set empty and is sent as Ended. Only the second case clears the targets.
    if (!_touchIds.empty()) {
        dispatchingTouchEvent(touches, event, LuaTouchEventKind::Removed);
        _inDispatch = false;
        cleanDisabledNode();
    } else {
        dispatchingTouchEvent(touches, event, LuaTouchEventKind::Ended);
        _inDispatch = false;
        cleanDisabledNode();
        // The sequence is over.
        _touchingTargets.clear();
    }
    release();
}

// A cancel ends the sequence for every finger, including ones not in this batch, so both lists are
// emptied and the next touch starts anew.
void LuaTouchEventManager::onTouchesCancelled(const std::vector<Touch*>& touches, Event* event) {
    retain();
    _inDispatch = true;
    dispatchingTouchEvent(touches, event, LuaTouchEventKind::Cancelled);
    _inDispatch = false;
    cleanDisabledNode();
    _touchingTargets.clear();
    _touchIds.clear();
    release();
}

void LuaTouchEventManager::cleanDisabledNode() {
    // Collected first, because removeTouchableNode() changes the list the loop is walking.
    Vector<LuaEventNode*> disabled;
    for (LuaEventNode* record : _touchableNodes) {
        if (!record->isTouchEnabled()) disabled.pushBack(record);
    }
    for (LuaEventNode* record : disabled) removeTouchableNode(record);
}

}  // namespace bolt
