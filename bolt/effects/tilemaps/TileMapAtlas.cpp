/*
 * Draws a tile map from an image, with one atlas quad for each pixel whose first byte is not zero.
 * Initialisation loads the image, counts those pixels to size the atlas, then writes the quads. On
 * the way updateAtlasValues notes each cell's quad index in _posToAtlasIndex under a text key,
 * which setTile uses to find the quad again. The image record belongs to the node until
 * releaseMap, and cell access goes through the bounds check in pixelAt.
 */
#include "bolt/effects/tilemaps/TileMapAtlas.h"

#include <cstdio>
#include <new>

#include "bolt/director/Director.h"
#include "bolt/foundation/FileUtils.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/image/TGAReader.h"
#include "bolt/foundation/math/NumberCast.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureAtlas.h"

namespace bolt {

namespace tile_map_atlas_detail {

// Cell (3, 7) becomes "3,7". The form must stay the same as the key setTile builds, or the lookup
// there misses.
std::string cellKey(int x, int y) {
    return std::to_string(x) + "," + std::to_string(y);
}

// Decimal text of a coordinate: an integral value has no fraction part.
std::string coordinateText(float v) {
    char buffer[64];
    // %g prints 3.0f as "3", just as cellKey prints the integer 3, so both ways of making a key
    // agree.
    std::snprintf(buffer, sizeof(buffer), "%g", static_cast<double>(v));
    return buffer;
}

}  // namespace tile_map_atlas_detail

using namespace tile_map_atlas_detail;

TileMapAtlas* TileMapAtlas::create(const std::string& tile, const std::string& mapFile, int tileWidth,
                                   int tileHeight) {
    auto* atlas = new (std::nothrow) TileMapAtlas();
    if (atlas && atlas->initWithTileFile(tile, mapFile, tileWidth, tileHeight)) {
        atlas->autorelease();
        return atlas;
    }
    delete atlas;
    return nullptr;
}

TileMapAtlas::~TileMapAtlas() {
    releaseMap();
}

bool TileMapAtlas::initWithTileFile(const std::string& tile, const std::string& mapFile, int tileWidth,
                                    int tileHeight) {
    // The order matters: the count needs the image, the atlas is created with that count as its
    // capacity, and the quads can be written only once the atlas exists.
    loadTileImage(mapFile);
    if (!_TGAInfo) return false;
    countItemsToRender();
    if (!AtlasNode::initWithImageFile(tile, tileWidth, tileHeight, _itemsToRender)) return false;
    updateAtlasValues();
    setContentSize(Size(static_cast<float>(_TGAInfo->width * _itemWidth),
                        static_cast<float>(_TGAInfo->height * _itemHeight)));
    return true;
}

void TileMapAtlas::loadTileImage(const std::string& mapFile) {
    // Frees an earlier image first and leaves _TGAInfo null, which is how initWithTileFile
    // recognises a failed load.
    releaseMap();
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files ? files->fullPathOrWarn("TileMapAtlas", mapFile) : std::string();
    if (fullPath.empty()) return;
    TGAImageRecord* image = tgaLoadFromFile(fullPath);
    // Pixels are read with the image's own size; only whole-byte colour and grey images have a
    // red channel in their first byte.
    const bool usable = image && image->status == TGA_OK && image->imageData && image->width > 0 &&
                        image->height > 0 &&
                        (image->pixelDepth == 8 || image->pixelDepth == 24 || image->pixelDepth == 32);
    if (!usable) {
        // A file that could not be read or parsed was reported by the reader; one that was read
        // and is no map image is named here.
        if (image && image->status == TGA_OK) {
            BOLT_LOG_WARN(
                "TileMapAtlas: \"%s\" is not a map image: a whole TGA of 8, 24 or 32-bit pixels is needed",
                mapFile.c_str());
        }
        // A record can come back with a failure status, so it is freed here too; only a usable one
        // is kept.
        if (image) tgaFree(image);
        return;
    }
    _TGAInfo = image;
}

unsigned char* TileMapAtlas::pixelAt(int x, int y) const {
    // The one range check for cells; it also covers a released image, for which every position is
    // outside.
    if (!_TGAInfo || x < 0 || y < 0 || x >= _TGAInfo->width || y >= _TGAInfo->height) return nullptr;
    const std::size_t bytes = _TGAInfo->pixelDepth / 8;
    // In a 24-bit image 10 pixels wide, cell (2, 3) starts at byte (2 + 3 * 10) * 3 = 96. The
    // operands are widened before they are multiplied.
    return _TGAInfo->imageData + (static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * _TGAInfo->width) * bytes;
}

// Needs a loaded image. Its test for an empty cell must match the one in updateAtlasValues, since
// this count becomes the atlas capacity.
void TileMapAtlas::countItemsToRender() {
    _itemsToRender = 0;
    for (int x = 0; x < _TGAInfo->width; ++x) {
        for (int y = 0; y < _TGAInfo->height; ++y) {
            if (pixelAt(x, y)[0] != 0) ++_itemsToRender;
        }
    }
}

Color3B TileMapAtlas::getTileAt(const Vec2& position) const {
    const unsigned char* p = pixelAt(clampToInteger<int>(position.x), clampToInteger<int>(position.y));
    // The sign is tested on the float itself, because -0.5 cut to an integer would pass as cell 0.
    if (!p || position.x < 0 || position.y < 0) return Color3B(0, 0, 0);
    if (_TGAInfo->pixelDepth == 8) return Color3B(p[0], p[0], p[0]);
    return Color3B(p[0], p[1], p[2]);
}

void TileMapAtlas::setTile(const Color3B& tile, const Vec2& position) {
    unsigned char* p = pixelAt(clampToInteger<int>(position.x), clampToInteger<int>(position.y));
    // An empty cell was given no quad when the atlas was filled, so there is nothing to change for
    // it.
    if (!p || position.x < 0 || position.y < 0 || p[0] == 0) return;
    p[0] = tile.r;
    // An 8-bit image has room for the red value alone; in a 32-bit one the fourth byte is left as
    // it was.
    if (_TGAInfo->pixelDepth >= 24) {
        p[1] = tile.g;
        p[2] = tile.b;
    }
    const std::string key = coordinateText(position.x) + "," + coordinateText(position.y);
    auto it = _posToAtlasIndex.find(key);
    const int index = it == _posToAtlasIndex.end() ? 0 : it->second.asInt();
    writeTileQuad(position, tile, index);
}

void TileMapAtlas::releaseMap() {
    if (_TGAInfo) tgaFree(_TGAInfo);
    _TGAInfo = nullptr;
}

// Goes column by column and numbers the non-empty cells as it meets them. In a 2 x 2 image with
// only (0, 0) and (1, 1) filled, these get quads 0 and 1.
void TileMapAtlas::updateAtlasValues() {
    if (!_TGAInfo || !_textureAtlas) return;
    int total = 0;
    for (int x = 0; x < _TGAInfo->width; ++x) {
        for (int y = 0; y < _TGAInfo->height && total < _itemsToRender; ++y) {
            const unsigned char* p = pixelAt(x, y);
            if (p[0] == 0) continue;
            // A grey pixel is a single byte, so reading p[1] and p[2] would take the neighbouring
            // cells.
            const Color3B value = _TGAInfo->pixelDepth == 8 ? Color3B(p[0], p[0], p[0]) : Color3B(p[0], p[1], p[2]);
            writeTileQuad(Vec2(static_cast<float>(x), static_cast<float>(y)), value, total);
            _posToAtlasIndex[cellKey(x, y)] = Value(total);
            ++total;
        }
    }
}

void TileMapAtlas::writeTileQuad(const Vec2& position, const Color3B& value, int index) {
    if (!_textureAtlas || index < 0 || index >= _textureAtlas->getQuadCapacity() || _itemsPerRow <= 0) return;
    Texture2D* texture = _textureAtlas->getTexture();
    if (!texture) return;
    const int x = static_cast<int>(position.x);
    const int y = static_cast<int>(position.y);
    // The red value counts tiles along the rows of the sheet: with 8 tiles per row, 19 is column
    // 3, row 2.
    const int column = value.r % _itemsPerRow;
    const int row = value.r / _itemsPerRow;

    Director* director = Director::getInstance();
    const float scale = director ? director->getContentScaleFactor() : 1.0f;
    // The texture size is in pixels, so the tile size is scaled to pixels as well. A 32-point tile
    // at scale 2 in a texture 512 pixels wide spans 64 / 512 = 0.125, and column 3 starts at
    // 0.375.
    const float itemWidthInPixels = _itemWidth * scale;
    const float itemHeightInPixels = _itemHeight * scale;
    const float textureWide = static_cast<float>(texture->getPixelsWide());
    const float textureHigh = static_cast<float>(texture->getPixelsHigh());
    if (textureWide <= 0 || textureHigh <= 0) return;
    const float left = column * itemWidthInPixels / textureWide;
    const float right = left + itemWidthInPixels / textureWide;
    const float top = row * itemHeightInPixels / textureHigh;
    const float bottom = top + itemHeightInPixels / textureHigh;

    ColorTexQuad& quad = _textureAtlas->editQuads()[index];
    quad.tl.texCoords = Tex2F(left, top);
    quad.bl.texCoords = Tex2F(left, bottom);
    quad.tr.texCoords = Tex2F(right, top);
    quad.br.texCoords = Tex2F(right, bottom);

    const float w = static_cast<float>(_itemWidth);
    const float h = static_cast<float>(_itemHeight);
    // Cell (2, 1) with 32 x 32 tiles covers x 64 to 96 and y 32 to 64. Vertex y grows upwards
    // while the texture's v grows downwards, so the upper corners take the smaller v.
    quad.bl.vertices = Vec3(x * w, y * h, 0.0f);
    quad.br.vertices = Vec3((x + 1) * w, y * h, 0.0f);
    quad.tl.vertices = Vec3(x * w, (y + 1) * h, 0.0f);
    quad.tr.vertices = Vec3((x + 1) * w, (y + 1) * h, 0.0f);

    const Color3B& color = getDisplayedColor();
    // The tint is stored in the vertices, so the quad keeps it until it is written again.
    const Color4B tint(color.r, color.g, color.b, getDisplayedOpacity());
    quad.tl.colors = quad.bl.colors = quad.tr.colors = quad.br.colors = tint;

    // A new quad at the end raises the count to index + 1; rewriting an existing one leaves the
    // count alone.
    if (index + 1 > _textureAtlas->getQuadCount()) _textureAtlas->addToQuadCount(index + 1 - _textureAtlas->getQuadCount());
}

}  // namespace bolt
