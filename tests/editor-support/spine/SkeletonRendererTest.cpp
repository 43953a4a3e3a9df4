/*
 * Checks what a skeleton node draws and reports, using small skeletons and atlases that the tests
 * write themselves. The drawing tests share one path: write atlas and JSON, create the node from
 * both, hand it to show(), step one frame(), then read pixels, draw statistics or batch vertices.
 * The order matters, because show() sets the position and replaces the running scene, and frame()
 * clears the statistics before it draws, so the counts belong to that single frame. The tests of
 * failed loading draw nothing and compare the captured log instead.
 */
#include "bolt/editor-support/spine/SkeletonRenderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/editor-support/spine/PolygonBatch.h"
#include "bolt/editor-support/spine/SkeletonAnimation.h"
#include "bolt/foundation/Log.h"
#include "sim/spine/Runtime.h"
#include "tests/editor-support/spine/SkeletonTestSupport.h"

namespace spine {
namespace {

using bolt::Color4B;
using bolt::renderer_test::colorNear;
using bolt::renderer_test::pixel;
using skeleton_test::RegionSlot;
using skeleton_test::SkeletonTest;

// Lets a test read the last vertices the node handed to its batch.
class ProbeRenderer : public SkeletonRenderer {
public:
    // The constructor puts the object in the autorelease pool, so a test writes a plain new and
    // never deletes; a parent has to take the node before the pool is drained.
    ProbeRenderer(const std::string& data, const std::string& atlas) : SkeletonRenderer(data, atlas) { autorelease(); }
    // Meaningful only after a frame has been drawn, since drawing is what fills the batch.
    const PolygonBatch::Vertex& lastBatchVertex(int index) const { return _batch->getVertices()[index]; }
};

using SkeletonRendererTest = SkeletonTest;

// Slots are drawn in order, and a new draw call starts whenever the texture or the blend mode
// differs from the slot before. White, red, white therefore costs three calls although only two
// textures are in use.
TEST_F(SkeletonRendererTest, DrawsOneCallPerRunOfTextureAndBlendMode) {
    // The two regions lie on separate pages, so changing the region from white to red also changes
    // the texture.
    const std::string atlas = writeTwoPageAtlas();
    struct Case {
        const char* what;
        std::vector<const char*> regions;  // left, middle, right slot
        bool middleAdditive;
        int drawCalls;
        Color4B left, middle, right;
    } cases[] = {
        {"one texture", {"white", "white", "white"}, false, 1, {255, 255, 255, 255}, {255, 255, 255, 255},
         {255, 255, 255, 255}},
        {"two runs", {"white", "white", "red"}, false, 2, {255, 255, 255, 255}, {255, 255, 255, 255},
         {255, 0, 0, 255}},
        {"alternating textures", {"white", "red", "white"}, false, 3, {255, 255, 255, 255}, {255, 0, 0, 255},
         {255, 255, 255, 255}},
        {"alternating blending", {"red", "red", "red"}, true, 3, {255, 0, 0, 255}, {255, 0, 0, 255},
         {255, 0, 0, 255}},
    };
    // Each pass overwrites row.json and shows a new node in a new scene, so nothing drawn by the
    // previous case remains.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<RegionSlot> slots = {{"left", c.regions[0], -150, 0, 100, 100},
                                         {"middle", c.regions[1], 0, 0, 100, 100},
                                         {"right", c.regions[2], 150, 0, 100, 100}};
        // Only the middle slot turns additive, so with a single red texture the blend mode changes
        // twice and gives three calls. Adding red to a black background is still red, which is why
        // the expected pixels stay the same.
        slots[1].additive = c.middleAdditive;
        writeText("row.json", skeleton_test::skeletonJson(slots));
        SkeletonRenderer* node = SkeletonRenderer::createWithFile("row.json", atlas);
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->getSkeleton(), nullptr);
        show(node, 480, 320);
        frame();
        EXPECT_EQ(renderer->getDrawCallCount(), c.drawCalls);
        // Three regions of four corners each, however the calls are split.
        EXPECT_EQ(renderer->getDrawnVertexCount(), 12);
        // With the node at x = 480 the slots cover 280 to 380, 430 to 530 and 580 to 680, so these
        // three probes hit the slot centres and x = 405 falls in the first gap.
        EXPECT_TRUE(colorNear(pixel(330, 320), c.left));
        EXPECT_TRUE(colorNear(pixel(480, 320), c.middle));
        EXPECT_TRUE(colorNear(pixel(630, 320), c.right));
        // Between the slots and above them: the cleared frame.
        EXPECT_TRUE(colorNear(pixel(405, 320), bolt::renderer_test::kBlack));
        // The slots reach 50 above and below y = 320, and this probe is 80 away.
        EXPECT_TRUE(colorNear(pixel(480, 400), bolt::renderer_test::kBlack));
    }
}

