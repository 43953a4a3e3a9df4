#pragma once

#include <cstddef>
#include <cstdint>

#include "bolt/foundation/Value.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Vec2.h"

namespace bolt {

class Node;
class Sprite;
class TMXLayerInfo;
class TMXTilesetInfo;

// What both tile-layer node families share. Not part of the public interface.
namespace tmx_layer_detail {

// The director's content scale factor, 1 when there is no director or it is unusable.
float contentScale();

// The cell index of a tile coordinate (column, row from the top); false outside the layer, so
// coordinates from scripts never reach past the cell array.
bool cellIndexAt(const Size& layerSize, const Vec2& coordinate, std::size_t* index);

// The depth and alpha-test settings a layer's "bt_vertexz" and "bt_alpha_func" properties ask for.
struct LayerDepth {
    bool automatic = false;  // "bt_vertexz" is "automatic": depth per tile, alpha test on
    int vertexZ = 0;         // any other "bt_vertexz": one depth for every tile
    float alphaValue = 0.0f;  // "bt_alpha_func", read only with "automatic"
};
LayerDepth readLayerDepth(const ValueMap& properties);
// Gives the node the alpha-test program (from its shared state, or set through setGLProgram)
// with the threshold.
void useAlphaTestProgram(Node* node, float alphaValue, bool throughProgramState);

// Places a tile sprite at `position` (points, bottom-left corner of the cell) and turns it as the
// cell value's flip flags say; the diagonal flag swaps the sprite's axes about its centre.
void applyTileFlips(Sprite* sprite, const Vec2& position, uint32_t value);

// The GID's rectangle in the tileset image, in points (pixels divided by the scale).
Rect tileRectInPoints(const TMXTilesetInfo* tileset, uint32_t gid, float scale = contentScale());

// The record's cells for a layer node to own: taken over when the record owns them, else a copy,
// zero-filled when the record has none; *layerSize gets the size they cover. Null when memory
// runs out.
uint32_t* takeLayerCells(TMXLayerInfo* layerInfo, Size* layerSize);

// The whole-cell size to use for a layer whose cell array holds `cells` values: the requested
// size in whole cells, or false when it needs more cells than the array has.
bool layerSizeWithin(const Size& requested, std::size_t cells, Size* size);

// Where a layer offset in tiles puts the layer, in pixels. The staggered offset is only known to
// the batch layer; the other layer kind leaves such layers at (0, 0).
Vec2 layerOffsetInPixels(int orientation, const Size& mapTileSize, const Vec2& offset, bool withStaggered);

// The depth of a cell with automatic vertex Z: rows (or diagonals) further down the map come
// nearer. Staggered layers count as orthogonal when asked to.
int automaticVertexZ(int orientation, const Size& layerSize, const Vec2& tileCoordinate, bool staggeredByRow);

// The property, or a NONE value.
Value propertyOf(const ValueMap& properties, const std::string& name);

}  // namespace tmx_layer_detail
}  // namespace bolt
