/*
 * Checks a tiled grid mesh through its float and index arrays and through its tile accessors. The
 * fixture gives the grids 1024 x 1024 of content, so a 2 x 2 grid has tiles of 512. Tiles are
 * numbered column by column, column * rows + row, and that number locates a tile's 12 position
 * floats and 8 texture floats. Positions exist as a current and an original set, and the tests
 * follow which calls change which set.
 */
#include <gtest/gtest.h>

#include <vector>

#include "bolt/text-and-drawing/grids/TiledGrid3D.h"
#include "tests/text-and-drawing/grids/GridsTestSupport.h"

namespace bolt {
namespace {

using TiledGrid3DTest = grids_test::GridsTest;

bool sameQuad(const TileQuad& a, const TileQuad& b) {
    return a.bl == b.bl && a.br == b.br && a.tl == b.tl && a.tr == b.tr;
}

// Lists the corners in storage order, bl, br, tl, tr, all at z 0, so float 1 of a tile is its
// bottom y and float 10 its top y.
TileQuad cellQuad(float x1, float y1, float x2, float y2) {
    return TileQuad{Vec3(x1, y1, 0), Vec3(x2, y1, 0), Vec3(x1, y2, 0), Vec3(x2, y2, 0)};
}

TEST_F(TiledGrid3DTest, MeshOfATwoByTwoGrid) {
    TiledGrid3D* grid = TiledGrid3D::create(Size(2, 2));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->getVertices().size(), 4u * 12);
    EXPECT_EQ(grid->getTexCoordinates().size(), 4u * 8);
    EXPECT_EQ(grid->getIndices(), (std::vector<GLushort>{0, 1, 2,  1, 2,  3,  4,  5,  6,  5,  6,  7,
                                                         8, 9, 10, 9, 10, 11, 12, 13, 14, 13, 14, 15}));
    // Tile number 1 is column 0, row 1: the quad at floats 12..23.
    const TileQuad tile = grid->tileAt(Vec2(0, 1));
    EXPECT_TRUE(sameQuad(tile, cellQuad(0, 512, 512, 1024)));
    EXPECT_EQ(grid->getVertices()[12], 0.0f);
    EXPECT_EQ(grid->getVertices()[13], 512.0f);
    EXPECT_TRUE(sameQuad(grid->tileAt(Vec2(1, 0)), cellQuad(512, 0, 1024, 512)));
    // Its texture coordinates: the same corners over the 1024 x 1024 texture.
    const std::vector<GLfloat> tex(grid->getTexCoordinates().begin() + 8,
                                   grid->getTexCoordinates().begin() + 16);
    EXPECT_EQ(tex, (std::vector<GLfloat>{0, 0.5f, 0.5f, 0.5f, 0, 1, 0.5f, 1}));
}

TEST_F(TiledGrid3DTest, FlippedTextureChangesOnlyTextureCoordinates) {
    TiledGrid3D* grid = TiledGrid3D::create(Size(2, 2));
    ASSERT_NE(grid, nullptr);
    const std::vector<GLfloat> positions = grid->getVertices();
    // With v mirrored to 1 - v, the tile's lower edge keeps 0.5 (float 9) while its upper edge
    // goes from 1 to 0 (float 13).
    grid->setTextureFlipped(true);
    EXPECT_EQ(grid->getVertices(), positions);
    // Tile (0, 1): rows 512..1024 of the content read from 1024 - 512 down to 0.
    EXPECT_FLOAT_EQ(grid->getTexCoordinates()[9], 0.5f);
    EXPECT_FLOAT_EQ(grid->getTexCoordinates()[13], 0.0f);
}

TEST_F(TiledGrid3DTest, StoreTileLeavesTheOriginalTile) {
    TiledGrid3D* grid = TiledGrid3D::create(Size(4, 2));
    ASSERT_NE(grid, nullptr);
    const TileQuad moved = cellQuad(10, 20, 30, 40);
    grid->storeTile(Vec2(2, 1), moved);
    EXPECT_TRUE(sameQuad(grid->tileAt(Vec2(2, 1)), moved));
    EXPECT_TRUE(sameQuad(grid->originalTileAt(Vec2(2, 1)), cellQuad(512, 512, 768, 1024)));
    // Tile (2, 1) is tile number 5: floats 60..71.
    EXPECT_EQ(grid->getVertices()[60], 10.0f);
    EXPECT_EQ(grid->getVertices()[71], 0.0f);
    EXPECT_EQ(grid->getVertices()[70], 40.0f);
}

TEST_F(TiledGrid3DTest, TilesOutsideTheGridAreNotReadOrWritten) {
    TiledGrid3D* grid = TiledGrid3D::create(Size(2, 2));
    ASSERT_NE(grid, nullptr);
    const std::vector<GLfloat> before = grid->getVertices();
    // Both coordinates need their own check: (0, 2) would number as 0 * 2 + 2 = 2 and (1, -1) as 2
    // - 1 = 1, which are other tiles inside the array.
    for (const Vec2& outside : {Vec2(2, 0), Vec2(0, 2), Vec2(-1, 1), Vec2(1, -1)}) {
        grid->storeTile(outside, cellQuad(1, 1, 2, 2));
        EXPECT_TRUE(sameQuad(grid->originalTileAt(outside), TileQuad()));
    }
    EXPECT_EQ(grid->getVertices(), before);
}

TEST_F(TiledGrid3DTest, ReuseAndSizeLimits) {
    TiledGrid3D* grid = TiledGrid3D::create(Size(2, 2));
    ASSERT_NE(grid, nullptr);
    grid->storeTile(Vec2(1, 1), cellQuad(1, 2, 3, 4));
    // The reuse count is still 0 here, so the stored tile must not reach the originals. With a
    // count of 1 the next call copies it and uses the count up.
    grid->reuse();
    EXPECT_TRUE(sameQuad(grid->originalTileAt(Vec2(1, 1)), cellQuad(512, 512, 1024, 1024)));
    grid->setReuseGrid(1);
    grid->reuse();
    EXPECT_TRUE(sameQuad(grid->originalTileAt(Vec2(1, 1)), cellQuad(1, 2, 3, 4)));
    EXPECT_EQ(grid->getReuseGrid(), 0);

    // Four corners per tile within 16-bit indices: 128 x 128 tiles at most.
    EXPECT_NE(TiledGrid3D::create(Size(128, 128)), nullptr);
    // 128 * 128 * 4 is 65536 corners, indices 0 to 65535. One more column needs 66048, so creation
    // fails, as it does with no rows.
    EXPECT_EQ(TiledGrid3D::create(Size(129, 128)), nullptr);
    EXPECT_EQ(TiledGrid3D::create(Size(3, 0)), nullptr);
}

}  // namespace
}  // namespace bolt
