/*
 * Holds the stateless helpers for tile layers: coordinate checks, cell ownership, pixel and depth
 * arithmetic, tile flips and the alpha-test program. Layers pass in their own size, orientation
 * and properties, and get results back by value or through an output pointer. The size and index
 * checks work together: sizes are cut to whole cells that fit the array, so an index accepted for
 * such a size stays inside it.
 */
#include "bolt/effects/tilemaps/TMXLayerSupport.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bolt/director/Director.h"
#include "bolt/effects/tilemaps/TMXMapInfo.h"
#include "bolt/foundation/math/NumberCast.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramCache.h"
#include "bolt/renderer/programs/GLProgramState.h"
#include "bolt/scene/sprites/Sprite.h"

namespace bolt {
namespace tmx_layer_detail {

// Callers divide by this, so a zero, negative or NaN scale is replaced by 1.
float contentScale() {
    Director* director = Director::getInstance();
    const float scale = director ? director->getContentScaleFactor() : 1.0f;
    return scale > 0.0f ? scale : 1.0f;
}

// Fractions are dropped: (2.7, 3.2) at width 10 gives 2 + 3 * 10 = 32. The negated comparisons
// also reject NaN, and the index is written only on success.
bool cellIndexAt(const Size& layerSize, const Vec2& coordinate, std::size_t* index) {
    const float x = std::floor(coordinate.x);
    const float y = std::floor(coordinate.y);
    if (!(x >= 0.0f) || !(y >= 0.0f) || x >= layerSize.width || y >= layerSize.height) return false;
    *index = static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * static_cast<std::size_t>(layerSize.width);
    return true;
}

// Without the depth property the defaults of LayerDepth stand; a value other than "automatic" is
// read as one fixed depth for the whole layer.
LayerDepth readLayerDepth(const ValueMap& properties) {
    LayerDepth depth;
    const Value vertexZ = propertyOf(properties, "bt_vertexz");
    if (vertexZ.isNull()) return depth;
    if (vertexZ.asString() == "automatic") {
        depth.automatic = true;
        depth.alphaValue = propertyOf(properties, "bt_alpha_func").asFloat();
    } else {
        depth.vertexZ = vertexZ.asInt();
    }
    return depth;
}

void useAlphaTestProgram(Node* node, float alphaValue, bool throughProgramState) {
    GLProgramState* state = nullptr;
    if (throughProgramState) {
        state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST);
        if (state) node->setGLProgramState(state);
    } else if (GLProgramCache* cache = GLProgramCache::getInstance()) {
        node->setGLProgram(cache->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST));
        state = node->getGLProgramState();
    }
    if (!state) return;
    state->setUniformFloat(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE, alphaValue);
    // Batch drawing uses the program without its state: the threshold goes into the program too.
    if (GLProgram* program = state->getGLProgram()) {
        const GLint location = program->queryUniformLocation(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE);
        if (location >= 0) {
            // OpenGL sets uniforms on the program in use, so it has to be made current first. A
            // negative location means the program has no such active uniform.
            program->use();
            program->setUniformLocationF32(location, alphaValue);
        }
    }
}

void applyTileFlips(Sprite* sprite, const Vec2& position, uint32_t value) {
    sprite->setAnchorPoint(Vec2::ZERO);
    // The same sprite may have drawn a flipped tile before, so its old flips and rotation are
    // cleared first.
    sprite->setFlippedX(false);
    sprite->setFlippedY(false);
    sprite->setRotation(0.0f);
    if (value & kTMXTileDiagonalFlag) {
        const Size size = sprite->getContentSize();
        sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
        // The turn is around the centre, and a quarter turn swaps the sides. A 32x16 tile at (0,
        // 0) is centred on (8, 16) and then covers 16x32 from that corner.
        sprite->setPosition(Vec2(position.x + size.height * 0.5f, position.y + size.width * 0.5f));
        // The diagonal flag swaps the tile's axes, which a sprite can only show as a quarter turn,
        // plus a mirror when neither or both of the other flags are set.
        const uint32_t flips = value & (kTMXTileHorizontalFlag | kTMXTileVerticalFlag);
        if (flips == kTMXTileHorizontalFlag) {
            sprite->setRotation(90.0f);
        } else if (flips == kTMXTileVerticalFlag) {
            sprite->setRotation(270.0f);
        } else if (flips) {
            sprite->setRotation(90.0f);
            sprite->setFlippedX(true);
        } else {
            sprite->setRotation(270.0f);
            sprite->setFlippedX(true);
        }
    } else {
        if (value & kTMXTileHorizontalFlag) sprite->setFlippedX(true);
        if (value & kTMXTileVerticalFlag) sprite->setFlippedY(true);
    }
}

