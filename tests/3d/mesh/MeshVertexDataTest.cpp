/*
 * Checks the step from a mesh record as read from a file to GL buffers: one vertex buffer shared
 * by the attributes, and one index buffer per part. Records are tested for consistency first, and
 * a bad one gives null instead of a half-made object. The parts point back at their vertex data
 * without owning it, so the last test follows what happens to a part that outlives it. Most tests
 * start from one small triangle record and change it.
 */
#include "bolt/3d/mesh/MeshVertexData.h"

#include <gtest/gtest.h>

#include <functional>

#include "bolt/renderer/VertexBuffer.h"
#include "bolt/renderer/VertexData.h"
#include "tests/3d/ModelBuilders.h"
#include "tests/renderer/RendererTestSupport.h"

namespace bolt {
namespace mesh_vertex_data_tests {

using namespace three_d_test;

// The tests create real GL buffers and query them, hence the rendering fixture.
class MeshVertexDataTest : public renderer_test::RenderingTest {};

// Three vertices of 8 floats (position 12 bytes, normal 12, texture coordinate 8).
std::unique_ptr<MeshData> triangles(std::vector<MeshData::IndexArray> parts) {
    auto mesh = std::make_unique<MeshData>();
    mesh->attributes = {attrib(kPosition, 3), attrib(kNormal, 3), attrib(kTexCoord, 2)};
    // Eight floats per vertex: the positions are (0, 0, 0), (4, 0, 0) and (0, 5, -2), chosen so
    // that a box over some of the vertices differs from the box over all three.
    mesh->vertices = {0, 0, 0, 0, 0, 1, 0, 0, 4, 0, 0, 0, 0, 1, 1, 0, 0, 5, -2, 0, 0, 1, 0, 1};
    mesh->partIndices = std::move(parts);
    return mesh;
}

TEST_F(MeshVertexDataTest, TheLayoutBecomesOneStreamPerAttributeOnOneBuffer) {
    auto mesh = triangles({{0, 1, 2}});
    MeshVertexData* data = MeshVertexData::create(*mesh);
    ASSERT_NE(data, nullptr);
    ASSERT_NE(data->getVertexBuffer(), nullptr);
    EXPECT_EQ(data->getVertexBuffer()->getBytesPerVertex(), 32);
    EXPECT_EQ(data->getVertexBuffer()->getVertexNumber(), 3);
    const int slots[] = {kPosition, kNormal, kTexCoord};
    // Each offset is the sum of the sizes before it: 0, then 12, then 12 + 12 = 24. The whole
    // stride is 32 bytes.
    const int offsets[] = {0, 12, 24};
    for (int i = 0; i < 3; ++i) {
        const VertexStreamAttribute* stream = data->getVertexData()->getStreamAttribute(slots[i]);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->offset, offsets[i]);
        EXPECT_EQ(data->getVertexData()->getStreamBuffer(slots[i]), data->getVertexBuffer());
    }
    EXPECT_TRUE(data->hasAttribute(kNormal));
    EXPECT_FALSE(data->hasAttribute(kBlendWeight));
    EXPECT_EQ(data->getMeshVertexAttribCount(), 3);
}

TEST_F(MeshVertexDataTest, PartsTakeTheirIdsAndTheirStoredBoxesOnlyWhenEveryPartHasOne) {
    auto mesh = triangles({{0, 1, 2}, {0, 1}, {2}});
    mesh->partIds = {"first"};
    mesh->partBoxes = {AABB(Vec3(-9, -9, -9), Vec3(9, 9, 9))};  // one box for three parts: not used
    MeshVertexData* data = MeshVertexData::create(*mesh);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->getMeshIndexDataCount(), 3);
    EXPECT_EQ(data->findIndexData("first"), data->getMeshIndexDataByIndex(0));
    // The parts without id share the empty one; a lookup finds the earlier.
    EXPECT_EQ(data->findIndexData(""), data->getMeshIndexDataByIndex(1));
    EXPECT_EQ(data->findIndexData("none"), nullptr);
    // Without usable stored boxes a part's box is computed from the vertices it indexes. Part 1
    // uses vertices 0 and 1, so y stays 0 although vertex 2 has y = 5.
    const AABB& box = data->getMeshIndexDataByIndex(1)->getAABB();
    EXPECT_EQ(box._min, Vec3(0, 0, 0));
    EXPECT_EQ(box._max, Vec3(4, 0, 0));
    EXPECT_EQ(data->getMeshIndexDataByIndex(2)->getIndexBuffer()->getIndexCount(), 1);
    EXPECT_EQ(data->getMeshIndexDataByIndex(2)->getPrimitiveType(), static_cast<GLenum>(GL_TRIANGLES));

    // Now there is a box for each of the three parts, and the stored ones win over computed ones.
    mesh->partBoxes.resize(3, AABB(Vec3(-9, -9, -9), Vec3(9, 9, 9)));
    MeshVertexData* stored = MeshVertexData::create(*mesh);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->getMeshIndexDataByIndex(1)->getAABB()._max, Vec3(9, 9, 9));
}

