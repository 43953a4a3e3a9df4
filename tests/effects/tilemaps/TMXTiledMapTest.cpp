/*
 * Builds tile maps from XML text with both implementations, the classic TMXTiledMap and the
 * experimental fast one, and checks that they agree on pictures, layers, positions and tile
 * sprites, or differ in the ways listed. A test makes a map text, loads it through classic() or
 * fast(), and then looks at rendered pixels, at the layer's cells or at its texture atlas. The
 * classic layer holds one quad for each filled cell, in cell order, so edits shift the atlas
 * indices of later sprites; several tests count on that. The last tests cover layers too big for
 * one atlas and calls made out of order.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bolt/effects/tilemaps/FastTMXLayer.h"
#include "bolt/effects/tilemaps/FastTMXTiledMap.h"
#include "bolt/effects/tilemaps/TMXLayer.h"
#include "bolt/effects/tilemaps/TMXMapInfo.h"
#include "bolt/effects/tilemaps/TMXObjectGroup.h"
#include "bolt/effects/tilemaps/TMXTiledMap.h"
#include "bolt/foundation/Log.h"
#include "bolt/renderer/textures/TextureAtlas.h"
#include "bolt/scene/sprites/Sprite.h"
#include "tests/effects/tilemaps/TileMapTestSupport.h"

namespace bolt {
namespace tmx_tiled_map_tests {

using tile_map_test::csvLayer;
using tile_map_test::kTile;
using tile_map_test::mapText;
using tile_map_test::sheetColor;
using tile_map_test::sheetTileset;

// The helpers are public because the factories in BothLayerKindsDrawTheMap call them through a
// TMXTiledMapTest pointer; from a TEST_F body, which belongs to a derived class, protected members
// could not be reached that way.
class TMXTiledMapTest : public tile_map_test::TileMapRenderingTest {
public:
    // Text that does not parse gives null, so tests assert on the result before using it. Image
    // names in the text are looked up in the bundle folder.
    TMXTiledMap* classic(const std::string& text) { return TMXTiledMap::createWithXML(text, files->folders.bundle); }
    experimental::TMXTiledMap* fast(const std::string& text) {
        return experimental::TMXTiledMap::createWithXML(text, files->folders.bundle);
    }
};

// A 4 x 3 map of the sheet's colours with empty cells, drawn at (100, 100) four times enlarged.
const std::vector<uint32_t> kPicture = {1, 2, 3, 4, 0, 1, 0, 2, 3, 0, 4, 1};

// Nine of the twelve cells are filled; indices 4, 6 and 9 are empty. The quad counts in later
// tests start from these nine.
std::string pictureMap() {
    return mapText("orthogonal", 4, 3, kTile, kTile, sheetTileset() + csvLayer("picture", 4, 3, kPicture));
}

// Whether the pixels at the centres of the cells show the cells' tiles (black where empty).
::testing::AssertionResult showsPicture(const std::vector<uint32_t>& cells) {
    // Expects the map's lower left corner at (100, 100) and a scale of 4, so that an 8-pixel tile
    // covers 32 pixels. Callers have to place the map that way first.
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            const uint32_t gid = cells[static_cast<std::size_t>(x + 4 * y)];
            const Color4B expected = gid ? sheetColor(static_cast<int>(gid)) : renderer_test::kBlack;
            // Cell rows count from the top and pixel rows from the bottom, hence 2 - y. Cell (0,
            // 0) is sampled at (116, 180). The centre is used so that blending at the tile's edges
            // cannot matter.
            const Color4B actual = renderer_test::pixel(100 + x * 32 + 16, 100 + (2 - y) * 32 + 16);
            ::testing::AssertionResult near = renderer_test::colorNear(actual, expected, 4);
            // Stops at the first wrong cell and names it, which says more than a bare false would.
            if (!near) return near << " at cell (" << x << ", " << y << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(TMXTiledMapTest, BothLayerKindsDrawTheMap) {
    // A cell's index is x + 4 * y, so entries 4, 0 and 1 are the cells (0, 1), (0, 0) and (1, 0).
    // The edits further down have to name the same cells and GIDs.
    std::vector<uint32_t> changed = kPicture;
    changed[4] = 3;  // an empty cell filled
    changed[0] = 0;  // a tile removed
    changed[1] = 4;  // a tile changed
    // The order matters: index 0 is the classic map and index 1 the fast one, and both the trace
    // and the casts in edit go by that index.
    const std::vector<std::function<Node*(TMXTiledMapTest*)>> kinds = {
        [](TMXTiledMapTest* t) { return t->classic(pictureMap()); },
        [](TMXTiledMapTest* t) { return t->fast(pictureMap()); }};
    for (std::size_t kind = 0; kind < kinds.size(); ++kind) {
        SCOPED_TRACE(kind ? "fast" : "classic");
        Node* map = kinds[kind](this);
        ASSERT_NE(map, nullptr);
        map->setPosition(100, 100);
        map->setScale(4);
        // With the anchor at zero, the position is the map's lower left corner, from which
        // showsPicture measures.
        map->setAnchorPoint(Vec2::ZERO);
        // Drawing before the edits matters: the second drawing then has to replace what the first
        // one prepared, not just build it from the changed cells.
        render(map);
        EXPECT_TRUE(showsPicture(kPicture));

        // The map is held as a Node, so the layer has to be fetched through the right map class.
        // The casts are unchecked and correct only while kind matches the order of the factories.
        const auto edit = [&](uint32_t gid, const Vec2& at) {
            if (kind == 0) {
                static_cast<TMXTiledMap*>(map)->getLayer("picture")->setTileGID(gid, at);
            } else {
                static_cast<experimental::TMXTiledMap*>(map)->getLayer("picture")->setTileGID(gid, at);
            }
        };
        edit(3, Vec2(0, 1));
        edit(0, Vec2(0, 0));
        edit(4, Vec2(1, 0));
        render(map);
        EXPECT_TRUE(showsPicture(changed));
    }
}

TEST_F(TMXTiledMapTest, InvisibleLayersAreLeftOutAndTheRestNumbered) {
    // Three layers of different sizes, the middle one hidden and the last one shifted, together
    // with a map property and an object group. The same text is used for both kinds of map.
    const std::string text = mapText(
        "orthogonal", 4, 3, kTile, kTile,
        sheetTileset() + "<properties><property name=\"mood\" value=\"calm\"/></properties>" +
            csvLayer("first", 2, 2, {1, 0, 0, 1}) + csvLayer("hidden", 4, 3, kPicture, "visible=\"0\"") +
            csvLayer("third", 3, 1, {2, 2, 2}, "x=\"5\" y=\"3\"") +
            "<objectgroup name=\"things\"><object name=\"a\" x=\"1\" y=\"1\"/></objectgroup>");
    TMXTiledMap* map = classic(text);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->getChildrenCount(), 2);
    // Tags and z-orders count the layers that are drawn, not those in the file: the third layer
    // gets 1 because the hidden one takes no number.
    EXPECT_EQ(map->getLayer("first")->getTag(), 0);
    EXPECT_EQ(map->getLayer("third")->getTag(), 1);
    EXPECT_EQ(map->getLayer("third")->getLocalZOrder(), 1);
    {
        // A name no layer has (most often a misspelt one) is told once, with the names there are.
        LogCapture log;
        // Asked twice on purpose: the exact comparison of the log below fails if the second call
        // warns again.
        EXPECT_EQ(map->getLayer("hidden"), nullptr);
        EXPECT_EQ(map->getLayer("hidden"), nullptr);
        EXPECT_EQ(
            log.text(),
            "warning: TMXTiledMap: no layer named \"hidden\" (the map's layers: \"first\", \"third\")\n");
    }
    // The largest layer, whatever the offsets.
    EXPECT_EQ(map->getContentSize(), Size(24, 16));
    EXPECT_EQ(map->getProperty("mood").asString(), "calm");
    EXPECT_TRUE(map->getProperty("none").isNull());
    ASSERT_NE(map->getObjectGroup("things"), nullptr);
    {
        LogCapture log;
        EXPECT_EQ(map->getObjectGroup("nothing"), nullptr);
        EXPECT_EQ(log.text(),
                  "warning: TMXTiledMap: no object group named \"nothing\" (the map's groups: \"things\")\n");
    }
    EXPECT_EQ(map->getDescription(), "<TMXTiledMap | Tag = -1, Layers = 2");
    map->getLayer("third")->setTag(3);
    // The size in the description is that of a tile, 8 x 8, not of the layer, which has 3 x 1
    // cells.
    EXPECT_EQ(map->getLayer("third")->getDescription(), "<TMXLayer | tag = 3, size = 8,8>");

    experimental::TMXTiledMap* fastMap = fast(text);
    ASSERT_NE(fastMap, nullptr);
    ASSERT_EQ(fastMap->getChildrenCount(), 2);
    EXPECT_EQ(fastMap->getLayer("third")->getTag(), 1);
    {
        LogCapture log;
        EXPECT_EQ(fastMap->getLayer("grund"), nullptr);
        EXPECT_EQ(
            log.text(),
            "warning: TMXTiledMap: no layer named \"grund\" (the map's layers: \"first\", \"third\")\n");
    }
    EXPECT_EQ(fastMap->getContentSize(), Size(24, 16));
    EXPECT_EQ(fastMap->getDescription(), "<FastTMXTiledMap | Tag = -1, Layers = 2");
    EXPECT_EQ(fastMap->getLayer("first")->getDescription(), "<FastTMXLayer | tag = 0, size = 8,8>");
}

// A layer that cannot be drawn is left out; a map that does not parse is no map.
TEST_F(TMXTiledMapTest, LayersWithoutADrawableTilesetAreLeftOut) {
    // Three layers fail for different reasons: one has no tiles at all, one has GIDs 1 and 2 below
    // the first GID 5, and one belongs to a tileset without an image. The last layer is sound and
    // must still appear, with tag 0, since the dropped ones take no number.
    const std::string text = mapText("orthogonal", 2, 1, kTile, kTile,
                                     sheetTileset(5) + csvLayer("empty", 2, 1, {0, 0}) +
                                         csvLayer("belowFirstGid", 2, 1, {1, 2}) +
                                         "<tileset firstgid=\"20\" name=\"noImage\"/>" +
                                         csvLayer("noImage", 2, 1, {21, 0}) + csvLayer("drawn", 2, 1, {5, 6}));
    TMXTiledMap* map = classic(text);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->getChildrenCount(), 1);
    EXPECT_EQ(map->getLayer("drawn")->getTag(), 0);
    experimental::TMXTiledMap* fastMap = fast(text);
    ASSERT_NE(fastMap, nullptr);
    EXPECT_EQ(fastMap->getChildrenCount(), 1);

    // The layers themselves are no layers without a drawable tileset.
    TMXMapInfo* info = TMXMapInfo::createWithXML(text, files->folders.bundle);
    ASSERT_NE(info, nullptr);
    // The parsed info keeps all four layers, drawable or not, so index 2 is the one whose tileset
    // has no image.
    TMXLayerInfo* noImage = info->getLayers().at(2);
    EXPECT_EQ(TMXLayer::create(info->getTilesets().at(1), noImage, info), nullptr);
    EXPECT_EQ(experimental::TMXLayer::create(info->getTilesets().at(1), noImage, info), nullptr);
    EXPECT_EQ(TMXLayer::create(nullptr, noImage, info), nullptr);
    EXPECT_EQ(experimental::TMXLayer::create(nullptr, noImage, info), nullptr);
    // A layer that could not be created must leave the cells with the info object. Had it taken
    // them over before failing, nobody would be left to free them, or both would try.
    EXPECT_TRUE(noImage->_ownTiles);

    EXPECT_EQ(classic("<map><layer>"), nullptr);
    EXPECT_EQ(fast("<map><layer>"), nullptr);
    EXPECT_EQ(TMXTiledMap::create("missing.tmx"), nullptr);
    EXPECT_EQ(experimental::TMXTiledMap::create("missing.tmx"), nullptr);
}

TEST_F(TMXTiledMapTest, EachLayerDrawsFromTheTilesetOfItsHighestGIDs) {
    // The second tileset begins at 101. The low layer ends at GID 100, the last one before it, and
    // so stays with the first. The high layer holds 5 and 150: its first tile belongs to the first
    // tileset, but the highest one decides. The flipped layer has GID 101 with the horizontal flag
    // in the top bit, which has to be masked off before comparing.
    TMXMapInfo* info = TMXMapInfo::createWithXML(
        mapText("orthogonal", 2, 1, kTile, kTile,
                sheetTileset(1) + sheetTileset(101) + csvLayer("low", 2, 1, {1, 100}) +
                    csvLayer("high", 2, 1, {5, 150}) + csvLayer("flipped", 2, 1, {0, 0x80000000u | 101})),
        files->folders.bundle);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(TMXTiledMap::findTilesetForLayer(info->getLayers().at(0), info), info->getTilesets().at(0));
    EXPECT_EQ(TMXTiledMap::findTilesetForLayer(info->getLayers().at(1), info), info->getTilesets().at(1));
    EXPECT_EQ(TMXTiledMap::findTilesetForLayer(info->getLayers().at(2), info), info->getTilesets().at(1));
}

TEST_F(TMXTiledMapTest, TilePropertiesByGID) {
    // With a first GID of 1, tile ids 0 and 1 are GIDs 1 and 2. Tile 1 is listed without
    // properties and gives an empty map; GID 3 is not listed and gives a null value, so callers
    // can tell the two apart.
    TMXTiledMap* map = classic(mapText(
        "orthogonal", 1, 1, kTile, kTile,
        "<tileset firstgid=\"1\" name=\"s\" tilewidth=\"8\" tileheight=\"8\"><image source=\"tiles.png\"/>"
        "<tile id=\"0\"><properties><property name=\"solid\" value=\"yes\"/></properties></tile>"
        "<tile id=\"1\"/></tileset>" +
            csvLayer("l", 1, 1, {1})));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getPropertiesForGID(1).asValueMap().at("solid").asString(), "yes");
    EXPECT_EQ(map->getPropertiesForGID(2).getType(), Value::Type::MAP);
    EXPECT_TRUE(map->getPropertiesForGID(2).asValueMap().empty());
    EXPECT_TRUE(map->getPropertiesForGID(3).isNull());
}

// ---- positions ----

struct PositionCase {
    // The two kinds of map have an expected position each, because they do not place staggered and
    // hexagonal cells alike.
    const char* orientation;
    int tileWidth, tileHeight;
    Vec2 cell;
    Vec2 classic;
    Vec2 fast;
};

TEST_F(TMXTiledMapTest, PositionsOfCellsByOrientation) {
    // Orthogonal cell (3, 9) is at x = 3 x 32 = 96 and y = (10 - 9 - 1) x 32 = 0. Isometric cell
    // (2, 1) is at x = 32 x (10 + 2 - 1 - 1) = 320 and y = 16 x (20 - 2 - 1 - 2) = 240. Classic
    // staggered rows are half a tile apart, and the odd one here moves right by 16. Classic
    // hexagonal columns are 24 pixels apart, fast ones 32 x √3 / 2 = 27.71.
    const PositionCase cases[] = {
        {"orthogonal", 32, 32, Vec2(0, 0), Vec2(0, 288), Vec2(0, 288)},
        {"orthogonal", 32, 32, Vec2(3, 9), Vec2(96, 0), Vec2(96, 0)},
        {"isometric", 64, 32, Vec2(0, 0), Vec2(288, 288), Vec2(288, 288)},
        {"isometric", 64, 32, Vec2(2, 1), Vec2(320, 240), Vec2(320, 240)},
        {"staggered", 32, 32, Vec2(1, 1), Vec2(48, 128), Vec2(1, 1)},
        {"staggered", 32, 32, Vec2(2, 2), Vec2(64, 112), Vec2(2, 2)},
        {"hexagonal", 32, 32, Vec2(1, 0), Vec2(24, 272), Vec2(27.712813f, 272)},
        {"hexagonal", 32, 32, Vec2(2, 3), Vec2(48, 192), Vec2(55.425626f, 160)},
    };
    std::vector<uint32_t> cells(100, 1);
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(std::string(c.orientation) + " " + std::to_string(c.cell.x) + "," + std::to_string(c.cell.y));
        const std::string text = mapText(c.orientation, 10, 10, c.tileWidth, c.tileHeight,
                                         sheetTileset() + csvLayer("l", 10, 10, cells));
        TMXTiledMap* map = classic(text);
        ASSERT_NE(map, nullptr);
        const Vec2 classicAt = map->getLayer("l")->getPositionAt(c.cell);
        // Compared with a tolerance because the fast hexagonal columns are not whole numbers.
        EXPECT_NEAR(classicAt.x, c.classic.x, 1e-3);
        EXPECT_NEAR(classicAt.y, c.classic.y, 1e-3);
        experimental::TMXTiledMap* fastMap = fast(text);
        ASSERT_NE(fastMap, nullptr);
        const Vec2 fastAt = fastMap->getLayer("l")->getPositionAt(c.cell);
        EXPECT_NEAR(fastAt.x, c.fast.x, 1e-3);
        EXPECT_NEAR(fastAt.y, c.fast.y, 1e-3);
    }
}

// With the value automatic, depth follows the row, so that tiles further down the screen come
// nearer; with a number, the whole layer lies at that depth.
TEST_F(TMXTiledMapTest, VertexZFromTheLayerProperties) {
    const auto depthMap = [](const char* orientation, const char* vertexZ) {
        const std::string properties =
            std::string("<properties><property name=\"bt_vertexz\" value=\"") + vertexZ + "\"/></properties>";
        return mapText(orientation, 10, 10, 32, 32,
                       sheetTileset() + csvLayer("l", 10, 10, std::vector<uint32_t>(100, 1), "", properties));
    };
    // Orthogonal depth is the row minus the 10 rows of the map: -10 at the top, -1 at the bottom.
    // Isometric depth is x + y minus 10 + 10: -20 for cell (0, 0) and 9 + 9 - 20 = -2 for (9, 9).
    // The plain number -5 holds for any cell, here one in the middle.
    const struct {
        const char* orientation;
        const char* vertexZ;
        Vec2 cell;
        float z;
    } cases[] = {
        {"orthogonal", "automatic", Vec2(4, 0), -10}, {"orthogonal", "automatic", Vec2(4, 9), -1},
        {"isometric", "automatic", Vec2(0, 0), -20},  {"isometric", "automatic", Vec2(9, 9), -2},
        {"orthogonal", "-5", Vec2(3, 3), -5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.orientation) + " " + c.vertexZ);
        TMXTiledMap* map = classic(depthMap(c.orientation, c.vertexZ));
        ASSERT_NE(map, nullptr);
        // The depth is read from a tile sprite, which getTileAt makes on request for a filled
        // cell.
        Sprite* tile = map->getLayer("l")->getTileAt(c.cell);
        ASSERT_NE(tile, nullptr);
        EXPECT_FLOAT_EQ(tile->getPositionZ(), c.z);
        experimental::TMXTiledMap* fastMap = fast(depthMap(c.orientation, c.vertexZ));
        ASSERT_NE(fastMap, nullptr);
        Sprite* fastTile = fastMap->getLayer("l")->getTileAt(c.cell);
        ASSERT_NE(fastTile, nullptr);
        EXPECT_FLOAT_EQ(fastTile->getPositionZ(), c.z);
    }
}

// ---- the classic layer's cells ----

TEST_F(TMXTiledMapTest, FlipFlagsTurnTheTileSprites) {
    // Without the diagonal flag, a flip mirrors the sprite in place. With it, the tile is turned
    // by 90 or 270 degrees instead, and where the remaining flags are both set or both missing, a
    // mirror is added. A turned sprite is anchored at its centre; otherwise it would swing out of
    // its cell.
    const struct {
        uint32_t flags;
        float rotation;
        bool flippedX, flippedY;
        Vec2 anchor;
    } cases[] = {
        {0, 0, false, false, Vec2(0, 0)},
        {kTMXTileHorizontalFlag, 0, true, false, Vec2(0, 0)},
        {kTMXTileVerticalFlag, 0, false, true, Vec2(0, 0)},
        {kTMXTileDiagonalFlag | kTMXTileHorizontalFlag, 90, false, false, Vec2(0.5f, 0.5f)},
        {kTMXTileDiagonalFlag | kTMXTileVerticalFlag, 270, false, false, Vec2(0.5f, 0.5f)},
        {kTMXFlippedAllFlags, 90, true, false, Vec2(0.5f, 0.5f)},
        {kTMXTileDiagonalFlag, 270, true, false, Vec2(0.5f, 0.5f)},
    };
    TMXTiledMap* map = classic(pictureMap());
    experimental::TMXTiledMap* fastMap = fast(pictureMap());
    ASSERT_NE(map, nullptr);
    ASSERT_NE(fastMap, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        TMXLayer* layer = map->getLayer("picture");
        // The same cell is changed in each pass, so its sprite has to drop what the pass before
        // left on it: after the horizontal flip, for example, flippedX must be false again in the
        // vertical one.
        Sprite* tile = layer->getTileAt(Vec2(3, 0));
        ASSERT_NE(tile, nullptr);
        layer->setTileGID(2, Vec2(3, 0), c.flags);
        experimental::TMXLayer* fastLayer = fastMap->getLayer("picture");
        Sprite* fastTile = fastLayer->getTileAt(Vec2(3, 0));
        ASSERT_NE(fastTile, nullptr);
        fastLayer->setTileGID(2, Vec2(3, 0), c.flags);
        for (Sprite* sprite : {tile, fastTile}) {
            EXPECT_FLOAT_EQ(sprite->getRotation(), c.rotation);
            EXPECT_EQ(sprite->isFlippedX(), c.flippedX);
            EXPECT_EQ(sprite->isFlippedY(), c.flippedY);
            EXPECT_EQ(sprite->getAnchorPoint(), c.anchor);
        }
        // The GID comes back without its flags, and the flags separately. Cell (3, 0) has its
        // lower left corner at (24, 16), so half a tile of 4 pixels is added for the centre.
        uint32_t flags = 0;
        EXPECT_EQ(layer->getTileGIDAt(Vec2(3, 0), &flags), 2u);
        EXPECT_EQ(flags, c.flags);
        // The diagonal flag turns the tile about its centre, which stays where the cell is.
        if (c.flags & kTMXTileDiagonalFlag) EXPECT_EQ(tile->getPosition(), Vec2(24 + 4, 16 + 4));
    }
}

// Follows the atlas through a series of edits. Sprites are made late and refer to their quad by
// index, so each insertion or removal before them has to move that index too, or they would change
// another cell's quad.
TEST_F(TMXTiledMapTest, ClassicTileSpritesTakeTheirQuadsOver) {
    TMXTiledMap* map = classic(pictureMap());
    ASSERT_NE(map, nullptr);
    TMXLayer* layer = map->getLayer("picture");
    TextureAtlas* atlas = layer->getTextureAtlas();
    // Empty cells have no quad, so 9 of the 12 cells are in the atlas. Asking for a sprite must
    // not add one: it takes over the quad that is there.
    ASSERT_EQ(atlas->getQuadCount(), 9);

    EXPECT_EQ(layer->getTileAt(Vec2(0, 1)), nullptr);  // empty
    EXPECT_EQ(layer->getTileAt(Vec2(7, 1)), nullptr);  // outside
    Sprite* late = layer->getTileAt(Vec2(3, 2));       // the last quad
    ASSERT_NE(late, nullptr);
    // A second request gives the same sprite; a new one would fight with the first over the quad.
    EXPECT_EQ(layer->getTileAt(Vec2(3, 2)), late);
    // The tag is the cell's index, 3 + 4 x 2 = 11, empty cells included. The atlas index counts
    // filled cells only, so it is 8, the last of nine.
    EXPECT_EQ(late->getTag(), 11);
    EXPECT_EQ(late->getAtlasIndex(), 8);

    // Filling an empty cell inserts its quad in cell order and moves later sprites up.
    layer->setTileGID(4, Vec2(0, 1));
    EXPECT_EQ(atlas->getQuadCount(), 10);
    EXPECT_EQ(late->getAtlasIndex(), 9);
    Sprite* inserted = layer->getTileAt(Vec2(0, 1));
    ASSERT_NE(inserted, nullptr);
    // Four filled cells come before cell (0, 1), so its quad goes to index 4, and the last sprite
    // moves from 8 to 9.
    EXPECT_EQ(inserted->getAtlasIndex(), 4);

    // The same GID and flags change nothing; GID 0 removes.
    layer->setTileGID(4, Vec2(0, 1));
    EXPECT_EQ(atlas->getQuadCount(), 10);
    layer->setTileGID(0, Vec2(0, 1));
    EXPECT_EQ(atlas->getQuadCount(), 9);
    EXPECT_EQ(inserted->getParent(), nullptr);
    EXPECT_EQ(late->getAtlasIndex(), 8);

    // Removing a quad-only cell moves later sprites down.
    layer->removeTileAt(Vec2(0, 0));
    EXPECT_EQ(atlas->getQuadCount(), 8);
    EXPECT_EQ(late->getAtlasIndex(), 7);
    EXPECT_EQ(layer->getTileGIDAt(Vec2(0, 0)), 0u);
    layer->removeTileAt(Vec2(3, 2));
    EXPECT_EQ(late->getParent(), nullptr);
    EXPECT_EQ(atlas->getQuadCount(), 7);

    // Children come only from the layer's own cells.
    layer->addChild(Sprite::create(), 0, 99);
    EXPECT_EQ(layer->getChildByTag(99), nullptr);
}

// Opacity 0.5 becomes 127, as in the parser's tests. It has to reach the quad's colours for tiles
// that have no sprite, and also a sprite made later.
TEST_F(TMXTiledMapTest, LayerOpacityReachesQuadsAndSprites) {
    TMXTiledMap* map = classic(mapText("orthogonal", 2, 1, kTile, kTile,
                                       sheetTileset() + csvLayer("l", 2, 1, {1, 2}, "opacity=\"0.5\"")));
    ASSERT_NE(map, nullptr);
    TMXLayer* layer = map->getLayer("l");
    EXPECT_EQ(layer->getTextureAtlas()->getQuads()[0].bl.colors.a, 127);
    EXPECT_EQ(layer->getTileAt(Vec2(1, 0))->getOpacity(), 127);

    experimental::TMXTiledMap* fastMap = fast(mapText(
        "orthogonal", 2, 1, kTile, kTile, sheetTileset() + csvLayer("l", 2, 1, {1, 2}, "opacity=\"0.5\"")));
    ASSERT_NE(fastMap, nullptr);
    EXPECT_EQ(fastMap->getLayer("l")->getTileAt(Vec2(1, 0))->getOpacity(), 127);
}

}  // namespace tmx_tiled_map_tests
}  // namespace bolt

namespace bolt {
namespace tmx_tiled_map_tests {

// One atlas draws what 16-bit indices reach; the batch layer's cells past that keep no quad and
// their operations leave the atlas as it is. A third of this layer's cells is already more than an
// atlas holds, so the first capacity is bounded too.
TEST_F(TMXTiledMapTest, ClassicLayersStopAtWhatOneAtlasDraws) {
    // 220 x 220 is 48400 filled cells. 16-bit indices address 65536 vertices, which is 16384 quads
    // of four, so about two thirds of the cells get none.
    const int side = 220;
    TMXTiledMap* map = classic(mapText("orthogonal", side, side, kTile, kTile,
                                       sheetTileset() + csvLayer("l", side, side,
                                                                 std::vector<uint32_t>(side * side, 1))));
    ASSERT_NE(map, nullptr);
    TMXLayer* layer = map->getLayer("l");
    TextureAtlas* atlas = layer->getTextureAtlas();
    EXPECT_EQ(atlas->getQuadCount(), TextureAtlas::MAX_QUADS);
    // The last cell, index 48399, lies far beyond the limit. It has a GID but no quad, so no
    // sprite can be made for it.
    const Vec2 last(side - 1, side - 1);
    EXPECT_EQ(layer->getTileAt(last), nullptr);
    layer->setTileGID(2, last);
    layer->removeTileAt(last);
    // The cell value did change to 0, while the quad count in the next check stays put: removing a
    // quad for this cell would have taken away one that belongs to another.
    EXPECT_EQ(layer->getTileGIDAt(last), 0u);
    EXPECT_EQ(atlas->getQuadCount(), TextureAtlas::MAX_QUADS);
    // Cells within the limit are not affected and still give sprites.
    EXPECT_NE(layer->getTileAt(Vec2(0, 0)), nullptr);
}

}  // namespace tmx_tiled_map_tests
}  // namespace bolt

namespace bolt {
namespace tmx_tiled_map_tests {

// What scripts can call in any order stays within the cells the layers hold.
TEST_F(TMXTiledMapTest, LayerCallsOutOfOrderStayWithinTheCells) {
    TMXTiledMap* map = classic(pictureMap());
    ASSERT_NE(map, nullptr);
    TMXLayer* layer = map->getLayer("picture");
    layer->setupTiles();  // a second time appends nothing
    EXPECT_EQ(layer->getTextureAtlas()->getQuadCount(), 9);
    // 40 x 30 would be 1200 cells over an array of 12, so reads would run past its end. The call
    // is ignored and the old size stays.
    layer->setLayerSize(Size(40, 30));  // more cells than the layer holds
    EXPECT_EQ(layer->getLayerSize(), Size(4, 3));
    // 2 x 6 is again 12 cells, so it is accepted. Indices are now x + 2 * y: cell (1, 5) is index
    // 11, the picture's last entry. Cell (2, 0) is outside the new width and reads 0, although
    // index 2 of the array holds a 3.
    layer->setLayerSize(Size(2, 6));
    EXPECT_EQ(layer->getLayerSize(), Size(2, 6));
    EXPECT_EQ(layer->getTileGIDAt(Vec2(1, 5)), 1u);  // the last cell, in the new shape
    EXPECT_EQ(layer->getTileGIDAt(Vec2(2, 0)), 0u);
    // After this the layer has no cells, so sprites are refused, and so is even a 1 x 1 size,
    // because there is nothing left for it to cover.
    layer->releaseMap();
    EXPECT_EQ(layer->getTileAt(Vec2(0, 0)), nullptr);
    layer->setLayerSize(Size(1, 1));
    EXPECT_EQ(layer->getLayerSize(), Size(2, 6));
    // Twelve zeroed cells match the 2 x 6 shape the layer still has. The test does not free them:
    // setTiles hands the array to the layer.
    auto* cells = static_cast<uint32_t*>(std::calloc(12, sizeof(uint32_t)));
    layer->setTiles(cells);
    layer->setTileGID(2, Vec2(0, 0));  // no atlas index any more: refused, not a crash
    layer->removeTileAt(Vec2(0, 0));

    experimental::TMXTiledMap* fastMap = fast(pictureMap());
    ASSERT_NE(fastMap, nullptr);
    experimental::TMXLayer* fastLayer = fastMap->getLayer("picture");
    // 13 cells are one too many for the array and are refused; 12 x 1 fits exactly, and its last
    // cell is again the picture's last entry.
    fastLayer->setLayerSize(Size(13, 1));
    EXPECT_EQ(fastLayer->getLayerSize(), Size(4, 3));
    fastLayer->setLayerSize(Size(12, 1));
    EXPECT_EQ(fastLayer->getTileGIDAt(Vec2(11, 0)), 1u);
    // Drawing comes last so that the fast layer has to walk its cells in the new shape.
    render(fastMap);
}

}  // namespace tmx_tiled_map_tests
}  // namespace bolt
