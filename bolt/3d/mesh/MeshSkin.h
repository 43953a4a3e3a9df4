#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/math/Mat4.h"
#include "bolt/foundation/math/Vec4.h"

namespace bolt {

class Bone3D;
class Skeleton3D;

// The bones of a skeleton that deform one skinned mesh, their inverse bind poses and the matrix
// palette the skinning shaders take: three rows (the upper 3x4 of bone world x inverse bind pose)
// per bone, in the order the mesh's blend indices refer to.
class MeshSkin : public Ref {
public:
    // One bone per name, looked up in the skeleton; names the skeleton lacks are left out, and so
    // is every pose without a bone, so that bone i always has pose i.
    static MeshSkin* create(Skeleton3D* skeleton, const std::vector<std::string>& boneNames,
                            const std::vector<Mat4>& inverseBindPoses);
    ~MeshSkin() override;

    // Rebuilds every row from the bones' current world matrices; the first row, or null without bones.
    const Vec4* buildMatrixPalette();
    // Rows of four floats the palette holds: three per bone.
    int getPaletteRowCount() const;
    // The pose of the bone's first entry; the identity for a bone outside the skin.
    const Mat4& getInverseBindPose(const Bone3D* bone) const;
    void clearBones();

    ssize_t getBoneCount() const;
    Bone3D* getBoneByIndex(ssize_t index) const;
    Skeleton3D* getSkeleton() const { return _skeleton; }

protected:
    MeshSkin() = default;

private:
    std::vector<Bone3D*> _bones;  // retained
    std::vector<Mat4> _inverseBindPoses;
    Skeleton3D* _skeleton = nullptr;
    std::unique_ptr<Vec4[]> _palette;
};

}  // namespace bolt
