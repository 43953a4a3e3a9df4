/*
 * Turns a parsed tile layer into quads of a sprite batch and keeps them in step with later edits.
 * Initialisation takes over the cells, texture and geometry, then setupTiles walks the cells in
 * index order and appends quads. From then on three things have to agree: the cell values, the
 * ascending list naming the cell behind each atlas quad, and the atlas indices stored in child
 * sprites. An edit through setTileGID looks the quad up in that list, then inserts, rewrites or
 * removes it and shifts the indices behind it. One reusable sprite writes the quads of cells that
 * have no sprite child.
 */
#include "bolt/effects/tilemaps/TMXLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "bolt/director/Director.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/math/NumberCast.h"
#include "bolt/effects/tilemaps/TMXLayerSupport.h"
#include "bolt/effects/tilemaps/TMXMapInfo.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureAtlas.h"
#include "bolt/renderer/textures/TextureCache.h"
#include "bolt/scene/sprites/Sprite.h"

namespace bolt {

using namespace tmx_layer_detail;

namespace tmx_classic_layer_detail {

// The array's pointer slots hold the cell numbers themselves, not addresses, so an item must never
// be dereferenced. The index is not checked against the count.
std::size_t cellAt(const ValueArray* array, ssize_t index) {
    return static_cast<std::size_t>(reinterpret_cast<uintptr_t>(array->items[index]));
}

}  // namespace tmx_classic_layer_detail

using tmx_classic_layer_detail::cellAt;

TMXLayer* TMXLayer::create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    auto* layer = new (std::nothrow) TMXLayer();
    if (layer && layer->initWithTilesetInfo(tilesetInfo, layerInfo, mapInfo)) {
        layer->autorelease();
        return layer;
    }
    // Initialisation may have stopped halfway; the destructor tests each member for null, so a
    // partly filled layer can be deleted here.
    delete layer;
    return nullptr;
}

TMXLayer::TMXLayer() = default;

TMXLayer::~TMXLayer() {
    if (_tileSet) _tileSet->release();
    if (_reusedTile) _reusedTile->release();
    releaseMap();
}

void TMXLayer::setTileSet(TMXTilesetInfo* info) {
    if (info == _tileSet) return;
    // Retained before the old one is released, so the layer holds a reference to the new tileset
    // before it gives one up.
    if (info) info->retain();
    if (_tileSet) _tileSet->release();
    _tileSet = info;
}

bool TMXLayer::initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    // A layer that already has cells refuses a second initialisation, which would otherwise lose
    // the first array.
    if (!layerInfo || !mapInfo || _tiles) return false;
    // The count sizes the atlas and the index array. With 100 cells the atlas starts at 100 * 0.35
    // + 1 = 36 quads.
    const std::size_t cells = layerInfo->cellCount();
    // About a third of the cells to start with, never more than one atlas can hold.
    const auto capacity = std::min<ssize_t>(static_cast<ssize_t>(static_cast<float>(cells) * 0.35f + 1.0f),
                                            static_cast<ssize_t>(TextureAtlas::MAX_QUADS));

    // Without a tileset image there is nothing to draw the layer with.
    Texture2D* texture = nullptr;
    if (tilesetInfo && !tilesetInfo->_sourceImage.empty()) {
        if (Director* director = Director::getInstance()) {
            if (TextureCache* cache = director->getTextureCache()) texture = cache->addImage(tilesetInfo->_sourceImage);
        }
    }
    if (!texture || !SpriteBatchNode::initWithTexture(texture, capacity)) return false;

    _layerName = layerInfo->_name;
    // The layer takes the cells over; a layer whose data could not be read has empty cells.
    _tiles = takeLayerCells(layerInfo, &_layerSize);
    if (!_tiles) return false;
    _cellCount = layerInfo->cellCount();
    _opacity = layerInfo->_opacity;
    _properties = layerInfo->getProperties();
    _contentScaleFactor = contentScale();
    setTileSet(tilesetInfo);
    _mapTileSize = mapInfo->getTileSize();
    _layerOrientation = mapInfo->getOrientation();

    // The conversion reads the orientation and map tile size, so both have to be set before this
    // point.
    const Vec2 offset = layerOffsetInPixels(layerInfo->_offset);
    setPosition(Vec2(offset.x / _contentScaleFactor, offset.y / _contentScaleFactor));
    _atlasIndexArray = valueArrayNew(static_cast<ssize_t>(cells));
    setContentSize(Size(_layerSize.width * _mapTileSize.width / _contentScaleFactor,
                        _layerSize.height * _mapTileSize.height / _contentScaleFactor));
    _useAutomaticVertexZ = false;
    _vertexZvalue = 0;
    return _atlasIndexArray != nullptr;
}

