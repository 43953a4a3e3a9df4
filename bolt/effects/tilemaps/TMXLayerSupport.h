#pragma once

#include <cstddef>
#include <cstdint>

#include "bolt/foundation/Value.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Vec2.h"

namespace bolt {

class Node;
class Sprite;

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

// The property, or a NONE value.
Value propertyOf(const ValueMap& properties, const std::string& name);

}  // namespace tmx_layer_detail
}  // namespace bolt
