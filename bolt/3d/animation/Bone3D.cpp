/*
 * Blends animation values into bone matrices and caches the results down a tree. Writers deposit
 * values with setAnimationValue, which leaves the dirty flag alone, so a deposit waits until the
 * bone is marked dirty and its world matrix is next asked for. getWorldMatrix then has
 * updateLocalMatrix turn the deposits into the local matrix, and multiplies that by the parent's
 * world matrix.
 */
#include "bolt/3d/animation/Bone3D.h"

#include <new>

namespace bolt {

Bone3D* Bone3D::create(const std::string& name) {
    auto* bone = new (std::nothrow) Bone3D(name);
    if (bone) bone->autorelease();
    return bone;
}

Bone3D::Bone3D(const std::string& name) : _name(name) {}

Bone3D::~Bone3D() = default;

void Bone3D::resetToRestPose() {
    // Pending deposits and the dirty flag stay as they are, so the cached world matrix shows the
    // rest pose only after the bone is marked dirty.
    _local = _oriPose;
    for (Bone3D* child : _children) child->resetToRestPose();
}

void Bone3D::markWorldDirty(bool dirty) {
    _worldDirty = dirty;
    // The whole subtree needs the flag, because getWorldMatrix on a child returns its cache
    // without looking at its parent.
    for (Bone3D* child : _children) child->markWorldDirty(dirty);
}

void Bone3D::updateWorldMatrixTree() {
    getWorldMatrix();
    for (Bone3D* child : _children) child->updateWorldMatrixTree();
}

const Mat4& Bone3D::getWorldMatrix() {
    if (_worldDirty) {
        updateLocalMatrix();
        // The call climbs through dirty ancestors first, so a bone may be asked for before its
        // parent has been updated.
        _world = _parent ? _parent->getWorldMatrix() * _local : _local;
        _worldDirty = false;
    }
    return _world;
}

void Bone3D::setAnimationValue(const float* translation, const float* rotation, const float* scale,
                               const void* owner, float weight) {
    BoneBlendEntry* entry = nullptr;
    for (BoneBlendEntry& existing : _blendStates) {
        if (existing.owner == owner) {
            entry = &existing;
            break;
        }
    }
    if (!entry) {
        _blendStates.emplace_back();
        entry = &_blendStates.back();
        entry->owner = owner;
    }
    if (translation) entry->translation.set(translation);
    if (rotation) entry->rotation.set(rotation);
    if (scale) entry->scale.set(scale);
    entry->weight = weight;
}

void Bone3D::addChildBone(Bone3D* bone) {
    if (!_children.contains(bone)) _children.pushBack(bone);
}

void Bone3D::updateLocalMatrix() {
    // Without new deposits the bone keeps its last local matrix, be it the rest pose or an earlier
    // blend.
    if (_blendStates.empty()) return;

    Vec3 translation(0.0f, 0.0f, 0.0f);
    Vec3 scale(0.0f, 0.0f, 0.0f);
    Quaternion rotation(0.0f, 0.0f, 0.0f, 0.0f);
    float total = 0.0f;
    for (const BoneBlendEntry& entry : _blendStates) total += entry.weight;

    if (total != 0.0f) {
        if (_blendStates.size() == 1) {
            // A lone value is taken as it is, whatever its weight.
            const BoneBlendEntry& entry = _blendStates.front();
            translation = entry.translation;
            rotation = entry.rotation;
            scale = entry.scale;
        } else {
            for (const BoneBlendEntry& entry : _blendStates) {
                // Weights need not add up to 1: weights 1 and 3 count as 0.25 and 0.75.
                const float w = (1.0f / total) * entry.weight;
                translation += entry.translation * w;
                scale += entry.scale * w;
                // q and -q are the same rotation: each entry is added on the hemisphere of what has
                // been summed so far, so that two equal rotations never cancel out.
                const Quaternion& q = entry.rotation;
                const float dot = q.x * rotation.x + q.y * rotation.y + q.z * rotation.z + q.w * rotation.w;
                const float factor = dot < 0.0f ? -w : w;
                rotation.set(entry.rotation.x * factor + rotation.x, entry.rotation.y * factor + rotation.y,
                             entry.rotation.z * factor + rotation.z, entry.rotation.w * factor + rotation.w);
            }
            // A weighted sum of differing unit quaternions is shorter than 1, so it is brought
            // back to unit length.
            rotation.normalize();
        }
    }

    Mat4::createTranslation(translation, &_local);
    _local.rotate(rotation);
    _local.scale(scale);
    _blendStates.clear();
}

}  // namespace bolt