void TMXLayer::setTiles(uint32_t* tiles) {
    // Without this test, passing the current array back in would free it and then keep the
    // dangling pointer.
    if (tiles == _tiles) return;
    std::free(_tiles);
    _tiles = tiles;
    _cellCount = tiles ? static_cast<std::size_t>(_layerSize.width) * static_cast<std::size_t>(_layerSize.height) : 0;
}

// On refusal the old size stays. On success neither cells nor quads are rearranged, so a new width
// changes which cell a coordinate names: (0, 1) is cell 10 at width 10 but cell 5 at width 5.
void TMXLayer::setLayerSize(const Size& size) {
    layerSizeWithin(size, _cellCount, &_layerSize);
}

// The pointers and the count are reset as well, because the destructor calls this again after an
// explicit call.
void TMXLayer::releaseMap() {
    std::free(_tiles);
    _tiles = nullptr;
    _cellCount = 0;
    if (_atlasIndexArray) valueArrayFree(_atlasIndexArray);
    _atlasIndexArray = nullptr;
}

Vec2 TMXLayer::layerOffsetInPixels(const Vec2& offset) const {
    return tmx_layer_detail::layerOffsetInPixels(_layerOrientation, _mapTileSize, offset, true);
}

void TMXLayer::setupTiles() {
    // Once: the quads are appended.
    if (!_tiles || !_atlasIndexArray || !_tileSet || _atlasIndexArray->count > 0) return;
    Texture2D* texture = _textureAtlas ? _textureAtlas->getTexture() : nullptr;
    if (!texture) return;
    _tileSet->_imageSize = texture->getContentSizeInPixels();
    texture->setAliasTexParameters();
    // Has to run before the first quad is placed, since vertexZAt reads the depth settings stored
    // here.
    applyLayerProperties();

    const auto width = static_cast<std::size_t>(_layerSize.width);
    const auto height = static_cast<std::size_t>(_layerSize.height);
    // Row by row, the cell index only grows, for example (2, 3) at width 10 is cell 32. Appending
    // in this order is what leaves the index array sorted for the binary search.
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const uint32_t gid = _tiles[x + y * width];
            if (gid == 0) continue;
            // One atlas draws at most what 16-bit indices reach; the cells past it keep no quad.
            if (_textureAtlas->getQuadCount() >= TextureAtlas::MAX_QUADS) {
                printLog("TMXLayer: layer \"%s\" has more tiles than one batch draws; the rest are not drawn",
                         _layerName.c_str());
                return;
            }
            // The tile may be refused, for instance when its GID lies below the tileset's first
            // one; the cell then keeps its value but has no quad.
            appendTile(gid, Vec2(static_cast<float>(x), static_cast<float>(y)));
        }
    }
}

void TMXLayer::applyLayerProperties() {
    const LayerDepth depth = readLayerDepth(_properties);
    _useAutomaticVertexZ = depth.automatic;
    _vertexZvalue = depth.vertexZ;
    // With automatic depth, tiles are ordered by the depth buffer. Alpha testing discards the
    // transparent texels, which would otherwise write depth and hide tiles behind them.
    if (depth.automatic) useAlphaTestProgram(this, depth.alphaValue, true);
}

// Every call hands back the same sprite with a new rectangle, so the result describes a tile only
// until the next call.
Sprite* TMXLayer::reusableTileSprite(const Rect& rect) {
    if (!_reusedTile) {
        _reusedTile = Sprite::createWithTexture(_textureAtlas->getTexture(), rect, false);
        if (!_reusedTile) return nullptr;
        _reusedTile->setBatchNode(this);
        // The layer's own reference, given up in the destructor.
        _reusedTile->retain();
    } else {
        // Detached while its rectangle changes, so that the change writes no quad.
        _reusedTile->setBatchNode(nullptr);
        _reusedTile->setTextureRect(rect, false, rect.size);
        _reusedTile->setBatchNode(this);
    }
    return _reusedTile;
}

