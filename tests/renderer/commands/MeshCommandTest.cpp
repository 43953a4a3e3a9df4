#include <gtest/gtest.h>

#include <vector>

#include "bolt/renderer/VertexBuffer.h"
#include "bolt/renderer/commands/MeshCommand.h"
#include "tests/renderer/RendererTestSupport.h"

namespace bolt {
namespace mesh_command_tests {

using namespace renderer_test;

// The running scene's lights as the scene library would report them.
std::vector<RendererLight>& sceneLights() {
    // Static, so that the hook lambdas, which capture nothing, can reach it. It outlives each
    // test, and SetUp empties it.
    static std::vector<RendererLight> lights;
    return lights;
}

// The flag is the bit that a mesh's light mask has to contain for the light to reach it.
RendererLight light(int type, const Color3B& color, float intensity = 1.0f, uint32_t flag = 1,
                    bool enabled = true) {
    RendererLight l;
    l.type = type;
    l.color = color;
    l.intensity = intensity;
    l.lightFlag = flag;
    l.enabled = enabled;
    l.worldDirection = Vec3(0, 0, -2);  // straight at the mesh, not normalised
    l.range = 1000.0f;
    return l;
}

// Provides a lit scene and one indexed square that every drawing test shares.
class MeshCommandTest : public RenderingTest {
protected:
    // The base SetUp has to come first: it ends any running scene and installs empty scene hooks,
    // so it would undo both steps below if it ran after them.
    void SetUp() override {
        RenderingTest::SetUp();
        runStandInScene();
        sceneLights().clear();
        RendererSceneHooks hooks;
        hooks.getLightCount = [](Scene*) { return sceneLights().size(); };
        hooks.getLight = [](Scene*, std::size_t i, RendererLight* out) {
            *out = sceneLights()[i];
            return true;
        };
        installRendererSceneHooks(hooks);

        // A 200x200 square facing +Z at (100, 100): position and normal, 24 bytes a vertex.
        const float vertices[] = {100, 100, 0, 0, 0, 1, 300, 100, 0, 0, 0, 1,
                                  100, 300, 0, 0, 0, 1, 300, 300, 0, 0, 0, 1};
        // Two triangles that share the diagonal from vertex 1 to vertex 2. Both wind
        // counter-clockwise seen from +Z, which the culling test relies on.
        const uint16_t indices[] = {0, 1, 2, 2, 1, 3};
        vertexBuffer = VertexBuffer::create(24, 4);
        indexBuffer = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 6);
        ASSERT_NE(vertexBuffer, nullptr);
        ASSERT_NE(indexBuffer, nullptr);
        ASSERT_TRUE(vertexBuffer->uploadVertices(vertices, 4, 0));
        ASSERT_TRUE(indexBuffer->uploadIndices(indices, 6, 0));
    }

    // Makes a separate state for the program and sets its attributes for the 24-byte vertex: the
    // position at byte 0 and the normal after its three floats, at byte 12. The pointers are
    // offsets into the bound vertex buffer, not addresses.
    GLProgramState* meshState(const char* programKey) {
        GLProgram* program = GLProgramCache::getInstance()->getGLProgram(programKey);
        EXPECT_NE(program, nullptr);
        GLProgramState* state = GLProgramState::create(program);
        state->setVertexAttribPointer("a_position", 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(0));
        state->setVertexAttribPointer("a_normal", 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(12));
        return state;
    }

    // Fills an opaque command for the square, moved right by x pixels. The command refers to the
    // fixture's buffers by GL name, so those buffers have to live until it is drawn.
    void initMesh(MeshCommand& mesh, GLProgramState* state, const Vec4& tint, float x = 0.0f) {
        Mat4 modelView;
        Mat4::createTranslation(x, 0, 0, &modelView);
        mesh.init(0, 0, state, BlendFunc::DISABLE, vertexBuffer->getBufferName(),
                  indexBuffer->getBufferName(), GL_TRIANGLES, GL_UNSIGNED_SHORT, 6, modelView, 0);
        mesh.setTintColor(tint);
        mesh.setTransparency(false);
        // Receives the same texture, state, buffers and blend as init above. Meshes given the same
        // state therefore get the same material id, whatever their tint or position.
        mesh.computeMaterialId(0, state, vertexBuffer->getBufferName(), indexBuffer->getBufferName(),
                               BlendFunc::DISABLE);
    }

