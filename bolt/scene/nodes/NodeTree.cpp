#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>

#include "bolt/director/events/EventDispatcher.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/scene/nodes/ChildWalk.h"
#include "bolt/scene/nodes/HoldLinks.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/nodes/NodeRareState.h"
#include "bolt/scene/nodes/PhysicsHooks.h"
#include "bolt/scene/nodes/Scene.h"

namespace bolt {

namespace node_tree_detail {

// Stamps every insertion and reorder; never reset. Kept in unsigned arithmetic so that running
// past INT_MAX wraps instead of being undefined.
unsigned int nextOrderOfArrival = 1;
// Insertions are stamped only while a lookup by name runs (NodeNameSearch.cpp counts them), so that
// a node stays small: a stamp from an earlier lookup is older than every later one.
unsigned int lookupsRunning = 0;
std::uint64_t lastInsertionStamp = 0;

bool childComesFirst(const Node* a, const Node* b) {
    const int za = a->getLocalZOrder();
    const int zb = b->getLocalZOrder();
    if (za != zb) return za < zb;
    return a->getOrderOfArrival() < b->getOrderOfArrival();
}

// Whether the child may go below the parent. It may not when the parent would contain itself: the
// child is the parent or one of its ancestors, or contains one of them through a link that draws or
// runs it (a stencil, a page, a transition's scene); every walk of the tree would go round for ever.
// Nor where that could not be ruled out within the check's limit. A child that holds the parent
// only through links that keep (a user object) is taken, and the cycle of references that closes
// is a warning.
bool childFits(const Node* parent, const Node* child, const char* caller) {
    const HoldLinks::Closes closed = HoldLinks::closes(parent, child);
    if (closed == HoldLinks::Closes::Nothing) return true;
    if (!HoldLinks::refuses(closed)) {
        HoldLinks::warnTaken(caller, parent, child, closed);
        return true;
    }
    if (closed == HoldLinks::Closes::Containment) {
        for (const Node* node = parent; node; node = node->getParentConst()) {
            if (node == child) {
                BOLT_LOG_WARN("%s: a node cannot be added below itself (%s is %s)", caller,
                              HoldLinks::describe(child).c_str(),
                              node == parent ? "the parent" : "an ancestor of the parent");
                return false;
            }
        }
    }
    HoldLinks::warnRefused(caller, parent, child, closed);
    return false;
}

}  // namespace node_tree_detail

// ---- order ----

std::uint64_t Node::getInsertionStamp() const {
    return _rare ? _rare->insertionStamp : 0;
}

void Node::stampOrderOfArrival() {
    _orderOfArrival = static_cast<int>(node_tree_detail::nextOrderOfArrival);
    ++node_tree_detail::nextOrderOfArrival;
}

void Node::setLocalZOrder(int localZOrder) {
    if (localZOrder == _localZOrder) return;
    _localZOrder = localZOrder;
    if (_parent) _parent->reorderChild(this, localZOrder);
    if (eventDispatcher()) eventDispatcher()->markNodeDirty(this);
}

void Node::setGlobalZOrder(float globalZOrder) {
    if (globalZOrder == _globalZOrder) return;
    _globalZOrder = globalZOrder;
    if (eventDispatcher()) eventDispatcher()->markNodeDirty(this);
}

void Node::reorderChild(Node* child, int localZOrder) {
    if (!child) return;
    _reorderChildDirty = true;
    child->stampOrderOfArrival();
    child->setLocalZOrderDirect(localZOrder);
}

void Node::sortAllChildren() {
    if (!_reorderChildDirty) return;
    ChildWalk::listChanging(_children);
    std::sort(_children.begin(), _children.end(), [](const Node* a, const Node* b) {
        // Null entries (tolerated by the walkers) sort last.
        if (!a || !b) return a != nullptr && b == nullptr;
        return node_tree_detail::childComesFirst(a, b);
    });
    _reorderChildDirty = false;
    _childMoved = true;
}

// ---- tree ----

void Node::addChild(Node* child) {
    if (child) addChild(child, child->getLocalZOrder(), child->nameRef());
}

void Node::addChild(Node* child, int localZOrder) {
    if (child) addChild(child, localZOrder, child->nameRef());
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (!insertChild(child, localZOrder)) return;
    child->setTag(tag);
    completeInsertion(child);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    // The name may live in the child itself; copy it before anything touches the child.
    const std::string childName = name;
    if (!insertChild(child, localZOrder)) return;
    child->setName(childName);
    completeInsertion(child);
}

bool Node::insertChild(Node* child, int localZOrder) {
    // A node in two lists, or in its own subtree, would be visited twice or for ever.
    if (!child) return false;
    if (child->_parent) {
        BOLT_LOG_WARN("Node::addChild: the child already has a parent");
        return false;
    }
    if (!node_tree_detail::childFits(this, child, "Node::addChild")) return false;
    if (_children.empty()) _children.reserve(4);
    _transformUpdated = true;
    _reorderChildDirty = true;
    _children.push_back(child);
    if (node_tree_detail::lookupsRunning > 0)
        child->rareState().insertionStamp = ++node_tree_detail::lastInsertionStamp;
    child->retain();
    ChildWalk::childAppended(_children, child);
    child->setLocalZOrderDirect(localZOrder);
    return true;
}

void Node::completeInsertion(Node* child) {
    child->setParent(this);
    child->stampOrderOfArrival();
    Scene* scene = getScene();
    if (scene) scene->addChildToPhysicsWorld(child);
    enterChild(child);
}

void Node::enterChild(Node* child) {
    if (_running) {
        // The child's handlers may let go of the child and take it away: the hold keeps it to the
        // end of the frame when nothing else does, as the callers up the stack (an override's
        // addChild) may still use it. This node is held by whoever called addChild on it.
        LifecycleHold childHold(child);
        child->onEnter();
        if (child->_parent != this) return;
        if (_running && _isTransitionFinished) child->onEnterTransitionDidFinish();
        if (child->_parent != this) return;
    }
    // Only the newcomer's subtree can be out of step with this node's displayed colour and opacity:
    // refreshing this whole subtree at every insertion made building a wide tree quadratic.
    if (_cascadeColorEnabled) child->updateDisplayedColor(_displayedColor);
    if (_cascadeOpacityEnabled) child->updateDisplayedOpacity(_displayedOpacity);
}

Node* Node::getChildByTag(int tag) const {
    for (Node* child : _children) {
        if (child && child->_tag == tag) return child;
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    const std::size_t hash = std::hash<std::string>()(name);
    for (Node* child : _children) {
        if (child && child->nameMatches(name, hash)) return child;
    }
    return nullptr;
}

void Node::setParent(Node* parent) {
    // A parent chain that comes back to this node never ends for any walk up it.
    for (const Node* node = parent; node; node = node->_parent) {
        if (node == this) {
            printLog("Node::setParent: a node cannot be added below itself");
            return;
        }
    }
    _parent = parent;
    markTransformDirty();
}

void Node::removeFromParent() {
    removeFromParentAndCleanup(true);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (!_parent) return;
    // The parent's hold may be the last one on this node (the script dropped it), and this node
    // may hold the last one on the parent (its user object): neither is freed before the parent's
    // removeChild, which goes on using both, returns.
    RefPtr<Node> self(this);
    _parent->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child || _children.empty() || child->_parent != this || child->_leavingParent) return;
    // removeAllChildren, under way, takes the child in its turn.
    if (_removingAllChildren) return;
    if (std::find(_children.begin(), _children.end(), child) == _children.end()) return;
    // The child may hold the last reference to this node (a panel that is its button's user
    // object): the node outlives this call and the override that called it.
    LifecycleHold hold(this);
    detachChild(child, cleanup);
}

void Node::detachChild(Node* child, bool cleanup) {
    // Taking the child out of the list drops the list's reference: held meanwhile. The exit
    // callbacks may rearrange the list, so it is looked up again before erasing.
    RefPtr<Node> hold(child);
    child->_leavingParent = true;
    leaveChild(child, cleanup, true);
    auto it = std::find(_children.begin(), _children.end(), child);
    if (it != _children.end()) {
        ChildWalk::listChanging(_children);
        _children.erase(it);
        _childMoved = true;
        child->release();
    }
}

void Node::leaveChild(Node* child, bool cleanup, bool subtreeBodies) {
    // A handler may have taken this node off the stage first: its exit passed the leaving child by.
    // A child whose enter is under way exits what it entered; one an enter walk has still to reach
    // has nothing to leave.
    if (child->_entering) {
        child->onExit();
    } else if (child->_running || (_running && childHasEntered(child))) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (subtreeBodies) {
        child->removeFromPhysicsWorld();
    } else if (PhysicsBody* body = child->getPhysicsBody()) {
        if (physicsHooks().removeFromWorld) physicsHooks().removeFromWorld(body);
    }
    if (cleanup) child->cleanup();
    child->_leavingParent = false;
    child->setParent(nullptr);
}

void Node::leaveAll(std::vector<Node*>& list, bool cleanup, bool subtreeBodies) {
    ChildWalk::each(this, list, [this, cleanup, subtreeBodies](Node* child) {
        if (child->_parent != this || child->_leavingParent) return;
        child->_leavingParent = true;
        leaveChild(child, cleanup, subtreeBodies);
    });
    // What is listed now has left, or is leaving through a removal under way, which finds the
    // list empty and lets the child go with it.
    ChildWalk::listChanging(list);
    std::vector<Node*> children;
    children.swap(list);
    _childMoved = true;
    for (Node* child : children) {
        if (child) child->release();
    }
}

void Node::removeChildByTag(int tag, bool cleanup) {
    Node* child = getChildByTag(tag);
    if (child) removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    Node* child = getChildByName(name);
    if (child) removeChild(child, cleanup);
}

void Node::removeAllChildren() {
    removeAllChildrenWithCleanup(true);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    // Asked again by a handler while it runs: the first call takes every child.
    if (_children.empty() || _removingAllChildren) return;
    // A child may hold the last reference to this node, as in removeChild.
    LifecycleHold hold(this);
    // The handlers of one child may remove others, add some, take this node off the stage or let
    // go of it: no other removal touches the list meanwhile, and this node's own exit and cleanup
    // pass the children by, each of which gets its exit and cleanup from here, once.
    _removingAllChildren = true;
    leaveAll(_children, cleanup, true);
    _removingAllChildren = false;
}

Scene* Node::getScene() const {
    if (!_parent) return nullptr;
    const Node* root = _parent;
    while (root->_parent) root = root->_parent;
    return asScene(const_cast<Node*>(root));
}

Scene* Node::asScene(Node* node) {
    return node && node->_isScene ? static_cast<Scene*>(node) : nullptr;
}

}  // namespace bolt
