#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bolt/foundation/Ref.h"
#include "bolt/foundation/RefVector.h"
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
    // The most bones one skin may have: the skinning shaders hold this many joints.
    static constexpr int MAX_BONES = 60;

    // One bone per name, looked up in the skeleton, with the pose at the same position. Null when
    // a name is not in the skeleton, the two lists differ in length or there are more than
    // MAX_BONES names: the blend indices of the mesh would then point at the wrong rows.
    static MeshSkin* create(Skeleton3D* skeleton, const std::vector<std::string>& boneNames,
                            const std::vector<Mat4>& inverseBindPoses);
    ~MeshSkin() override;

    // Rebuilds every row from the bones' current world matrices; the first row.
    const Vec4* buildMatrixPalette();
    // Rows of four floats the palette holds: three per bone.
    int getPaletteRowCount() const { return static_cast<int>(_bones.size()) * 3; }
    // The pose of the bone's first entry; the identity for a bone outside the skin.
    const Mat4& getInverseBindPose(const Bone3D* bone) const;
    void clearBones();

    ssize_t getBoneCount() const { return _bones.size(); }
    Bone3D* getBoneByIndex(ssize_t index) const { return _bones.at(index); }
    Skeleton3D* getSkeleton() const { return _skeleton; }

protected:
    MeshSkin() = default;

private:
    Vector<Bone3D*> _bones;
    // Shared by the skins of every instance of the model.
    std::shared_ptr<const std::vector<Mat4>> _inverseBindPoses;
    Skeleton3D* _skeleton = nullptr;
    std::unique_ptr<Vec4[]> _palette;
};

}  // namespace bolt