// Pixels become points: a 32x32 rectangle at (64, 32) with scale 2 turns into 16x16 at (32, 16).
// The scale must not be 0.
Rect tileRectInPoints(const TMXTilesetInfo* tileset, uint32_t gid, float scale) {
    const Rect rect = tileset ? tileset->getRectForGID(gid) : Rect();
    return Rect(rect.origin.x / scale, rect.origin.y / scale, rect.size.width / scale, rect.size.height / scale);
}

uint32_t* takeLayerCells(TMXLayerInfo* layerInfo, Size* layerSize) {
    const std::size_t cells = layerInfo->cellCount();
    // Whole cells only, so that every index within the size is within the array.
    *layerSize = cells ? Size(std::floor(layerInfo->_layerSize.width), std::floor(layerInfo->_layerSize.height))
                       : Size::ZERO;
    if (layerInfo->_tiles && layerInfo->_ownTiles) {
        // Hands the array over without copying; the caller now frees it. A second call finds the
        // flag cleared and returns a copy.
        layerInfo->_ownTiles = false;
        return layerInfo->_tiles;
    }
    // At least one value is requested, because calloc may return null for zero and the caller
    // takes null as failure.
    auto* tiles = static_cast<uint32_t*>(std::calloc(cells ? cells : 1, sizeof(uint32_t)));
    if (tiles && layerInfo->_tiles) std::memcpy(tiles, layerInfo->_tiles, cells * sizeof(uint32_t));
    return tiles;
}

bool layerSizeWithin(const Size& requested, std::size_t cells, Size* size) {
    const float w = std::floor(requested.width);
    const float h = std::floor(requested.height);
    // Bounding each side first keeps the conversions to integers in range. For 100 cells, 20x5 is
    // accepted and 20x6 refused; NaN fails here too.
    if (!(w >= 0.0f) || !(h >= 0.0f) || w > static_cast<float>(cells) || h > static_cast<float>(cells)) return false;
    if (static_cast<std::size_t>(w) * static_cast<std::size_t>(h) > cells) return false;
    *size = Size(w, h);
    return true;
}

// Rows count downwards while y grows upwards, hence the negative y. Staggered with 32x32 tiles,
// offset (1, 3) gives (32 + 16, -48). Orientations not handled here get no offset.
Vec2 layerOffsetInPixels(int orientation, const Size& mapTileSize, const Vec2& offset, bool withStaggered) {
    const float tw = mapTileSize.width;
    const float th = mapTileSize.height;
    switch (orientation) {
        case TMXOrientationOrtho:
            return Vec2(offset.x * tw, -offset.y * th);
        case TMXOrientationIso:
            return Vec2(tw * 0.5f * (offset.x - offset.y), (-offset.x - offset.y) * th * 0.5f);
        case TMXOrientationStaggered:
            if (withStaggered) {
                const float d = clampToInteger<int64_t>(std::fabs(offset.y)) % 2 == 1 ? tw * 0.5f : 0.0f;
                return Vec2(offset.x * tw + d, offset.y * th * -0.5f);
            }
            return Vec2::ZERO;
        default:
            return Vec2::ZERO;
    }
}

// Depth rises towards the bottom of the map, so lower tiles come out in front. With 10 orthogonal
// rows, row 0 gets -10 and row 9 gets -1; on a 10x10 isometric layer, (0, 0) gets -20 and (9, 9)
// gets -2.
int automaticVertexZ(int orientation, const Size& layerSize, const Vec2& tileCoordinate, bool staggeredByRow) {
    if (orientation == TMXOrientationOrtho || (staggeredByRow && orientation == TMXOrientationStaggered))
        return clampToInteger<int>(-(layerSize.height - tileCoordinate.y));
    if (orientation == TMXOrientationIso) {
        const float maxValue = static_cast<float>(clampToInteger<int>(layerSize.width + layerSize.height));
        return clampToInteger<int>(-(maxValue - (tileCoordinate.x + tileCoordinate.y)));
    }
    return 0;
}

// A missing name yields a null Value, which readLayerDepth tests for.
Value propertyOf(const ValueMap& properties, const std::string& name) {
    auto it = properties.find(name);
    return it == properties.end() ? Value() : it->second;
}

}  // namespace tmx_layer_detail
}  // namespace bolt
