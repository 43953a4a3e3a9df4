#pragma once

// The per-frame values of an armature's bones side by side, in update order (parents before
// children): what the tweens write and the bone pass reads and writes each frame. Walking one
// array keeps a frame's work on a few cache lines per bone instead of the bone, its tween data,
// its world info and its matrix, each allocated on its own. The bones' records (tween data, world
// info, world matrix, dirty flag) are brought up to date from here when anything else reads them.

#include <cstdint>
#include <vector>

namespace studio {

class BaseData;
class Bone;

namespace detail {

// One bone's values: a cache line.
struct alignas(64) BonePose {
    // The tween's current values.
    float x = 0.0f;
    float y = 0.0f;
    float skewX = 0.0f;
    float skewY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    // The values composed into armature space, as the bone's world info holds them.
    float worldX = 0.0f;
    float worldY = 0.0f;
    float worldSkewX = 0.0f;
    float worldSkewY = 0.0f;
    float worldScaleX = 1.0f;
    float worldScaleY = 1.0f;
    // The linear part of the world matrix (entries 0, 1, 4 and 5); the translation is worldX, worldY.
    float a = 1.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 1.0f;
};

// What a bone adds to its tween's values, which change far less often than every frame: the bone
// data's rest values (from data version 0.3) and the bone node's own position, scale, skew and
// rotation, read from the node when the armature learns that one of its bones was moved.
struct BoneRest {
    const BaseData* data = nullptr;  // the bone data, when its rest values are added
    float nodeX = 0.0f;
    float nodeY = 0.0f;
    float nodeScaleX = 1.0f;
    float nodeScaleY = 1.0f;
    float nodeSkewX = 0.0f;  // the node's skew plus its rotation skew, in radians
    float nodeSkewY = 0.0f;
    // What the bone shows, as the update places it.
    enum Display : uint8_t {
        kHasDisplay = 1,   // a display node
        kShowsSkin = 2,    // that node is a skin the bone places
        kHasDetector = 4,  // the shown entry has a collider detector
    };
    uint8_t display = 0;
};

struct PoseTable {
    enum Flag : uint8_t {
        kDirty = 1,          // the bone's transform dirty flag
        kWorldUnsynced = 2,  // the world info's transform and the matrix lag behind the pose
        // The last update composed the bone: its world info takes the tween data's other fields
        // (z order, colour) as they stand, which the tween has not changed since.
        kMetaPending = 4,
        // The tween data record holds the tween's current values (a movement started from it, or
        // a key frame that does not tween was copied into it); the pose's own copy is behind.
        kLocalInRecord = 8,
        // The update moved the bone since its shown skin was last placed.
        kPlacementPending = 16,
        // The linear part (a, b, c, d) was made from the world skews and scales as they stand.
        kLinearCurrent = 32,
    };

    std::vector<BonePose> poses;
    std::vector<Bone*> bones;
    std::vector<int32_t> parents;  // index of the parent bone's pose, -1 for a root bone
    std::vector<uint8_t> flags;
    std::vector<BoneRest> rests;
    // The rests' node values or display bits may be behind the bones.
    bool nodesStale = true;
    bool displaysStale = true;
    uint32_t detectorStamp = 0;  // the collider detectors' change count the display bits were read at

    std::size_t size() const { return bones.size(); }
    void clear() {
        poses.clear();
        bones.clear();
        parents.clear();
        flags.clear();
        rests.clear();
        nodesStale = displaysStale = true;
    }
};

// The table's arrays, read once for a pass over it: the flags are bytes, and a byte store may
// alias anything, so that the vectors' own pointers would be read again after each one. Valid
// until the table changes size.
struct PoseArrays {
    BonePose* poses;
    const BoneRest* rests;
    uint8_t* flags;
    const int32_t* parents;
    Bone* const* bones;

    explicit PoseArrays(PoseTable& table)
        : poses(table.poses.data()),
          rests(table.rests.data()),
          flags(table.flags.data()),
          parents(table.parents.data()),
          bones(table.bones.data()) {}
};

}  // namespace detail
}  // namespace studio
