/*
 * Checks the bookkeeping that decides what order commands are drawn in and which can share a draw.
 * Commands are initialised, added by raw pointer to a queue that files them by global z and 3D
 * flag, then sorted and cleared, as over a frame. Group commands borrow queue ids from a renderer
 * and give them back on destruction. Quad commands derive a material id from texture, program
 * state and blend function, with 0 meaning that the quads must not be merged with others. The
 * queue tests need no GL program; the material tests use a rendering fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/RendererSceneHooks.h"
#include "bolt/renderer/commands/CustomCommand.h"
#include "bolt/renderer/commands/GroupCommand.h"
#include "bolt/renderer/commands/QuadCommand.h"
#include "bolt/renderer/commands/RenderQueue.h"
#include "tests/renderer/RendererTestSupport.h"

namespace bolt {
namespace render_command_tests {

using namespace renderer_test;

// ---- base record ----

TEST(RenderCommandTest, ANewCommandIsTransparent2DAndBatchable) {
    CustomCommand command;
    EXPECT_EQ(command.getType(), RenderCommand::Type::CUSTOM_COMMAND);
    EXPECT_TRUE(command.isTransparent());
    EXPECT_FALSE(command.isSkipBatching());
    EXPECT_FALSE(command.is3D());
    EXPECT_EQ(command.getDepth(), 0.0f);
}

// The second init runs on a command whose depth is already 10, which separates the three outcomes:
// depth recomputed, depth kept because no camera is visiting, and depth reset to 0 because the 3D
// flag is absent. The locals are static so that the captureless hook lambdas can reach them.
TEST(RenderCommandTest, InitTakesTheDepthFromTheVisitingCameraOnlyFor3D) {
    static int camera;
    static bool cameraVisiting = false;
    RendererSceneHooks hooks;
    // The address of an int stands in for a camera. That works because the depth hook below
    // ignores its camera argument and reads just the z translation, m[14], of the model-view.
    hooks.getVisitingCamera = [] { return cameraVisiting ? reinterpret_cast<Camera*>(&camera) : nullptr; };
    hooks.getDepthInView = [](const Camera*, const Mat4& modelView) { return 7.0f - modelView.m[14]; };
    installRendererSceneHooks(hooks);

    Mat4 modelView;
    Mat4::createTranslation(0, 0, -3, &modelView);
    struct Case {
        bool visiting;
        uint32_t flags;
        float z;  // translation of the second model-view
        bool is3D;
        float depth;  // starting from a command whose depth is 10
    };
    // With the hook's 7 - z, the first row gives 7 - (-5) = 12 and the last 7 - (-1) = 8. The last
    // row also sets an extra flag bit, so testing the flags for equality with the 3D flag instead
    // of masking would fail.
    const Case cases[] = {
        {true, RenderCommand::FLAGS_RENDER_AS_3D, -5.0f, true, 12.0f},
        {false, RenderCommand::FLAGS_RENDER_AS_3D, -50.0f, true, 10.0f},  // no camera: depth kept
        {true, 0, -5.0f, false, 0.0f},
        {true, RenderCommand::FLAGS_RENDER_AS_3D | 1u, -1.0f, true, 8.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "visiting " << c.visiting << ", flags " << c.flags);
        CustomCommand command;
        cameraVisiting = true;
        command.init(1.0f, modelView, RenderCommand::FLAGS_RENDER_AS_3D);  // depth 7 - (-3) = 10
        ASSERT_EQ(command.getDepth(), 10.0f);
        cameraVisiting = c.visiting;
        Mat4 other;
        Mat4::createTranslation(0, 0, c.z, &other);
        command.init(2.5f, other, c.flags);
        EXPECT_EQ(command.is3D(), c.is3D);
        EXPECT_EQ(command.getDepth(), c.depth);
        EXPECT_EQ(command.getGlobalOrder(), 2.5f);
    }
    // Default hooks go back in so that later tests do not see the fake camera.
    installRendererSceneHooks(RendererSceneHooks{});
}

// ---- queues ----

TEST(RenderQueueTest, CommandsAreFiledByGlobalZAndThreeDimensionality) {
    struct Case {
        float z;
        bool is3D;
        bool transparent;
        int list;
    };
    // A non-zero z decides the list before the 3D flag is looked at, and transparency matters only
    // for 3D commands at z 0. Negative zero compares equal to 0, and NaN is neither below nor
    // above it, so both land in the zero list.
    const Case cases[] = {
        {-0.5f, false, true, RenderCommandQueue::GLOBALZ_NEG},
        {-1.0f, true, false, RenderCommandQueue::GLOBALZ_NEG},
        {2.0f, true, true, RenderCommandQueue::GLOBALZ_POS},
        {0.0f, true, true, RenderCommandQueue::TRANSPARENT_3D},
        {0.0f, true, false, RenderCommandQueue::OPAQUE_3D},
        {0.0f, false, false, RenderCommandQueue::GLOBALZ_ZERO},
        {-0.0f, false, true, RenderCommandQueue::GLOBALZ_ZERO},
        {NAN, false, true, RenderCommandQueue::GLOBALZ_ZERO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "z " << c.z << ", 3D " << c.is3D << ", transparent " << c.transparent);
        RenderCommandQueue queue;
        CustomCommand command;
        command.init(c.z);
        command.set3D(c.is3D);
        command.setTransparent(c.transparent);
        queue.add(&command);
        // A total of one together with one entry in the expected list proves that the command was
        // not filed in a second list as well.
        ASSERT_EQ(queue.size(), 1u);
        EXPECT_EQ(queue.getSubQueueSize(c.list), 1u);
    }
}

TEST(RenderQueueTest, SortingOrdersTheZListsAndKeepsVisitingOrderElsewhere) {
    RenderCommandQueue queue;
    std::vector<std::unique_ptr<CustomCommand>> commands;
    // The queue is handed raw pointers, so the vector owns the commands until the test ends.
    // Holding them through unique_ptr keeps their addresses valid when the vector grows.
    const auto add = [&](float z, bool is3D) {
        commands.push_back(std::make_unique<CustomCommand>());
        commands.back()->init(z);
        commands.back()->set3D(is3D);
        commands.back()->setTransparent(false);
        queue.add(commands.back().get());
        return commands.back().get();
    };
    RenderCommand* pos5 = add(5, false);
    RenderCommand* neg1 = add(-1, false);
    RenderCommand* pos2 = add(2, false);
    RenderCommand* neg7 = add(-7, false);
    RenderCommand* zeroA = add(0, false);
    RenderCommand* opaqueA = add(0, true);
    RenderCommand* zeroB = add(0, false);
    RenderCommand* opaqueB = add(0, true);
    queue.sortLists();
    using List = std::vector<RenderCommand*>;
    // Both signed lists ascend, so -7 comes before -1 and 2 before 5. The zero and opaque lists
    // must keep the order of the add calls, since their commands all have z 0.
    EXPECT_EQ(queue.getSubQueue(RenderCommandQueue::GLOBALZ_NEG), (List{neg7, neg1}));
    EXPECT_EQ(queue.getSubQueue(RenderCommandQueue::GLOBALZ_POS), (List{pos2, pos5}));
    EXPECT_EQ(queue.getSubQueue(RenderCommandQueue::GLOBALZ_ZERO), (List{zeroA, zeroB}));
    EXPECT_EQ(queue.getSubQueue(RenderCommandQueue::OPAQUE_3D), (List{opaqueA, opaqueB}));
    queue.clear();
    EXPECT_EQ(queue.size(), 0u);
}

TEST(RenderQueueTest, LongListsWithTiesSortStablyFrameAfterFrame) {
    // Sizes around the sort's run length and its merge passes, keys with many ties.
    for (const int count : {2, 16, 17, 33, 100, 1000}) {
        SCOPED_TRACE(testing::Message() << count << " commands");
        std::vector<std::unique_ptr<CustomCommand>> commands;
        RenderCommandQueue queue;
        // Seeding from the count makes each run repeatable, and the unsigned arithmetic below
        // simply wraps on overflow.
        uint32_t seed = 7u + static_cast<uint32_t>(count);
        for (int frame = 0; frame < 3; ++frame) {
            std::vector<RenderCommand*> expectedPos, expectedNeg;
            for (int i = 0; i < count; ++i) {
                seed = seed * 1664525u + 1013904223u;
                // The remainder is 0 to 6, so keys run from 1 to 7 and never hit 0, which would
                // send a command to the unsorted zero list. With 1000 commands, each signed list
                // has 500 entries sharing seven keys, so ties are plentiful.
                const float key = 1.0f + static_cast<float>((seed >> 16) % 7);
                commands.push_back(std::make_unique<CustomCommand>());
                // Odd indices go to the positive list and even ones to the negative. A count of 33
                // therefore gives lists of 16 and 17.
                commands.back()->init(i % 2 ? key : -key);
                queue.add(commands.back().get());
                (i % 2 ? expectedPos : expectedNeg).push_back(commands.back().get());
            }
            const auto byZ = [](const RenderCommand* a, const RenderCommand* b) {
                return a->getGlobalOrder() < b->getGlobalOrder();
            };
            // The standard stable sort serves as the reference. Pointers are compared, not keys,
            // so two tied commands that changed places would fail the test.
            std::stable_sort(expectedPos.begin(), expectedPos.end(), byZ);
            std::stable_sort(expectedNeg.begin(), expectedNeg.end(), byZ);
            queue.sortLists();
            EXPECT_EQ(queue.getSubQueue(RenderCommandQueue::GLOBALZ_POS), expectedPos);
            EXPECT_EQ(queue.getSubQueue(RenderCommandQueue::GLOBALZ_NEG), expectedNeg);
            queue.sortLists();  // already in order: unchanged
            EXPECT_EQ(queue.getSubQueue(RenderCommandQueue::GLOBALZ_POS), expectedPos);
            // The same queue serves all three frames, so an entry left behind here would show up
            // in the next frame's comparison.
            queue.clear();
        }
    }
}

// ---- group ids ----

TEST(GroupCommandTest, QueueIdsAreReusedLastReleasedFirst) {
    Renderer renderer;
    auto a = std::make_unique<GroupCommand>(&renderer);
    EXPECT_EQ(a->getType(), RenderCommand::Type::GROUP_COMMAND);
    EXPECT_EQ(a->getRenderQueueId(), 1);
    a->init(3.0f);  // releases and takes back the same id
    EXPECT_EQ(a->getRenderQueueId(), 1);
    EXPECT_EQ(a->getGlobalOrder(), 3.0f);
    a.reset();
    // Destroying a returned id 1, so b receives it. While b still holds it, c has to get a new
    // one, 2. Three queues then exist because id 0 is there without having been handed to any
    // group.
    GroupCommand b(&renderer);
    EXPECT_EQ(b.getRenderQueueId(), 1);
    GroupCommand c(&renderer);
    EXPECT_EQ(c.getRenderQueueId(), 2);
    EXPECT_EQ(renderer.getRenderQueueCount(), 3u);
}

TEST(GroupCommandTest, ACommandThatOutlivesItsRendererFailsSoftly) {
    auto renderer = std::make_unique<Renderer>();
    GroupCommand group(renderer.get());
    const int32_t id = group.getRenderQueueId();
    renderer.reset();
    // Init releases the id and takes one again, as the previous test shows, here after the
    // renderer object is gone. Whatever hands out the ids must therefore stay usable for as long
    // as a group command does.
    group.init(0);  // the released id is still there to take back
    EXPECT_EQ(group.getRenderQueueId(), id);
    // With no renderer to ask, the id is -1, which cannot be mistaken for a queue index.
    GroupCommand orphan(nullptr);
    EXPECT_EQ(orphan.getRenderQueueId(), -1);
}

// ---- quad material ids ----

class QuadMaterialTest : public RenderingTest {};

TEST_F(QuadMaterialTest, EqualMaterialsHaveEqualNonZeroIdsAndAnyDifferenceChangesIt) {
    GLProgramState* state = quadState();
    GLProgramState* otherState =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    ASSERT_NE(state, nullptr);
    ASSERT_NE(otherState, nullptr);
    ColorTexQuad quads[2];
    Mat4 moved;
    Mat4::createTranslation(10, 20, 0, &moved);

    QuadCommand reference;
    reference.init(0, 5, state, BlendFunc::ALPHA_PREMULTIPLIED, quads, 2, Mat4::IDENTITY);
    EXPECT_NE(reference.getMaterialId(), 0u);

    struct Case {
        const char* name;
        GLuint texture;
        GLProgramState* state;
        BlendFunc blend;
        bool same;
    };
    // Each row marked false changes one ingredient of the reference material, so an id that left
    // out that ingredient would compare equal and fail.
    const Case cases[] = {
        {"same material, other quads and matrix", 5, state, BlendFunc::ALPHA_PREMULTIPLIED, true},
        {"other texture", 6, state, BlendFunc::ALPHA_PREMULTIPLIED, false},
        {"other program", 5, otherState, BlendFunc::ALPHA_PREMULTIPLIED, false},
        {"other blend source", 5, state, BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}, false},
        {"other blend destination", 5, state, BlendFunc{GL_ONE, GL_ONE}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuadCommand command;
        // Global order, quad pointer, quad count and matrix all differ from the reference here, in
        // the matching row too, so none of them may feed into the id.
        command.init(1, c.texture, c.state, c.blend, quads + 1, 1, moved, 0);
        EXPECT_EQ(command.getMaterialId() == reference.getMaterialId(), c.same);
        EXPECT_NE(command.getMaterialId(), 0u);
    }
}

TEST_F(QuadMaterialTest, AProgramWithAUserUniformIsNeverBatched) {
    GLProgramState* state =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR);
    ASSERT_NE(state, nullptr);
    // Guards the premise: if this program had no user uniform, the zero id expected below would
    // prove nothing about them.
    ASSERT_GT(state->getUniformCount(), 0);
    ColorTexQuad quad;
    QuadCommand command;
    command.init(0, 5, state, BlendFunc::DISABLE, &quad, 1, Mat4::IDENTITY);
    EXPECT_EQ(command.getMaterialId(), 0u);
    // Switching to a state without user uniforms recomputes the id.
    command.init(0, 5, quadState(), BlendFunc::DISABLE, &quad, 1, Mat4::IDENTITY);
    EXPECT_NE(command.getMaterialId(), 0u);
}

}  // namespace render_command_tests
}  // namespace bolt
