/*
 * Checks vertex and index buffers by drawing their contents as points and reading the pixels back,
 * so the colour at a slot tells what the GL buffer really holds. The fixture fills one buffer with
 * ten blue points and describes its layout in a VertexData; a test wraps that in a Primitive,
 * draw() passes it through the renderer's queue and slot() samples the result. Objects made by the
 * create() calls belong to the autorelease pool, so the raw pointers kept here are good only until
 * that pool is cleared, which the base TearDown does.
 */
#include <gtest/gtest.h>

#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/renderer/Primitive.h"
#include "bolt/renderer/VertexBuffer.h"
#include "bolt/renderer/VertexData.h"
#include "bolt/renderer/commands/PrimitiveCommand.h"
#include "tests/renderer/RendererTestSupport.h"

namespace bolt {
namespace vertex_buffer_tests {

using namespace renderer_test;

// The capacity of the vertex buffer and of each index buffer the drawing tests make, so the limits
// in the case tables below are written against 10. The points span x = 20 to 380, well inside the
// 960-pixel surface.
constexpr int kSlots = 10;

// Slot i is a 6-pixel point at (20 + 40i, 100); its colour shows what the buffer holds there.
ColorTexVertex pointAt(int slot, const Color4B& color) {
    // The first texture coordinate carries the point size for the program chosen in SetUp. At 6
    // pixels wide and 40 apart, neighbours never overlap: slot 3 is centred at x = 20 + 120 = 140.
    return ColorTexVertex{Vec3(20.0f + 40.0f * slot, 100.0f, 0.0f), color, Tex2F(6.0f, 0.0f)};
}

// Adds to the rendering fixture a buffer of known blue points and the state to draw them, so a
// test only has to change the buffer or the range.
class VertexBufferTest : public RenderingTest {
protected:
    // The base SetUp has to run first: it makes the GL context current, and the program lookup and
    // buffer creation below need one.
    void SetUp() override {
        RenderingTest::SetUp();
        GLProgram* program =
            GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR_TEXASPOINTSIZE);
        ASSERT_NE(program, nullptr);
        state = GLProgramState::create(program);
        vertices = VertexBuffer::create(sizeof(ColorTexVertex), kSlots, GL_DYNAMIC_DRAW);
        ASSERT_NE(vertices, nullptr);
        std::vector<ColorTexVertex> blue;
        for (int i = 0; i < kSlots; ++i) blue.push_back(pointAt(i, kBlue));
        ASSERT_TRUE(vertices->uploadVertices(blue.data(), kSlots, 0));
        data = VertexData::create();
        // The offsets must follow ColorTexVertex: three position floats at 0, four colour bytes at
        // 12 and two texture floats at 16, 24 bytes in all. The colour bytes are normalised, so
        // 255 reaches the shader as 1.0.
        data->attachStream(vertices, VertexStreamAttribute(0, 0, GL_FLOAT, 3));
        data->attachStream(vertices, VertexStreamAttribute(12, 1, GL_UNSIGNED_BYTE, 4, true));
        data->attachStream(vertices, VertexStreamAttribute(16, 2, GL_FLOAT, 2));
    }

    // Draws at once, because the queue is given the address of a command on this stack frame:
    // drawAllQueues has to run before it goes out of scope. Blending is off, so a pixel takes the
    // vertex colour unchanged.
    void draw(Primitive* primitive) {
        PrimitiveCommand command;
        command.init(0, 0, state, BlendFunc::DISABLE, primitive, Mat4::IDENTITY, 0);
        renderer->queueCommand(&command);
        renderer->drawAllQueues();
    }

    // Samples the centre of point i, using the same spacing as pointAt; the two formulas have to
    // change together.
    Color4B slot(int i) { return pixel(20 + 40 * i, 100); }

