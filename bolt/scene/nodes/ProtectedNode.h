#pragma once

#include <memory>
#include <vector>

#include "bolt/scene/nodes/Node.h"

namespace bolt {

namespace child_culling_detail {
class ChildCulling;
}  // namespace child_culling_detail

// A node with a second child list that the ordinary child API never sees: widgets keep their inner
// parts here so that game code's addChild, removeAllChildren and lookups leave them alone, while
// drawing, entering, exiting, cleanup, colour, opacity and camera masks still reach them.
class ProtectedNode : public Node {
public:
    static ProtectedNode* create();

    ~ProtectedNode() override;

    // With the child's current local Z order and tag. Null, a child that already has a parent,
    // and this node or one of its ancestors are refused with a log line.
    virtual void addProtectedChild(Node* child);
    virtual void addProtectedChild(Node* child, int localZOrder);
    virtual void addProtectedChild(Node* child, int localZOrder, int tag);
    virtual Node* getProtectedChildByTag(int tag);
    virtual void removeProtectedChild(Node* child, bool cleanup = true);
    virtual void removeProtectedChildByTag(int tag, bool cleanup = true);
    virtual void removeAllProtectedChildren();
    virtual void removeAllProtectedChildrenWithCleanup(bool cleanup);
    // Moves the child behind its protected siblings of the same order.
    virtual void reorderProtectedChild(Node* child, int localZOrder);
    virtual void sortAllProtectedChildren();

    const std::vector<Node*>& getProtectedChildren() const { return _protectedChildren; }

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    void cleanup() override;
    // Skips the whole subtree when the camera mask does not pass; protected children are drawn
    // nearer the node than ordinary children of the same sign of Z.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;

    // ---- drawing only what shows, for containers of many children (a scroll view's content) ----
    // While an area (a rectangle in this node's space) is set, visit skips each ordinary child
    // whose box lies entirely outside it: the child is neither drawn nor has its transform
    // computed, and it catches up on the transform changes it missed when it is visited again.
    // Children standing in order along one axis (a list's rows) are found by a binary search.
    // Null visits every child.
    void setChildCullingArea(const Rect* area);

protected:
    ProtectedNode();

    // The Z-ordered walk of visit: ordinary and protected children below zero, the node's own
    // draw, the rest; with the node's model-view transform and the given visit flags.
    void visitChildrenAndDraw(Renderer* renderer, uint32_t flags);

    void disableCascadeOpacity() override;
    void disableCascadeColor() override;

    std::vector<Node*> _protectedChildren;
    bool _reorderProtectedChildDirty = false;
    // removeAllProtectedChildren is under way (Node::leaveAll).
    bool _removingAllProtected = false;

private:
    void visitOrdinaryChild(Node* child, Renderer* renderer, uint32_t flags);

    // While an area is set.
    std::unique_ptr<child_culling_detail::ChildCulling> _childCulling;
};

}  // namespace bolt
