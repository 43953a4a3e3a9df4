#include "bolt/scene/nodes/ProtectedNode.h"

#include <algorithm>
#include <new>

#include "bolt/director/Director.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/RefPtr.h"
#include "bolt/scene/nodes/ChildWalk.h"
#include "bolt/scene/nodes/ChildCulling.h"
#include "bolt/scene/nodes/PhysicsHooks.h"
#include "bolt/scene/nodes/Scene.h"

namespace bolt {

// The tree's order-of-arrival counter, shared with the ordinary child lists so that protected and
// ordinary children stamped at different times compare the same way, and the test that keeps a
// child from containing its new parent.
namespace node_tree_detail {
extern unsigned int nextOrderOfArrival;
bool childFits(const Node* parent, const Node* child, const char* caller);
}  // namespace node_tree_detail

namespace protected_node_detail {

void stampNextOrderOfArrival(Node* child) {
    child->setOrderOfArrival(static_cast<int>(node_tree_detail::nextOrderOfArrival));
    ++node_tree_detail::nextOrderOfArrival;
}

bool protectedChildComesFirst(const Node* a, const Node* b) {
    if (!a || !b) return a != nullptr && b == nullptr;
    const int za = a->getLocalZOrder();
    const int zb = b->getLocalZOrder();
    if (za != zb) return za < zb;
    return a->getOrderOfArrival() < b->getOrderOfArrival();
}

}  // namespace protected_node_detail

ProtectedNode* ProtectedNode::create() {
    auto* node = new (std::nothrow) ProtectedNode();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

ProtectedNode::ProtectedNode() = default;

ProtectedNode::~ProtectedNode() {
    std::vector<Node*> children;
    children.swap(_protectedChildren);
    for (Node* child : children) {
        if (!child) continue;
        // The node destructor does the same for ordinary children: no child keeps a dangling parent.
        if (child->getParent() == this) child->setParent(nullptr);
        child->release();
    }
}

void ProtectedNode::addProtectedChild(Node* child) {
    if (child) addProtectedChild(child, child->getLocalZOrder(), child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder) {
    if (child) addProtectedChild(child, localZOrder, child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder, int tag) {
    // A node in two lists, or in its own subtree, would be released twice or visited for ever.
    if (!child) return;
    if (child->getParent()) {
        BOLT_LOG_WARN("ProtectedNode::addProtectedChild: the child already has a parent");
        return;
    }
    if (!node_tree_detail::childFits(this, child, "ProtectedNode::addProtectedChild")) return;

    if (_protectedChildren.empty()) _protectedChildren.reserve(4);
    _reorderProtectedChildDirty = true;
    _protectedChildren.push_back(child);
    child->retain();
    ChildWalk::childAppended(_protectedChildren, child);

    child->setLocalZOrder(localZOrder);
    child->setTag(tag);
    child->setParent(this);
    protected_node_detail::stampNextOrderOfArrival(child);

    for (Node* node = this; node; node = node->getParent()) {
        Scene* scene = asScene(node);
        if (scene && scene->getPhysicsWorld()) {
            scene->addChildToPhysicsWorld(child);
            break;
        }
    }

    enterChild(child);
}

Node* ProtectedNode::getProtectedChildByTag(int tag) {
    for (Node* child : _protectedChildren) {
        if (child && child->getTag() == tag) return child;
    }
    return nullptr;
}

void ProtectedNode::removeProtectedChild(Node* child, bool cleanup) {
    if (!child || _protectedChildren.empty() || child->getParent() != this || isLeaving(child)) return;
    // removeAllProtectedChildren, under way, takes the child in its turn.
    if (_removingAllProtected) return;
    if (std::find(_protectedChildren.begin(), _protectedChildren.end(), child) == _protectedChildren.end())
        return;
    // The child may hold the last reference to this node (a widget that is its inner part's user
    // object): the node outlives this call and the override that called it, as in removeChild.
    LifecycleHold hold(this);
    // Its handlers may take it out of the list, which drops the list's reference.
    RefPtr<Node> leaving(child);
    markLeaving(child);
    // Only the child's own body leaves its world.
    leaveChild(child, cleanup, false);
    // The exit callbacks may have rearranged the list; look the child up again.
    auto it = std::find(_protectedChildren.begin(), _protectedChildren.end(), child);
    if (it != _protectedChildren.end()) {
        ChildWalk::listChanging(_protectedChildren);
        _protectedChildren.erase(it);
        child->release();
    }
}

void ProtectedNode::removeProtectedChildByTag(int tag, bool cleanup) {
    Node* child = getProtectedChildByTag(tag);
    if (child) removeProtectedChild(child, cleanup);
}

void ProtectedNode::removeAllProtectedChildren() {
    removeAllProtectedChildrenWithCleanup(true);
}

void ProtectedNode::removeAllProtectedChildrenWithCleanup(bool cleanup) {
    if (_protectedChildren.empty() || _removingAllProtected) return;
    // As removeAllChildrenWithCleanup: each child leaves once, whatever the handlers do.
    LifecycleHold hold(this);
    _removingAllProtected = true;
    leaveAll(_protectedChildren, cleanup, false);
    _removingAllProtected = false;
}

void ProtectedNode::reorderProtectedChild(Node* child, int localZOrder) {
    if (!child) return;
    _reorderProtectedChildDirty = true;
    protected_node_detail::stampNextOrderOfArrival(child);
    child->setLocalZOrder(localZOrder);
}

void ProtectedNode::sortAllProtectedChildren() {
    if (!_reorderProtectedChildDirty) return;
    ChildWalk::listChanging(_protectedChildren);
    std::sort(_protectedChildren.begin(), _protectedChildren.end(),
              protected_node_detail::protectedChildComesFirst);
    _reorderProtectedChildDirty = false;
}

// ---- life cycle ----
// As the node's own: a child being removed, or all of them while removeAllProtectedChildren empties
// the list, get their steps from the removal. The protected children enter after the node runs and
// exit after it stopped: a handler that takes the node off the stage meanwhile (or puts it back)
// ends the walk, the exit (enter) it started having done the rest.

void ProtectedNode::onEnter() {
    LifecycleHold hold(this);
    // Begun before the node's own enter: a handler that takes the node off the stage before the
    // walk reaches a protected child finds it has not entered.
    ChildWalk walk(this, _protectedChildren, true);
    Node::onEnter();
    if (hold.isReleased() || !_running || _removingAllProtected) return;
    walk.run([this](Node* child) {
        if (!isLeaving(child) && isToEnter(child)) child->onEnter();
        return _running;
    });
}

void ProtectedNode::onEnterTransitionDidFinish() {
    LifecycleHold hold(this);
    Node::onEnterTransitionDidFinish();
    if (hold.isReleased() || _removingAllProtected) return;
    ChildWalk::each(this, _protectedChildren, [](Node* child) {
        if (!isLeaving(child)) child->onEnterTransitionDidFinish();
    });
}

void ProtectedNode::onExitTransitionDidStart() {
    LifecycleHold hold(this);
    Node::onExitTransitionDidStart();
    if (_removingAllProtected) return;
    ChildWalk::each(this, _protectedChildren, [this](Node* child) {
        if (!isLeaving(child) && childHasEntered(child)) child->onExitTransitionDidStart();
    });
}

void ProtectedNode::onExit() {
    LifecycleHold hold(this);
    Node::onExit();
    if (_running || _removingAllProtected) return;
    ChildWalk::each(this, _protectedChildren, [this](Node* child) {
        if (!isLeaving(child) && isToExit(child)) child->onExit();
        return !_running;
    });
}

void ProtectedNode::cleanup() {
    LifecycleHold hold(this);
    Node::cleanup();
    if (!_removingAllProtected) cleanupEach(_protectedChildren);
}

// ---- visiting ----

void ProtectedNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible || !passesCameraMask()) return;

    const uint32_t flags = computeVisitFlags(parentTransform, parentFlags);
    if (director()) {
        director()->pushMatrix(Director::MatrixStackType::MODELVIEW);
        director()->loadMatrix(Director::MatrixStackType::MODELVIEW, _modelViewTransform);
    }

    visitChildrenAndDraw(renderer, flags);

    if (director()) director()->popMatrix(Director::MatrixStackType::MODELVIEW);
}

void ProtectedNode::visitChildrenAndDraw(Renderer* renderer, uint32_t flags) {
    sortAllChildren();
    sortAllProtectedChildren();

    // Ordinary children outside [first, end) lie outside the culling area. The bound is read at
    // each step, as before culling: a child's visit may add or take away children.
    std::size_t first = 0;
    std::size_t end = static_cast<std::size_t>(-1);
    if (_childCulling) _childCulling->findShownRange(this, _children, &first, &end);
    const auto last = [this, end] { return std::min(end, _children.size()); };

    std::size_t i = first;
    for (; i < last(); ++i) {
        Node* child = _children[i];
        if (child && child->getLocalZOrder() >= 0) break;
        if (child) visitOrdinaryChild(child, renderer, flags);
    }
    std::size_t j = 0;
    for (; j < _protectedChildren.size(); ++j) {
        Node* child = _protectedChildren[j];
        if (child && child->getLocalZOrder() >= 0) break;
        if (child) child->visit(renderer, _modelViewTransform, flags);
    }

    draw(renderer, _modelViewTransform, flags);

    for (; j < _protectedChildren.size(); ++j) {
        if (_protectedChildren[j]) _protectedChildren[j]->visit(renderer, _modelViewTransform, flags);
    }
    for (; i < last(); ++i) {
        if (_children[i]) visitOrdinaryChild(_children[i], renderer, flags);
    }
}

void ProtectedNode::visitOrdinaryChild(Node* child, Renderer* renderer, uint32_t flags) {
    if (_childCulling && child->isBoxOutside(_childCulling->area())) {
        // The next visit that reaches the child recomputes its transform: whatever moves while it
        // is skipped is not lost.
        child->markVisitSkipped();
        return;
    }
    // Also after culling was switched off: a change missed while skipped is still owed.
    if (child->takeVisitSkipped()) flags |= FLAGS_DIRTY_MASK;
    child->visit(renderer, _modelViewTransform, flags);
}

void ProtectedNode::setChildCullingArea(const Rect* area) {
    if (!area) {
        _childCulling.reset();
        return;
    }
    if (!_childCulling) _childCulling = std::make_unique<child_culling_detail::ChildCulling>();
    if (_childCulling) _childCulling->setArea(*area);
}

// ---- colour, opacity, camera mask ----

void ProtectedNode::updateDisplayedOpacity(uint8_t parentOpacity) {
    _displayedOpacity = static_cast<uint8_t>(_realOpacity * parentOpacity / 255.0);
    updateColor();
    if (_cascadeOpacityEnabled) {
        for (Node* child : _children) {
            if (child) child->updateDisplayedOpacity(_displayedOpacity);
        }
    }
    for (Node* child : _protectedChildren) {
        if (child) child->updateDisplayedOpacity(_displayedOpacity);
    }
}

void ProtectedNode::updateDisplayedColor(const Color3B& parentColor) {
    _displayedColor.r = static_cast<uint8_t>(_realColor.r * parentColor.r / 255.0);
    _displayedColor.g = static_cast<uint8_t>(_realColor.g * parentColor.g / 255.0);
    _displayedColor.b = static_cast<uint8_t>(_realColor.b * parentColor.b / 255.0);
    updateColor();
    if (_cascadeColorEnabled) {
        for (Node* child : _children) {
            if (child) child->updateDisplayedColor(_displayedColor);
        }
    }
    for (Node* child : _protectedChildren) {
        if (child) child->updateDisplayedColor(_displayedColor);
    }
}

void ProtectedNode::disableCascadeOpacity() {
    _displayedOpacity = _realOpacity;
    for (Node* child : _children) {
        if (child) child->updateDisplayedOpacity(255);
    }
    for (Node* child : _protectedChildren) {
        if (child) child->updateDisplayedOpacity(255);
    }
}

void ProtectedNode::disableCascadeColor() {
    const Color3B white(255, 255, 255);
    for (Node* child : _children) {
        if (child) child->updateDisplayedColor(white);
    }
    for (Node* child : _protectedChildren) {
        if (child) child->updateDisplayedColor(white);
    }
}

void ProtectedNode::setCameraMask(unsigned short mask, bool applyChildren) {
    Node::setCameraMask(mask, applyChildren);
    if (!applyChildren) return;
    for (Node* child : _protectedChildren) {
        if (child) child->setCameraMask(mask, true);
    }
}

}  // namespace bolt
