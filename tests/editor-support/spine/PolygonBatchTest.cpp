/*
 * Tests that PolygonBatch gathers triangles in shared vertex and index arrays and puts off drawing
 * until the batch is full, the texture changes or flush is called. The renderer's counters show
 * what was drawn, and the batch's own counts show what is still pending. Two more tests cover the
 * runtime hooks that read a file and give an atlas page its texture, with the question of who
 * releases the result.
 */
#include "bolt/editor-support/spine/PolygonBatch.h"

#include <gtest/gtest.h>

#include <vector>

#include "bolt/editor-support/spine/RuntimeHooks.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "sim/spine/Atlas.h"
#include "sim/spine/Extension.h"
#include "tests/editor-support/spine/SkeletonTestSupport.h"

namespace spine {
namespace {

using skeleton_test::SkeletonTest;

// Four corners as x, y pairs. The 8 that addQuad passes counts these coordinates, not the
// vertices.
const float kQuad[8] = {0, 0, 0, 10, 10, 10, 10, 0};
// Here v runs against y: it is 1 where y is 0 and 0 where y is 10.
const float kQuadUvs[8] = {0, 1, 0, 0, 1, 0, 1, 1};
// Two triangles that share the edge between vertices 2 and 0.
const unsigned short kQuadIndices[6] = {0, 1, 2, 2, 3, 0};
const bolt::Color4B kWhite(255, 255, 255, 255);

class PolygonBatchTest : public SkeletonTest {
protected:
    void SetUp() override {
        SkeletonTest::SetUp();
        if (HasFatalFailure()) return;
        textureA = textureOf(writePng("a.png", 4, 4));
        textureB = textureOf(writePng("b.png", 4, 4));
        ASSERT_NE(textureA, nullptr);
        ASSERT_NE(textureB, nullptr);
    }
    bool addQuad(PolygonBatch* batch, bolt::Texture2D* texture) {
        return batch->addTriangles(texture, kQuad, kQuadUvs, 8, kQuadIndices, 6, kWhite);
    }
    bolt::Texture2D* textureA = nullptr;
    bolt::Texture2D* textureB = nullptr;
};

TEST_F(PolygonBatchTest, QuadsAppendIndicesOffsetByTheVerticesBeforeThem) {
    PolygonBatch* batch = PolygonBatch::create(2000);
    ASSERT_NE(batch, nullptr);
    ASSERT_TRUE(addQuad(batch, textureA));
    ASSERT_TRUE(addQuad(batch, textureA));
    EXPECT_EQ(batch->getVertexCount(), 8);
    ASSERT_EQ(batch->getIndexCount(), 12);
    const std::vector<uint16_t> indices(batch->getIndices(), batch->getIndices() + 12);
    // The second quad's indices are raised by 4, the vertices already pending, so its 0, 1, 2
    // become 4, 5, 6.
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
    // Vertex 6 is corner 2 of the second quad, at 10, 10 with the texture coordinates 1, 0.
    const PolygonBatch::Vertex& v = batch->getVertices()[6];
    EXPECT_EQ(v.x, 10);
    EXPECT_EQ(v.y, 10);
    EXPECT_EQ(v.u, 1);
    EXPECT_EQ(v.v, 0);
    EXPECT_EQ(v.a, 255);
    EXPECT_EQ(renderer->getDrawCallCount(), 0);
}

TEST_F(PolygonBatchTest, FlushesWhenFullOrTheTextureChanges) {
    PolygonBatch* batch = PolygonBatch::create(2000);
    ASSERT_NE(batch, nullptr);
    // 1996 vertices, then a quad fills the batch exactly without drawing.
    for (int i = 0; i < 499; ++i) ASSERT_TRUE(addQuad(batch, textureA));
    ASSERT_EQ(batch->getVertexCount(), 1996);
    ASSERT_TRUE(addQuad(batch, textureA));
    EXPECT_EQ(batch->getVertexCount(), 2000);
    EXPECT_EQ(renderer->getDrawCallCount(), 0);
    // A full batch takes no further vertex without drawing.
    ASSERT_TRUE(addQuad(batch, textureA));
    // The 2000 pending vertices are drawn before the new quad is stored, so only that quad's 4 are
    // left in the batch.
    EXPECT_EQ(renderer->getDrawCallCount(), 1);
    EXPECT_EQ(renderer->getDrawnVertexCount(), 2000);
    EXPECT_EQ(batch->getVertexCount(), 4);
    // Another texture draws what the old one had first.
    ASSERT_TRUE(addQuad(batch, textureB));
    EXPECT_EQ(renderer->getDrawCallCount(), 2);
    // The 2000 from before plus the one pending quad of the old texture.
    EXPECT_EQ(renderer->getDrawnVertexCount(), 2004);
    EXPECT_EQ(batch->getCurrentTexture(), textureB);
    EXPECT_EQ(batch->getVertexCount(), 4);
    batch->flush();
    EXPECT_EQ(renderer->getDrawCallCount(), 3);
    // Nothing left: no draw call, no statistics.
    batch->flush();
    EXPECT_EQ(renderer->getDrawCallCount(), 3);
    // The first flush added the last quad, 2004 plus 4, and the empty one added nothing.
    EXPECT_EQ(renderer->getDrawnVertexCount(), 2008);
    EXPECT_EQ(batch->getCurrentTexture(), textureB);
}

TEST_F(PolygonBatchTest, ACallLargerThanTheBatchDrawsOnItsOwn) {
    PolygonBatch* batch = PolygonBatch::create(4);
    ASSERT_NE(batch, nullptr);
    ASSERT_TRUE(addQuad(batch, textureA));
    // Six vertices in a batch of four: the pending quad is drawn, then the arrays grow.
    const float strip[12] = {0, 0, 0, 10, 10, 10, 10, 0, 20, 10, 20, 0};
    const unsigned short triangles[12] = {0, 1, 2, 2, 3, 0, 3, 2, 4, 4, 5, 3};
    // The strip also serves as texture coordinates, whose values play no part here.
    ASSERT_TRUE(batch->addTriangles(textureA, strip, strip, 12, triangles, 12, kWhite));
    EXPECT_EQ(renderer->getDrawCallCount(), 1);
    EXPECT_GE(batch->getCapacity(), 6);
    EXPECT_EQ(batch->getVertexCount(), 6);
    // The pending quad was drawn first, so numbering starts at 0 again and the last index stays 3.
    // Stored behind the quad's 4 vertices it would have been 7.
    EXPECT_EQ(batch->getIndices()[11], 3);
    batch->flush();
    EXPECT_EQ(renderer->getDrawCallCount(), 2);
    // The 4 vertices of the quad plus the 6 of the strip.
    EXPECT_EQ(renderer->getDrawnVertexCount(), 10);
}

TEST_F(PolygonBatchTest, RefusesCallsItCannotDraw) {
    PolygonBatch* batch = PolygonBatch::create(2000);
    ASSERT_NE(batch, nullptr);
    // Four vertices have the indices 0 to 3, so 4 is the first one out of range.
    const unsigned short outside[3] = {0, 1, 4};
    struct Case {
        const char* what;
        int coordinates;
        const unsigned short* indices;
        int indexCount;
    } cases[] = {
        {"an index beyond the vertices", 8, outside, 3},
        {"an odd coordinate count", 7, kQuadIndices, 6},
        {"a negative index count", 8, kQuadIndices, -3},
        {"more vertices than 16-bit indices reach", 2 * (PolygonBatch::kMaxVertices + 1), kQuadIndices, 6},
    };
    for (const Case& c : cases) {
        // The last case claims far more coordinates than kQuad holds, so the count has to be
        // refused before any vertex is read. The checks after the call show that a refused call
        // stores nothing, not even a part.
        EXPECT_FALSE(batch->addTriangles(textureA, kQuad, kQuadUvs, c.coordinates, c.indices, c.indexCount, kWhite))
            << c.what;
        EXPECT_EQ(batch->getVertexCount(), 0) << c.what;
        EXPECT_EQ(batch->getIndexCount(), 0) << c.what;
    }
    EXPECT_EQ(PolygonBatch::create(0), nullptr);
}

// ---- the runtime hooks ----

using RuntimeHooksTest = SkeletonTest;

TEST_F(RuntimeHooksTest, ReadWholeFileCopiesTheFileIntoRuntimeMemory) {
    // The length is given because a string made from the literal alone would end at the zero byte,
    // after ab.
    writeText("bytes.txt", std::string("ab\0cd", 5));
    int length = -1;
    char* bytes = readWholeFile("bytes.txt", &length);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(bytes, length), std::string("ab\0cd", 5));
    // The caller owns the buffer. It comes from the runtime's allocator and so goes back through
    // spFree.
    spFree(bytes);

