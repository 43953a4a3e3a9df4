/*
 * Turns small hand-written pixel lists into TGA maps, saves them in the fixture's bundle folder
 * and checks the atlas nodes created from them. A pixel is a cell: red 0 leaves it empty, and
 * another red value is the zero-based index of its tile in the 16 x 16 sheet the fixture has
 * already written as tiles.png. The tests look at quads and texture coordinates directly, at the
 * log for refused files, and at rendered pixels for the final picture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/effects/tilemaps/TileMapAtlas.h"
#include "bolt/foundation/Log.h"
#include "bolt/renderer/textures/TextureAtlas.h"
#include "tests/effects/tilemaps/TileMapTestSupport.h"

namespace bolt {
namespace tile_map_atlas_tests {

using tile_map_test::kTile;

// An uncompressed TGA of bottom-up rows; pixels are given red first and written blue first.
std::string tga(int width, int height, int depth, const std::vector<Color4B>& pixels) {
    // The 18-byte header stays zero except for the fields set below; type 2 is uncompressed true
    // colour, and a zero descriptor byte puts the first row at the bottom. The pixel count is not
    // checked against width and height, which lets a test build a truncated file.
    std::string out(18, '\0');
    out[2] = 2;
    // Sizes are stored low byte first: a width of 3 gives the bytes 3, 0.
    out[12] = static_cast<char>(width & 0xff);
    out[13] = static_cast<char>(width >> 8);
    out[14] = static_cast<char>(height & 0xff);
    out[15] = static_cast<char>(height >> 8);
    out[16] = static_cast<char>(depth);
    for (const Color4B& p : pixels) {
        out += static_cast<char>(p.b);
        out += static_cast<char>(p.g);
        out += static_cast<char>(p.r);
        if (depth == 32) out += static_cast<char>(p.a);
    }
    return out;
}

class TileMapAtlasTest : public tile_map_test::TileMapRenderingTest {
protected:
    // The file must be written before create, which finds it by its bare name. A second call with
    // the same name replaces the file, as the loop over depths does.
    TileMapAtlas* load(const std::string& name, int width, int height, int depth, const std::vector<Color4B>& pixels) {
        files->write(name, tga(width, height, depth, pixels));
        return TileMapAtlas::create("tiles.png", name, kTile, kTile);
    }
};

// In both pixel sizes the quads are numbered column by column, and each shows the tile its red
// value picks from the 2-tile-wide sheet.
TEST_F(TileMapAtlasTest, EachNonEmptyCellIsAQuadOfItsTile) {
    const std::vector<Color4B> pixels = {Color4B(1, 10, 20, 255), Color4B(2, 0, 0, 255), Color4B(3, 0, 0, 255),
                                         Color4B(0, 0, 0, 255),   Color4B(1, 0, 0, 255), Color4B(2, 0, 0, 255)};
    for (int depth : {24, 32}) {
        SCOPED_TRACE(depth);
        TileMapAtlas* atlas = load("map.tga", 3, 2, depth, pixels);
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(atlas->getContentSize(), Size(24, 16));
        TextureAtlas* quads = atlas->getTextureAtlas();
        ASSERT_EQ(quads->getQuadCount(), 5);
        // Cells in quad order: (0,0) (1,0) (1,1) (2,0) (2,1); (0,1) is empty.
        const struct {
            int x, y, red;
        } expected[] = {{0, 0, 1}, {1, 0, 2}, {1, 1, 1}, {2, 0, 3}, {2, 1, 2}};
        for (int i = 0; i < 5; ++i) {
            const ColorTexQuad& quad = quads->getQuads()[i];
            EXPECT_EQ(quad.bl.vertices, Vec3(expected[i].x * 8.0f, expected[i].y * 8.0f, 0)) << i;
            EXPECT_EQ(quad.tr.vertices, Vec3(expected[i].x * 8.0f + 8, expected[i].y * 8.0f + 8, 0)) << i;
            // The tile index splits into column and row of the sheet: red 3 gives column 1, row 1,
            // so u and v are both 0.5. The row needs the integer division, and v grows downwards,
            // so the top-left corner has the smaller v.
            const float u = (expected[i].red % 2) * 0.5f;
            const float v = (expected[i].red / 2) * 0.5f;
            EXPECT_FLOAT_EQ(quad.tl.texCoords.u, u) << i;
            EXPECT_FLOAT_EQ(quad.tl.texCoords.v, v) << i;
            EXPECT_FLOAT_EQ(quad.br.texCoords.u, u + 0.5f) << i;
            EXPECT_FLOAT_EQ(quad.br.texCoords.v, v + 0.5f) << i;
        }
        // The whole colour is kept, though green and blue play no part in choosing the tile.
        const Color3B first = atlas->getTileAt(Vec2(0, 0));
        EXPECT_EQ(first, Color3B(1, 10, 20));
    }
}

TEST_F(TileMapAtlasTest, SetTileChangesOnlyNonEmptyCells) {
    TileMapAtlas* atlas = load("map.tga", 2, 2, 24,
                               {Color4B(1, 0, 0, 255), Color4B(0, 0, 0, 255), Color4B(2, 0, 0, 255),
                                Color4B(3, 0, 0, 255)});
    ASSERT_NE(atlas, nullptr);
    TextureAtlas* quads = atlas->getTextureAtlas();
    // Column by column, the quads are (0,0), (0,1) and (1,1); the empty (1,0) takes no number.
    ASSERT_EQ(quads->getQuadCount(), 3);

    atlas->setTile(Color3B(2, 0, 0), Vec2(1, 0));  // empty: nothing
    EXPECT_EQ(atlas->getTileAt(Vec2(1, 0)), Color3B(0, 0, 0));
    EXPECT_EQ(quads->getQuadCount(), 3);

    // A copy, not a reference, so that the comparison below is with the state before setTile.
    const ColorTexQuad before = quads->getQuads()[0];
    atlas->setTile(Color3B(3, 7, 9), Vec2(1, 1));  // quad 2
    EXPECT_EQ(atlas->getTileAt(Vec2(1, 1)), Color3B(3, 7, 9));
    EXPECT_FLOAT_EQ(quads->getQuads()[2].tl.texCoords.u, 0.5f);
    EXPECT_FLOAT_EQ(quads->getQuads()[2].tl.texCoords.v, 0.5f);
    EXPECT_EQ(quads->getQuads()[0].tl.texCoords.u, before.tl.texCoords.u);

    // Positions outside the image are ignored.
    atlas->setTile(Color3B(1, 0, 0), Vec2(5, -1));
    // A position outside the map reads as black, just like an empty cell.
    EXPECT_EQ(atlas->getTileAt(Vec2(7, 7)), Color3B(0, 0, 0));
}

// Each unusable map image gives no node and one warning, naming it, on standard error.
TEST_F(TileMapAtlasTest, UnusableMapImagesGiveNoNode) {
    // One 16-bit pixel with its two data bytes present, so the file is complete and only its depth
    // is unsuitable.
    std::string sixteen = tga(1, 1, 24, {});
    sixteen[16] = 16;
    sixteen += std::string(2, '\x01');
    struct Case {
        const char* name;
        bool written;
        std::string bytes;
        // Start of the expected message. The TGA ones stop at the opening quote, and the file name
        // is looked for separately after it.
        const char* warning;
    };
    const Case cases[] = {
        {"missing.tga", false, "", "TileMapAtlas: cannot find \"missing.tga\" in any search path"},
        {"empty.tga", true, "", "TGA: cannot read \""},
        {"short.tga", true, tga(4, 4, 24, {Color4B(1, 0, 0, 255)}), "TGA: cannot read \""},
        {"sixteen.tga", true, sixteen, "TileMapAtlas: \"sixteen.tga\" is not a map image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.written) files->write(c.name, c.bytes);
        LogCapture log;
        EXPECT_EQ(TileMapAtlas::create("tiles.png", c.name, kTile, kTile), nullptr);
        const std::string text = log.text();
        const std::size_t at = text.find("warning: " + std::string(c.warning));
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_NE(text.find(c.name, at), std::string::npos) << text;
        // The expected warning must be the first one, and the next check finds none after it:
        // together, exactly one.
        EXPECT_EQ(text.find("warning: "), at) << text;
        EXPECT_EQ(text.find("warning: ", at + 1), std::string::npos) << text;
    }
    files->write("fine.tga", tga(1, 1, 24, {Color4B(1, 0, 0, 255)}));
    // The same good map fails with a missing sheet and succeeds with the real one, so the sheet
    // alone decides.
    EXPECT_EQ(TileMapAtlas::create("missing.png", "fine.tga", kTile, kTile), nullptr);
    EXPECT_NE(TileMapAtlas::create("tiles.png", "fine.tga", kTile, kTile), nullptr);
}

TEST_F(TileMapAtlasTest, DrawsTheCells) {
    TileMapAtlas* atlas =
        load("map.tga", 2, 1, 32, {Color4B(1, 0, 0, 255), Color4B(2, 0, 0, 255)});
    ASSERT_NE(atlas, nullptr);
    atlas->setPosition(100, 100);
    atlas->setScale(4);
    // With the anchor at the corner, the 8-pixel tiles at scale 4 cover x from 100 to 132 and from
    // 132 to 164; the probes at 116 and 148 are their centres.
    atlas->setAnchorPoint(Vec2::ZERO);
    render(atlas);
    // Red 1 and 2 are the sheet's second and third tiles (green and blue).
    EXPECT_TRUE(renderer_test::colorNear(renderer_test::pixel(116, 116), tile_map_test::sheetColor(2), 4));
    // sheetColor counts tiles from 1 and red values from 0, hence 3 for red 2.
    EXPECT_TRUE(renderer_test::colorNear(renderer_test::pixel(148, 116), tile_map_test::sheetColor(3), 4));
}

}  // namespace tile_map_atlas_tests
}  // namespace bolt
