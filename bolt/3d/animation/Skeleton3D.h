#pragma once

#include <memory>
#include <vector>

#include "bolt/3d/animation/Bone3D.h"

namespace bolt {

struct NodeData;

// The bones of a skinned model, built from the model file's skeleton records: every bone in
// post-order (each after all of its descendants) and the roots.
class Skeleton3D : public Ref {
public:
    // Each bone starts at its rest pose.
    static Skeleton3D* create(const std::vector<std::unique_ptr<NodeData>>& skeletonData);

    ssize_t getBoneCount() const { return _bones.size(); }
    // Null when the index is out of range.
    Bone3D* getBoneByIndex(unsigned int index) const;
    // The first bone of that exact name, or null.
    Bone3D* getBoneByName(const std::string& name) const;
    ssize_t getRootCount() const { return _rootBones.size(); }
    // Null when the index is out of range.
    Bone3D* getRootBone(int index) const;
    // -1 when the bone is not one of this skeleton's.
    int getBoneIndex(Bone3D* bone) const;

    // Consumes the deposited animation values and refreshes every world matrix from the roots.
    void updateBoneMatrix();

    ~Skeleton3D() override;

protected:
    Skeleton3D() = default;

    Bone3D* createBoneTree(const NodeData& data);

    Vector<Bone3D*> _bones;
    Vector<Bone3D*> _rootBones;
};

}  // namespace bolt