    // Clears the frame, draws one mesh and returns the pixel at the middle of the square, which
    // spans 100 to 300 on both axes. The command is local, so the queue is drawn before returning.
    Color4B drawAlone(GLProgramState* state, const Vec4& tint, uint32_t lightMask = 0xFFFFFFFFu) {
        MeshCommand mesh;
        initMesh(mesh, state, tint);
        mesh.setLightMask(lightMask);
        renderer->clearFrame();
        renderer->queueCommand(&mesh);
        renderer->drawAllQueues();
        return pixel(200, 200);
    }

    VertexBuffer* vertexBuffer = nullptr;
    IndexBuffer* indexBuffer = nullptr;
};

TEST_F(MeshCommandTest, AnIndexedMeshIsDrawnInItsTintColour) {
    GLProgramState* state = meshState(GLProgram::SHADER_3D_POSITION);
    MeshCommand mesh;
    initMesh(mesh, state, Vec4(0, 1, 0, 1));
    EXPECT_TRUE(mesh.is3D());
    renderer->queueCommand(&mesh);
    renderer->drawAllQueues();
    EXPECT_TRUE(colorNear(pixel(200, 200), kGreen));
    // A point near the top edge is lit as well, while x = 350 lies beyond the right edge at 300
    // and keeps the clear colour.
    EXPECT_TRUE(colorNear(pixel(150, 290), kGreen));
    EXPECT_TRUE(colorNear(pixel(350, 200), kBlack));
    EXPECT_EQ(renderer->getDrawCallCount(), 1);
    // The count is of indices, 6, not of the 4 vertices stored.
    EXPECT_EQ(renderer->getDrawnVertexCount(), 6);
}

// The squares are shifted by 0, 250 and 500 so that they do not overlap; their middles are at x =
// 200, 450 and 700.
TEST_F(MeshCommandTest, MeshesOfOneMaterialBatchAndTransparentOnesDrawAlone) {
    GLProgramState* state = meshState(GLProgram::SHADER_3D_POSITION);
    MeshCommand first, second, transparent;
    initMesh(first, state, Vec4(1, 0, 0, 1));
    initMesh(second, state, Vec4(0, 1, 0, 1), 250);
    initMesh(transparent, state, Vec4(0, 0, 1, 1), 500);
    transparent.setTransparency(true);
    ASSERT_EQ(first.getMaterialId(), second.getMaterialId());
    // Transparency is not part of the material id. The transparent mesh stays out of the batch
    // only because of its skip flag.
    ASSERT_EQ(first.getMaterialId(), transparent.getMaterialId());
    EXPECT_TRUE(transparent.isSkipBatching());
    for (MeshCommand* mesh : {&first, &second, &transparent}) renderer->queueCommand(mesh);
    renderer->drawAllQueues();
    // Each mesh of the batch keeps its own tint and model-view.
    EXPECT_TRUE(colorNear(pixel(200, 200), kRed));
    EXPECT_TRUE(colorNear(pixel(450, 200), kGreen));
    EXPECT_TRUE(colorNear(pixel(700, 200), kBlue));
    // Batching does not merge geometry: each mesh still has its own draw call, with 3 * 6 = 18
    // indices in total.
    EXPECT_EQ(renderer->getDrawCallCount(), 3);
    EXPECT_EQ(renderer->getDrawnVertexCount(), 18);
}

TEST_F(MeshCommandTest, FaceCullingIsAppliedForTheDrawAndPutBackAfter) {
    GLProgramState* state = meshState(GLProgram::SHADER_3D_POSITION);
    struct Case {
        bool culling;
        GLenum face;
        bool visible;
    };
    // The square's triangles wind counter-clockwise: they are front faces.
    const Case cases[] = {{false, GL_FRONT, true}, {true, GL_BACK, true}, {true, GL_FRONT, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "culling " << c.culling << ", face " << c.face);
        // Sets a known state before each case, culling off and back faces selected, so the checks
        // after the draw can tell whether the command put it back. The last case is the strictest,
        // since its draw needs both values changed.
        glDisable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        MeshCommand mesh;
        initMesh(mesh, state, Vec4(1, 1, 1, 1));
        mesh.enableFaceCulling(c.culling);
        mesh.setCulledFace(c.face);
        renderer->clearFrame();
        renderer->queueCommand(&mesh);
        renderer->drawAllQueues();
        EXPECT_TRUE(colorNear(pixel(200, 200), c.visible ? kWhite : kBlack));
        EXPECT_EQ(glIsEnabled(GL_CULL_FACE), GL_FALSE);
        GLint face = 0;
        glGetIntegerv(GL_CULL_FACE_MODE, &face);
        EXPECT_EQ(face, GL_BACK);
    }
}

// The program here uses no direction, so only ambient lights can brighten the mesh.
TEST_F(MeshCommandTest, UnlitMeshesTakeOnlyAmbientLight) {
    GLProgramState* state = meshState(GLProgram::SHADER_3D_POSITION);
    struct Case {
        const char* name;
        std::vector<RendererLight> lights;
        uint32_t mask;
        Color4B expected;
    };
    // The tint shows unchanged only when the scene has no lights at all; once it has some, a mesh
    // that none of them reaches is black. In the sum, red is 100 + 50 * 2 = 200 and blue is 40 * 2
    // = 80. In the mask case, flag 2 and mask 1 share no bit, so the light is left out.
    const Case cases[] = {
        {"no lights: the tint", {}, 0xFFFFFFFFu, kWhite},
        {"ambient",
         {light(RendererLight::AMBIENT, Color3B(255, 128, 0))},
         0xFFFFFFFFu,
         Color4B(255, 128, 0, 255)},
        {"two ambients add",
         {light(RendererLight::AMBIENT, Color3B(100, 0, 0)),
          light(RendererLight::AMBIENT, Color3B(50, 0, 40), 2.0f)},
         0xFFFFFFFFu,
         Color4B(200, 0, 80, 255)},
        {"lights but no ambient: black",
         {light(RendererLight::DIRECTIONAL, Color3B(255, 255, 255))},
         0xFFFFFFFFu,
         kBlack},
        {"ambient outside the mask",
         {light(RendererLight::AMBIENT, Color3B(255, 255, 255), 1.0f, 2)},
         1u,
         kBlack},
        {"disabled ambient",
         {light(RendererLight::AMBIENT, Color3B(255, 255, 255), 1.0f, 1, false)},
         0xFFFFFFFFu,
         kBlack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sceneLights() = c.lights;
        EXPECT_TRUE(colorNear(drawAlone(state, Vec4(1, 1, 1, 1), c.mask), c.expected));
    }
}

TEST_F(MeshCommandTest, LitMeshesTakeTheLightsUpToTheConfiguredLimits) {
    // The cases below are written for a limit of one directional light; with a higher limit the
    // second light would add green to the expected red.
    ASSERT_EQ(Configuration::getInstance()->getMaxDirectionalLights(), 1);
    GLProgramState* state = meshState(GLProgram::SHADER_3D_POSITION_NORMAL);
    ASSERT_NE(state->getVertexAttribsFlags() & (1u << 6), 0u);
    struct Case {
        const char* name;
        std::vector<RendererLight> lights;
        Color4B expected;
    };
    RendererLight away = light(RendererLight::DIRECTIONAL, Color3B(255, 255, 255));
    // Points along the square's normal, so the light comes from behind the face and its diffuse
    // part is zero.
    away.worldDirection = Vec3(0, 0, 3);
    // The light helper's direction has length 2 and meets the normal head on. The half-intensity
    // case therefore also shows that the length is normalised away: 255 * 0.5 gives about 128,
    // where an unnormalised direction would double it to full blue.
    const Case cases[] = {
        {"one directional", {light(RendererLight::DIRECTIONAL, Color3B(255, 0, 0))}, kRed},
        {"only the first directional fits",
         {light(RendererLight::DIRECTIONAL, Color3B(255, 0, 0)),
          light(RendererLight::DIRECTIONAL, Color3B(0, 255, 0))},
         kRed},
        {"a disabled light leaves its slot free",
         {light(RendererLight::DIRECTIONAL, Color3B(255, 0, 0), 1.0f, 1, false),
          light(RendererLight::DIRECTIONAL, Color3B(0, 255, 0))},
         kGreen},
        {"intensity scales the colour",
         {light(RendererLight::DIRECTIONAL, Color3B(0, 0, 255), 0.5f)},
         Color4B(0, 0, 128, 255)},
        {"ambient adds to diffuse",
         {light(RendererLight::AMBIENT, Color3B(0, 0, 255)),
          light(RendererLight::DIRECTIONAL, Color3B(255, 0, 0))},
         Color4B(255, 0, 255, 255)},
        {"a light from behind does nothing", {away}, kBlack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sceneLights() = c.lights;
        EXPECT_TRUE(colorNear(drawAlone(state, Vec4(1, 1, 1, 1)), c.expected));
    }
}

// An opaque mesh batches and writes depth, and a transparent one does neither. Forcing depth
// writes brings back only the writes, so a transparent mesh still skips batching.
TEST(MeshCommandRecord, TransparencyDecidesBatchingAndDepthWrites) {
    struct Case {
        bool forceDepthWrite;
        bool transparent;
        bool skip, depthWrite;
    };
    const Case cases[] = {{false, true, true, false}, {false, false, false, true}, {true, true, true, true}};
    for (const Case& c : cases) {
        MeshCommand mesh;
        EXPECT_EQ(mesh.getType(), RenderCommand::Type::MESH_COMMAND);
        // Set before the transparency in every case; the opposite order is not covered here.
        mesh.forceDepthWrite(c.forceDepthWrite);
        mesh.setTransparency(c.transparent);
        EXPECT_EQ(mesh.isTransparent(), c.transparent);
        EXPECT_EQ(mesh.isSkipBatching(), c.skip);
        EXPECT_EQ(mesh.isDepthWriteEnabled(), c.depthWrite);
    }
}

TEST(MeshCommandRecord, TheMaterialIdCoversTextureStateBuffersAndBlend) {
    // Only the addresses of these ints serve as states. Computing the id must use the pointer's
    // value and never read through it.
    int stateA, stateB;
    auto* a = reinterpret_cast<GLProgramState*>(&stateA);
    auto* b = reinterpret_cast<GLProgramState*>(&stateB);
    MeshCommand reference;
    const uint32_t id = reference.computeMaterialId(3, a, 4, 5, BlendFunc::DISABLE);
    EXPECT_EQ(reference.getMaterialId(), id);
    struct Case {
        GLuint texture;
        GLProgramState* state;
        GLuint vertexBuffer, indexBuffer;
        BlendFunc blend;
        bool same;
    };
    // The first case repeats the reference inputs. The others each change a single argument, so an
    // input left out of the id would make its case fail.
    const Case cases[] = {
        {3, a, 4, 5, BlendFunc::DISABLE, true},         {9, a, 4, 5, BlendFunc::DISABLE, false},
        {3, b, 4, 5, BlendFunc::DISABLE, false},        {3, a, 9, 5, BlendFunc::DISABLE, false},
        {3, a, 4, 9, BlendFunc::DISABLE, false},        {3, a, 4, 5, BlendFunc::ADDITIVE, false},
        {3, a, 4, 5, BlendFunc{GL_ONE, GL_ONE}, false},
    };
    for (const Case& c : cases) {
        MeshCommand mesh;
        // Compares ids from two different commands, so the id has to depend on the arguments alone
        // and not on the command object.
        EXPECT_EQ(mesh.computeMaterialId(c.texture, c.state, c.vertexBuffer, c.indexBuffer, c.blend) == id,
                  c.same);
    }
}

}  // namespace mesh_command_tests
}  // namespace bolt
