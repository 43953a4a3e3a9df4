#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bolt/3d/MeshVertexAttrib.h"
#include "bolt/3d/geometry/AABB.h"
#include "bolt/foundation/math/Mat4.h"
#include "bolt/foundation/math/Quaternion.h"
#include "bolt/foundation/math/Vec3.h"

namespace bolt {

// The plain records every model file (.c3b, .c3t, .obj) is read into. They hold no GL resources,
// so a worker thread may fill them and hand them to the main thread.

// One mesh: interleaved vertices in the order of `attributes`, and one triangle list per part.
struct MeshData {
    using IndexArray = std::vector<uint16_t>;

    std::vector<float> vertices;
    int32_t vertexFloatCount = 0;  // as the file declares it; 0 where a reader does not set it
    std::vector<IndexArray> partIndices;
    std::vector<std::string> partIds;  // parallel to partIndices where the format names parts
    std::vector<AABB> partBoxes;       // parallel to partIndices
    int32_t partCount = 0;
    std::vector<MeshVertexAttrib> attributes;
    int32_t attributeCount = 0;  // as the file declares it; 0 where a reader does not set it

    // Bytes one vertex takes: the sum of the attributes' sizes.
    int getPerVertexSizeInBytes() const;
    // Whole vertices held (a trailing partial vertex does not count); 0 without attributes.
    size_t getVertexCount() const;
    void reset();
};

struct MeshDatas {
    std::vector<std::unique_ptr<MeshData>> meshDatas;

    void reset() { meshDatas.clear(); }
};

enum class TextureUsage : int32_t {
    UNKNOWN = 0,
    NONE = 1,
    DIFFUSE = 2,
    EMISSIVE = 3,
    AMBIENT = 4,
    SPECULAR = 5,
    SHININESS = 6,
    NORMAL = 7,
    BUMP = 8,
    TRANSPARENCY = 9,
    REFLECTION = 10,
};

struct MaterialTextureData {
    std::string id;
    std::string filename;  // already joined to the model's folder
    TextureUsage usage = TextureUsage::UNKNOWN;
    uint32_t wrapS = 0;
    uint32_t wrapT = 0;
};

struct MaterialData {
    std::vector<MaterialTextureData> textures;
    std::string id;

    // The first texture of that role, or null.
    const MaterialTextureData* getTextureData(TextureUsage usage) const;
};

struct MaterialDatas {
    std::vector<MaterialData> materials;

    void reset() { materials.clear(); }
    // The first material whose id is exactly `id`, or null.
    const MaterialData* findMaterial(const std::string& id) const;
};

// One drawable part of a node: which mesh part it draws with which material, and the bones that
// deform it.
struct ModelData {
    std::string meshPartId;
    std::string materialId;
    std::vector<std::string> bones;
    std::vector<Mat4> inverseBindPoses;  // one per bone

    virtual ~ModelData() = default;
    // Drops the bones; the two ids stay.
    virtual void reset();
};

// One node of the model tree; it owns its parts and children.
struct NodeData {
    std::string id;
    Mat4 transform;
    std::vector<std::unique_ptr<ModelData>> parts;
    std::vector<std::unique_ptr<NodeData>> children;

    virtual ~NodeData();
    // Empties the id, restores the identity transform, deletes the children and then the parts.
    virtual void reset();
};

struct NodeDatas {
    std::vector<std::unique_ptr<NodeData>> skeleton;  // roots of bone hierarchies
    std::vector<std::unique_ptr<NodeData>> nodes;     // roots of the visible trees

    ~NodeDatas() { reset(); }
    void reset();
};

// The skin of a model. Bones are numbered together: skin bones 0..S-1 in the order of
// skinBoneNames, then the other bones of the hierarchy S..S+N-1 in the order of nodeBoneNames.
struct SkinData {
    std::vector<std::string> skinBoneNames;
    std::vector<std::string> nodeBoneNames;
    std::vector<Mat4> inverseBindPoses;  // one per skin bone, in file order
    std::vector<Mat4> skinBoneOrigins;   // parallel to skinBoneNames
    std::vector<Mat4> nodeBoneOrigins;   // in the order they were appended
    std::map<int, std::vector<int>> boneChildren;
    int rootBoneIndex = -1;

    void reset();
    int getSkinBoneIndex(const std::string& name) const;
    // Skin bones first, then node bones; -1 when neither holds the name.
    int getBoneIndex(const std::string& name) const;
    void addSkinBoneName(const std::string& name);
    void addNodeBoneName(const std::string& name);
};

struct Animation3DData {
    struct Vec3Keyframe {
        Vec3Keyframe() = default;
        Vec3Keyframe(float time, const Vec3& key) : _time(time), _key(key) {}
        float _time = 0.0f;
        Vec3 _key;
    };
    struct QuaternionKeyframe {
        QuaternionKeyframe() = default;
        QuaternionKeyframe(float time, const Quaternion& quat) : _time(time), _key(quat) {}
        float _time = 0.0f;
        Quaternion _key;
    };

    // Keyframes per bone name, in file order.
    std::map<std::string, std::vector<Vec3Keyframe>> translationKeys;
    std::map<std::string, std::vector<QuaternionKeyframe>> rotationKeys;
    std::map<std::string, std::vector<Vec3Keyframe>> scaleKeys;
    float totalTime = 0.0f;

    void reset();
};

}  // namespace bolt
