/*
 * Tests that a texture atlas keeps its quads in order through edits, tracks when its GL buffer is
 * out of date, and draws the ranges it is asked for. The editing tests give quads integer markers
 * and read them back from memory, while the drawing tests place coloured quads and sample the
 * rendered pixels. Tables of named cases run one edit or draw at a time. The state that links the
 * two halves is the dirty flag: an edit raises it, and the next draw uploads the quads and lowers
 * it, so the order of edit, flag check and draw matters throughout.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bolt/foundation/Log.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramCache.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureAtlas.h"
#include "tests/renderer/RendererTestSupport.h"

namespace texture_atlas_test {

using bolt::Color4B;
using bolt::ColorTexQuad;
using bolt::Texture2D;
using bolt::TextureAtlas;
using bolt::renderer_test::colorNear;
using bolt::renderer_test::kBlack;
using bolt::renderer_test::kBlue;
using bolt::renderer_test::kGreen;
using bolt::renderer_test::kRed;
using bolt::renderer_test::kWhite;
using bolt::renderer_test::makeQuad;
using bolt::renderer_test::pixel;

// A quad told apart by its marker (the x of its top-left corner); 0 is an all-zero quad.
ColorTexQuad marked(int marker) {
    ColorTexQuad quad{};
    quad.tl.vertices.x = float(marker);
    return quad;
}

// Goes through editQuads, which marks the atlas dirty, so a test that checks isDirty has to do so
// before calling this. The count may exceed the atlas's quad count, to look at slots behind it,
// but must stay within the capacity.
std::vector<int> markers(TextureAtlas* atlas, int64_t count) {
    std::vector<int> out;
    ColorTexQuad* quads = atlas->editQuads();
    for (int64_t i = 0; i < count; ++i) out.push_back(int(quads[i].tl.vertices.x));
    return out;
}

// Supplies a one-texel white texture: colour times white is the quad's own colour, so the drawing
// tests can compare pixels with the vertex colours directly. Each test releases the atlases it
// makes.
class TextureAtlasTest : public bolt::renderer_test::RenderingTest {
protected:
    void SetUp() override {
        RenderingTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked here before any texture is made.
        if (HasFatalFailure()) return;
        white = new Texture2D();
        const unsigned char texel[4] = {255, 255, 255, 255};
        ASSERT_TRUE(white->initWithRawData(texel, 4, bolt::PixelFormat::RGBA8888, 1, 1, bolt::Size(1, 1)));
    }
    void TearDown() override {
        // TearDown runs even when SetUp stopped early, in which case the texture is still null.
        if (white) white->release();
        RenderingTest::TearDown();
    }

    // An atlas holding quads with the given markers.
    TextureAtlas* atlasWith(const std::vector<int>& ids, int64_t capacity = 10) {
        // The caller owns this reference and must release it.
        auto* atlas = new TextureAtlas();
        EXPECT_TRUE(atlas->prepareForTexture(white, capacity));
        // Setting a slot past the count raises the count, so filling from 0 upwards ends with
        // ids.size() quads.
        for (std::size_t i = 0; i < ids.size(); ++i) atlas->setQuadAt(marked(ids[i]), int64_t(i));
        return atlas;
    }

    // The caller's part of an atlas draw: program in pixels, colour times texture, no blending.
    void useQuadProgram() {
        bolt::GLProgram* program = bolt::GLProgramCache::getInstance()->getGLProgram(
            bolt::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
        // The assertion leaves only this helper; the calling test carries on.
        ASSERT_NE(program, nullptr);
        program->use();
        program->setUniformsForBuiltins(bolt::Mat4::IDENTITY);
        // Source times one plus destination times zero: the quad's colour replaces what was there,
        // so a sampled pixel doesn't depend on the background.
        bolt::glstate::applyBlendFunc(GL_ONE, GL_ZERO);
    }

    void clear() { renderer->clearFrame(); }

    Texture2D* white = nullptr;
};

// ---- editing ----

TEST_F(TextureAtlasTest, EditsKeepTheQuadsInOrder) {
    struct Case {
        const char* name;
        std::vector<int> before;
        std::function<void(TextureAtlas*)> edit;
        std::vector<int> after;
    };
    // The arguments of moveQuadRange are first slot, amount and new first slot; those of
    // removeQuadRange are first slot and amount. Moving (3, 2, 1) in 1 2 3 4 5 6 lifts 4 5 to slot
    // 1 and pushes 2 3 up behind it, which gives the same order as moving 2 3 up with (1, 2, 3).
    const Case cases[] = {
        {"insert at front", {1, 2}, [](TextureAtlas* a) { a->insertQuadAt(marked(9), 0); }, {9, 1, 2}},
        {"insert at end", {1, 2}, [](TextureAtlas* a) { a->insertQuadAt(marked(9), 2); }, {1, 2, 9}},
        {"remove last", {1, 2, 3}, [](TextureAtlas* a) { a->removeQuadAt(2); }, {1, 2}},
        {"remove first", {1, 2, 3}, [](TextureAtlas* a) { a->removeQuadAt(0); }, {2, 3}},
        {"remove range", {1, 2, 3, 4, 5}, [](TextureAtlas* a) { a->removeQuadRange(1, 2); }, {1, 4, 5}},
        {"remove range at end", {1, 2, 3}, [](TextureAtlas* a) { a->removeQuadRange(1, 2); }, {1}},
        {"move run down",
         {1, 2, 3, 4, 5, 6},
         [](TextureAtlas* a) { a->moveQuadRange(3, 2, 1); },
         {1, 4, 5, 2, 3, 6}},
        {"move run up",
         {1, 2, 3, 4, 5, 6},
         [](TextureAtlas* a) { a->moveQuadRange(1, 2, 3); },
         {1, 4, 5, 2, 3, 6}},
        {"move onto itself", {1, 2, 3}, [](TextureAtlas* a) { a->moveQuadRange(1, 1, 1); }, {1, 2, 3}},
        {"set past the end", {}, [](TextureAtlas* a) { a->setQuadAt(marked(7), 4); }, {0, 0, 0, 0, 7}},
        {"set inside", {1, 2, 3}, [](TextureAtlas* a) { a->setQuadAt(marked(7), 1); }, {1, 7, 3}},
        {"clear", {1, 2, 3}, [](TextureAtlas* a) { a->clearQuads(); }, {}},
        {"zero", {1, 2, 3}, [](TextureAtlas* a) { a->zeroQuads(1, 2); }, {1, 0, 0}},
        {"written then counted",
         {1},
         [](TextureAtlas* a) {
             // Slot 1 is behind the count of 1 but inside the capacity of 10. The write alone
             // leaves the count unchanged; addToQuadCount then takes the slot in.
             a->editQuads()[1] = marked(5);
             a->addToQuadCount(1);
         },
         {1, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextureAtlas* atlas = atlasWith(c.before);
        c.edit(atlas);
        EXPECT_EQ(atlas->getQuadCount(), int64_t(c.after.size()));
        EXPECT_EQ(markers(atlas, atlas->getQuadCount()), c.after);
        atlas->release();
    }
}

TEST_F(TextureAtlasTest, ShiftMovesTheTailWithoutChangingTheCount) {
    TextureAtlas* atlas = atlasWith({1, 2, 3});
    atlas->drawAllQuads();  // clean
    // Copies the tail, slots 1 and 2, to start at slot 3. Slots 1 and 2 keep their old contents,
    // so 1 2 3 becomes 1 2 3 2 3 while the count stays 3.
    atlas->shiftQuadsFrom(1, 3);
    EXPECT_EQ(atlas->getQuadCount(), 3);
    // Must come before markers, whose call to editQuads would set the flag.
    EXPECT_FALSE(atlas->isDirty());
    EXPECT_EQ(markers(atlas, 5), (std::vector<int>{1, 2, 3, 2, 3}));
    atlas->release();
}

TEST_F(TextureAtlasTest, OnlyEditsThatChangeQuadsMarkTheAtlasDirty) {
    struct Case {
        const char* name;
        std::function<void(TextureAtlas*)> edit;
        bool dirty;
    };
    // The last three cases leave the flag down: after clearQuads, addToQuadCount or zeroQuads
    // alone, a draw does not see the atlas as changed.
    const Case cases[] = {
        {"editQuads", [](TextureAtlas* a) { a->editQuads(); }, true},
        {"setQuadAt", [](TextureAtlas* a) { a->setQuadAt(marked(1), 0); }, true},
        {"insertQuadAt", [](TextureAtlas* a) { a->insertQuadAt(marked(1), 0); }, true},
        {"removeQuadAt", [](TextureAtlas* a) { a->removeQuadAt(0); }, true},
        {"moveQuadRange", [](TextureAtlas* a) { a->moveQuadRange(0, 1, 1); }, true},
        {"clearQuads", [](TextureAtlas* a) { a->clearQuads(); }, false},
        {"addToQuadCount", [](TextureAtlas* a) { a->addToQuadCount(1); }, false},
        {"zeroQuads", [](TextureAtlas* a) { a->zeroQuads(0, 1); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextureAtlas* atlas = atlasWith({1, 2});
        EXPECT_TRUE(atlas->isDirty());
        // Brings the flag down first, so that afterwards it can only have been raised by the edit
        // under test.
        atlas->drawAllQuads();
        EXPECT_FALSE(atlas->isDirty());
        c.edit(atlas);
        EXPECT_EQ(atlas->isDirty(), c.dirty);
        atlas->release();
    }
}

TEST_F(TextureAtlasTest, CapacityChangesCutOrKeepTheQuads) {
    TextureAtlas* atlas = atlasWith({1, 2, 3, 4}, 4);
    EXPECT_TRUE(atlas->setCapacity(4));
    // Shrinking below the count drops the quads at the end and lowers the count to the new
    // capacity.
    EXPECT_TRUE(atlas->setCapacity(2));
    EXPECT_EQ(atlas->getQuadCapacity(), 2);
    EXPECT_EQ(atlas->getQuadCount(), 2);
    EXPECT_TRUE(atlas->setCapacity(6));
    EXPECT_EQ(atlas->getQuadCount(), 2);
    // Growing again does not bring back quads 3 and 4: the slots gained read as zero quads.
    EXPECT_EQ(markers(atlas, 6), (std::vector<int>{1, 2, 0, 0, 0, 0}));
    atlas->release();
}

// A quad has four corners, so 16-bit indices, with 65536 values, can address at most 65536 / 4 =
// 16384 quads.
TEST_F(TextureAtlasTest, CapacitiesThe16BitIndicesCannotReachAreRefused) {
    bolt::LogCapture log;
    auto* atlas = new TextureAtlas();
    EXPECT_FALSE(atlas->prepareForTexture(white, TextureAtlas::MAX_QUADS + 1));
    EXPECT_FALSE(atlas->prepareForTexture(white, -1));
    EXPECT_TRUE(log.contains("capacity"));
    // The same atlas can be prepared after refused attempts, and a capacity of zero is valid.
    EXPECT_TRUE(atlas->prepareForTexture(white, 0));
    atlas->drawAllQuads();  // nothing to draw, nothing to crash
    EXPECT_FALSE(atlas->setCapacity(TextureAtlas::MAX_QUADS + 1));
    // A refused change leaves the old capacity in place.
    EXPECT_EQ(atlas->getQuadCapacity(), 0);
    // The limit itself is allowed, and an atlas can grow to it from zero.
    EXPECT_TRUE(atlas->setCapacity(TextureAtlas::MAX_QUADS));
    atlas->release();
}

TEST_F(TextureAtlasTest, TheTextureIsRetainedWhileHeld) {
    // Counts are compared with this starting value because the fixture holds a reference of its
    // own.
    const unsigned before = white->getReferenceCount();
    auto* atlas = new TextureAtlas();
    ASSERT_TRUE(atlas->prepareForTexture(white, 2));
    EXPECT_EQ(atlas->getTexture(), white);
    EXPECT_EQ(white->getReferenceCount(), before + 1);
    atlas->setTexture(nullptr);
    EXPECT_EQ(white->getReferenceCount(), before);
    // Set again so that the atlas holds the texture when it is released; the last check then shows
    // that destroying the atlas gives the reference back.
    atlas->setTexture(white);
    EXPECT_EQ(atlas->getDescription(), "<TextureAtlas | totalQuads = 0>");
    atlas->release();
    EXPECT_EQ(white->getReferenceCount(), before);
}

// ---- drawing ----

TEST_F(TextureAtlasTest, DrawsTheQuadsAndRangesAsked) {
    auto* atlas = new TextureAtlas();
    ASSERT_TRUE(atlas->prepareForTexture(white, 4));
    atlas->insertQuadAt(makeQuad(0, 0, 10, 10, kRed), 0);
    atlas->insertQuadAt(makeQuad(20, 0, 10, 10, kGreen), 1);
    atlas->insertQuadAt(makeQuad(40, 0, 10, 10, kBlue), 2);

    struct Case {
        const char* name;
        std::function<void()> draw;
        // Expected colours at x = 5, 25 and 45, the middles of the quads that start at x = 0, 20
        // and 40.
        Color4B at5, at25, at45;
        int64_t vertices;
    };
    // drawQuadRange takes the amount first and the start second, so (1, 2) is the single quad in
    // slot 2. Each quad costs six vertices, two triangles: two quads make 12.
    const Case cases[] = {
        {"all", [&] { atlas->drawAllQuads(); }, kRed, kGreen, kBlue, 18},
        {"last only", [&] { atlas->drawQuadRange(1, 2); }, kBlack, kBlack, kBlue, 6},
        {"first two", [&] { atlas->drawQuadRange(2, 0); }, kRed, kGreen, kBlack, 12},
        {"none", [&] { atlas->drawQuadRange(0, 1); }, kBlack, kBlack, kBlack, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        renderer->resetDrawStats();
        useQuadProgram();
        c.draw();
        EXPECT_TRUE(colorNear(pixel(5, 5), c.at5));
        EXPECT_TRUE(colorNear(pixel(25, 5), c.at25));
        EXPECT_TRUE(colorNear(pixel(45, 5), c.at45));
        // An empty range issues no draw call at all, rather than one with zero vertices.
        EXPECT_EQ(renderer->getDrawCallCount(), c.vertices ? 1 : 0);
        EXPECT_EQ(renderer->getDrawnVertexCount(), c.vertices);
    }
    atlas->release();
}

TEST_F(TextureAtlasTest, EditsReachTheScreenWithTheNextDraw) {
    auto* atlas = new TextureAtlas();
    ASSERT_TRUE(atlas->prepareForTexture(white, 3));
    atlas->setQuadAt(makeQuad(0, 0, 10, 10, kRed), 0);
    atlas->setQuadAt(makeQuad(20, 0, 10, 10, kGreen), 1);
    atlas->setQuadAt(makeQuad(40, 0, 10, 10, kBlue), 2);
    useQuadProgram();
    atlas->drawAllQuads();

    // Written behind the atlas's back: not dirty, so the buffer keeps the old quads.
    ColorTexQuad* quads = atlas->editQuads();
    // Uploads because of the editQuads call above and lowers the flag, so the write through the
    // kept pointer on the next line goes unnoticed.
    atlas->drawAllQuads();
    quads[0] = makeQuad(0, 0, 10, 10, kWhite);
    // Without clearing, the red pixel could be left over from the earlier draw.
    clear();
    atlas->drawAllQuads();
    EXPECT_TRUE(colorNear(pixel(5, 5), kRed));

    // Through editQuads the next draw uploads again; removals and moves show as well.
    atlas->editQuads();
    // Blue moves from slot 2 to slot 1 but stays at x = 40 on screen, since the position is in its
    // vertices; only green disappears.
    atlas->removeQuadAt(1);
    clear();
    atlas->drawAllQuads();
    EXPECT_TRUE(colorNear(pixel(5, 5), kWhite));
    EXPECT_TRUE(colorNear(pixel(25, 5), kBlack));
    EXPECT_TRUE(colorNear(pixel(45, 5), kBlue));
    atlas->release();
}

TEST_F(TextureAtlasTest, QuadsAddedAfterGrowingAreDrawn) {
    auto* atlas = new TextureAtlas();
    ASSERT_TRUE(atlas->prepareForTexture(white, 1));
    atlas->setQuadAt(makeQuad(0, 0, 10, 10, kRed), 0);
    useQuadProgram();
    // Draws at capacity 1 first, so that the growth has to replace buffers already in use.
    atlas->drawAllQuads();
    ASSERT_TRUE(atlas->setCapacity(3));
    // Skips slot 1, which stays a zero quad: it has no area and lights nothing, though the count
    // is now 3.
    atlas->setQuadAt(makeQuad(40, 0, 10, 10, kGreen), 2);
    clear();
    useQuadProgram();
    atlas->drawAllQuads();
    EXPECT_TRUE(colorNear(pixel(5, 5), kRed));
    EXPECT_TRUE(colorNear(pixel(45, 5), kGreen));
    atlas->release();
}

// Edits after a clean draw reach the GL buffer in place: each slot, drawn on its own, shows the quad
// the atlas holds there. The quad of marker m is a white square at x = 10 m.
TEST_F(TextureAtlasTest, EveryEditedSlotIsSentBeforeTheNextDraw) {
    const auto square = [](int marker) { return makeQuad(10.0f * marker, 0, 8, 8, kWhite); };
    // A zero quad gives 0, the same answer drawnMarker returns when nothing is lit.
    const auto markerAt = [](const ColorTexQuad& quad) { return int(quad.bl.vertices.x) / 10; };
    // Which marker's square a draw of slot `slot` alone lights (0 for none, -1 for several).
    const auto drawnMarker = [&](TextureAtlas* atlas, int64_t slot) {
        clear();
        atlas->drawQuadRange(1, slot);
        const std::vector<uint8_t> rgba = bolt::renderer_test::surface()->readPixels();
        int found = 0;
        for (int m = 1; m <= 9; ++m) {
            // Probes 4 pixels into each 8-pixel square, near its middle; the row is flipped
            // because the quads' y is measured from the bottom edge.
            const sim::RGBA p = sim::pixelAt(rgba, bolt::renderer_test::kWidth, 10 * m + 4,
                                             bolt::renderer_test::kHeight - 1 - 4);
            // Once -1, the result stays -1, as that also counts as found.
            if (p.r > 128) found = found ? -1 : m;
        }
        return found;
    };
    struct Case {
        const char* name;
        std::function<void(TextureAtlas*)> edit;
    };
    const Case cases[] = {
        {"set one", [&](TextureAtlas* a) { a->setQuadAt(square(9), 2); }},
        {"set both ends",
         [&](TextureAtlas* a) {
             a->setQuadAt(square(8), 4);
             a->setQuadAt(square(9), 0);
         }},
        {"set past the count", [&](TextureAtlas* a) { a->setQuadAt(square(9), 5); }},
        {"insert at front", [&](TextureAtlas* a) { a->insertQuadAt(square(9), 0); }},
        {"remove one", [](TextureAtlas* a) { a->removeQuadAt(1); }},
        {"remove a range", [](TextureAtlas* a) { a->removeQuadRange(1, 2); }},
        {"move back", [](TextureAtlas* a) { a->moveQuadRange(3, 2, 0); }},
        {"move forward", [](TextureAtlas* a) { a->moveQuadRange(0, 2, 3); }},
        {"write through editQuads", [&](TextureAtlas* a) { a->editQuads()[3] = square(9); }},
        {"grow, then set",
         [&](TextureAtlas* a) {
             ASSERT_TRUE(a->setCapacity(9));
             // With five quads present, setting slot 6 leaves slot 5 a zero quad, so that slot is
             // expected to light nothing.
             a->setQuadAt(square(9), 6);
             a->setQuadAt(square(8), 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* atlas = new TextureAtlas();
        ASSERT_TRUE(atlas->prepareForTexture(white, 7));
        for (int m = 1; m <= 5; ++m) atlas->setQuadAt(square(m), m - 1);
        useQuadProgram();
        atlas->drawAllQuads();  // clean
        c.edit(atlas);
        atlas->drawAllQuads();
        EXPECT_FALSE(atlas->isDirty());
        // Read with getQuads on purpose: editQuads would mark the atlas dirty, and the draws below
        // would upload again and hide a slot that the edit had failed to send.
        const ColorTexQuad* quads = atlas->getQuads();
        for (int64_t slot = 0; slot < atlas->getQuadCount(); ++slot) {
            EXPECT_EQ(drawnMarker(atlas, slot), markerAt(quads[slot])) << "slot " << slot;
        }
        atlas->release();
    }
}

TEST_F(TextureAtlasTest, RangesPastTheCapacityAreNotDrawn) {
    bolt::LogCapture log;
    auto* atlas = new TextureAtlas();
    ASSERT_TRUE(atlas->prepareForTexture(white, 2));
    atlas->setQuadAt(makeQuad(0, 0, 10, 10, kRed), 0);
    clear();
    renderer->resetDrawStats();
    useQuadProgram();
    // Two quads from slot 1 would end at slot 3, past the capacity of 2. The whole range is
    // refused, not cut down to the slot that fits.
    atlas->drawQuadRange(2, 1);
    EXPECT_EQ(renderer->getDrawCallCount(), 0);
    EXPECT_TRUE(colorNear(pixel(5, 5), kBlack));
    EXPECT_TRUE(log.contains("outside the capacity"));
    atlas->release();
}

}  // namespace texture_atlas_test
