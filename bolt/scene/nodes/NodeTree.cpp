#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>

#include "bolt/director/events/EventDispatcher.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/scene/nodes/HoldLinks.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scene/nodes/NodeRareState.h"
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
// A child that holds the parent only through links that keep (a user object) is taken, and the
// cycle of references that closes is a warning.
bool childFits(const Node* parent, const Node* child, const char* caller) {
    switch (HoldLinks::closes(parent, child)) {
        case HoldLinks::Closes::Nothing:
            return true;
        case HoldLinks::Closes::Cycle:
            HoldLinks::warnCycle(caller, parent, child);
            return true;
        case HoldLinks::Closes::Containment:
            break;
    }
    for (const Node* node = parent; node; node = node->getParentConst()) {
        if (node == child) {
            BOLT_LOG_WARN("%s: a node cannot be added below itself (%s is %s)", caller,
                          HoldLinks::describe(child).c_str(),
                          node == parent ? "the parent" : "an ancestor of the parent");
            return false;
        }
    }
    HoldLinks::warnContainment(caller, parent, child);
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
    child->setLocalZOrderDirect(localZOrder);
    return true;
}

void Node::completeInsertion(Node* child) {
    child->setParent(this);
    child->stampOrderOfArrival();
    Scene* scene = getScene();
    if (scene) scene->addChildToPhysicsWorld(child);
    if (_running) {
        child->onEnter();
        if (_isTransitionFinished) child->onEnterTransitionDidFinish();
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
    if (!child || _children.empty()) return;
    if (std::find(_children.begin(), _children.end(), child) == _children.end()) return;
    // The child may hold the last reference to this node (a panel that is its button's user
    // object): the node outlives this call and the override that called it.
    LifecycleHold hold(this);
    detachChild(child, cleanup);
}

void Node::detachChild(Node* child, bool cleanup) {
    // The exit callbacks may rearrange the list; the child is looked up again before erasing, and
    // held meanwhile, since taking it out of the list drops the list's reference.
    RefPtr<Node> hold(child);
    if (_running) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    child->removeFromPhysicsWorld();
    if (cleanup) child->cleanup();
    child->setParent(nullptr);
    auto it = std::find(_children.begin(), _children.end(), child);
    if (it != _children.end()) {
        _children.erase(it);
        _childMoved = true;
        child->release();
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
    if (_children.empty()) return;
    // A child may hold the last reference to this node, as in removeChild.
    LifecycleHold hold(this);
    // Indexes rather than iterators: an exit callback may add or remove children meanwhile.
    for (std::size_t i = 0; i < _children.size(); ++i) {
        RefPtr<Node> child = _children[i];
        if (!child) continue;
        if (_running) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        child->removeFromPhysicsWorld();
        if (cleanup) child->cleanup();
        child->setParent(nullptr);
    }
    std::vector<Node*> children;
    children.swap(_children);
    _childMoved = true;
    for (Node* child : children) {
        if (child) child->release();
    }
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
