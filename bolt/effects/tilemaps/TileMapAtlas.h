#pragma once

#include <string>

#include "bolt/foundation/Value.h"
#include "bolt/foundation/math/Color.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/scene/sprites/AtlasNode.h"

namespace bolt {

struct TGAImageRecord;

// A tile map whose layout is a TGA image: each pixel is a cell, and its red channel picks the tile
// of the tile sheet drawn there (0 = empty). Green and blue are kept but not drawn. Cells use the
// image's coordinates, row 0 at the bottom of the node; positions outside the image are ignored.
class TileMapAtlas : public AtlasNode {
public:
    // Null when either image cannot be loaded, the map image is not 8, 24 or 32 bits per pixel,
    // or it has more non-empty cells than one atlas draws.
    static TileMapAtlas* create(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight);

    TileMapAtlas() = default;
    ~TileMapAtlas() override;

    bool initWithTileFile(const std::string& tile, const std::string& mapFile, int tileWidth, int tileHeight);

    Color3B getTileAt(const Vec2& position) const;
    // Changes a non-empty cell and its quad; an empty cell stays empty.
    void setTile(const Color3B& tile, const Vec2& position);
    // Frees the map image; no cell operation may follow.
    void releaseMap();

    void updateAtlasValues() override;

    TGAImageRecord* getTGAInfo() const { return _TGAInfo; }

protected:
    void loadTileImage(const std::string& mapFile);
    void countItemsToRender();
    void writeTileQuad(const Vec2& position, const Color3B& value, int index);
    // The first byte of the cell's pixel, or null outside the image.
    unsigned char* pixelAt(int x, int y) const;

    ValueMap _posToAtlasIndex;
    int _itemsToRender = 0;
    TGAImageRecord* _TGAInfo = nullptr;
};

}  // namespace bolt
