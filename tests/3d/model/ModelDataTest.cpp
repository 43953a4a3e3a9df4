/*
 * Checks the plain data types behind a loaded model and the static helpers of Bundle3D that turn
 * names and vertex lists into engine values. Each test builds its data by hand and opens no model
 * file. Lookups are tested with hits and misses, since a miss has its own result: -1, 0, UNKNOWN
 * or a null pointer.
 */
#include "bolt/3d/model/ModelData.h"

#include <gtest/gtest.h>

#include "bolt/3d/model/Bundle3D.h"

namespace bolt {
namespace {

TEST(ModelData, SkinBoneNumbering) {
    SkinData skin;
    skin.addSkinBoneName("a");
    skin.addSkinBoneName("b");
    skin.addSkinBoneName("a");  // already there
    skin.addNodeBoneName("c");
    skin.addNodeBoneName("a");  // node bones do not consult the skin bones
    skin.addNodeBoneName("c");
    EXPECT_EQ(skin.skinBoneNames, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(skin.nodeBoneNames, (std::vector<std::string>{"c", "a"}));
    EXPECT_EQ(skin.getSkinBoneIndex("b"), 1);
    EXPECT_EQ(skin.getSkinBoneIndex("c"), -1);
    EXPECT_EQ(skin.getBoneIndex("a"), 0);  // the skin index wins
    // Node bones are numbered after the skin bones: two skin bones plus position 0 among the node
    // bones gives 2. By the same count "a" would be 3 as a node bone.
    EXPECT_EQ(skin.getBoneIndex("c"), 2);
    EXPECT_EQ(skin.getBoneIndex("d"), -1);
    skin.rootBoneIndex = 0;
    skin.reset();
    EXPECT_TRUE(skin.skinBoneNames.empty());
    EXPECT_EQ(skin.rootBoneIndex, -1);
}

TEST(ModelData, NameTables) {
    EXPECT_EQ(Bundle3D::vertexAttribFromName("VERTEX_ATTRIB_POSITION"), 0);
    EXPECT_EQ(Bundle3D::vertexAttribFromName("VERTEX_ATTRIB_TEX_COORD3"), 5);
    EXPECT_EQ(Bundle3D::vertexAttribFromName("VERTEX_ATTRIB_BLEND_INDEX"), 8);
    // Names must match in full and in case; a number one past the last known one is a miss.
    EXPECT_EQ(Bundle3D::vertexAttribFromName("VERTEX_ATTRIB_TEX_COORD4"), -1);
    EXPECT_EQ(Bundle3D::glTypeFromName("GL_UNSIGNED_SHORT"), 5123u);
    EXPECT_EQ(Bundle3D::glTypeFromName("REPEAT"), 10497u);
    EXPECT_EQ(Bundle3D::glTypeFromName("CLAMP"), 33071u);
    EXPECT_EQ(Bundle3D::glTypeFromName("clamp"), 0u);
    EXPECT_EQ(Bundle3D::glTypeFromName("GL_DOUBLE"), 0u);
    EXPECT_EQ(Bundle3D::textureUsageFromName("TRANSPARENCY"), TextureUsage::TRANSPARENCY);
    EXPECT_EQ(Bundle3D::textureUsageFromName("diffuse"), TextureUsage::UNKNOWN);
    EXPECT_EQ(Bundle3D::textureUsageFromName(""), TextureUsage::UNKNOWN);
}

TEST(ModelData, PartBoundingBoxReadsThePositionOfEachIndexedVertex) {
    // Stride 20 bytes: points at floats 0, 5, 10.
    const std::vector<float> vertices = {0, 0, 0, 9, 9, 1, 2, 3, 9, 9, -1, 5, -2, 9, 9};
    // The stride is in bytes, so 20 means five floats per vertex, and the two 9s of each vertex
    // must not reach the box.
    const AABB box = Bundle3D::partBoundingBox(vertices, 20, {0, 1, 2});
    EXPECT_EQ(box._min.x, -1.0f);
    EXPECT_EQ(box._min.z, -2.0f);
    EXPECT_EQ(box._max.y, 5.0f);
    EXPECT_EQ(box._max.z, 3.0f);
    // An index past the last vertex is left out rather than read past the list.
    const AABB partial = Bundle3D::partBoundingBox(vertices, 20, {1, 3, 700});
    EXPECT_EQ(partial._min.x, 1.0f);
    EXPECT_EQ(partial._max.x, 1.0f);
    EXPECT_TRUE(Bundle3D::partBoundingBox(vertices, 20, {}).isEmpty());
}

TEST(ModelData, MaterialsAndParts) {
    MaterialDatas materials;
    MaterialData first;
    first.id = "m";
    first.textures.push_back({"t", "a.png", TextureUsage::DIFFUSE, 0, 0});
    MaterialData second;
    second.id = "m";
    // Both share the id "m" but only the first has a texture, so a texture count of 1 proves that
    // the first match is returned.
    materials.materials = {first, second};
    ASSERT_NE(materials.findMaterial("m"), nullptr);
    EXPECT_EQ(materials.findMaterial("m")->textures.size(), 1u);
    EXPECT_EQ(materials.findMaterial("m "), nullptr);
    EXPECT_EQ(first.getTextureData(TextureUsage::DIFFUSE)->filename, "a.png");
    EXPECT_EQ(first.getTextureData(TextureUsage::NORMAL), nullptr);

    ModelData part;
    part.meshPartId = "p";
    part.materialId = "m";
    part.bones = {"b"};
    part.inverseBindPoses.resize(1);
    // The reset drops the bones and their poses together but keeps the two ids.
    part.reset();
    EXPECT_EQ(part.meshPartId, "p");
    EXPECT_EQ(part.materialId, "m");
    EXPECT_TRUE(part.bones.empty());
    EXPECT_TRUE(part.inverseBindPoses.empty());
}

}  // namespace
}  // namespace bolt
