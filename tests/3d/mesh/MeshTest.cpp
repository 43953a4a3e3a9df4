#include "bolt/3d/mesh/Mesh.h"

#include <gtest/gtest.h>

#include "bolt/3d/animation/Bone3D.h"
#include "bolt/3d/animation/Skeleton3D.h"
#include "bolt/3d/mesh/MeshSkin.h"
#include "bolt/3d/mesh/MeshVertexData.h"
#include "bolt/renderer/VertexBuffer.h"
#include "bolt/renderer/programs/GLProgramCache.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "tests/3d/ModelBuilders.h"
#include "tests/3d/ThreeDTestSupport.h"

namespace bolt {
namespace mesh_tests {

using namespace three_d_test;

class MeshTest : public ThreeDTest {
protected:
    void SetUp() override {
        ThreeDTest::SetUp();
        if (HasFatalFailure()) return;
        auto record = boxMesh(Vec3(1, 2, 3));
        vertexData = MeshVertexData::create(*record);
        ASSERT_NE(vertexData, nullptr);
        state = GLProgramState::create(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_3D_POSITION));
        ASSERT_NE(state, nullptr);
    }

    MeshVertexData* vertexData = nullptr;
    GLProgramState* state = nullptr;
};

// A mesh without texture is drawn with texture 0: it still gets its batching id and its depth test
// and culling, so that it sorts against the rest of the scene.
TEST_F(MeshTest, AMeshWithoutTextureStillGetsItsMaterialIdDepthTestAndCulling) {
    Mesh* mesh = Mesh::create("box", vertexData->getMeshIndexDataByIndex(0));
    ASSERT_NE(mesh, nullptr);
    mesh->setGLProgramState(state);
    const MeshCommand& command = mesh->getMeshCommand();
    EXPECT_TRUE(command.isDepthTestEnabled());
    EXPECT_TRUE(command.isFaceCullingEnabled());
    MeshCommand reference;
    EXPECT_EQ(command.getMaterialId(),
              reference.computeMaterialId(0, state, mesh->getVertexBufferName(), mesh->getIndexBufferName(),
                                          mesh->getBlendFunc()));
    EXPECT_NE(command.getMaterialId(), 0u);
}

TEST_F(MeshTest, TheMaterialIdFollowsTextureStateAndBlendButNotTheirRepeats) {
    Mesh* mesh = Mesh::create("box", vertexData->getMeshIndexDataByIndex(0));
    mesh->setGLProgramState(state);
    MeshCommand& command = mesh->getMeshCommand();
    const uint32_t untextured = command.getMaterialId();
    Texture2D* texture = solidTexture2D(renderer_test::kRed);
    mesh->setTexture(texture);
    const uint32_t textured = command.getMaterialId();
    EXPECT_NE(textured, untextured);

    // A repeated value recomputes nothing: a planted id survives it.
    command.computeMaterialId(1, nullptr, 2, 3, BlendFunc::DISABLE);
    const uint32_t planted = command.getMaterialId();
    mesh->setTexture(texture);
    mesh->setGLProgramState(state);
    mesh->setBlendFunc(mesh->getBlendFunc());
    mesh->setIndexData(mesh->getIndexData());
    EXPECT_EQ(command.getMaterialId(), planted);

    // One differing blend member is a change.
    mesh->setBlendFunc({mesh->getBlendFunc().src, GL_ONE});
    EXPECT_NE(command.getMaterialId(), planted);

    // A texture path that cannot be loaded clears the texture.
    mesh->setTexture("no/such/texture.png");
    EXPECT_EQ(mesh->getTexture(), nullptr);
    EXPECT_EQ(texture->getReferenceCount(), 1u);
}

TEST_F(MeshTest, VisibilityChangesCallBackOnce) {
    Mesh* mesh = Mesh::create("box", vertexData->getMeshIndexDataByIndex(0));
    int calls = 0;
    mesh->setVisibilityCallback([&calls] { ++calls; });
    mesh->setVisible(false);
    mesh->setVisible(false);
    EXPECT_FALSE(mesh->isVisible());
    EXPECT_EQ(calls, 1);
}

TEST_F(MeshTest, QueriesAnswerFromThePartAndNothingWithoutOne) {
    Mesh* mesh = Mesh::create("box", vertexData->getMeshIndexDataByIndex(0));
    EXPECT_EQ(mesh->getMeshVertexAttribCount(), 3);
    EXPECT_EQ(mesh->getMeshVertexAttribute(1).vertexAttrib, kNormal);
    EXPECT_EQ(mesh->getVertexSizeInBytes(), 32);
    EXPECT_EQ(mesh->getIndexCount(), 36);
    EXPECT_EQ(mesh->getIndexFormat(), static_cast<GLenum>(GL_UNSIGNED_SHORT));
    EXPECT_EQ(mesh->getAABB()._max, Vec3(1, 2, 3));

    Mesh* empty = Mesh::create("none", nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getMeshVertexAttribCount(), 0);
    EXPECT_EQ(empty->getMeshVertexAttribute(0).attribSizeBytes, 0);
    EXPECT_EQ(mesh->getMeshVertexAttribute(7).attribSizeBytes, 0);
    EXPECT_EQ(empty->getVertexBufferName(), 0u);
    EXPECT_EQ(empty->getIndexCount(), 0);
}

// The box of a skinned mesh is placed by the skin's root bone: the farthest ancestor of its first
// bone that is still in the skin.
TEST_F(MeshTest, ASkinnedMeshsBoxFollowsItsRootBone) {
    std::vector<std::unique_ptr<NodeData>> records;
    auto hip = node("hip", translation(10, 0, 0));
    auto spine = node("spine", translation(0, 5, 0));
    spine->children.push_back(node("neck", translation(0, 1, 0)));
    hip->children.push_back(std::move(spine));
    records.push_back(std::move(hip));
    Skeleton3D* skeleton = Skeleton3D::create(records);
    ASSERT_NE(skeleton, nullptr);
    skeleton->updateBoneMatrix();
    struct Case {
        std::vector<std::string> bones;
        float minY;  // of the box (-2 .. 2 in y at rest)
    };
    // neck's parent spine is in the skin, hip is not: root spine at (10, 5); all three: root hip.
    const Case cases[] = {{{"neck", "spine"}, 3.0f}, {{"neck", "spine", "hip"}, -2.0f}, {{"neck"}, 4.0f}};
    for (const Case& c : cases) {
        Mesh* mesh = Mesh::create("box", vertexData->getMeshIndexDataByIndex(0));
        mesh->setSkin(MeshSkin::create(skeleton, c.bones, std::vector<Mat4>(c.bones.size())));
        EXPECT_NEAR(mesh->getAABB()._min.y, c.minY, 1e-4f) << c.bones.size() << " bones";
        EXPECT_NEAR(mesh->getAABB()._min.x, 9.0f, 1e-4f);
    }
}

}  // namespace mesh_tests
}  // namespace bolt
