#pragma once

// Model records built in code for the mesh and sprite tests: boxes with normals and texture
// coordinates, and a skinned two-bone arm.

#include <memory>
#include <string>
#include <vector>

#include "bolt/3d/model/ModelData.h"
#include "bolt/foundation/math/Mat4.h"
#include "bolt/foundation/math/Vec3.h"
#include "bolt/renderer/GL.h"

namespace bolt {
namespace three_d_test {

inline MeshVertexAttrib attrib(int slot, int size) {
    MeshVertexAttrib a;
    a.size = size;
    a.type = GL_FLOAT;
    a.vertexAttrib = slot;
    a.attribSizeBytes = size * 4;
    return a;
}

constexpr int kPosition = 0, kTexCoord = 2, kNormal = 6, kBlendWeight = 7, kBlendIndex = 8;

// A box around the origin: six faces of four vertices (position, then normal and texture
// coordinate unless positionsOnly), wound counter-clockwise seen from outside, as one part.
inline std::unique_ptr<MeshData> boxMesh(const Vec3& half, const std::string& partId = "box",
                                         bool positionsOnly = false) {
    auto mesh = std::make_unique<MeshData>();
    mesh->attributes = {attrib(kPosition, 3), attrib(kNormal, 3), attrib(kTexCoord, 2)};
    if (positionsOnly) mesh->attributes.resize(1);
    // Each face: its normal and two in-plane axes u, v with u x v = normal.
    const Vec3 faces[6][3] = {
        {Vec3(0, 0, 1), Vec3(1, 0, 0), Vec3(0, 1, 0)},  {Vec3(0, 0, -1), Vec3(-1, 0, 0), Vec3(0, 1, 0)},
        {Vec3(1, 0, 0), Vec3(0, 0, -1), Vec3(0, 1, 0)}, {Vec3(-1, 0, 0), Vec3(0, 0, 1), Vec3(0, 1, 0)},
        {Vec3(0, 1, 0), Vec3(1, 0, 0), Vec3(0, 0, -1)}, {Vec3(0, -1, 0), Vec3(1, 0, 0), Vec3(0, 0, 1)},
    };
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    MeshData::IndexArray indices;
    for (int f = 0; f < 6; ++f) {
        const Vec3& n = faces[f][0];
        const Vec3& u = faces[f][1];
        const Vec3& v = faces[f][2];
        const auto base = static_cast<uint16_t>(f * 4);
        for (const auto& c : corners) {
            const Vec3 p = n + u * c[0] + v * c[1];
            mesh->vertices.insert(mesh->vertices.end(), {p.x * half.x, p.y * half.y, p.z * half.z});
            if (!positionsOnly) mesh->vertices.insert(mesh->vertices.end(), {n.x, n.y, n.z, (c[0] + 1) / 2, (c[1] + 1) / 2});
        }
        indices.insert(indices.end(), {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2), base,
                                       static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3)});
    }
    mesh->partIndices.push_back(indices);
    mesh->partIds.push_back(partId);
    return mesh;
}

// A bar 1 wide and 4 tall standing on the origin in the z = 0 plane, facing +z: the lower half
// follows bone 0, the upper half bone 1 (position, texture coordinate, blend weights, blend indices).
inline std::unique_ptr<MeshData> armMesh() {
    auto mesh = std::make_unique<MeshData>();
    mesh->attributes = {attrib(kPosition, 3), attrib(kTexCoord, 2), attrib(kBlendWeight, 4), attrib(kBlendIndex, 4)};
    MeshData::IndexArray indices;
    for (int segment = 0; segment < 2; ++segment) {
        const float bottom = segment * 2.0f;
        const auto bone = static_cast<float>(segment);
        const auto base = static_cast<uint16_t>(segment * 4);
        const float quad[4][2] = {{-0.5f, bottom}, {0.5f, bottom}, {0.5f, bottom + 2}, {-0.5f, bottom + 2}};
        for (const auto& q : quad) {
            mesh->vertices.insert(mesh->vertices.end(), {q[0], q[1], 0, 0, 0, 1, 0, 0, 0, bone, 0, 0, 0});
        }
        indices.insert(indices.end(), {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2), base,
                                       static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3)});
    }
    mesh->partIndices.push_back(indices);
    mesh->partIds.push_back("arm");
    return mesh;
}

inline std::unique_ptr<NodeData> node(const std::string& id, const Mat4& transform = Mat4::IDENTITY) {
    auto n = std::make_unique<NodeData>();
    n->id = id;
    n->transform = transform;
    return n;
}

inline std::unique_ptr<ModelData> part(const std::string& meshPartId, const std::string& materialId = "") {
    auto p = std::make_unique<ModelData>();
    p->meshPartId = meshPartId;
    p->materialId = materialId;
    return p;
}

inline Mat4 translation(float x, float y, float z) {
    Mat4 m;
    Mat4::createTranslation(x, y, z, &m);
    return m;
}

// The arm's skeleton: "upper" at the origin and its child "lower" 2 up.
inline std::unique_ptr<NodeData> armSkeleton() {
    auto upper = node("upper");
    upper->children.push_back(node("lower", translation(0, 2, 0)));
    return upper;
}

// The arm's node: one part skinned by both bones, with their inverse rest poses.
inline std::unique_ptr<NodeData> armNode() {
    auto arm = node("arm");
    auto p = part("arm");
    p->bones = {"upper", "lower"};
    p->inverseBindPoses = {Mat4::IDENTITY, translation(0, -2, 0)};
    arm->parts.push_back(std::move(p));
    return arm;
}

}  // namespace three_d_test
}  // namespace bolt
