#pragma once

#include <string>
#include <vector>

#include "bolt/foundation/RefVector.h"
#include "bolt/foundation/math/Mat4.h"
#include "bolt/foundation/math/Quaternion.h"

namespace bolt {

// One pending animation value of a bone, deposited by one writer (an animation action).
struct BoneBlendEntry {
    Vec3 translation;
    Quaternion rotation;
    Vec3 scale{1.0f, 1.0f, 1.0f};
    float weight = 1.0f;
    const void* owner = nullptr;
};

// A bone of a skeleton: its rest pose, a local matrix that the animation values deposited since the
// last update blend into, and a cached world matrix. A bone holds its children; its parent link is
// a plain pointer (the parent outlives the children it holds).
class Bone3D : public Ref {
public:
    static Bone3D* create(const std::string& name);

    const std::string& getName() const { return _name; }

    void setInverseBindPose(const Mat4& m) { _invBindPose = m; }
    const Mat4& getInverseBindPose() const { return _invBindPose; }
    void setOriPose(const Mat4& m) { _oriPose = m; }
    const Mat4& getOriPose() const { return _oriPose; }

    // Local matrix = rest pose, for this bone and its whole subtree.
    void resetToRestPose();
    void markWorldDirty(bool dirty);
    // The world matrix of this bone and then of each child, in list order.
    void updateWorldMatrixTree();
    // Recomputed (blending the deposited values first) when marked dirty.
    const Mat4& getWorldMatrix();
    const Mat4& getLocalMatrix() const { return _local; }

    // One entry per owner: a second call by the same owner overwrites the channels it passes (a
    // null channel keeps what the entry holds) and the weight.
    void setAnimationValue(const float* translation, const float* rotation, const float* scale, const void* owner,
                           float weight);
    size_t getBlendEntryCount() const { return _blendStates.size(); }

    Bone3D* getParentBone() const { return _parent; }
    void setParentBone(Bone3D* parent) { _parent = parent; }
    // Appends and retains the bone unless it is a child already; the caller sets its parent link.
    void addChildBone(Bone3D* bone);
    ssize_t getChildBoneCount() const { return _children.size(); }
    Bone3D* getChildBoneByIndex(int index) const { return _children.at(index); }
    void removeAllChildBone() { _children.clear(); }

    ~Bone3D() override;

protected:
    explicit Bone3D(const std::string& name);

    // Blends the pending entries into the local matrix and drops them; nothing without entries.
    void updateLocalMatrix();

    std::string _name;
    Mat4 _invBindPose;
    Mat4 _oriPose;
    Bone3D* _parent = nullptr;
    Vector<Bone3D*> _children;
    bool _worldDirty = true;
    Mat4 _world;
    Mat4 _local;
    std::vector<BoneBlendEntry> _blendStates;
};

}  // namespace bolt