    // Starting from -1 shows that a failed read sets the length to 0 and does not leave it as it
    // was.
    length = -1;
    EXPECT_EQ(readWholeFile("missing.txt", &length), nullptr);
    EXPECT_EQ(length, 0);
}

TEST_F(RuntimeHooksTest, PageTexturesComeFromTheTextureCacheAndAreHeldByThePage) {
    writePng("page.png", 8, 4);
    spAtlasPage page;
    createAtlasPageTexture(&page, "page.png");
    auto* texture = static_cast<bolt::Texture2D*>(page.rendererObject);
    ASSERT_NE(texture, nullptr);
    // The same object comes back for this file, so the page shares the texture and has no copy of
    // its own.
    EXPECT_EQ(texture, textureOf("page.png"));
    EXPECT_EQ(page.width, 8);
    EXPECT_EQ(page.height, 4);
    const unsigned held = texture->getReferenceCount();
    disposeAtlasPageTexture(&page);
    EXPECT_EQ(page.rendererObject, nullptr);
    // Disposing gives up exactly the page's one reference. The texture can still be read here
    // because it has other holders.
    EXPECT_EQ(texture->getReferenceCount(), held - 1);

    spAtlasPage missing;
    createAtlasPageTexture(&missing, "none.png");
    EXPECT_EQ(missing.rendererObject, nullptr);
}

}  // namespace
}  // namespace spine
