#pragma once

#include "bolt/foundation/math/Mat4.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {

class Bone3D;

// A node that follows one bone of a 3D sprite's skeleton: whatever is added under it moves with the
// bone as the animation plays. The sprite makes one per bone name and keeps it as its child; its
// world and inverse transforms follow from the node-to-parent transform below.
class AttachNode : public Node {
public:
    static AttachNode* create(Bone3D* attachBone);
    ~AttachNode() override;

    Bone3D* getAttachBone() const { return _attachBone; }

    // The node's own local transform placed by the bone's current world matrix.
    Mat4 getNodeToParentTransform() const override;
    // Recomputes the transform at every visit, since the bone can move without the node changing.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

protected:
    AttachNode() = default;

private:
    friend class Sprite3D;
    // The sprite lets go of the node when it removes it or dies: the bone goes with its skeleton,
    // and a node that somebody else still holds then keeps only its own transform.
    void detachBone() { _attachBone = nullptr; }

    Bone3D* _attachBone = nullptr;  // not retained: the sprite's skeleton keeps it
    mutable Mat4 _transformToParent;
};

}  // namespace bolt
