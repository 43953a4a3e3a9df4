/*
 * Ties a skeleton's bones to their inverse bind poses and turns both into the rows a skinning
 * shader reads. Bone i, pose i and palette rows 3i to 3i+2 belong together, so the order given to
 * create is kept throughout. The poses are immutable and shared through a pool, while each skin
 * has a palette of its own.
 */
#include "bolt/3d/mesh/MeshSkin.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "bolt/3d/animation/Bone3D.h"
#include "bolt/3d/animation/Skeleton3D.h"

namespace bolt {
namespace mesh_skin_detail {

using Poses = std::vector<Mat4>;

// Compares bytes, not float values: 0.0 and -0.0 count as different, which only costs a second
// copy. Empty lists are equal without calling memcmp.
bool samePoses(const Poses& a, const Poses& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Mat4)) == 0);
}

// Every instance of a model has skins with the same inverse bind poses (20 bones take 1.25 KB): they
// share one copy, found by its bytes, for as long as a skin holds it.
std::shared_ptr<const Poses> sharedPoses(const Poses& poses) {
    static std::mutex mutex;
    static std::unordered_map<std::uint64_t, std::vector<std::weak_ptr<const Poses>>> pool;
    std::uint64_t hash = 1469598103934665603ull;
    const auto* bytes = reinterpret_cast<const unsigned char*>(poses.data());
    for (std::size_t i = 0; i < poses.size() * sizeof(Mat4); ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;

    // The hash is computed before locking, so the lock covers only the pool.
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::weak_ptr<const Poses>>& bucket = pool[hash];
    std::shared_ptr<const Poses> found;
    // The whole bucket is walked even after a match, to drop entries whose skins are gone.
    // Different poses can share a hash, hence the byte comparison.
    for (auto entry = bucket.begin(); entry != bucket.end();) {
        std::shared_ptr<const Poses> live = entry->lock();
        if (!live) {
            entry = bucket.erase(entry);
            continue;
        }
        if (!found && samePoses(*live, poses)) found = live;
        ++entry;
    }
    if (found) return found;
    auto made = std::make_shared<const Poses>(poses);
    bucket.push_back(made);
    return made;
}

}  // namespace mesh_skin_detail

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
        // The half-filled skin is already autoreleased, so returning here leaks neither it nor the
        // retained skeleton.
        if (!bone) return nullptr;
        skin->_bones.pushBack(bone);
    }
    skin->_inverseBindPoses = mesh_skin_detail::sharedPoses(inverseBindPoses);
    return skin;
}

MeshSkin::~MeshSkin() {
    clearBones();
    if (_skeleton) _skeleton->release();
}

const Vec4* MeshSkin::buildMatrixPalette() {
    const ssize_t boneCount = _bones.size();
    // Allocated on the first build and reused, so the returned pointer stays valid until
    // clearBones or destruction.
    if (!_palette) _palette.reset(new Vec4[static_cast<std::size_t>(boneCount) * 3]());
    for (ssize_t i = 0; i < boneCount; ++i) {
        const Mat4 s = _bones.at(i)->getWorldMatrix() * (*_inverseBindPoses)[static_cast<std::size_t>(i)];
        Vec4* rows = &_palette[static_cast<std::size_t>(i) * 3];
        // Mat4 stores columns, so a row takes every fourth element and its last float is the
        // translation. The fourth row is left out. Bone 2 fills rows 6 to 8.
        rows[0].set(s.m[0], s.m[4], s.m[8], s.m[12]);
        rows[1].set(s.m[1], s.m[5], s.m[9], s.m[13]);
        rows[2].set(s.m[2], s.m[6], s.m[10], s.m[14]);
    }
    return _palette.get();
}

const Mat4& MeshSkin::getInverseBindPose(const Bone3D* bone) const {
    for (ssize_t i = 0; i < _bones.size(); ++i) {
        if (_bones.at(i) == bone) return (*_inverseBindPoses)[static_cast<std::size_t>(i)];
    }
    return Mat4::IDENTITY;
}

void MeshSkin::clearBones() {
    _bones.clear();
    _palette.reset();
}

}  // namespace bolt
