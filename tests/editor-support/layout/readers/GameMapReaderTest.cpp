/*
 * Checks how GameMapReader turns a project element into a tile map, a plain node with an error
 * marker, or nothing. Most tests convert XML to an options table and hand that to the reader; the
 * last one loads a whole layout file and counts drawn pixels. The map text must be on disk before
 * the node is built, because the reader looks the file up and judges its layers at that point. The
 * tile sheet those maps use is written during set-up.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bolt/editor-support/layout/loader/StudioLoader.h"
#include "bolt/editor-support/layout/readers/GameMapReader.h"
#include "bolt/effects/tilemaps/TMXMapInfo.h"
#include "bolt/effects/tilemaps/TMXObjectGroup.h"
#include "bolt/effects/tilemaps/TMXTiledMap.h"
#include "bolt/foundation/ObjectFactory.h"
#include "tests/editor-support/layout/readers/widgets/ImageReaderTestSupport.h"
#include "tests/effects/tilemaps/TileMapTestSupport.h"

namespace studio {
namespace game_map_reader_test {

using bolt::tile_map_test::csvLayer;
using bolt::tile_map_test::mapText;
using bolt::tile_map_test::sheetTileset;
using Strings = std::vector<std::string>;

class GameMapReaderTest : public image_reader_test::ImageReaderTest {
protected:
    // A fatal assertion in the base set-up only returns from that function, so the failure is
    // checked here before the sheet is written.
    void SetUp() override {
        ImageReaderTest::SetUp();
        if (HasFatalFailure()) return;
        // The tile sheet the maps name: 2 x 2 tiles of 8 pixels, all red.
        writeImage("tiles.png", 16, 16, [](int, int) { return bolt::renderer_test::kRed; });
    }

    // The node a project element makes, as the loader makes it from the converted table.
    bolt::Node* nodeFrom(const std::string& xml) {
        // A failed conversion is passed on as null, so the reader is not called without a table.
        const flatbuffers::Table* options = convert(reader, xml);
        return options != nullptr ? reader->createNodeWithOptions(options) : nullptr;
    }
    // The scale of 2 differs from a node's default of 1, which lets the tests see whether the
    // reader applied the element's scale.
    static std::string element(const std::string& path, const std::string& more = "") {
        return R"(<AbstractNodeData Name="map"><Scale ScaleX="2" ScaleY="2"/>)" + more + R"(<FileData Path=")" +
               path + R"("/></AbstractNodeData>)";
    }

    GameMapReader* reader = GameMapReader::getInstance();
};

TEST_F(GameMapReaderTest, AMapIsAFileWhateverTheProjectsTypeSays) {
    const flatbuffers::Table* options = convert(
        reader,
        R"(<AbstractNodeData><FileData Type="MarkedSubImage" Path="m.tmx" Plist="m.plist"/></AbstractNodeData>)");
    ASSERT_NE(options, nullptr);
    const SlbResourceData* file = optionsAs<SlbGameMapOptions>(options)->fileNameData();
    ASSERT_NE(file, nullptr);
    // "MarkedSubImage" is not carried over: the table reads as type 0, a plain file.
    EXPECT_EQ(file->resourceType(), 0);
    EXPECT_EQ(file->path()->str(), "m.tmx");
    EXPECT_EQ(file->plistFile()->str(), "m.plist");
    // The plist name is kept as text, yet converting the element adds nothing to the sheets.
    EXPECT_TRUE(sheets.empty());
}

TEST_F(GameMapReaderTest, MapsWhoseVisibleLayersShowNoTileBecomeAMarkedPlainNode) {
    // GID 1 with the horizontal flip flag in the same number, so the raw cell value is not 1
    // although the cell still shows that tile.
    const uint32_t flippedFirst = bolt::kTMXTileHorizontalFlag | 1u;
    struct Case {
        const char* what;
        std::string inner;
        bool valid;
        std::string failedLayer;
    };
    // With a first GID of 5, cells 3 and 4 belong to no tileset and the layer fails. With tilesets
    // starting at 1 and 5, cell 2 lies below the second but belongs to the first, so the layer
    // passes. A hidden layer is skipped, so a map with only hidden layers is valid, while a map
    // with no layers at all is refused with an empty layer name.
    const Case cases[] = {
        {"tiles of the tileset", sheetTileset() + csvLayer("ground", 2, 1, {1, 0}), true, ""},
        {"a flipped tile still counts", sheetTileset() + csvLayer("ground", 2, 1, {0, flippedFirst}), true,
         ""},
        {"only empty cells", sheetTileset() + csvLayer("ground", 2, 1, {0, 0}), false, "ground"},
        {"tiles below the tileset's first GID", sheetTileset(5) + csvLayer("ground", 2, 1, {3, 4}), false,
         "ground"},
        {"one of several tilesets holds the tile",
         sheetTileset(1) + sheetTileset(5, "tiles.png") + csvLayer("ground", 2, 1, {0, 2}), true, ""},
        {"no tileset at all", csvLayer("ground", 2, 1, {1, 1}), false, "ground"},
        {"invisible empty layers pass", sheetTileset() + csvLayer("hidden", 2, 1, {0, 0}, "visible=\"0\""),
         true, ""},
        {"the first failing visible layer is named",
         sheetTileset() + csvLayer("hidden", 2, 1, {0, 0}, "visible=\"0\"") +
             csvLayer("ground", 2, 1, {1, 1}) + csvLayer("sky", 2, 1, {0, 0}) +
             csvLayer("clouds", 2, 1, {0, 0}),
         false, "sky"},
        {"no layers at all", sheetTileset(), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the same file, so the node has to be built after this write.
        writeText("level.tmx", mapText("orthogonal", 2, 1, 8, 8, c.inner));
        bolt::Node* node = nodeFrom(element("level.tmx", R"(<Position X="30" Y="40"/>)"));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getName(), "map");
        // The position applies to both outcomes; only the scale differs between a map and its
        // marker node.
        EXPECT_EQ(node->getPosition(), bolt::Vec2(30, 40));
        if (c.valid) {
            EXPECT_NE(dynamic_cast<bolt::TMXTiledMap*>(node), nullptr);
            EXPECT_EQ(node->getScaleX(), 2.0f);
            EXPECT_TRUE(markers(node).empty());
        } else {
            EXPECT_EQ(dynamic_cast<bolt::TMXTiledMap*>(node), nullptr);
            // The marker is shown unscaled; the other options apply.
            EXPECT_EQ(node->getScaleX(), 1.0f);
            EXPECT_EQ(node->getScaleY(), 1.0f);
            EXPECT_EQ(markers(node), Strings{"Some error of gid are in TMX Layer '" + c.failedLayer + "'"});
        }
    }
}

TEST_F(GameMapReaderTest, AMapThatCannotBeReadIsMarkedOrDropped) {
    // The map itself is valid and does exist, so the second and third cases are refused for the
    // form of their path, not for their content.
    const std::string outside = writeText(
        "maps/level.tmx", mapText("orthogonal", 2, 1, 8, 8, sheetTileset() + csvLayer("g", 2, 1, {1, 1})));
    struct Case {
        const char* what;
        std::string path;
        Strings labels;
    };
    const Case cases[] = {
        {"a missing file", "gone.tmx", {"gone.tmx missed"}},
        {"a file named by its full path", outside, {outside + " missed"}},
        {"a file reached through \"..\"", "maps/../maps/level.tmx", {"maps/../maps/level.tmx missed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bolt::Node* node = nodeFrom(element(c.path));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(dynamic_cast<bolt::TMXTiledMap*>(node), nullptr);
        EXPECT_EQ(node->getName(), "map");
        // Unlike the marker for a map with bad layers, this one keeps the element's scale.
        EXPECT_EQ(node->getScaleX(), 2.0f);
        EXPECT_EQ(markers(node), c.labels);
    }

    // Any resource type but a file is missing, with nothing to name.
    flatbuffers::FlatBufferBuilder builder;
    // The converter wrote type 0 even for a sub-image, so a table with type 1 is built by hand.
    // FlatBuffers does not allow nesting while a table is being built, so the string comes first,
    // then the resource, then the options.
    auto path = builder.CreateString("maps/level.tmx");
    const auto frame = CreateSlbResourceData(builder, path, 0, 1);
    const flatbuffers::Table* options = verified(reader, builder, CreateSlbGameMapOptions(builder, 0, frame));
    ASSERT_NE(options, nullptr);
    bolt::Node* node = reader->createNodeWithOptions(options);
    ASSERT_NE(node, nullptr);
    // The path in the table names an existing map, but with type 1 it is neither loaded nor shown,
    // which leaves the text before " missed" empty.
    EXPECT_EQ(markers(node), Strings{" missed"});

    // A file that is no map is dropped.
    writeText("broken.tmx", "<map");
    // The file is found but its XML is cut short, so the result is null instead of a marked node,
    // and callers have to allow for that.
    EXPECT_EQ(nodeFrom(element("broken.tmx")), nullptr);
}

TEST_F(GameMapReaderTest, AMapOfAProjectLoadsFromALayoutFileAndDraws) {
    // The factory must return the same shared reader that the other tests call directly.
    ASSERT_EQ(bolt::ObjectFactory::getInstance()->createObject("GameMapReader"), reader);
    writeText("level.tmx",
              mapText("orthogonal", 2, 2, 8, 8, sheetTileset() + csvLayer("ground", 2, 2, {1, 1, 1, 1})));
    writeText("map.slb", reader_test::projectLayoutBytes(R"(
            <AbstractNodeData Name="level" ctype="GameMapObjectData">
              <Scale ScaleX="2" ScaleY="2"/>
              <Position X="100" Y="100"/>
              <FileData Type="Normal" Path="level.tmx"/>
            </AbstractNodeData>)"));

    bolt::Node* screen = bolt::StudioLoader::createNode("map.slb");
    ASSERT_NE(screen, nullptr);
    // The cast matters as well as the name, because a marker node would also be called "level".
    auto* level = dynamic_cast<bolt::TMXTiledMap*>(screen->getChildByName("level"));
    ASSERT_NE(level, nullptr);
    show(screen);
    // 16 x 16 map pixels from its corner at (100, 100), scaled twice.
    EXPECT_GT(countPixels(102, 102, 130, 130, image_reader_test::isRed), 700);
    // The map is 16 * 2 = 32 pixels wide and ends at x = 132. This area starts 2 pixels beyond
    // that, so any lit pixel means the map was drawn too wide. The red count above covers 28 x 28
    // = 784 pixels inside the map, and its limit of 700 leaves some slack.
    EXPECT_EQ(countPixels(134, 100, 160, 130, image_reader_test::isLit), 0);
}

}  // namespace game_map_reader_test
}  // namespace studio