    GLProgramState* state = nullptr;
    VertexBuffer* vertices = nullptr;
    VertexData* data = nullptr;
};

// Runs without the fixture, so it makes the context current itself before creating buffers.
TEST(VertexBufferSizes, CreationRefusesEmptySizesAndSizesFollowTheIndexType) {
    ASSERT_NE(renderer_test::surface(), nullptr);
    ASSERT_TRUE(renderer_test::surface()->makeCurrent());
    EXPECT_EQ(VertexBuffer::create(0, 10), nullptr);
    EXPECT_EQ(VertexBuffer::create(24, 0), nullptr);
    EXPECT_EQ(VertexBuffer::create(-24, 10), nullptr);
    EXPECT_EQ(IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 0), nullptr);
    EXPECT_EQ(IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, -6), nullptr);

    IndexBuffer* shorts = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 6);
    IndexBuffer* ints = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_UINT_32, 6);
    ASSERT_NE(shorts, nullptr);
    ASSERT_NE(ints, nullptr);
    // Six indices take 6 * 2 = 12 bytes as 16-bit values and 6 * 4 = 24 bytes as 32-bit ones.
    EXPECT_EQ(shorts->getSize(), 12);
    EXPECT_EQ(ints->getSize(), 24);
    EXPECT_NE(shorts->getBufferName(), 0u);
    VertexBuffer* buffer = VertexBuffer::create(24, 100);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->getSize(), 2400);
    // No fixture TearDown follows, so the pool is emptied here, while the context is still
    // current.
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
}

// Writes red points over a blue buffer and checks which slots changed, for ranges that fit,
// overrun or are refused.
TEST_F(VertexBufferTest, UploadsAreClampedToTheBuffer) {
    struct Case {
        int start, count;
        bool nullData;
        bool result;
        int firstWritten, written;
    };
    // An upload that starts at the end succeeds without writing, whereas a zero count or null data
    // returns false. For start 7 and count 5, only 10 - 7 = 3 vertices fit, so slots 7 to 9 turn
    // red.
    const Case cases[] = {
        {7, 5, false, true, 7, 3},    // runs past the end: cut to fit
        {-3, 2, false, true, 0, 2},   // negative start: from vertex 0
        {10, 2, false, true, 0, 0},   // starts at the end: nothing written
        {0, 10, false, true, 0, 10},  //
        {2, 0, false, false, 0, 0},   // nothing to write
        {2, 3, true, false, 0, 0},    // no data
    };
    Primitive* primitive = Primitive::create(data, nullptr, GL_POINTS);
    ASSERT_NE(primitive, nullptr);
    primitive->setCount(kSlots);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << ", count " << c.count);
        std::vector<ColorTexVertex> blue, red;
        for (int i = 0; i < kSlots; ++i) blue.push_back(pointAt(i, kBlue));
        // Restores every slot to blue, so red left by the previous case cannot pass for a write of
        // this one.
        ASSERT_TRUE(vertices->uploadVertices(blue.data(), kSlots, 0));
        // Positions are built from the slot where the data should land, not from the requested
        // start. With start -3 the two source points are made for slots 0 and 1, which also shows
        // that the source is read from its first element and not from its fourth.
        for (int k = 0; k < c.count; ++k) red.push_back(pointAt(c.firstWritten + k, kRed));
        EXPECT_EQ(vertices->uploadVertices(c.nullData ? nullptr : red.data(), c.count, c.start), c.result);

        renderer->clearFrame();
        draw(primitive);
        for (int i = 0; i < kSlots; ++i) {
            const bool written = i >= c.firstWritten && i < c.firstWritten + c.written;
            EXPECT_TRUE(colorNear(slot(i), written ? kRed : kBlue)) << "slot " << i;
        }
    }
}

TEST_F(VertexBufferTest, IndexedPrimitivesDrawTheirRangeWithEitherIndexType) {
    struct Case {
        IndexBuffer::IndexType type;
        int start, count;
        bool drawn;
    };
    const Case cases[] = {
        {IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 6, 3, true},
        {IndexBuffer::IndexType::INDEX_TYPE_UINT_32, 6, 3, true},
        {IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 8, 3, false},  // past the index buffer
        {IndexBuffer::IndexType::INDEX_TYPE_UINT_32, -1, 3, false},
    };
    // A range that does not fit is refused whole rather than cut, unlike an upload: start 8 with
    // count 3 would end at 11, past the 10 indices, and not even its valid part is drawn.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << ", count " << c.count);
        IndexBuffer* indices = IndexBuffer::create(c.type, kSlots);
        ASSERT_NE(indices, nullptr);
        // Indices 9, 8, ..., 0: the range from 6 of length 3 is slots 3, 2 and 1.
        std::vector<uint16_t> shorts;
        std::vector<uint32_t> ints;
        for (int i = kSlots - 1; i >= 0; --i) {
            shorts.push_back(static_cast<uint16_t>(i));
            ints.push_back(static_cast<uint32_t>(i));
        }
        // The source must have the element width of the buffer's type, or the upload would read
        // past the end of the 16-bit vector.
        const void* source = c.type == IndexBuffer::IndexType::INDEX_TYPE_SHORT_16
                                 ? static_cast<const void*>(shorts.data())
                                 : static_cast<const void*>(ints.data());
        ASSERT_TRUE(indices->uploadIndices(source, kSlots, 0));
        Primitive* primitive = Primitive::create(data, indices, GL_POINTS);
        ASSERT_NE(primitive, nullptr);
        primitive->setStart(c.start);
        primitive->setCount(c.count);

        LogCapture log;
        renderer->clearFrame();
        // Resets the counters so that the draw call and vertex counts below belong to this case
        // alone.
        renderer->resetDrawStats();
        draw(primitive);
        for (int i = 0; i < kSlots; ++i) {
            const bool lit = c.drawn && i >= 1 && i <= 3;
            EXPECT_TRUE(colorNear(slot(i), lit ? kBlue : kBlack)) << "slot " << i;
        }
        EXPECT_EQ(renderer->getDrawCallCount(), c.drawn ? 1 : 0);
        EXPECT_EQ(renderer->getDrawnVertexCount(), c.drawn ? 3 : 0);
        EXPECT_EQ(log.contains("outside"), !c.drawn) << log.text();
    }
}