void TMXLayer::setupTileSprite(Sprite* sprite, const Vec2& tileCoordinate, uint32_t gid) {
    const Vec2 position = getPositionAt(tileCoordinate);
    sprite->setPosition(position);
    sprite->setPositionZ(static_cast<float>(vertexZAt(tileCoordinate)));
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setOpacity(_opacity);
    // Comes last because a diagonal flip replaces the position and anchor set above. It also reads
    // the content size, so the sprite's rectangle must already be the tile's.
    applyTileFlips(sprite, position, gid);
}

Sprite* TMXLayer::appendTile(uint32_t gid, const Vec2& tileCoordinate) {
    return placeTile(gid, tileCoordinate, false);
}

Sprite* TMXLayer::insertTile(uint32_t gid, const Vec2& tileCoordinate) {
    return placeTile(gid, tileCoordinate, true);
}

// Returns the shared reusable sprite, or null when nothing was placed. The index array and the
// cell change only after the atlas has accepted the quad, so a refusal leaves both as they were.
// With quads for cells 3, 7 and 9, inserting cell 8 gives index 2, and a child sprite that had
// index 2 moves to 3.
Sprite* TMXLayer::placeTile(uint32_t gid, const Vec2& tileCoordinate, bool inCellOrder) {
    if (gid == 0 || !_tileSet || !_atlasIndexArray || static_cast<int64_t>(gid & kTMXFlippedMask) < _tileSet->_firstGid)
        return nullptr;
    std::size_t z = 0;
    if (!cellIndexAt(_layerSize, tileCoordinate, &z)) return nullptr;
    Sprite* tile = reusableTileSprite(tileRectInPoints(_tileSet, gid));
    if (!tile) return nullptr;
    setupTileSprite(tile, tileCoordinate, gid);

    // Set up in cell order, the quads are appended; later ones go to their sorted place.
    const ssize_t indexForZ = inCellOrder ? atlasIndexForInsert(z) : _atlasIndexArray->count;
    const int64_t before = _textureAtlas->getQuadCount();
    insertQuadFromSprite(tile, indexForZ);
    // A full atlas refuses the quad; the cell then keeps no quad either.
    if (_textureAtlas->getQuadCount() == before) return nullptr;
    valueArrayInsertAt(_atlasIndexArray, reinterpret_cast<void*>(static_cast<uintptr_t>(z)), indexForZ);
    if (inCellOrder) {
        // Appending needs neither step: no quad lies behind the new one, and the cell already
        // holds the value being drawn.
        shiftChildAtlasIndexes(indexForZ, 1);
        _tiles[z] = gid;
    }
    return tile;
}

// Keeps child sprites pointing at their own quads after one was inserted (by 1) or removed (by -1)
// at the given index.
void TMXLayer::shiftChildAtlasIndexes(ssize_t from, ssize_t by) {
    for (Node* child : _children) {
        auto* sprite = dynamic_cast<Sprite*>(child);
        if (sprite && sprite->getAtlasIndex() >= from) sprite->setAtlasIndex(sprite->getAtlasIndex() + by);
    }
}

// Rewrites the quad the cell already has, so the index array and the other quads stay put. A cell
// without a quad is left unchanged, because its value is written last.
void TMXLayer::replaceTile(uint32_t gid, const Vec2& tileCoordinate) {
    std::size_t z = 0;
    if (!cellIndexAt(_layerSize, tileCoordinate, &z)) return;
    Sprite* tile = reusableTileSprite(tileRectInPoints(_tileSet, gid, _contentScaleFactor));
    if (!tile) return;
    setupTileSprite(tile, tileCoordinate, gid);
    const ssize_t index = atlasIndexOfTile(z);
    if (index < 0) return;
    tile->setAtlasIndex(index);
    tile->setDirty(true);
    tile->updateTransform();
    _tiles[z] = gid;
}