TEST_F(MeshVertexDataTest, RecordsThatCannotBeDrawnAsTheyAreAreRefused) {
    struct Case {
        const char* name;
        std::function<void(MeshData&)> spoil;
        bool made;
    };
    // A row that is made must still hold three vertices: five extra floats give 29, and 29 / 8
    // rounds down to 3. Seven floats are less than one vertex. Index 3 is one past the last
    // vertex, and 12 bytes contradict two float components, which take 8.
    const Case cases[] = {
        {"as read", [](MeshData&) {}, true},
        {"a trailing partial vertex is left out", [](MeshData& m) { m.vertices.resize(m.vertices.size() + 5); }, true},
        {"no part at all", [](MeshData& m) { m.partIndices.clear(); }, true},
        {"no attributes", [](MeshData& m) { m.attributes.clear(); }, false},
        {"a slot the engine lacks", [](MeshData& m) { m.attributes[1].vertexAttrib = 9; }, false},
        {"a negative slot", [](MeshData& m) { m.attributes[1].vertexAttrib = -1; }, false},
        {"five components", [](MeshData& m) { m.attributes[2] = attrib(kTexCoord, 5); }, false},
        {"a size that is not the components'", [](MeshData& m) { m.attributes[2].attribSizeBytes = 12; }, false},
        {"no whole vertex", [](MeshData& m) { m.vertices.resize(7); }, false},
        {"an index past the last vertex", [](MeshData& m) { m.partIndices[0][2] = 3; }, false},
        {"a part without indices", [](MeshData& m) { m.partIndices.push_back({}); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = triangles({{0, 1, 2}});
        c.spoil(*mesh);
        MeshVertexData* data = MeshVertexData::create(*mesh);
        EXPECT_EQ(data != nullptr, c.made);
        if (data) EXPECT_EQ(data->getVertexBuffer()->getVertexNumber(), 3);
    }
}

TEST_F(MeshVertexDataTest, VertexCountsAndBlendIndicesStayWithinWhatTheShadersReach) {
    struct Case {
        std::size_t vertices;
        float blendIndex;
        bool made;
    };
    // A 16-bit index reaches 0 to 65535, so 65536 vertices are the most a mesh may have. Blend
    // indices run from 0 to 59, matching the sixty bones a skin may hold.
    const Case cases[] = {{65536, 0, true}, {65537, 0, false}, {3, 59, true}, {3, 60, false}, {3, -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vertices << " vertices, blend index " << c.blendIndex);
        MeshData mesh;
        mesh.attributes = {attrib(kPosition, 3), attrib(kBlendIndex, 1)};
        mesh.vertices.assign(c.vertices * 4, 0.0f);
        // A vertex is four floats here, so element 7 is the blend index of vertex 1, which the
        // part below uses.
        mesh.vertices[7] = c.blendIndex;
        mesh.partIndices = {{0, 1, 2}};
        EXPECT_EQ(MeshVertexData::create(mesh) != nullptr, c.made);
    }
}

// The parts do not own their vertex data: once nobody outside holds the pair, both go, and their
// GL buffers with them.
TEST_F(MeshVertexDataTest, ReleasingTheLastHolderFreesTheDataItsPartsAndTheirBuffers) {
    auto mesh = triangles({{0, 1, 2}, {2, 1, 0}});
    MeshVertexData* data = MeshVertexData::create(*mesh);
    ASSERT_NE(data, nullptr);
    // With this reference the data survives the clearing of the pool. The part gets one of its own
    // so that it can outlive the data.
    data->retain();
    MeshIndexData* kept = data->getMeshIndexDataByIndex(1);
    kept->retain();
    // The GL names are copied out now, because the objects that know them are gone when the names
    // are checked.
    const GLuint vertexBuffer = data->getVertexBuffer()->getBufferName();
    const GLuint firstIndexBuffer = data->getMeshIndexDataByIndex(0)->getIndexBuffer()->getBufferName();
    EXPECT_EQ(kept->getMeshVertexData(), data);
    EXPECT_EQ(kept->getVertexBuffer(), data->getVertexBuffer());
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(glIsBuffer(vertexBuffer), GL_TRUE);

    // This was the last reference. Part 0 has no other holder and goes too, together with its
    // index buffer.
    data->release();
    EXPECT_EQ(glIsBuffer(vertexBuffer), GL_FALSE);
    EXPECT_EQ(glIsBuffer(firstIndexBuffer), GL_FALSE);
    // A part held elsewhere outlives its owner without reaching freed memory.
    EXPECT_EQ(kept->getMeshVertexData(), nullptr);
    EXPECT_EQ(kept->getVertexBuffer(), nullptr);
    EXPECT_EQ(kept->getIndexBuffer()->getIndexCount(), 3);
    // The test gives back its own reference to the part, the last one left.
    kept->release();
}

}  // namespace mesh_vertex_data_tests
}  // namespace bolt