// Compares the vertex colour and the resulting pixel separately, because blending can hide a wrong
// vertex. Half opacity scales all four channels when premultiplied (255 * 128 / 255 = 128), but
// only alpha when straight; the source factor of 1 then adds the full 255 to black, so the
// straight case shows white.
TEST_F(SkeletonRendererTest, VertexColourTakesOpacityAndTheNodesOwnColour) {
    const std::string atlas = writeSolidAtlas("white", Color4B(255, 255, 255, 255));
    writeText("one.json", skeleton_test::skeletonJson({{"body", "white", 0, 0, 100, 100}}));
    struct Case {
        const char* what;
        uint8_t opacity;
        bool premultiplied;
        bolt::Color3B colour;
        Color4B vertex;
        Color4B shown;  // over the black frame with the default blending (1, 1 - source alpha)
    } cases[] = {
        {"premultiplied, half opacity", 128, true, {255, 255, 255}, {128, 128, 128, 128}, {128, 128, 128, 255}},
        {"straight, half opacity", 128, false, {255, 255, 255}, {255, 255, 255, 128}, {255, 255, 255, 255}},
        {"own colour under a green parent", 255, true, {255, 0, 0}, {255, 0, 0, 255}, {255, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* node = new ProbeRenderer("one.json", atlas);
        ASSERT_NE(node->getSkeleton(), nullptr);
        // Opacity, the premultiplied flag and the colour are set before the frame, as the vertices
        // take their colour from them.
        node->setOpacity(c.opacity);
        node->setOpacityModifyRGB(c.premultiplied);
        node->setColor(c.colour);
        // A parent that cascades another colour changes the displayed colour, not the one drawn.
        bolt::Node* parent = bolt::Node::create();
        parent->setCascadeColorEnabled(true);
        // Green multiplied by the node's red would give black, so a red vertex proves that the
        // cascaded colour was not used.
        parent->setColor(bolt::Color3B(0, 255, 0));
        parent->addChild(node);
        // The parent takes the position and the node stays at its origin, which puts the centre of
        // the 100 x 100 region at (480, 320).
        show(parent, 480, 320);
        frame();
        const PolygonBatch::Vertex& v = node->lastBatchVertex(0);
        EXPECT_EQ(Color4B(v.r, v.g, v.b, v.a), c.vertex);
        EXPECT_TRUE(colorNear(pixel(480, 320), c.shown));
    }
}

// Slot a spans x -60 to -40 and y -5 to 5, slot b spans x -40 to -20 and y 0 to 10, so together
// they cover -60 to -20 by -5 to 10. Scale 2 makes that -120 to -40 by -10 to 20, and the position
// then moves it by (100, 200).
TEST_F(SkeletonRendererTest, BoundingBoxCoversTheAttachmentsThatAreShown) {
    const std::string atlas = writeSolidAtlas("white", Color4B(255, 255, 255, 255));
    // All left of the origin; the third slot loses its attachment.
    writeText("left.json", skeleton_test::skeletonJson({{"a", "white", -50, 0, 20, 10},
                                                        {"b", "white", -30, 5, 20, 10},
                                                        {"gone", "white", 500, 500, 10, 10}}));
    SkeletonRenderer* node = SkeletonRenderer::createWithFile("left.json", atlas);
    ASSERT_NE(node->getSkeleton(), nullptr);
    // No frame is drawn in this test, so the bone transforms that the box rests on are computed
    // here.
    spSkeleton_updateWorldTransform(node->getSkeleton());
    // Counted by mistake, this slot at (500, 500) would stretch the box far to the right and
    // upwards.
    spSlot_setAttachment(spSkeleton_findSlot(node->getSkeleton(), "gone"), nullptr);
    node->setPosition(100, 200);
    node->setScale(2);
    const bolt::Rect box = node->getBoundingBox();
    EXPECT_FLOAT_EQ(box.origin.x, 100 - 120);
    EXPECT_FLOAT_EQ(box.origin.y, 200 - 10);
    EXPECT_FLOAT_EQ(box.size.width, 80);
    EXPECT_FLOAT_EQ(box.size.height, 30);
    // The right edge stays left of the node's position. A maximum that started from zero instead
    // of from the first vertex would give 0 here.
    EXPECT_FLOAT_EQ(box.getMaxX() - node->getPositionX(), -40);
}

TEST_F(SkeletonRendererTest, AMeshLargerThanTheBatchIsDrawnWhole) {
    const std::string atlas = writeSolidAtlas("white", Color4B(255, 255, 255, 255));
    // A 100 x 100 square of 2100 vertices: the corners, then points inside it.
    constexpr int kVertices = 2100;
    // Corners run lower left, upper left, upper right, lower right. The first two triangles fill
    // the square, and the uvs follow the same order with v pointing down.
    std::string vertices = "-50, -50, -50, 50, 50, 50, 50, -50";
    std::string uvs = "0, 1, 0, 0, 1, 0, 1, 1";
    std::string triangles = "0, 1, 2, 2, 3, 0";
    // Every added vertex sits at the centre and forms a triangle with corners 0 and 1, so all 2100
    // are referenced while the outline stays the same.
    for (int i = 4; i < kVertices; ++i) {
        vertices += ", 0, 0";
        uvs += ", 0.5, 0.5";
        triangles += ", 0, 1, " + std::to_string(i);
    }
    writeText("mesh.json", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root", "attachment": "m"}],
      "skins": {"default": {"s": {"m": {"type": "mesh", "path": "white", "vertices": [)" + vertices +
                               R"(], "uvs": [)" + uvs + R"(], "triangles": [)" + triangles + "]}}}}}");
    SkeletonRenderer* node = SkeletonRenderer::createWithFile("mesh.json", atlas);
    ASSERT_NE(node->getSkeleton(), nullptr);
    show(node, 480, 320);
    frame();
    EXPECT_EQ(renderer->getDrawCallCount(), 1);
    // A mesh cut off at the batch's initial capacity would show up as a smaller count.
    EXPECT_EQ(renderer->getDrawnVertexCount(), kVertices);
    // The two white probes lie on opposite sides of the diagonal, one in each of the triangles
    // that fill the square; the black one is 60 from the centre, past the edge at 50.
    EXPECT_TRUE(colorNear(pixel(440, 290), bolt::renderer_test::kWhite));
    EXPECT_TRUE(colorNear(pixel(520, 350), bolt::renderer_test::kWhite));
    EXPECT_TRUE(colorNear(pixel(540, 320), bolt::renderer_test::kBlack));
}

// A skeleton or atlas that is there but cannot be read (a typing mistake in a hand-written file)
// gives no node, as a missing file does, and one warning naming the file, where it breaks and why.
TEST_F(SkeletonRendererTest, UnreadableFilesGiveNoNodeAndOneWarning) {
    writeSolidAtlas("white", Color4B(255, 255, 255, 255));
    writeText("broken.json", "{\"bones\": [\n  {\"name\": \"root\"}\n  {\"name\": \"arm\"}\n]}");
    // A region line with no page line before it. In the case where both files are broken the
    // expected warning names the atlas, so the atlas is read first.
    writeText("broken.atlas", "region 0 0 16 16 0 white\n");
    struct Case {
        const char* data;
        const char* atlas;
        const char* warning;
    } cases[] = {
        {"broken.json", "white.atlas",
         "warning: Spine: cannot read the skeleton \"broken.json\": not valid JSON: line 3, column 3: "
         "Missing a "
         "comma or ']' after an array element.\n"},
        {"broken.json", "broken.atlas", "warning: Spine: cannot read the atlas \"broken.atlas\": "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data + std::string(" / ") + c.atlas);
        {
            bolt::LogCapture log;
            EXPECT_EQ(SkeletonRenderer::createWithFile(c.data, c.atlas), nullptr);
            // rfind with start 0 matches only at the beginning, so this is a prefix test; the
            // atlas case leaves the reason after the colon open.
            EXPECT_EQ(log.text().rfind(c.warning, 0), 0u) << log.text();
            // The first newline is also the last character, so exactly one line was logged.
            EXPECT_EQ(log.text().find('\n'), log.text().size() - 1) << log.text();
        }
        // The first capture has ended with its block, so this one holds only what the animation
        // node logs.
        bolt::LogCapture log;
        EXPECT_EQ(SkeletonAnimation::createWithFile(c.data, c.atlas), nullptr);
        EXPECT_EQ(log.text().rfind(c.warning, 0), 0u) << log.text();
    }
}

// A file that is not there gives no node at all, with one warning naming it; the atlas is looked
// for first.
TEST_F(SkeletonRendererTest, MissingFilesGiveNoNodeAndOneWarning) {
    writeSolidAtlas("white", Color4B(255, 255, 255, 255));
    writeText("bone.json", R"({"bones": [{"name": "root"}]})");
    struct Case {
        const char* data;
        const char* atlas;
        const char* missing;
    } cases[] = {
        {"none.json", "white.atlas", "none.json"},
        {"bone.json", "none.atlas", "none.atlas"},
        {"none.json", "none.atlas", "none.atlas"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data + std::string(" / ") + c.atlas);
        const std::string warning =
            std::string("warning: Spine: cannot find \"") + c.missing + "\" in any search path\n";
        {
            bolt::LogCapture log;
            EXPECT_EQ(SkeletonRenderer::createWithFile(c.data, c.atlas), nullptr);
            // The whole text is compared, which also rules out a second warning when both files
            // are missing.
            EXPECT_EQ(log.text(), warning);
        }
        {
            bolt::LogCapture log;
            EXPECT_EQ(SkeletonAnimation::createWithFile(c.data, c.atlas), nullptr);
            EXPECT_EQ(log.text(), warning);
        }
    }
    // A matching pair does load, so the nulls above come from the missing names and not from the
    // two files on disk.
    EXPECT_NE(SkeletonAnimation::createWithFile("bone.json", "white.atlas"), nullptr);
}

// The skeleton has a bone but no slots, so anything visible comes from the debug drawing. The bone
// starts at x = 480 and is 100 long, which puts x = 530 at its middle.
TEST_F(SkeletonRendererTest, DebugBonesDrawEachBoneAsALine) {
    writeSolidAtlas("white", Color4B(255, 255, 255, 255));
    writeText("bone.json", R"({"bones": [{"name": "root", "length": 100}]})");
    SkeletonRenderer* node = SkeletonRenderer::createWithFile("bone.json", "white.atlas");
    ASSERT_NE(node->getSkeleton(), nullptr);
    spSkeleton_updateWorldTransform(node->getSkeleton());
    node->setDebugBonesEnabled(true);
    show(node, 480, 320);
    frame();
    const Color4B onLine = pixel(530, 320);
    // The line runs along y = 320, the border between two pixel rows, so either row may receive it
    // and one red hit is enough.
    const Color4B beside = pixel(530, 319);
    EXPECT_TRUE(colorNear(onLine, bolt::renderer_test::kRed) || colorNear(beside, bolt::renderer_test::kRed));
    EXPECT_TRUE(colorNear(pixel(530, 340), bolt::renderer_test::kBlack));
}

}  // namespace
}  // namespace spine
