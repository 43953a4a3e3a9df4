#include "bolt/3d/mesh/MeshSkin.h"

namespace bolt {

MeshSkin* MeshSkin::create(Skeleton3D*, const std::vector<std::string>&, const std::vector<Mat4>&) {
    return nullptr;
}
MeshSkin::~MeshSkin() = default;
const Vec4* MeshSkin::buildMatrixPalette() { return nullptr; }
int MeshSkin::getPaletteRowCount() const { return 0; }
const Mat4& MeshSkin::getInverseBindPose(const Bone3D*) const { return Mat4::IDENTITY; }
void MeshSkin::clearBones() {}
ssize_t MeshSkin::getBoneCount() const { return 0; }
Bone3D* MeshSkin::getBoneByIndex(ssize_t) const { return nullptr; }

}  // namespace bolt
