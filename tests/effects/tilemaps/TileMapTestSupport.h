#pragma once

// What the tile-map tests share: TMX text built from pieces, a bundle folder of their own for the
// files maps name, and a 2 x 2 tile sheet of 8-pixel tiles (GIDs 1 to 4 from first GID 1: red,
// green, blue, white) saved as a PNG in it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bolt/foundation/image/Image.h"
#include "tests/foundation/FileTestFolders.h"
#include "tests/scene/SpriteTestSupport.h"

namespace bolt {
namespace tile_map_test {

constexpr int kTile = 8;

inline Color4B sheetColor(int gid) {
    switch (gid) {
        case 1:
            return Color4B(255, 0, 0, 255);
        case 2:
            return Color4B(0, 255, 0, 255);
        case 3:
            return Color4B(0, 0, 255, 255);
        default:
            return Color4B(255, 255, 255, 255);
    }
}

// A map element around the given inner text.
inline std::string mapText(const std::string& orientation, int width, int height, int tileWidth, int tileHeight,
                           const std::string& inner) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.0\" orientation=\"" + orientation +
           "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" tilewidth=\"" +
           std::to_string(tileWidth) + "\" tileheight=\"" + std::to_string(tileHeight) + "\">\n" + inner +
           "</map>\n";
}

inline std::string sheetTileset(int firstGid = 1, const std::string& image = "tiles.png") {
    return "<tileset firstgid=\"" + std::to_string(firstGid) +
           "\" name=\"sheet\" tilewidth=\"8\" tileheight=\"8\"><image source=\"" + image +
           "\" width=\"16\" height=\"16\"/></tileset>\n";
}

// A layer with CSV cells.
inline std::string csvLayer(const std::string& name, int width, int height, const std::vector<uint32_t>& cells,
                            const std::string& extraAttributes = "", const std::string& properties = "") {
    std::string csv;
    for (std::size_t i = 0; i < cells.size(); ++i) csv += (i ? "," : "") + std::to_string(cells[i]);
    return "<layer name=\"" + name + "\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\" " + extraAttributes + ">" + properties + "<data encoding=\"csv\">\n" +
           csv + "\n</data></layer>\n";
}

// A fresh bundle folder holding the tile sheet, for tests that read files or draw.
class TileMapFiles {
public:
    TileMapFiles() {
        std::vector<unsigned char> pixels(16 * 16 * 4);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const Color4B c = sheetColor(1 + x / kTile + 2 * (y / kTile));
                unsigned char* p = &pixels[(static_cast<std::size_t>(y) * 16 + x) * 4];
                p[0] = c.r;
                p[1] = c.g;
                p[2] = c.b;
                p[3] = c.a;
            }
        }
        auto* image = new Image();
        if (!image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 16, 16, 8, false) ||
            !image->saveToFile(folders.bundle + "tiles.png", false)) {
            ADD_FAILURE() << "tile sheet not written";
        }
        image->release();
    }

    std::string write(const std::string& relative, const std::string& contents) {
        return file_test_folders::TempFolders::write(folders.bundle + relative, contents);
    }

    file_test_folders::TempFolders folders;
};

// Draws on the headless surface, with a bundle of its own.
class TileMapRenderingTest : public sprite_test::SpriteRenderingTest {
protected:
    void SetUp() override {
        SpriteRenderingTest::SetUp();
        files = std::make_unique<TileMapFiles>();
    }
    void TearDown() override {
        scene_test::drainAutoreleasePool();
        files.reset();
        SpriteRenderingTest::TearDown();
    }

    std::unique_ptr<TileMapFiles> files;
};

}  // namespace tile_map_test
}  // namespace bolt
