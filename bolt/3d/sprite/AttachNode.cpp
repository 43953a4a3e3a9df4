#include "bolt/3d/sprite/AttachNode.h"

namespace bolt {

AttachNode::AttachNode() = default;
AttachNode::~AttachNode() = default;
AttachNode* AttachNode::create(Bone3D*) { return nullptr; }
Mat4 AttachNode::getNodeToParentTransform() const { return Node::getNodeToParentTransform(); }
Mat4 AttachNode::getNodeToWorldTransform() const { return Node::getNodeToWorldTransform(); }
Mat4 AttachNode::getWorldToNodeTransform() const { return Node::getWorldToNodeTransform(); }
void AttachNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    Node::visit(renderer, parentTransform, parentFlags);
}

}  // namespace bolt
