/*
 * Turns a tree of node records into linked bones and drives their per-frame matrix update.
 * createBoneTree recurses through the records, linking each child to its parent and listing every
 * bone it makes; create keeps the top bones as roots. Once animation values are deposited,
 * updateBoneMatrix works from those roots through each subtree.
 */
#include "bolt/3d/animation/Skeleton3D.h"

#include <new>

#include "bolt/3d/model/ModelData.h"

namespace bolt {

Skeleton3D* Skeleton3D::create(const std::vector<std::unique_ptr<NodeData>>& skeletonData) {
    auto* skeleton = new (std::nothrow) Skeleton3D();
    if (!skeleton) return nullptr;
    for (const auto& root : skeletonData) {
        if (!root) continue;
        Bone3D* bone = skeleton->createBoneTree(*root);
        if (!bone) continue;
        // The reset waits until the whole tree stands with its rest poses set, so one call on the
        // root reaches all its descendants.
        bone->resetToRestPose();
        skeleton->_rootBones.pushBack(bone);
    }
    skeleton->autorelease();
    return skeleton;
}

Skeleton3D::~Skeleton3D() = default;

Bone3D* Skeleton3D::createBoneTree(const NodeData& data) {
    Bone3D* bone = Bone3D::create(data.id);
    if (!bone) return nullptr;
    for (const auto& childData : data.children) {
        if (!childData) continue;
        Bone3D* child = createBoneTree(*childData);
        if (!child) continue;
        bone->addChildBone(child);
        child->setParentBone(bone);
    }
    // Adding the bone after its children gives the post-order: a root A with children B and C is
    // listed as B, C, A, which fixes the bone indices.
    _bones.pushBack(bone);
    bone->setOriPose(data.transform);
    return bone;
}

Bone3D* Skeleton3D::getBoneByIndex(unsigned int index) const {
    if (index >= static_cast<size_t>(_bones.size())) return nullptr;
    return _bones.at(index);
}

Bone3D* Skeleton3D::getBoneByName(const std::string& name) const {
    for (Bone3D* bone : _bones)
        if (bone->getName() == name) return bone;
    return nullptr;
}

Bone3D* Skeleton3D::getRootBone(int index) const {
    if (index < 0 || index >= _rootBones.size()) return nullptr;
    return _rootBones.at(index);
}

int Skeleton3D::getBoneIndex(Bone3D* bone) const {
    return static_cast<int>(_bones.getIndex(bone));
}

void Skeleton3D::updateBoneMatrix() {
    for (Bone3D* root : _rootBones) {
        // The whole subtree is marked before any matrix is computed, so bones already up to date
        // also take in their new deposits.
        root->markWorldDirty(true);
        root->updateWorldMatrixTree();
    }
}

}  // namespace bolt