// Without an index buffer the range is checked against the vertices: 4 + 7 = 11 is refused and
// slot 5 stays black, while 4 + 6 = 10 ends exactly at the last vertex and draws slots 4 to 9.
TEST_F(VertexBufferTest, AnUnindexedRangePastItsVerticesIsRefused) {
    Primitive* primitive = Primitive::create(data, nullptr, GL_POINTS);
    ASSERT_NE(primitive, nullptr);
    primitive->setStart(4);
    primitive->setCount(7);
    LogCapture log;
    draw(primitive);
    EXPECT_TRUE(log.contains("outside")) << log.text();
    EXPECT_TRUE(colorNear(slot(5), kBlack));
    primitive->setCount(6);
    draw(primitive);
    EXPECT_TRUE(colorNear(slot(9), kBlue));
    EXPECT_TRUE(colorNear(slot(3), kBlack));
}

// Follows the reference counts as buffers are attached, replaced and finally held by a primitive
// alone.
TEST_F(VertexBufferTest, VertexDataAndPrimitivesOwnWhatTheyReference) {
    VertexBuffer* first = VertexBuffer::create(24, 4);
    VertexBuffer* second = VertexBuffer::create(24, 4);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    VertexData* streams = VertexData::create();
    EXPECT_FALSE(streams->attachStream(nullptr, VertexStreamAttribute(0, 0, GL_FLOAT, 3)));
    EXPECT_TRUE(streams->attachStream(first, VertexStreamAttribute(0, 0, GL_FLOAT, 3)));
    // One reference is the pool's and the other is the stream's.
    EXPECT_EQ(first->getReferenceCount(), 2u);
    // A second buffer at the same location replaces the first and releases it.
    EXPECT_TRUE(streams->attachStream(second, VertexStreamAttribute(0, 0, GL_FLOAT, 3)));
    EXPECT_EQ(first->getReferenceCount(), 1u);
    EXPECT_EQ(second->getReferenceCount(), 2u);
    EXPECT_EQ(streams->getStreamCount(), 1u);
    EXPECT_EQ(streams->getStreamBuffer(0), second);

    EXPECT_EQ(Primitive::create(nullptr, nullptr, GL_TRIANGLES), nullptr);
    IndexBuffer* indices = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16, 3);
    Primitive* primitive = Primitive::create(streams, indices, GL_TRIANGLES);
    ASSERT_NE(primitive, nullptr);
    EXPECT_EQ(streams->getReferenceCount(), 2u);
    EXPECT_EQ(indices->getReferenceCount(), 2u);
    // Keeps the primitive alive across the clearing of the pool, which drops the creation
    // reference of every object made here. The first buffer has no other owner by then and must
    // not be used afterwards.
    primitive->retain();
    AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    // Only the primitive's references keep them now.
    EXPECT_EQ(streams->getReferenceCount(), 1u);
    EXPECT_EQ(indices->getReferenceCount(), 1u);
    EXPECT_EQ(second->getReferenceCount(), 1u);
    // Gives up the last reference to the primitive, and with it those to the streams, the indices
    // and the second buffer, so none of these pointers may be used after it.
    primitive->release();
}

}  // namespace vertex_buffer_tests
}  // namespace bolt
