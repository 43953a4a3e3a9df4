/*
 * Parses small TMX texts and files and checks the TMXMapInfo that comes out: layer cells in
 * several encodings, attributes, tilesets, properties, objects and the handling of broken input.
 * Many tests send a fragment through parse(), which wraps it in a 10 x 10 map of 32-pixel tiles,
 * and then read the layers, tilesets or object groups back. dataLayer() builds 3 x 2 layers that
 * are compared with kCells, so the two have to change together. Tests that need real files use
 * TMXMapFilesTest, which adds a folder to write them into. A null result means the whole map was
 * refused; smaller faults cost just the part they touch.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bolt/effects/tilemaps/TMXMapInfo.h"
#include "bolt/effects/tilemaps/TMXObjectGroup.h"
#include "bolt/foundation/Log.h"
#include "tests/effects/tilemaps/TileMapTestSupport.h"

namespace bolt {
namespace tmx_map_info_tests {

using tile_map_test::mapText;
using tile_map_test::sheetTileset;
using tile_map_test::TileMapFiles;

// The helpers are static and keep no state, so one test can parse several maps in a row and
// compare them.
class TMXMapInfoTest : public scene_test::SceneGraphTest {
protected:
    // Copies the layer's raw cell array into a vector so that whole layers compare with ==. A null
    // layer or one without cells gives an empty vector, so a failed parse shows up as a plain
    // mismatch with kCells instead of a crash.
    static std::vector<uint32_t> cellsOf(TMXLayerInfo* layer) {
        if (!layer || !layer->_tiles) return {};
        return std::vector<uint32_t>(layer->_tiles, layer->_tiles + layer->cellCount());
    }

    // The map is 10 rows of 32 pixels, 320 pixels high; the object tests rely on that height when
    // they turn y around. Without a resources argument the folder is empty and file names stay as
    // the XML gives them.
    static TMXMapInfo* parse(const std::string& inner, const std::string& resources = "") {
        return TMXMapInfo::createWithXML(mapText("orthogonal", 10, 10, 32, 32, inner), resources);
    }
};

// The cells 1, 2, 0 / 3, 4 flipped horizontally, 2 of a 3 x 2 layer, in every encoding.
const std::vector<uint32_t> kCells = {1, 2, 0, 3, 0x80000004u, 2};

// The size is fixed at 3 x 2, so complete data hold six 32-bit cells, 24 bytes once decoded. Tests
// about wrong lengths count from these six.
std::string dataLayer(const std::string& name, const std::string& data) {
    return "<layer name=\"" + name + "\" width=\"3\" height=\"2\">" + data + "</layer>\n";
}

// One spelling of the kCells layer. The label names the case in failure messages and is also the
// key by which LayersMayMixEncodings picks its data.
struct EncodingCase {
    const char* label;
    const char* data;
};

// The flipped cell 0x80000004 is above the signed range, and the table holds both ways of writing
// it: 2147483652 unsigned in the csv entry, -2147483644 signed in the xml entry. Both are the same
// 32 bits, so the reader has to accept either. The plain base64 entry also has line breaks and
// blanks around its text, which must not count as data.
const EncodingCase kEncodings[] = {
    {"csv", "<data encoding=\"csv\">\n1,2,0,\n3,2147483652,2\n</data>"},
    {"base64", "<data encoding=\"base64\">\n   AQAAAAIAAAAAAAAAAwAAAAQAAIACAAAA\n  </data>"},
    {"zlib", "<data encoding=\"base64\" compression=\"zlib\">eJxjZGBgYGKAAGYgZmFgaADxAQMkAI0=</data>"},
    {"gzip",
     "<data encoding=\"base64\" compression=\"gzip\">H4sIAAAAAAACA2NkYGBgYoAAZiBmYWBoAPEBmH0RABgAAAA=</data>"},
    {"xml", "<data><tile gid=\"1\"/><tile gid=\"2\"/><tile gid=\"0\"/><tile gid=\"3\"/>"
            "<tile gid=\"-2147483644\"/><tile gid=\"2\"/></data>"},
};

// Runs the whole table against the one expected vector, so a new encoding is covered by adding an
// entry to kEncodings.
TEST_F(TMXMapInfoTest, EveryEncodingGivesTheSameCells) {
    for (const EncodingCase& encoding : kEncodings) {
        SCOPED_TRACE(encoding.label);
        TMXMapInfo* info = parse(dataLayer("a", encoding.data));
        ASSERT_NE(info, nullptr);
        // Has to be an ASSERT: the next line takes layer 0, which must exist.
        ASSERT_EQ(info->getLayers().size(), 1);
        EXPECT_EQ(cellsOf(info->getLayers().at(0)), kCells);
    }
}

// Each data element is read with its own encoding, whatever the layers before it used.
TEST_F(TMXMapInfoTest, LayersMayMixEncodings) {
    // All layers go into one map, because the point is what the parser carries over from one data
    // element to the next.
    std::string layers;
    // The order puts unlike neighbours together: plain base64 follows zlib and xml follows base64,
    // so a compression or encoding setting left over from the layer before would spoil the next
    // one. Base64 and xml come twice, each time after a different neighbour.
    const char* const order[] = {"zlib", "base64", "xml", "gzip", "csv", "base64", "xml"};
    for (const char* label : order) {
        for (const EncodingCase& encoding : kEncodings) {
            // A label that matches no entry adds no layer; the count of 7 below would then fail.
            if (std::string(encoding.label) == label) layers += dataLayer(label, encoding.data);
        }
    }
    TMXMapInfo* info = parse(layers);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getLayers().size(), 7);
    for (TMXLayerInfo* layer : info->getLayers()) {
        // The layers are named after their encoding, so the trace tells which one went wrong.
        SCOPED_TRACE(layer->_name);
        EXPECT_EQ(cellsOf(layer), kCells);
    }
}

// Data that do not hold exactly the layer's cells leave the layer without cells.
TEST_F(TMXMapInfoTest, DataOfTheWrongLengthGiveNoCells) {
    // The layer needs exactly six cells. Besides data that are too short or too long, the csv
    // cases include a value that is no number and one, 99999999999, above the 32-bit limit of
    // 4294967295; the hex case has an encoding the reader does not know. One bad value costs the
    // layer all its cells, not just that one.
    const char* const cases[] = {
        "<data encoding=\"base64\">AQAAAAIAAAAAAAAAAwAAAAQAAIA=</data>",                          // 5 cells
        "<data encoding=\"base64\">AQAAAAIAAAAAAAAAAwAAAAQAAIACAAAAAQ==</data>",                  // 6 cells + 1 byte
        "<data encoding=\"base64\" compression=\"zlib\">eJxjZGBgYGKAAGYgZmFgaAAAAPAAiw==</data>",  // 5 cells
        "<data encoding=\"base64\" compression=\"zlib\">eJxjZGBgYGKAAGYgZmFgaADxGXGIAwATaAEZ</data>",  // 12
        "<data encoding=\"base64\" compression=\"zlib\">eJxjZGBgYGKAAGYgZmFgaADx</data>",  // cut short
        "<data encoding=\"base64\" compression=\"gzip\">bm90IGEgc3RyZWFt</data>",          // not a stream
        "<data encoding=\"csv\">1,2,0,3,4</data>",
        "<data encoding=\"csv\">1,2,0,3,4,2,7</data>",
        "<data encoding=\"csv\">1,2,x,3,4,2</data>",
        "<data encoding=\"csv\">1,2,0,3,4,99999999999</data>",
        "<data encoding=\"hex\">0102</data>",
    };
    for (const char* data : cases) {
        SCOPED_TRACE(data);
        TMXMapInfo* info = parse(dataLayer("a", data));
        // The map itself still parses: bad data take the cells from the layer, while the layer
        // stays in the list with a null _tiles.
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->getLayers().at(0)->_tiles, nullptr);
    }
}

// Tile elements are laxer than encoded data: too many or too few of them do not cost the layer its
// cells.
TEST_F(TMXMapInfoTest, PlainTilesBeyondTheLayerAreIgnored) {
    std::string tiles;
    // Nine tiles for six cells: GIDs 1 to 6 fill the layer and 7 to 9 are dropped. If they ran on,
    // they would be written past the end of the array.
    for (int i = 1; i <= 9; ++i) tiles += "<tile gid=\"" + std::to_string(i) + "\"/>";
    // The second layer has a single tile. Its other five cells must read 0, which also shows that
    // the write position starts again for each of these two layers.
    TMXMapInfo* info = parse(dataLayer("a", "<data>" + tiles + "</data>") +
                             dataLayer("b", "<data><tile gid=\"7\"/></data>"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(cellsOf(info->getLayers().at(0)), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
    // The next layer starts at its own first cell.
    EXPECT_EQ(cellsOf(info->getLayers().at(1)), (std::vector<uint32_t>{7, 0, 0, 0, 0, 0}));
}

// Sizes come straight from the file and decide how much memory the cells take, so a size that
// cannot be used counts as no cells at all.
TEST_F(TMXMapInfoTest, LayerSizesFromTheFileAreBounded) {
    // 100000 x 100000 is 10000000000 cells, more than 32 bits can count, so a product taken in 32
    // bits would wrap to a smaller number. The others are a negative side, a side that is not a
    // number, and 70000 x 1, which is refused although its product is modest.
    const char* const sizes[] = {"width=\"100000\" height=\"100000\"", "width=\"-3\" height=\"2\"",
                                 "width=\"nan\" height=\"2\"", "width=\"70000\" height=\"1\""};
    for (const char* size : sizes) {
        SCOPED_TRACE(size);
        TMXMapInfo* info =
            parse(std::string("<layer name=\"a\" ") + size + "><data><tile gid=\"1\"/></data></layer>");
        ASSERT_NE(info, nullptr);
        TMXLayerInfo* layer = info->getLayers().at(0);
        // The layer has a tile element but no room for it. No array may be made and the tile must
        // be dropped, since even the first cell does not exist.
        EXPECT_EQ(layer->cellCount(), 0u);
        EXPECT_EQ(layer->_tiles, nullptr);
    }
}

TEST_F(TMXMapInfoTest, MapAndLayerAttributes) {
    // The first layer leaves everything optional out, to show the defaults: visible and fully
    // opaque. The other two hide themselves in the two accepted spellings, 0 and false.
    const std::string inner =
        "<layer name=\"plain\" width=\"1\" height=\"1\"/>"
        "<layer name=\"hidden\" width=\"1\" height=\"1\" visible=\"0\" opacity=\"0.5\" x=\"2\" y=\"-1\"/>"
        "<layer name=\"hiddenToo\" width=\"1\" height=\"1\" visible=\"false\" opacity=\"1\"/>";
    // The version attribute must make no difference, whether it is 1.0, 2.0 or absent.
    const char* const versions[] = {"version=\"1.0\"", "version=\"2.0\"", ""};
    for (const char* version : versions) {
        SCOPED_TRACE(version);
        const std::string text = std::string("<map ") + version +
                                 " orientation=\"isometric\" width=\"5\" height=\"4\" tilewidth=\"64\" "
                                 "tileheight=\"32\">" +
                                 inner + "</map>";
        TMXMapInfo* info = TMXMapInfo::createWithXML(text, "");
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->getOrientation(), TMXOrientationIso);
        EXPECT_EQ(info->getMapSize().width, 5);
        EXPECT_EQ(info->getTileSize().height, 32);
        ASSERT_EQ(info->getLayers().size(), 3);
        EXPECT_TRUE(info->getLayers().at(0)->_visible);
        EXPECT_EQ(info->getLayers().at(0)->_opacity, 255);
        EXPECT_FALSE(info->getLayers().at(1)->_visible);
        // Opacity is a fraction in the file and a byte here: 0.5 x 255 = 127.5, cut down to 127,
        // not rounded up to 128.
        EXPECT_EQ(info->getLayers().at(1)->_opacity, 127);
        // The offset is kept as the file gives it, negative values included; it is not yet turned
        // into pixels here.
        EXPECT_EQ(info->getLayers().at(1)->_offset, Vec2(2, -1));
        EXPECT_FALSE(info->getLayers().at(2)->_visible);
    }
}

TEST_F(TMXMapInfoTest, OrientationsAndBrokenText) {
    // The last entry is a name that is no orientation; it falls back to orthogonal instead of
    // failing the map.
    const struct {
        const char* name;
        int orientation;
    } cases[] = {{"orthogonal", TMXOrientationOrtho},
                 {"isometric", TMXOrientationIso},
                 {"hexagonal", TMXOrientationHex},
                 {"staggered", TMXOrientationStaggered},
                 {"diagonal", TMXOrientationOrtho}};
    for (const auto& c : cases) {
        TMXMapInfo* info = TMXMapInfo::createWithXML(mapText(c.name, 1, 1, 8, 8, ""), "");
        ASSERT_NE(info, nullptr) << c.name;
        EXPECT_EQ(info->getOrientation(), c.orientation) << c.name;
    }
    // Empty text, badly nested elements and a file that does not exist all end in null, so one
    // null check covers every failure tried here.
    EXPECT_EQ(TMXMapInfo::createWithXML("", ""), nullptr);
    EXPECT_EQ(TMXMapInfo::createWithXML("<map><layer></map>", ""), nullptr);
    EXPECT_EQ(TMXMapInfo::create("no-such-map.tmx"), nullptr);
}

TEST_F(TMXMapInfoTest, TilesetsTilePropertiesAndTheirRectangles) {
    // A first GID of -3 is used to see it raised to 0. The second tileset starts at 10, so its
    // tile ids 3 and 4 become GIDs 13 and 14. Tile 3 defines the same property twice, and tile 4
    // has none.
    const std::string inner =
        "<tileset firstgid=\"-3\" name=\"low\" tilewidth=\"8\" tileheight=\"8\"/>"
        "<tileset firstgid=\"10\" name=\"sheet\" tilewidth=\"16\" tileheight=\"8\" spacing=\"2\" margin=\"1\">"
        "<image source=\"tiles.png\" width=\"64\" height=\"64\"/>"
        "<tile id=\"3\"><properties><property name=\"kind\" value=\"wall\"/>"
        "<property name=\"kind\" value=\"door\"/></properties></tile>"
        "<tile id=\"4\"/>"
        "</tileset>";
    TMXMapInfo* info = parse(inner);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getTilesets().size(), 2);
    EXPECT_EQ(info->getTilesets().at(0)->_firstGid, 0);
    TMXTilesetInfo* sheet = info->getTilesets().at(1);
    EXPECT_EQ(sheet->_sourceImage, "tiles.png");  // no leading "/" without a resource folder

    // Tile properties are filed under first GID + id; the last definition wins.
    const ValueMapIntKey& tiles = info->getTileProperties();
    // count() comes first because at() throws for a missing key. GID 14 has an entry with an empty
    // map: a tile element without properties is still recorded, which differs from a GID that was
    // not mentioned.
    ASSERT_EQ(tiles.count(13), 1u);
    EXPECT_EQ(tiles.at(13).asValueMap().at("kind").asString(), "door");
    ASSERT_EQ(tiles.count(14), 1u);
    EXPECT_TRUE(tiles.at(14).asValueMap().empty());

    // 64-pixel image, margin 1, spacing 2, 16-pixel tiles: (64 - 2 + 2) / 18 = 3 per row.
    sheet->_imageSize = Size(64, 64);
    // With 3 tiles per row, GID 12 is index 2: column 2, x = 1 + 2 x 18 = 37. GID 13 is index 3:
    // column 0 of row 1, y = 1 + 1 x (8 + 2) = 11. The last entry is GID 13 with flip flags in its
    // high bits; they have to be masked off before the index is worked out, so the rectangle is
    // the same.
    const struct {
        uint32_t gid;
        Rect rect;
    } rects[] = {{10, Rect(1, 1, 16, 8)},
                 {12, Rect(37, 1, 16, 8)},
                 {13, Rect(1, 11, 16, 8)},
                 {13 | kTMXTileHorizontalFlag | kTMXTileDiagonalFlag, Rect(1, 11, 16, 8)}};
    for (const auto& c : rects) {
        EXPECT_EQ(sheet->getRectForGID(c.gid).origin, c.rect.origin) << c.gid;
        EXPECT_EQ(sheet->getRectForGID(c.gid).size, c.rect.size) << c.gid;
    }
    // An image narrower than a tile still gives rectangles.
    sheet->_imageSize = Size(4, 4);
    // (4 - 2 + 2) / 18 gives 0 columns, which would then be a divisor, so at least one column is
    // assumed. GID 12 is index 2, now in row 2: y = 1 + 2 x 10 = 21.
    EXPECT_EQ(sheet->getRectForGID(12).origin, Vec2(1, 21));
}

// Which of two equal names wins depends on the owner: maps, layers and object groups keep the
// first, objects keep the last, as tiles do in the test above. Existing maps may depend on either,
// so the difference has to survive changes to the parser.
TEST_F(TMXMapInfoTest, PropertiesKeepTheFirstOrLastDefinitionByOwner) {
    const std::string inner =
        "<properties><property name=\"p\" value=\"first\"/><property name=\"p\" value=\"second\"/></properties>"
        "<layer name=\"l\" width=\"1\" height=\"1\"><properties><property name=\"p\" value=\"first\"/>"
        "<property name=\"p\" value=\"second\"/></properties></layer>"
        "<objectgroup name=\"g\"><properties><property name=\"p\" value=\"first\"/>"
        "<property name=\"p\" value=\"second\"/></properties>"
        "<object name=\"o\"><properties><property name=\"p\" value=\"first\"/>"
        "<property name=\"p\" value=\"second\"/><property name=\"bare\"/></properties></object></objectgroup>";
    TMXMapInfo* info = parse(inner);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getProperties().at("p").asString(), "first");
    EXPECT_EQ(info->getLayers().at(0)->getProperties().at("p").asString(), "first");
    TMXObjectGroup* group = info->getObjectGroups().at(0);
    EXPECT_EQ(group->getProperty("p").asString(), "first");
    const ValueMap object = group->getObject("o");
    EXPECT_EQ(object.at("p").asString(), "second");
    // A property without a value attribute is still filed under its name, with a null value; at()
    // would throw if the key were absent.
    EXPECT_TRUE(object.at("bare").isNull());
}

// Elements whose owner is missing are dropped instead of reaching for it.
TEST_F(TMXMapInfoTest, ElementsWithoutTheirOwnerAreIgnored) {
    // Each element here needs something around it that is not there: an image and a tile without a
    // tileset, data without a layer, an object without a group, a polygon without an object. The
    // polyline does sit in a group, but no object is open for it to belong to.
    const std::string text =
        "<map width=\"2\" height=\"2\" tilewidth=\"8\" tileheight=\"8\">"
        "<image source=\"a.png\"/><tile id=\"1\"><property name=\"a\" value=\"b\"/></tile>"
        "<data encoding=\"base64\">AQAAAA==</data><data><tile gid=\"3\"/></data>"
        "<object x=\"1\"/><polygon points=\"0,0 1,1\"/><objectgroup name=\"g\"><polyline points=\"1,2\"/>"
        "</objectgroup></map>";
    TMXMapInfo* info = TMXMapInfo::createWithXML(text, "");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->getLayers().empty());
    EXPECT_TRUE(info->getTileProperties().empty());
    // The group itself is well formed and stays; it just must not gain an object from the stray
    // polyline.
    EXPECT_TRUE(info->getObjectGroups().at(0)->getObjects().empty());
}

TEST_F(TMXMapInfoTest, ObjectsArePlacedFromTheBottomOfTheMap) {
    // The box appears in two groups with the same numbers, so the differences between the results
    // come from the second group's offset alone.
    const std::string inner =
        "<objectgroup name=\"plain\"><object name=\"box\" type=\"t\" x=\"10\" y=\"20\" width=\"16\" "
        "height=\"16\"/><object x=\"3\" y=\"4\"><polygon points=\"0,0 5,6 -7,8\"/></object></objectgroup>"
        "<objectgroup name=\"shifted\" x=\"1\" y=\"2\"><object name=\"box\" x=\"10\" y=\"20\" width=\"16\" "
        "height=\"16\"><polyline points=\"1,2 3\"/></object></objectgroup>";
    TMXMapInfo* info = parse(inner);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getObjectGroups().size(), 2);

    TMXObjectGroup* plain = info->getObjectGroups().at(0);
    const ValueMap box = plain->getObject("box");
    EXPECT_FLOAT_EQ(box.at("x").asFloat(), 10.0f);
    // TMX measures y downwards from the top of the map to the object's top edge. The result
    // measures upwards to its bottom edge, which is why the height is taken off as well.
    EXPECT_FLOAT_EQ(box.at("y").asFloat(), 284.0f);  // 320 - 20 - 16
    EXPECT_EQ(box.at("width").getType(), Value::Type::FLOAT);
    EXPECT_EQ(box.at("type").asString(), "t");
    // The gid key is present even for an object that has none, with a null value; at() relies on
    // that.
    EXPECT_TRUE(box.at("gid").isNull());

    // An unnamed object has a NONE name, which reads as the empty name.
    const ValueMap unnamed = plain->getObject("");
    ASSERT_EQ(unnamed.count("points"), 1u);
    const ValueVector& points = unnamed.at("points").asValueVector();
    ASSERT_EQ(points.size(), 3u);
    // Polygon points stay relative to the object and keep the file's downward y: the pair -7,8
    // comes back unchanged, sign included.
    EXPECT_EQ(points[2].asValueMap().at("x").asInt(), -7);
    EXPECT_EQ(points[2].asValueMap().at("y").asInt(), 8);

    TMXObjectGroup* shifted = info->getObjectGroups().at(1);
    // The group's offset is given in cells and kept in pixels: 1 x 32 and 2 x 32.
    EXPECT_EQ(shifted->getPositionOffset(), Vec2(32, 64));
    const ValueMap moved = shifted->getObject("box");
    // x is 10 + 32 = 42. The offset counts downwards like the object's own y, so y is 320 - (20 +
    // 64) - 16 = 220.
    EXPECT_FLOAT_EQ(moved.at("x").asFloat(), 42.0f);
    EXPECT_FLOAT_EQ(moved.at("y").asFloat(), 220.0f);
    // Polylines are filed under polylinePoints, polygons under points. The group's offset is added
    // to the points too: 1,2 becomes 33,66, without turning y around.
    const ValueVector& line = moved.at("polylinePoints").asValueVector();
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(line[0].asValueMap().at("x").asInt(), 33);
    EXPECT_EQ(line[0].asValueMap().at("y").asInt(), 66);
    // A pair without a comma has an x only.
    EXPECT_EQ(line[1].asValueMap().at("x").asInt(), 35);
    EXPECT_EQ(line[1].asValueMap().count("y"), 0u);
}

// Fills a group by hand, so the look-ups are tested apart from the parser. A missing object reads
// as an empty map and a missing property as a null value, so callers need no separate test for
// existence.
TEST(TMXObjectGroupTest, LookUpsOfMissingNames) {
    TMXObjectGroup group;
    EXPECT_TRUE(group.getObject("x").empty());
    EXPECT_TRUE(group.getProperty("x").isNull());
    ValueMap first{{"name", Value("twin")}, {"n", Value(1)}};
    ValueMap second{{"name", Value("twin")}, {"n", Value(2)}};
    group.getObjects().push_back(Value(first));
    group.getObjects().push_back(Value(second));
    // Of two objects with one name the first in the list is found. The next check uses the
    // beginning of that name, which must not match: names are compared whole.
    EXPECT_EQ(group.getObject("twin").at("n").asInt(), 1);
    EXPECT_TRUE(group.getObject("twi").empty());
}

// ---- files the map names ----

class TMXMapFilesTest : public TMXMapInfoTest {
protected:
    // Belongs to the fixture object, which GoogleTest builds anew for each test, so files written
    // by one test are not left to the next through this member.
    TileMapFiles files;
};

// A tileset file cannot know its first GID, since that depends on the map using it. The number
// therefore comes from the element that names the file, and has to be held until the tileset in
// the file is reached.
TEST_F(TMXMapFilesTest, AnExternalTilesetTakesTheReferringFirstGID) {
    files.write("maps/t.tsx",
                "<tileset name=\"ext\" tilewidth=\"8\" tileheight=\"8\"><image source=\"sheet.png\"/>"
                "<tile id=\"1\"><properties><property name=\"solid\" value=\"1\"/></properties></tile>"
                "</tileset>");
    const std::string map = files.write(
        "maps/level.tmx", mapText("orthogonal", 2, 2, 8, 8,
                                  "<tileset firstgid=\"5\" source=\"t.tsx\"/>"
                                  "<tileset firstgid=\"9\" name=\"after\" tilewidth=\"8\" tileheight=\"8\"/>"));
    TMXMapInfo* info = TMXMapInfo::create(map);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getTilesets().size(), 2);
    // The first GID 5 also shifts the tile properties: id 1 is filed under 5 + 1 = 6. The image
    // name gains the maps folder. The tileset after it must show its own 9, not a 5 left over from
    // the external one.
    TMXTilesetInfo* external = info->getTilesets().at(0);
    EXPECT_EQ(external->_name, "ext");
    EXPECT_EQ(external->_firstGid, 5);
    EXPECT_EQ(external->_sourceImage, files.folders.bundle + "maps/sheet.png");
    EXPECT_EQ(info->getTileProperties().at(6).asValueMap().at("solid").asString(), "1");
    EXPECT_EQ(info->getTilesets().at(1)->_firstGid, 9);

    // From XML text, names are taken from the resource folder.
    files.write("res/t.tsx", "<tileset name=\"fromRes\" tilewidth=\"8\" tileheight=\"8\"/>");
    TMXMapInfo* fromText = TMXMapInfo::createWithXML(
        mapText("orthogonal", 2, 2, 8, 8, "<tileset firstgid=\"5\" source=\"t.tsx\"/>"), files.folders.bundle + "res");
    ASSERT_NE(fromText, nullptr);
    EXPECT_EQ(fromText->getTilesets().at(0)->_name, "fromRes");
    EXPECT_EQ(fromText->getTilesets().at(0)->_firstGid, 5);
}

// A typing mistake in a map's XML is one warning naming the file as the script gave it and the line
// of the element it breaks; XML text without a file is named as such.
TEST_F(TMXMapFilesTest, BrokenXmlIsOneWarningNamingTheFileAndTheLine) {
    files.write("maps/broken.tmx",
                "<?xml version=\"1.0\"?>\n<map width=\"2\" height=\"1\" tilewidth=\"8\" tileheight=\"8\">\n"
                " <layer name=\"ground\" width=\"2\" height=\"1\"><data "
                "encoding=\"csv\">1,2</data></layr>\n</map>\n");
    const struct {
        // Creation is wrapped in a function so that it runs inside the loop, after LogCapture has
        // been set up; a map created in the table itself would log too early.
        std::function<TMXMapInfo*()> create;
        const char* warning;
    } cases[] = {
        {[] { return TMXMapInfo::create("maps/broken.tmx"); },
         "warning: SAXParser: \"maps/broken.tmx\" line 3: not well-formed XML (an element begun on this line "
         "ends "
         "with another element's end tag, or not at all; XML_ERROR_MISMATCHED_ELEMENT"},
        {[] { return TMXMapInfo::createWithXML("<map>\n<layer></map>", ""); },
         "warning: SAXParser: \"(TMX text)\" line 2: not well-formed XML"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.warning);
        LogCapture log;
        EXPECT_EQ(c.create(), nullptr);
        // rfind with position 0 matches at the start only, which makes this a prefix test; the
        // rest of the message is left open.
        EXPECT_EQ(log.text().rfind(c.warning, 0), 0u) << log.text();
        // The first line break must be the last character, so there is exactly one line. An empty
        // log would pass this check as well, because both sides become npos; the prefix test
        // before it rules that out.
        EXPECT_EQ(log.text().find('\n'), log.text().size() - 1) << log.text();
    }
}

// Loading such files without keeping track of the ones already open would recurse without end. One
// file names itself; the other two name each other, so comparing a file with its direct parent
// alone would not catch them. The whole map is refused, not just the tileset.
TEST_F(TMXMapFilesTest, TilesetFilesThatNameEachOtherAreRefused) {
    files.write("self.tsx", "<tileset name=\"self\"><tileset firstgid=\"1\" source=\"self.tsx\"/></tileset>");
    files.write("a.tsx", "<tileset name=\"a\"><tileset firstgid=\"1\" source=\"b.tsx\"/></tileset>");
    files.write("b.tsx", "<tileset name=\"b\"><tileset firstgid=\"1\" source=\"a.tsx\"/></tileset>");
    for (const char* source : {"self.tsx", "a.tsx"}) {
        SCOPED_TRACE(source);
        const std::string map = files.write(
            "loop.tmx",
            mapText("orthogonal", 2, 2, 8, 8, std::string("<tileset firstgid=\"1\" source=\"") + source + "\"/>"));
        EXPECT_EQ(TMXMapInfo::create(map), nullptr);
    }
}

TEST_F(TMXMapFilesTest, NamesLeavingTheMapFolderAreRefused) {
    files.write("secret.tsx", "<tileset name=\"secret\" tilewidth=\"8\" tileheight=\"8\"/>");
    // The maps lie in the maps folder, one below secret.tsx. The third name first goes down and
    // then up twice, so looking at the beginning of a name is not enough. The first and third lead
    // to a file that does exist, so they have to be refused for where they point. The last stays
    // inside the folder but has no file.
    const char* const tilesetSources[] = {"../secret.tsx", "/etc/passwd", "maps/../../secret.tsx", "missing.tsx"};
    for (const char* source : tilesetSources) {
        SCOPED_TRACE(source);
        const std::string map = files.write(
            "maps/level.tmx",
            mapText("orthogonal", 2, 2, 8, 8, std::string("<tileset firstgid=\"1\" source=\"") + source + "\"/>"));
        EXPECT_EQ(TMXMapInfo::create(map), nullptr);
        // The same XML goes in as text with the folder given separately, since names are then
        // resolved from that argument and not from the map's path.
        EXPECT_EQ(TMXMapInfo::createWithXML(file_test_folders::TempFolders::read(map), files.folders.bundle + "maps"),
                  nullptr);
    }
    // An image name that leaves the folder is treated more mildly than a tileset name: the map
    // still loads and the tileset stays, with an empty image name.
    const std::string map =
        files.write("maps/level.tmx", mapText("orthogonal", 2, 2, 8, 8, sheetTileset(1, "../../outside.png")));
    TMXMapInfo* info = TMXMapInfo::create(map);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->getTilesets().at(0)->_sourceImage.empty());
}

}  // namespace tmx_map_info_tests
}  // namespace bolt
