/*
 * Puts the bone's world matrix in front of the node's local one, so an offset set on the node is
 * measured in the bone's space; with no bone it acts as a plain node.
 */
#include "bolt/3d/sprite/AttachNode.h"

#include <new>

#include "bolt/3d/animation/Bone3D.h"

namespace bolt {

AttachNode::~AttachNode() = default;

AttachNode* AttachNode::create(Bone3D* attachBone) {
    auto* node = new (std::nothrow) AttachNode();
    if (!node) return nullptr;
    node->_attachBone = attachBone;
    node->autorelease();
    return node;
}

Mat4 AttachNode::getNodeToParentTransform() const {
    const Mat4 local = Node::getNodeToParentTransform();
    _transformToParent = _attachBone ? _attachBone->getWorldMatrix() * local : local;
    return _transformToParent;
}

void AttachNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // The parent's own flags are dropped for fixed dirty ones, so an unmoved parent cannot leave
    // an old bone pose in use.
    Node::visit(renderer, parentTransform, FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY);
}

}  // namespace bolt