// Binary search that depends on the ascending order. Among cells 3, 7 and 9, looking for 9 tests
// index 1, then returns 2; looking for 8 ends with -1. A missing or empty array gives -1 too.
ssize_t TMXLayer::atlasIndexOfTile(std::size_t cellIndex) const {
    ssize_t low = 0;
    ssize_t high = _atlasIndexArray ? _atlasIndexArray->count - 1 : -1;
    while (low <= high) {
        const ssize_t mid = low + (high - low) / 2;
        const auto value = static_cast<uint32_t>(cellAt(_atlasIndexArray, mid));
        if (value == static_cast<uint32_t>(cellIndex)) return mid;
        if (value < static_cast<uint32_t>(cellIndex)) {
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    return -1;
}

// The first entry with a larger cell index marks the place; with none, the quad goes to the end.
// The array must exist, which placeTile checks beforehand.
ssize_t TMXLayer::atlasIndexForInsert(std::size_t cellIndex) const {
    for (ssize_t i = 0; i < _atlasIndexArray->count; ++i) {
        if (cellAt(_atlasIndexArray, i) > cellIndex) return i;
    }
    return _atlasIndexArray->count;
}

int TMXLayer::vertexZAt(const Vec2& tileCoordinate) const {
    if (!_useAutomaticVertexZ) return _vertexZvalue;
    return automaticVertexZ(_layerOrientation, _layerSize, tileCoordinate, true);
}

// Worked out in pixels, then divided by the content scale. Row 0 is at the top while y grows
// upwards, hence the h - y - 1. Orthogonal, 32x32 tiles, 10 rows: cell (2, 3) lies at (64, 192),
// or (32, 96) at scale 2. The coordinate is not checked against the layer size.
Vec2 TMXLayer::getPositionAt(const Vec2& tileCoordinate) {
    const float x = tileCoordinate.x;
    const float y = tileCoordinate.y;
    const float tw = _mapTileSize.width;
    const float th = _mapTileSize.height;
    const float w = _layerSize.width;
    const float h = _layerSize.height;
    Vec2 position;
    switch (_layerOrientation) {
        case TMXOrientationOrtho:
            position = Vec2(x * tw, th * (h - y - 1));
            break;
        case TMXOrientationIso:
            // With 64x32 tiles on a 10x10 layer, cell (2, 3) gives x = 32 * 8 = 256 and y = 16 *
            // 13 = 208.
            position = Vec2(tw * 0.5f * (w + x - y - 1), th * 0.5f * (2 * h - x - y - 2));
            break;
        case TMXOrientationHex: {
            // Hexagonal columns advance by three quarters of a tile width, and odd columns sit
            // half a tile lower.
            const float e = clampToInteger<int64_t>(x) % 2 == 1 ? -0.5f * th : 0.0f;
            position = Vec2(x * tw * 3 * 0.25f, th * (h - y - 1) + e);
            break;
        }
        case TMXOrientationStaggered: {
            // Staggered rows are half a tile height apart, and odd rows move right by half a tile
            // width.
            const float d = clampToInteger<int64_t>(y) % 2 == 1 ? tw * 0.5f : 0.0f;
            position = Vec2(x * tw + d, th * (h - y - 1) * 0.5f);
            break;
        }
        default:
            break;
    }
    const float scale = contentScale();
    return Vec2(position.x / scale, position.y / scale);
}

Sprite* TMXLayer::getTileAt(const Vec2& tileCoordinate) {
    std::size_t z = 0;
    if (!_tiles || !cellIndexAt(_layerSize, tileCoordinate, &z)) return nullptr;
    const uint32_t gid = _tiles[z] & kTMXFlippedMask;
    if (gid == 0) return nullptr;
    // The cell index doubles as the child tag, so asking for the same cell again finds the sprite
    // made the first time.
    const int tag = static_cast<int>(z);
    if (auto* existing = dynamic_cast<Sprite*>(getChildByTag(tag))) return existing;

    // Only cells with a quad can hand it to a sprite.
    const ssize_t atlasIndex = atlasIndexOfTile(z);
    if (atlasIndex < 0) return nullptr;
    Sprite* tile = Sprite::createWithTexture(_textureAtlas->getTexture(), tileRectInPoints(_tileSet, gid), false);
    if (!tile) return nullptr;
    tile->setBatchNode(this);
    tile->setPosition(getPositionAt(tileCoordinate));
    tile->setPositionZ(static_cast<float>(vertexZAt(tileCoordinate)));
    tile->setAnchorPoint(Vec2::ZERO);
    tile->setOpacity(_opacity);
    // The sprite takes the index of the quad already in the atlas, so the index array needs no new
    // entry and no other sprite shifts.
    addSpriteWithoutQuad(tile, static_cast<int>(atlasIndex), tag);
    return tile;
}

uint32_t TMXLayer::getTileGIDAt(const Vec2& tileCoordinate, uint32_t* flags) {
    std::size_t z = 0;
    // Outside the layer, or after releaseMap, both the GID and the flags come out as 0.
    const uint32_t value = _tiles && cellIndexAt(_layerSize, tileCoordinate, &z) ? _tiles[z] : 0;
    if (flags) *flags = value & kTMXFlippedAllFlags;
    return value & kTMXFlippedMask;
}

void TMXLayer::setTileGID(uint32_t gid, const Vec2& tileCoordinate) {
    setTileGID(gid, tileCoordinate, 0);
}

// Flip bits inside gid are dropped; only those in flags count. A GID of 0 empties the cell
// whatever the flags are.
void TMXLayer::setTileGID(uint32_t gid, const Vec2& tileCoordinate, uint32_t flags) {
    std::size_t z = 0;
    if (!_tiles || !_tileSet || !cellIndexAt(_layerSize, tileCoordinate, &z)) return;
    // A GID of another tileset cannot be drawn from this layer's texture.
    gid &= kTMXFlippedMask;
    flags &= kTMXFlippedAllFlags;
    if (gid != 0 && static_cast<int64_t>(gid) < _tileSet->_firstGid) return;

    uint32_t currentFlags = 0;
    const uint32_t currentGID = getTileGIDAt(tileCoordinate, &currentFlags);
    if (currentGID == gid && currentFlags == flags) return;
    const uint32_t value = gid | flags;
    if (gid == 0) {
        removeTileAt(tileCoordinate);
    } else if (currentGID == 0) {
        // insertTile stores the value itself once the quad is in, so a full atlas leaves the cell
        // empty.
        insertTile(value, tileCoordinate);
    } else if (auto* sprite = dynamic_cast<Sprite*>(getChildByTag(static_cast<int>(z)))) {
        // The quad belongs to the child sprite here, so the change goes through that sprite and
        // not the reusable one.
        const Rect rect = tileRectInPoints(_tileSet, gid);
        sprite->setTextureRect(rect, false, rect.size);
        if (flags) setupTileSprite(sprite, tileCoordinate, value);
        _tiles[z] = value;
    } else {
        replaceTile(value, tileCoordinate);
    }
}

void TMXLayer::removeTileAt(const Vec2& tileCoordinate) {
    std::size_t z = 0;
    if (!_tiles || !cellIndexAt(_layerSize, tileCoordinate, &z)) return;
    if ((_tiles[z] & kTMXFlippedMask) == 0) return;
    const ssize_t atlasIndex = atlasIndexOfTile(z);
    _tiles[z] = 0;
    if (atlasIndex < 0) return;  // the cell never got a quad (the atlas was full)
    valueArrayRemoveAt(_atlasIndexArray, atlasIndex);
    if (auto* sprite = dynamic_cast<Sprite*>(getChildByTag(static_cast<int>(z)))) {
        // The base version is called directly because the index entry is already gone. With cells
        // 3, 7 and 9, removing 7 moves 9 to index 1, and this class's removeChild would then clear
        // cell 9 as well.
        SpriteBatchNode::removeChild(sprite, true);
    } else {
        _textureAtlas->removeQuadAt(atlasIndex);
        shiftChildAtlasIndexes(atlasIndex, -1);
    }
}

// Does nothing with the node; getTileAt attaches its sprites through addSpriteWithoutQuad instead.
void TMXLayer::addChild(Node* /*child*/, int /*localZOrder*/, int /*tag*/) {}

// Removing a tile sprite also empties its cell. The cell is found through the sprite's atlas
// index, so this has to happen before the base class takes the sprite out.
void TMXLayer::removeChild(Node* child, bool cleanup) {
    if (!child || child->getParent() != this) return;
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (sprite && _atlasIndexArray && _tiles) {
        const ssize_t atlasIndex = sprite->getAtlasIndex();
        if (atlasIndex >= 0 && atlasIndex < _atlasIndexArray->count) {
            const std::size_t z = cellAt(_atlasIndexArray, atlasIndex);
            // After setLayerSize has shrunk the layer, an entry can lie beyond the current size;
            // that cell's value is left alone.
            if (z < static_cast<std::size_t>(_layerSize.width * _layerSize.height)) _tiles[z] = 0;
            valueArrayRemoveAt(_atlasIndexArray, atlasIndex);
        }
    }
    SpriteBatchNode::removeChild(child, cleanup);
}

Value TMXLayer::getProperty(const std::string& propertyName) const {
    return propertyOf(_properties, propertyName);
}

std::string TMXLayer::getDescription() const {
    char buffer[96];
    std::snprintf(buffer, sizeof(buffer), "<TMXLayer | tag = %d, size = %d,%d>", _tag,
                  static_cast<int>(_mapTileSize.width), static_cast<int>(_mapTileSize.height));
    return buffer;
}

}  // namespace bolt
