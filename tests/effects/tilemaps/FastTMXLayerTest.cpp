#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/effects/tilemaps/FastTMXLayer.h"
#include "bolt/effects/tilemaps/FastTMXTiledMap.h"
#include "bolt/scene/sprites/Sprite.h"
#include "tests/effects/tilemaps/TileMapTestSupport.h"

namespace bolt {
namespace fast_tmx_layer_tests {

using tile_map_test::csvLayer;
using tile_map_test::kTile;
using tile_map_test::mapText;
using tile_map_test::sheetColor;
using tile_map_test::sheetTileset;

class FastTMXLayerTest : public tile_map_test::TileMapRenderingTest {
protected:
    experimental::TMXTiledMap* load(int width, int height, const std::vector<uint32_t>& cells,
                                    const std::string& properties = "") {
        auto* map = experimental::TMXTiledMap::createWithXML(
            mapText("orthogonal", width, height, kTile, kTile,
                    sheetTileset() + csvLayer("l", width, height, cells, "", properties)),
            files->folders.bundle);
        if (map) map->setAnchorPoint(Vec2::ZERO);
        return map;
    }

    static const char* automaticDepth() {
        return "<properties><property name=\"bt_vertexz\" value=\"automatic\"/></properties>";
    }
};

TEST_F(FastTMXLayerTest, OneDrawPerVertexZGroupWithVisibleCells) {
    experimental::TMXTiledMap* plain = load(4, 4, std::vector<uint32_t>(16, 1));
    ASSERT_NE(plain, nullptr);
    render(plain);
    EXPECT_EQ(renderer->getDrawCallCount(), 1);
    render(plain);  // a frame without changes draws the same
    EXPECT_EQ(renderer->getDrawCallCount(), 1);

    experimental::TMXTiledMap* rows = load(4, 4, std::vector<uint32_t>(16, 1), automaticDepth());
    ASSERT_NE(rows, nullptr);
    rows->setPosition(100, 100);
    rows->setScale(4);
    render(rows);
    EXPECT_EQ(renderer->getDrawCallCount(), 4);
}

// A vertex-Z group that has no visible cell any more draws nothing, rather than the range an
// earlier pass gave it.
TEST_F(FastTMXLayerTest, GroupsWithoutVisibleCellsStopDrawing) {
    experimental::TMXTiledMap* map = load(4, 4, std::vector<uint32_t>(16, 1), automaticDepth());
    ASSERT_NE(map, nullptr);
    map->setPosition(100, 100);
    map->setScale(4);
    experimental::TMXLayer* layer = map->getLayer("l");
    render(map);
    ASSERT_EQ(renderer->getDrawCallCount(), 4);

    for (int x = 0; x < 4; ++x) layer->removeTileAt(Vec2(static_cast<float>(x), 0));
    render(map);
    EXPECT_EQ(renderer->getDrawCallCount(), 3);
    EXPECT_TRUE(renderer_test::colorNear(renderer_test::pixel(100 + 16, 100 + 3 * 32 + 16), renderer_test::kBlack));
    EXPECT_TRUE(renderer_test::colorNear(renderer_test::pixel(100 + 16, 100 + 16), sheetColor(1)));

    // Scrolled so that only the second row shows: the rows below the window stop drawing.
    map->setPosition(100, -70);
    render(map);
    EXPECT_LT(renderer->getDrawCallCount(), 3);
    EXPECT_GE(renderer->getDrawCallCount(), 1);
    EXPECT_TRUE(renderer_test::colorNear(renderer_test::pixel(116, 10), sheetColor(1)));
}

// 16-bit indices reach 16384 quads: a bigger layer spreads its quads over more vertex buffers
// and still draws every cell.
TEST_F(FastTMXLayerTest, LayersBeyondWhatSixteenBitIndicesReachDrawEveryCell) {
    const int side = 130;  // 16900 cells
    std::vector<uint32_t> cells(static_cast<std::size_t>(side * side), 1);
    for (int x = 0; x < side; ++x) cells[static_cast<std::size_t>(x + side * (side - 1))] = 3;  // bottom row
    experimental::TMXTiledMap* map = load(side, side, cells);
    ASSERT_NE(map, nullptr);
    map->setScale(0.5f);  // 4 pixels a cell
    render(map);
    EXPECT_EQ(renderer->getDrawCallCount(), 2);
    for (int x : {0, 64, side - 1}) {
        EXPECT_TRUE(renderer_test::colorNear(renderer_test::pixel(x * 4 + 2, 2), sheetColor(3))) << x;
        EXPECT_TRUE(renderer_test::colorNear(renderer_test::pixel(x * 4 + 2, 4 * (side - 1) + 2), sheetColor(1)))
            << x;
    }
}

TEST_F(FastTMXLayerTest, TileSpritesLeaveTheQuads) {
    experimental::TMXTiledMap* map = load(2, 1, {0x80000002u, 1});
    ASSERT_NE(map, nullptr);
    map->setPosition(100, 100);
    map->setScale(4);
    experimental::TMXLayer* layer = map->getLayer("l");
    render(map);

    Sprite* tile = layer->getTileAt(Vec2(0, 0));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(layer->getTileAt(Vec2(0, 0)), tile);
    EXPECT_EQ(tile->getTag(), 0);
    EXPECT_EQ(tile->getLocalZOrder(), 0);
    uint32_t flags = 1;
    EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 0), &flags), 2u);
    EXPECT_EQ(flags, 0u);  // the sprite keeps the GID only
    EXPECT_EQ(layer->getTileAt(Vec2(5, 0)), nullptr);

    // Hidden, the sprite shows that no quad draws the cell any more.
    tile->setVisible(false);
    render(map);
    EXPECT_TRUE(renderer_test::colorNear(renderer_test::pixel(116, 116), renderer_test::kBlack));
    EXPECT_TRUE(renderer_test::colorNear(renderer_test::pixel(148, 116), sheetColor(1)));

    // A new GID on a sprite cell changes the sprite's rectangle.
    layer->setTileGID(4, Vec2(0, 0));
    EXPECT_EQ(tile->getTextureRect().origin, Vec2(8, 8));
    layer->removeTileAt(Vec2(0, 0));
    EXPECT_EQ(tile->getParent(), nullptr);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 0)), 0u);
}

}  // namespace fast_tmx_layer_tests
}  // namespace bolt
