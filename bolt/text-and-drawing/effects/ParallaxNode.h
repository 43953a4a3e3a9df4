#pragma once

#include <string>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefArray.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {

// One parallax child's record: how fast it follows the node and where it sits when the node is at
// the origin. The child itself is kept alive by the child list, not by the record.
class PointObject : public Ref {
public:
    static PointObject* create(const Vec2& ratio, const Vec2& offset);

    const Vec2& getRatio() const { return _ratio; }
    void setRatio(const Vec2& ratio) { _ratio = ratio; }
    const Vec2& getOffset() const { return _offset; }
    void setOffset(const Vec2& offset) { _offset = offset; }
    Node* getChild() const { return _child; }
    void setChild(Node* child) { _child = child; }

private:
    PointObject(const Vec2& ratio, const Vec2& offset) : _ratio(ratio), _offset(offset) {}

    Vec2 _ratio;
    Vec2 _offset;
    Node* _child = nullptr;
};

// A node whose children move on screen by their own ratio of the node's motion (layered
// backgrounds). Children are repositioned whenever the node's absolute position changes.
class ParallaxNode : public Node {
public:
    static ParallaxNode* create();

    ~ParallaxNode() override;

    // The only way to add a child: the plain forms below add nothing.
    virtual void addChild(Node* child, int localZOrder, const Vec2& ratio, const Vec2& offset);
    using Node::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;

    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

    // The entries, one per parallax child, in the order they were added.
    const RefArray* getParallaxArray() const { return _parallaxArray; }
    const Vec2& getLastPosition() const { return _lastPosition; }

protected:
    ParallaxNode();

    // The node's position plus every ancestor's (positions only).
    Vec2 absolutePosition() const;
    static Vec2 childPosition(const PointObject* entry, const Vec2& absolute);

    Vec2 _lastPosition{-100.0f, -100.0f};
    RefArray* _parallaxArray = nullptr;
};

}  // namespace bolt
