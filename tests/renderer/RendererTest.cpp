/*
 * Exercises the renderer end to end: commands are queued, drawn, and judged by the pixels read
 * back, the draw and vertex counts, the GL state, the log, or the order in which callbacks ran.
 * The fixture's helpers build and queue quad and custom commands and own them, while tests that
 * need other kinds of command build those locally and must keep them alive until drawAllQueues
 * returns. Queuing comes first, because a command is filed by its global z, its 3D and transparent
 * flags and the currently pushed queue group, and drawAllQueues then walks the lists and leaves
 * them empty. Table-driven tests reuse one renderer for all their rows, so they reset whatever the
 * next row measures.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/renderer/commands/BatchCommand.h"
#include "bolt/renderer/commands/CustomCommand.h"
#include "bolt/renderer/commands/GroupCommand.h"
#include "bolt/renderer/commands/QuadCommand.h"
#include "bolt/renderer/commands/TrianglesCommand.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureAtlas.h"
#include "tests/renderer/RendererTestSupport.h"

namespace bolt {
namespace renderer_tests {

using namespace renderer_test;

// Owns what the queued commands point to, so a test can queue from a temporary list or a lambda
// and forget about it until the draw. Nothing is removed between frames; commands from earlier
// rows of a table simply stay allocated until the fixture goes.
class RendererTest : public RenderingTest {
protected:
    // Quad commands live as long as the fixture: the renderer keeps pointers until the frame ends.
    QuadCommand* addQuads(float globalZ, GLuint texture, const BlendFunc& blend,
                          std::vector<ColorTexQuad> quads, GLProgramState* state = nullptr) {
        // The quads are moved into fixture storage before init takes their address; a pointer into
        // the by-value parameter would dangle once this helper returns.
        _quadData.push_back(std::make_unique<std::vector<ColorTexQuad>>(std::move(quads)));
        _quadCommands.push_back(std::make_unique<QuadCommand>());
        QuadCommand* command = _quadCommands.back().get();
        std::vector<ColorTexQuad>& data = *_quadData.back();
        // A null state stands for the shared quad state, so quads queued without one can batch
        // with each other when texture and blend also match.
        command->init(globalZ, texture, state ? state : quadState(), blend, data.data(),
                      static_cast<ssize_t>(data.size()), Mat4::IDENTITY);
        renderer->queueCommand(command);
        return command;
    }

    // Filing into the lists happens when queued, so the transparent flag is set first.
    CustomCommand* addCustom(float globalZ, std::function<void()> callback, uint32_t flags = 0,
                             bool transparent = true, const Mat4& modelView = Mat4::IDENTITY) {
        // Callbacks usually capture locals of the test by reference, so the draw that runs them
        // has to happen before the test body ends.
        _customCommands.push_back(std::make_unique<CustomCommand>());
        CustomCommand* command = _customCommands.back().get();
        command->setTransparent(transparent);
        command->init(globalZ, modelView, flags);
        command->func = std::move(callback);
        renderer->queueCommand(command);
        return command;
    }

    // Each element is a separate heap object, so the outer vectors can grow without moving
    // anything the renderer has an address for. This one is declared ahead of the commands and is
    // therefore destroyed after them.
    std::vector<std::unique_ptr<std::vector<ColorTexQuad>>> _quadData;
    std::vector<std::unique_ptr<QuadCommand>> _quadCommands;
    std::vector<std::unique_ptr<CustomCommand>> _customCommands;
};

// ---- drawing order ----

TEST_F(RendererTest, HigherGlobalZDrawsOnTopWhateverTheQueueOrder) {
    struct Case {
        float redZ, greenZ;
        bool redFirst;
        Color4B onTop;
    };
    // In the first row red is queued first and must still cover green, which drawing in plain
    // queue order would get wrong. The rows pair negative, zero and positive z values, and the
    // last one keeps both commands below zero.
    const Case cases[] = {
        {1, -1, true, kRed},  {1, -1, false, kRed}, {-1, 1, true, kGreen},
        {0, 2, true, kGreen}, {0, -3, false, kRed}, {-5, -2, true, kGreen},
    };
    const GLuint white = solidTexture(kWhite);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "red z " << c.redZ << ", green z " << c.greenZ);
        // Without a clear, pixels from the previous row would still be there to satisfy or spoil
        // the checks.
        renderer->clearFrame();
        const auto red = [&] {
            addQuads(c.redZ, white, BlendFunc::DISABLE, {makeQuad(100, 100, 200, 200, kRed)});
        };
        const auto green = [&] {
            addQuads(c.greenZ, white, BlendFunc::DISABLE, {makeQuad(200, 200, 200, 200, kGreen)});
        };
        if (c.redFirst) {
            red();
            green();
        } else {
            green();
            red();
        }
        renderer->drawAllQueues();
        // Red spans 100 to 300 and green 200 to 400 on both axes, so (250, 250) lies in the
        // overlap and shows the draw order. The next two points lie in one square each and show
        // that both were drawn. Blending is off, so the later quad replaces the earlier one
        // outright.
        EXPECT_TRUE(colorNear(pixel(250, 250), c.onTop));
        EXPECT_TRUE(colorNear(pixel(150, 150), kRed));
        EXPECT_TRUE(colorNear(pixel(350, 350), kGreen));
    }
}

// ---- batching ----

TEST_F(RendererTest, QuadsOfOneMaterialBatchAndOtherMaterialsBreakTheRun) {
    const GLuint white = solidTexture(kWhite);
    const GLuint blue = solidTexture(kBlue);
    // In the last row both commands use this very state with the same texture and blend, and two
    // draws are still expected: a state carrying a user-set uniform is not merged even with
    // itself.
    GLProgramState* uniformState =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR);
    ASSERT_NE(uniformState, nullptr);
    uniformState->setUniformVec4("u_color", Vec4(1, 1, 1, 1));

    struct Case {
        const char* name;
        // Second command's texture, blend and state (null: the quad state); whether a custom command
        // sits between the two.
        bool otherTexture;
        BlendFunc otherBlend;
        bool userUniformState;
        bool customBetween;
        int64_t drawCalls;
    };
    // Each row queues two quads and then one, so 3 * 6 = 18 vertices are expected however the run
    // is split; only the number of draw calls varies. The custom command issues no counted draw
    // itself, so its row gets 2 from the quad batches on either side.
    const Case cases[] = {
        {"same material", false, BlendFunc::DISABLE, false, false, 1},
        {"other texture", true, BlendFunc::DISABLE, false, false, 2},
        {"other blend", false, BlendFunc::ALPHA_PREMULTIPLIED, false, false, 2},
        {"custom command between", false, BlendFunc::DISABLE, false, true, 2},
        {"program with a user uniform", false, BlendFunc::DISABLE, true, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer->clearFrame();
        // The counts are compared per row, so they have to restart at zero here.
        renderer->resetDrawStats();
        GLProgramState* state = c.userUniformState ? uniformState : nullptr;
        addQuads(0, white, BlendFunc::DISABLE,
                 {makeQuad(10, 10, 50, 50, kRed), makeQuad(70, 10, 50, 50, kRed)}, state);
        bool customRan = false;
        if (c.customBetween) addCustom(0, [&] { customRan = true; });
        addQuads(0, c.otherTexture ? blue : white, c.otherBlend, {makeQuad(130, 10, 50, 50, kGreen)}, state);
        renderer->drawAllQueues();

        EXPECT_EQ(renderer->getDrawCallCount(), c.drawCalls);
        EXPECT_EQ(renderer->getDrawnVertexCount(), 18);
        EXPECT_EQ(customRan, c.customBetween);
        // The uniform-colour program ignores vertex colours: texture times u_color (white).
        const Color4B first = c.userUniformState ? kWhite : kRed;
        // The texture multiplies the vertex colour: blue (0, 0, 1) times green (0, 1, 0) gives
        // black.
        const Color4B second = c.otherTexture ? kBlack : (c.userUniformState ? kWhite : kGreen);
        EXPECT_TRUE(colorNear(pixel(35, 35), first));
        EXPECT_TRUE(colorNear(pixel(95, 35), first));
        EXPECT_TRUE(colorNear(pixel(155, 35), second));
    }
}

// Both commands use the indices 0, 1, 2. Once b's vertices sit behind a's three in the shared
// store, b's indices have to become 3, 4, 5; left as they were, they would draw the red triangle
// twice and (320, 320) would stay black.
TEST_F(RendererTest, TriangleCommandsBatchWithIndicesRebasedOntoTheSharedStore) {
    const GLuint white = solidTexture(kWhite);
    // Two separate triangles, each with indices local to its own vertices.
    ColorTexVertex first[3] = {{Vec3(10, 10, 0), kRed, Tex2F()},
                               {Vec3(110, 10, 0), kRed, Tex2F()},
                               {Vec3(10, 110, 0), kRed, Tex2F()}};
    ColorTexVertex second[3] = {{Vec3(0, 0, 0), kGreen, Tex2F()},
                                {Vec3(100, 0, 0), kGreen, Tex2F()},
                                {Vec3(0, 100, 0), kGreen, Tex2F()}};
    uint16_t indices[3] = {0, 1, 2};
    TriangleBatchCommand a, b;
    a.init(0, white, quadState(), BlendFunc::DISABLE, {first, indices, 3, 3}, Mat4::IDENTITY, 0);
    Mat4 moved;
    // Moving the vertices before they are stored is what lets commands with different transforms
    // share one draw. The corner (0, 0) lands on (300, 300) and (100, 0) on (400, 300).
    Mat4::createTranslation(300, 300, 0, &moved);  // the model-view is applied on the CPU
    b.init(0, white, quadState(), BlendFunc::DISABLE, {second, indices, 3, 3}, moved, 0);
    // Equal material ids are the condition for sharing a draw, so a mismatch stops the test here
    // rather than showing up later as a puzzling draw count.
    ASSERT_EQ(a.getMaterialId(), b.getMaterialId());
    renderer->queueCommand(&a);
    renderer->queueCommand(&b);
    renderer->drawAllQueues();

    EXPECT_EQ(renderer->getDrawCallCount(), 1);
    EXPECT_EQ(renderer->getDrawnVertexCount(), 6);
    EXPECT_TRUE(colorNear(pixel(30, 30), kRed));
    EXPECT_TRUE(colorNear(pixel(320, 320), kGreen));
    EXPECT_TRUE(colorNear(pixel(30, 320), kBlack));
}

TEST_F(RendererTest, AFullStoreIsDrawnBeforeTheNextQuadCommand) {
    const GLuint white = solidTexture(kWhite);
    // Exactly MAX_QUADS quads fill the store to its last slot. The single quad after it has the
    // same material and would otherwise have joined the batch, so the second draw call comes from
    // lack of room alone.
    addQuads(0, white, BlendFunc::DISABLE,
             std::vector<ColorTexQuad>(Renderer::MAX_QUADS, makeQuad(0, 0, 4, 4, kRed)));
    addQuads(0, white, BlendFunc::DISABLE, {makeQuad(500, 500, 20, 20, kGreen)});
    renderer->drawAllQueues();
    EXPECT_EQ(renderer->getDrawCallCount(), 2);
    EXPECT_EQ(renderer->getDrawnVertexCount(), (Renderer::MAX_QUADS + 1) * 6);
    EXPECT_TRUE(colorNear(pixel(2, 2), kRed));
    EXPECT_TRUE(colorNear(pixel(510, 510), kGreen));
}

TEST_F(RendererTest, ABatchCommandDrawsItsAtlasThroughItsModelViewBetweenBatches) {
    Texture2D* white = new Texture2D();
    const unsigned char texel[4] = {255, 255, 255, 255};
    // One opaque white texel leaves the vertex colours unchanged, so the pixels read back are the
    // colours given to makeQuad.
    ASSERT_TRUE(white->initWithRawData(texel, 4, PixelFormat::RGBA8888, 1, 1, Size(1, 1)));
    auto* atlas = new TextureAtlas();
    // There is room for four quads but only two are set, and only those two are expected on
    // screen.
    ASSERT_TRUE(atlas->prepareForTexture(white, 4));
    atlas->setQuadAt(makeQuad(0, 0, 40, 40, kBlue), 0);
    atlas->setQuadAt(makeQuad(50, 0, 40, 40, kBlue), 1);
    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    ASSERT_NE(program, nullptr);

    Mat4 moved;
    Mat4::createTranslation(400, 300, 0, &moved);  // applied by the shader, not on the CPU
    // This quad and the green one below share texture, blend and state, so without the atlas
    // between them they would batch into one draw.
    addQuads(0, white->getName(), BlendFunc::DISABLE, {makeQuad(10, 10, 40, 40, kRed)});
    BatchCommand batch;
    // The batch lives on the stack and refers to the atlas, so both must last until drawAllQueues
    // has returned; that is why the releases come at the very end.
    batch.init(0, program, BlendFunc::DISABLE, atlas, moved, 0);
    EXPECT_EQ(batch.getTextureName(), white->getName());
    renderer->queueCommand(&batch);
    addQuads(0, white->getName(), BlendFunc::DISABLE, {makeQuad(100, 10, 40, 40, kGreen)});
    renderer->drawAllQueues();

    // The translation by (400, 300) puts the atlas quads at x 400 to 440 and 450 to 490, with y
    // from 300 to 340, and each point checked lies inside one of them.
    EXPECT_TRUE(colorNear(pixel(420, 320), kBlue));
    EXPECT_TRUE(colorNear(pixel(470, 320), kBlue));
    EXPECT_TRUE(colorNear(pixel(20, 20), kRed));
    EXPECT_TRUE(colorNear(pixel(110, 20), kGreen));
    // The quads around the atlas cannot share a draw across it.
    EXPECT_EQ(renderer->getDrawCallCount(), 3);
    atlas->release();
    white->release();
}

// ---- frame quads ----

TEST_F(RendererTest, FrameQuadsDrawAcrossBlocksAndTheNextFrameReusesTheirStorage) {
    const GLuint white = solidTexture(kWhite);
    // Three blocks' worth; only the first, one in the middle and the last are on screen.
    const int total = 2500;
    // Queues one frame and records the address of every slot handed out. The quad is filled in
    // after it has been queued, which works because its contents are only needed at draw time.
    // ASSERT_NE returns from this lambda only, not from the whole test.
    const auto queueFrame = [&](std::vector<ColorTexQuad*>* slots) {
        for (int i = 0; i < total; ++i) {
            ColorTexQuad* quad =
                renderer->queueFrameQuad(0, white, quadState(), BlendFunc::DISABLE, Mat4::IDENTITY, 0);
            ASSERT_NE(quad, nullptr);
            // The visible quads start at x = 100 for i = 0, 100 + 200 = 300 for i = 1200 and 100 +
            // 400 = 500 for the last, so each can be found by its own pixel. The rest lie off
            // screen but still count as drawn vertices.
            const Color4B color = i == 0 ? kRed : (i == 1200 ? kGreen : kBlue);
            *quad =
                (i == 0 || i == 1200 || i == total - 1)
                    ? makeQuad(100.0f + 200.0f * (i == 1200) + 400.0f * (i == total - 1), 100, 40, 40, color)
                    : makeQuad(-100, -100, 4, 4, kWhite);
            slots->push_back(quad);
        }
    };
    std::vector<ColorTexQuad*> first, second;
    queueFrame(&first);
    renderer->drawAllQueues();
    EXPECT_TRUE(colorNear(pixel(120, 120), kRed));
    EXPECT_TRUE(colorNear(pixel(320, 120), kGreen));
    EXPECT_TRUE(colorNear(pixel(520, 120), kBlue));
    EXPECT_EQ(renderer->getDrawnVertexCount(), total * 6);

    renderer->clearFrame();
    queueFrame(&second);
    // The vectors hold addresses, so equality means each slot was handed out again in the same
    // order.
    EXPECT_EQ(first, second);  // no new storage for a frame of the same size
    renderer->drawAllQueues();
    EXPECT_TRUE(colorNear(pixel(520, 120), kBlue));
}

TEST_F(RendererTest, FrameQuadStorageNoFrameNeedsForAWhileGoesBackToTheHeap) {
    const GLuint white = solidTexture(kWhite);
    // Runs one whole frame with the given number of quads. Trimming is counted in frames, so each
    // call moves that count on by one.
    const auto frameOf = [&](int quads) {
        for (int i = 0; i < quads; ++i) {
            ColorTexQuad* quad =
                renderer->queueFrameQuad(0, white, quadState(), BlendFunc::DISABLE, Mat4::IDENTITY, 0);
            ASSERT_NE(quad, nullptr);
            *quad = makeQuad(0, 0, 4, 4, kRed);
        }
        renderer->drawAllQueues();
    };
    const std::size_t block = Renderer::FRAME_QUAD_BLOCK;
    // Two full blocks and 100 quads more need a third block, which sets the peak that the later
    // frames stay below.
    frameOf(static_cast<int>(2 * block + 100));
    EXPECT_EQ(renderer->getFrameQuadCapacity(), 3 * block);
    // One frame of the quiet run still needs two blocks: that is what is kept.
    for (int frame = 1; frame < Renderer::FRAME_QUAD_TRIM_FRAMES; ++frame) {
        // Frame 100 asks for one quad more than a block holds and so needs two blocks, while the
        // other frames need one. The loop stops one frame short of the limit, so all three blocks
        // must still be held after it.
        frameOf(frame == 100 ? static_cast<int>(block + 1) : 10);
    }
    EXPECT_EQ(renderer->getFrameQuadCapacity(), 3 * block);
    // This frame completes the run of FRAME_QUAD_TRIM_FRAMES quiet frames. Storage drops to the
    // largest need seen during the run, two blocks, not to the single block this frame uses.
    frameOf(10);
    EXPECT_EQ(renderer->getFrameQuadCapacity(), 2 * block);
}

// ---- commands larger than the stores ----

TEST_F(RendererTest, AQuadCommandLargerThanTheStoreIsDrawnInPieces) {
    const GLuint white = solidTexture(kWhite);
    // The large command splits into a full piece of MAX_QUADS and a rest of 3000. With the small
    // command in front, that makes three draws.
    const int total = Renderer::MAX_QUADS + 3000;
    std::vector<ColorTexQuad> quads(total, makeQuad(0, 0, 4, 4, kRed));
    // The very last quad stands apart, so it shows only if the last piece is drawn.
    quads.back() = makeQuad(600, 400, 30, 30, kGreen);
    addQuads(0, white, BlendFunc::DISABLE, {makeQuad(700, 100, 20, 20, kBlue)});
    addQuads(0, white, BlendFunc::DISABLE, std::move(quads));
    renderer->drawAllQueues();

    // The small command alone (the large one does not fit beside it), a full piece, then the rest.
    EXPECT_EQ(renderer->getDrawCallCount(), 3);
    EXPECT_EQ(renderer->getDrawnVertexCount(), static_cast<int64_t>(total + 1) * 6);
    EXPECT_TRUE(colorNear(pixel(2, 2), kRed));
    EXPECT_TRUE(colorNear(pixel(615, 415), kGreen));
    EXPECT_TRUE(colorNear(pixel(710, 110), kBlue));
}

// A refused command must leave the batch untouched: the ordinary quad queued behind it still has
// to draw, in exactly one call.
TEST_F(RendererTest, TriangleCommandsThatCannotFitAreRefusedWithALogLine) {
    const GLuint white = solidTexture(kWhite);
    std::vector<ColorTexVertex> vertices(Renderer::VBO_SIZE + 1, ColorTexVertex{Vec3(), kRed, Tex2F()});
    // All these indices are 0 and so valid for any non-empty vertex array, which leaves the count
    // as the only reason to refuse the command.
    std::vector<uint16_t> indices(Renderer::INDEX_VBO_SIZE + 3, 0);
    ColorTexVertex three[3] = {{Vec3(10, 10, 0), kRed, Tex2F()},
                               {Vec3(110, 10, 0), kRed, Tex2F()},
                               {Vec3(10, 110, 0), kRed, Tex2F()}};
    // Three vertices allow the indices 0 to 2, so 3 is the first value out of range.
    uint16_t outOfRange[3] = {0, 1, 3};
    struct Case {
        const char* name;
        TriangleBatchCommand::Triangles triangles;
    };
    const Case cases[] = {
        {"too many vertices", {vertices.data(), indices.data(), Renderer::VBO_SIZE + 1, 3}},
        {"too many indices", {three, indices.data(), 3, Renderer::INDEX_VBO_SIZE + 3}},
        {"index past its vertices", {three, outOfRange, 3, 3}},
        {"negative count", {three, outOfRange, -1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renderer->clearFrame();
        renderer->resetDrawStats();
        // A new capture per row keeps a message logged for one case from satisfying the check of
        // the next.
        LogCapture log;
        TriangleBatchCommand command;
        command.init(0, white, quadState(), BlendFunc::DISABLE, c.triangles, Mat4::IDENTITY, 0);
        renderer->queueCommand(&command);
        addQuads(0, white, BlendFunc::DISABLE, {makeQuad(300, 300, 20, 20, kGreen)});
        renderer->drawAllQueues();
        EXPECT_TRUE(log.contains("refused")) << log.text();
        EXPECT_EQ(renderer->getDrawCallCount(), 1);  // only the quad that followed
        EXPECT_TRUE(colorNear(pixel(310, 310), kGreen));
        EXPECT_TRUE(colorNear(pixel(20, 20), kBlack));
    }
}

// ---- the five lists and their depth state ----

TEST_F(RendererTest, ListsRunInOrderWithTheirDepthState) {
    struct Seen {
        std::string name;
        bool depthTest;
        bool depthWrite;
    };
    std::vector<Seen> seen;
    // Builds a callback that records the GL depth state at the moment the command runs. The name
    // is captured by value because the argument is gone by then; seen is shared by all probes, so
    // its order is the drawing order.
    const auto probe = [&seen](const std::string& name) {
        return [&seen, name] {
            GLboolean mask = GL_FALSE;
            glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
            seen.push_back({name, glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, mask == GL_TRUE});
        };
    };
    struct Case {
        bool withZeroList;
        bool depthTestFor2D;
        std::vector<Seen> expected;
    };
    // The opaque and transparent rows are the same in all three cases: the 2D depth setting
    // affects only the negative, zero and positive lists.
    const Case cases[] = {
        {true,
         false,
         {{"negative", false, false},
          {"opaque", true, true},
          {"transparent", true, false},
          {"zero", false, false},
          {"positive", false, false}}},
        // Without a zero list the positive list inherits the transparent list's state.
        {false,
         false,
         {{"negative", false, false},
          {"opaque", true, true},
          {"transparent", true, false},
          {"positive", true, false}}},
        {true,
         true,
         {{"negative", true, true},
          {"opaque", true, true},
          {"transparent", true, false},
          {"zero", true, true},
          {"positive", true, true}}},
    };
    constexpr uint32_t k3D = RenderCommand::FLAGS_RENDER_AS_3D;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "zero list " << c.withZeroList << ", 2D depth " << c.depthTestFor2D);
        seen.clear();
        renderer->setDepthTest(c.depthTestFor2D);
        // Set after setDepthTest, so the state the queue finds, and must put back, is known
        // whatever that call does to GL.
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        // Queued in the reverse of the drawing order.
        addCustom(3, probe("positive"));
        if (c.withZeroList) addCustom(0, probe("zero"));
        // The 3D flag is what separates these two from the zero command, since all three have
        // global z 0; the transparent flag then chooses between the two 3D lists.
        addCustom(0, probe("transparent"), k3D, true);
        addCustom(0, probe("opaque"), k3D, false);
        addCustom(-2, probe("negative"));
        renderer->drawAllQueues();

        // A size mismatch has to end the test, because the loop below indexes both vectors
        // together.
        ASSERT_EQ(seen.size(), c.expected.size());
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].name, c.expected[i].name);
            EXPECT_EQ(seen[i].depthTest, c.expected[i].depthTest) << seen[i].name;
            EXPECT_EQ(seen[i].depthWrite, c.expected[i].depthWrite) << seen[i].name;
        }
        // The queue puts back the state it found.
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_FALSE);
        // Starts as the opposite of the expected value, so the check passes only if the query
        // really wrote to it.
        GLboolean mask = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
        EXPECT_EQ(mask, GL_FALSE);
    }
    renderer->setDepthTest(false);
}

TEST_F(RendererTest, TransparentCommandsDrawFarthestFirstAndOpaqueOnesInQueueOrder) {
    // A camera at the origin looking down -Z: the depth of a model-view is minus its z translation.
    static int camera;
    RendererSceneHooks hooks;
    hooks.getVisitingCamera = [] { return reinterpret_cast<Camera*>(&camera); };
    // Element 14 of the column-major matrix is the z translation, so at(-30) has depth 30.
    hooks.getDepthInView = [](const Camera*, const Mat4& modelView) { return -modelView.m[14]; };
    installRendererSceneHooks(hooks);

    std::vector<std::string> order;
    const auto at = [](float z) {
        Mat4 m;
        Mat4::createTranslation(0, 0, z, &m);
        return m;
    };
    const auto note = [&order](const char* name) { return [&order, name] { order.push_back(name); }; };
    constexpr uint32_t k3D = RenderCommand::FLAGS_RENDER_AS_3D;
    // The transparent depths are queued as 10, 30, 20 and must run as 30, 20, 10. The opaque ones,
    // 50 and then 5, keep their queue order and run before all of them.
    addCustom(0, note("near"), k3D, true, at(-10));
    addCustom(0, note("opaque far"), k3D, false, at(-50));
    addCustom(0, note("far"), k3D, true, at(-30));
    addCustom(0, note("opaque near"), k3D, false, at(-5));
    addCustom(0, note("middle"), k3D, true, at(-20));
    renderer->drawAllQueues();
    EXPECT_EQ(order, (std::vector<std::string>{"opaque far", "opaque near", "far", "middle", "near"}));
}

// ---- group commands ----

TEST_F(RendererTest, AGroupDrawsItsQueueAtItsOwnPositionInTheParent) {
    std::vector<std::string> order;
    const auto note = [&order](const char* name) { return [&order, name] { order.push_back(name); }; };
    GroupCommand group(renderer);
    // A group needs a queue of its own; with id 0 its children would be filed in the main queue.
    ASSERT_GT(group.getRenderQueueId(), 0);
    addCustom(1, note("parent positive"));
    group.init(0);
    // The group is queued before its own queue is pushed, so it is filed in the parent. Commands
    // queued between push and pop go to the group, and the pop must follow before anything else is
    // meant for the parent.
    renderer->queueCommand(&group);
    renderer->pushQueueGroup(group.getRenderQueueId());
    addCustom(2, note("child positive"));
    addCustom(-1, note("child negative"));
    addCustom(0, note("child zero"));
    renderer->popQueueGroup();
    addCustom(0, note("parent zero after"));
    addCustom(-1, note("parent negative"));
    renderer->drawAllQueues();
    // The group stands first in the parent's zero list, so its whole queue runs there, the child
    // with z 2 included, before the parent's next zero command. Global z orders commands only
    // within their own queue.
    EXPECT_EQ(order, (std::vector<std::string>{"parent negative", "child negative", "child zero",
                                               "child positive", "parent zero after", "parent positive"}));
    // Every queue is empty after the frame.
    for (std::size_t q = 0; q < renderer->getRenderQueueCount(); ++q) {
        EXPECT_EQ(renderer->getRenderQueue(static_cast<int32_t>(q)).size(), 0u);
    }
}

TEST_F(RendererTest, AGroupThatContainsItselfIsSkippedWithALogLine) {
    LogCapture log;
    GroupCommand group(renderer);
    bool drawn = false;
    group.init(0);
    renderer->pushQueueGroup(group.getRenderQueueId());
    // Drawing goes from the main queue to outer, then to group, and there meets group again. Only
    // that inner entry is skipped: the custom command queued after it in the same queue must still
    // run.
    renderer->queueCommand(&group);  // inside its own queue
    addCustom(0, [&] { drawn = true; });
    renderer->popQueueGroup();
    GroupCommand outer(renderer);
    outer.init(0);
    renderer->queueCommand(&outer);
    renderer->pushQueueGroup(outer.getRenderQueueId());
    renderer->queueCommand(&group);
    renderer->popQueueGroup();
    renderer->drawAllQueues();
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(log.contains("contains itself")) << log.text();
}

// ---- frame life cycle ----

TEST_F(RendererTest, CommandsQueuedBeforeTheGLViewIsAttachedAreDroppedUnseen) {
    // A second renderer that never gets a GL view. Drawing must still empty its queue, so that old
    // command pointers are not kept for a later frame.
    Renderer detached;
    bool ran = false;
    CustomCommand command;
    command.init(0);
    command.func = [&] { ran = true; };
    detached.queueCommand(&command);
    detached.resetDrawStats();
    detached.drawAllQueues();
    EXPECT_FALSE(ran);
    EXPECT_EQ(detached.getRenderQueue(0).size(), 0u);
    EXPECT_EQ(detached.getDrawCallCount(), 0);
}

TEST_F(RendererTest, ACommandThatAsksForANestedDrawIsRefused) {
    LogCapture log;
    int runs = 0;
    addCustom(0, [&] {
        ++runs;
        // Called while the outer draw is still walking the queues. If it were accepted, this same
        // command could run again, which the count of 1 rules out.
        renderer->drawAllQueues();
    });
    renderer->drawAllQueues();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(log.contains("while drawing")) << log.text();
}

TEST_F(RendererTest, ClearFrameUsesTheClearColourAndLeavesDepthWritesOff) {
    renderer->setClearColor(Color4F(0, 0, 1, 1));
    renderer->clearFrame();
    EXPECT_TRUE(colorNear(pixel(480, 320), kBlue));
    GLboolean mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_FALSE);
}

// ---- culling ----

TEST_F(RendererTest, OnlyTheDefaultCameraCulls) {
    static int defaultCamera, otherCamera;
    // Static so that the captureless hook below can read it, and so that the test can switch
    // cameras later without installing the hooks again.
    static Camera* visiting = nullptr;
    const auto at = [](float x, float y) {
        Mat4 m;
        Mat4::createTranslation(x, y, 0, &m);
        return m;
    };
    const Size size(100, 100);
    // No scene library: nothing is culled.
    EXPECT_TRUE(renderer->isInsideView(at(5000, 5000), size));

    RendererSceneHooks hooks;
    hooks.getVisitingCamera = [] { return visiting; };
    hooks.getDefaultCamera = [](Scene*) { return reinterpret_cast<Camera*>(&defaultCamera); };
    installRendererSceneHooks(hooks);
    visiting = reinterpret_cast<Camera*>(&defaultCamera);
    struct Case {
        float x, y;
        bool inside;
    };
    // The view is 960 by 640 and the node 100 by 100 from its origin. At x = -99 its right edge is
    // at 1 and one unit still shows; at -100 the edge only touches 0, which counts as outside.
    // Likewise 959 is inside and 960 is not.
    const Case cases[] = {
        {100, 100, true},  {-99, 0, true},    {-100, 0, false}, {959, 639, true},
        {960, 100, false}, {100, 640, false}, {0, -101, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(renderer->isInsideView(at(c.x, c.y), size), c.inside) << c.x << ", " << c.y;
    }
    // A scaled node reaches farther.
    Mat4 scaled = at(-150, 0);
    // Doubling the size puts the right edge at -150 + 200 = 50, inside the view; unscaled it would
    // be at -50 and the node would be culled.
    scaled.scale(2, 2, 1);
    EXPECT_TRUE(renderer->isInsideView(scaled, size));

    // While the running scene is seen through another camera, nothing is culled.
    runStandInScene();
    EXPECT_FALSE(renderer->isInsideView(at(5000, 5000), size));
    // Only the visiting camera changes here, so the opposite answer for the same far-off node
    // comes from the camera alone.
    visiting = reinterpret_cast<Camera*>(&otherCamera);
    EXPECT_TRUE(renderer->isInsideView(at(5000, 5000), size));
}

}  // namespace renderer_tests
}  // namespace bolt
