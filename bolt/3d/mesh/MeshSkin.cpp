#include "bolt/3d/mesh/MeshSkin.h"

#include <new>

#include "bolt/3d/animation/Bone3D.h"
#include "bolt/3d/animation/Skeleton3D.h"

namespace bolt {

MeshSkin* MeshSkin::create(Skeleton3D* skeleton, const std::vector<std::string>& boneNames,
                           const std::vector<Mat4>& inverseBindPoses) {
    if (!skeleton || boneNames.size() != inverseBindPoses.size() || boneNames.size() > MAX_BONES) return nullptr;
    auto* skin = new (std::nothrow) MeshSkin();
    if (!skin) return nullptr;
    skin->autorelease();
    skin->_skeleton = skeleton;
    skeleton->retain();
    for (const std::string& name : boneNames) {
        Bone3D* bone = skeleton->getBoneByName(name);
        if (!bone) return nullptr;
        skin->_bones.pushBack(bone);
    }
    skin->_inverseBindPoses = inverseBindPoses;
    return skin;
}

MeshSkin::~MeshSkin() {
    clearBones();
    if (_skeleton) _skeleton->release();
}

const Vec4* MeshSkin::buildMatrixPalette() {
    const ssize_t boneCount = _bones.size();
    if (!_palette) _palette.reset(new Vec4[static_cast<std::size_t>(boneCount) * 3]());
    for (ssize_t i = 0; i < boneCount; ++i) {
        const Mat4 s = _bones.at(i)->getWorldMatrix() * _inverseBindPoses[static_cast<std::size_t>(i)];
        Vec4* rows = &_palette[static_cast<std::size_t>(i) * 3];
        rows[0].set(s.m[0], s.m[4], s.m[8], s.m[12]);
        rows[1].set(s.m[1], s.m[5], s.m[9], s.m[13]);
        rows[2].set(s.m[2], s.m[6], s.m[10], s.m[14]);
    }
    return _palette.get();
}

const Mat4& MeshSkin::getInverseBindPose(const Bone3D* bone) const {
    for (ssize_t i = 0; i < _bones.size(); ++i) {
        if (_bones.at(i) == bone) return _inverseBindPoses[static_cast<std::size_t>(i)];
    }
    return Mat4::IDENTITY;
}

void MeshSkin::clearBones() {
    _bones.clear();
    _palette.reset();
}

}  // namespace bolt
