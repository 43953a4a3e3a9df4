/*
 * Shifts each parallax child against the node's own motion, so that it appears to move at its own
 * ratio. Adding a child through the ratio form stores a record beside the normal child list and
 * places the child at once. Every visit then compares the summed position of the node and its
 * ancestors with the last one seen, and rewrites the children's positions if it changed. Records
 * hold bare child pointers, so both removal paths drop them before the base class lets the
 * children go.
 */
#include "bolt/text-and-drawing/effects/ParallaxNode.h"

#include <new>

#include "bolt/foundation/Log.h"

namespace bolt {

PointObject* PointObject::create(const Vec2& ratio, const Vec2& offset) {
    auto* entry = new (std::nothrow) PointObject(ratio, offset);
    if (entry) entry->autorelease();
    return entry;
}

ParallaxNode* ParallaxNode::create() {
    auto* node = new (std::nothrow) ParallaxNode();
    if (node) node->autorelease();
    return node;
}

ParallaxNode::ParallaxNode() : _parallaxArray(refArrayNew(5)) {}

ParallaxNode::~ParallaxNode() {
    if (_parallaxArray) refArrayFree(_parallaxArray);
}

Vec2 ParallaxNode::absolutePosition() const {
    Vec2 position = getPosition();
    for (const Node* ancestor = getParentConst(); ancestor; ancestor = ancestor->getParentConst()) {
        position += ancestor->getPosition();
    }
    return position;
}

Vec2 ParallaxNode::childPosition(const PointObject* entry, const Vec2& p) {
    const Vec2& ratio = entry->getRatio();
    const Vec2& offset = entry->getOffset();
    // The -p term cancels the motion inherited from the parent. With p.x = 100, ratio.x = 0.5 and
    // offset.x = 10 the local x is -40, which lands at 60 overall: 100 * 0.5 + 10.
    return Vec2(-p.x + p.x * ratio.x + offset.x, -p.y + p.y * ratio.y + offset.y);
}

void ParallaxNode::addChild(Node* child, int localZOrder, const Vec2& ratio, const Vec2& offset) {
    if (!child) return;
    // An entry for a child that did not join this list would outlive it and be written to.
    if (child->getParent()) {
        printLog("ParallaxNode::addChild: the child already has a parent");
        return;
    }
    PointObject* entry = PointObject::create(ratio, offset);
    if (!entry) return;
    entry->setChild(child);
    refArrayAppendWithResize(_parallaxArray, entry);

    child->setPosition(childPosition(entry, absolutePosition()));
    // The qualified call skips this class's own overloads, which add nothing.
    Node::addChild(child, localZOrder, child->getName());
    // If the base class did not take the child, its record must go too, or visit would keep moving
    // a node that is not in this list.
    if (child->getParent() != this) refArrayRemove(_parallaxArray, entry, true);
}

void ParallaxNode::addChild(Node*, int, int) {}

void ParallaxNode::addChild(Node*, int, const std::string&) {}

void ParallaxNode::removeChild(Node* child, bool cleanup) {
    for (ssize_t i = 0; i < _parallaxArray->count; ++i) {
        auto* entry = static_cast<PointObject*>(_parallaxArray->items[i]);
        if (entry->getChild() == child) {
            refArrayRemoveAt(_parallaxArray, i, true);
            break;
        }
    }
    Node::removeChild(child, cleanup);
}

void ParallaxNode::removeAllChildrenWithCleanup(bool cleanup) {
    refArrayRemoveAll(_parallaxArray);
    Node::removeAllChildrenWithCleanup(cleanup);
}

void ParallaxNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    const Vec2 p = absolutePosition();
    if (!p.equalsWithin(_lastPosition)) {
        for (ssize_t i = 0; i < _parallaxArray->count; ++i) {
            auto* entry = static_cast<PointObject*>(_parallaxArray->items[i]);
            entry->getChild()->setPosition(childPosition(entry, p));
        }
        _lastPosition = p;
    }
    // Runs after the repositioning, so children are drawn with this frame's positions.
    Node::visit(renderer, parentTransform, parentFlags);
}

}  // namespace bolt
