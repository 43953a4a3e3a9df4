/*
 * Draws a tile map layer as static quads, one per non-empty cell, and draws only the cells near
 * the window. A changed cell marks the quads dirty; the next draw rebuilds and uploads all of
 * them, then writes indices for the visible cells and points one primitive per (vertex Z, vertex
 * buffer) group at its part of the index buffer. If only the view moved, the vertices stay and
 * just the index step runs again. A cell asked for as a sprite leaves the quads: its value becomes
 * zero and its GID is kept beside the sprite, so reads look in both places. Setup needs the
 * texture size and depth properties that setupTiles supplies before quads are built.
 */
#include "bolt/effects/tilemaps/FastTMXLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "bolt/director/Director.h"
#include "bolt/effects/tilemaps/TMXLayerSupport.h"
#include "bolt/effects/tilemaps/TMXMapInfo.h"
#include "bolt/foundation/math/AffineTransform.h"
#include "bolt/foundation/math/NumberCast.h"
#include "bolt/renderer/GLStateCache.h"
#include "bolt/renderer/Primitive.h"
#include "bolt/renderer/Renderer.h"
#include "bolt/renderer/VertexBuffer.h"
#include "bolt/renderer/VertexData.h"
#include "bolt/renderer/commands/PrimitiveCommand.h"
#include "bolt/renderer/programs/GLProgram.h"
#include "bolt/renderer/programs/GLProgramCache.h"
#include "bolt/renderer/textures/Texture2D.h"
#include "bolt/renderer/textures/TextureCache.h"
#include "bolt/scene/sprites/Sprite.h"

namespace bolt {
namespace experimental {

using namespace tmx_layer_detail;

namespace fast_tmx_layer_detail {

// The fourth component is 1, so the matrix's translation applies to the point.
Vec2 applyToPoint(const Mat4& m, float x, float y) {
    Vec3 v;
    m.transformVector(x, y, 0.0f, 1.0f, &v);
    return Vec2(v.x, v.y);
}

}  // namespace fast_tmx_layer_detail

using fast_tmx_layer_detail::applyToPoint;

TMXLayer* TMXLayer::create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    auto* layer = new (std::nothrow) TMXLayer();
    if (layer && layer->initWithTilesetInfo(tilesetInfo, layerInfo, mapInfo)) {
        layer->autorelease();
        return layer;
    }
    // Also reached after a partial init; the destructor gives back whatever had been acquired by
    // then.
    delete layer;
    return nullptr;
}

TMXLayer::TMXLayer() = default;

TMXLayer::~TMXLayer() {
    if (_tileSet) _tileSet->release();
    if (_texture) _texture->release();
    releaseBuffers();
    // The layer owns the cell array from takeLayerCells on, and frees it with std::free rather
    // than delete.
    std::free(_tiles);
}

// Drops everything built from the quads: primitives first, since they refer to the vertex data and
// the index buffer, then the buffers themselves. The zero capacity makes the next uploadVertices
// with at least one quad create new buffers.
void TMXLayer::releaseBuffers() {
    for (auto& entry : _primitives) entry.second->release();
    _primitives.clear();
    for (QuadBuffer& buffer : _quadBuffers) {
        if (buffer.data) buffer.data->release();
        if (buffer.vertices) buffer.vertices->release();
    }
    _quadBuffers.clear();
    _quadCapacity = 0;
    if (_indexBuffer) _indexBuffer->release();
    _indexBuffer = nullptr;
}

// The cells stay where they are in the array and are only divided into rows differently: index 4
// is cell (0,1) at width 4 but (4,0) at width 8. Node positions depend on the size too, so both
// the transform and the quads are redone.
void TMXLayer::setLayerSize(const Size& size) {
    if (!layerSizeWithin(size, _cellCount, &_layerSize)) return;
    computeTileToNodeTransform();
    _quadsDirty = true;
    _dirty = true;
}

void TMXLayer::setTileSet(TMXTilesetInfo* info) {
    if (info == _tileSet) return;
    // The new set is retained before the old one is released, so it survives even if the old one
    // held the last other reference to it. Null just clears the field.
    if (info) info->retain();
    if (_tileSet) _tileSet->release();
    _tileSet = info;
}

bool TMXLayer::initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    // A layer that already has cells refuses a second init, which would otherwise overwrite the
    // array it owns.
    if (!layerInfo || !mapInfo || _tiles || !tilesetInfo || tilesetInfo->_sourceImage.empty()) return false;
    Director* director = Director::getInstance();
    TextureCache* cache = director ? director->getTextureCache() : nullptr;
    Texture2D* texture = cache ? cache->addImage(tilesetInfo->_sourceImage) : nullptr;
    if (!texture) return false;
    // Held for the layer's lifetime, independent of the cache, and released in the destructor,
    // also when a later step of this method fails.
    texture->retain();
    _texture = texture;

    _layerName = layerInfo->_name;
    _tiles = takeLayerCells(layerInfo, &_layerSize);
    if (!_tiles) return false;
    _cellCount = layerInfo->cellCount();
    _quadsDirty = true;
    setOpacity(layerInfo->_opacity);
    _properties = layerInfo->getProperties();
    setTileSet(tilesetInfo);
    _mapTileSize = mapInfo->getTileSize();
    // Orientation and map tile size have to be set before the offset and the transform below,
    // which are both computed from them.
    _layerOrientation = mapInfo->getOrientation();

    const float scale = contentScale();
    const Vec2 offset = layerOffsetInPixels(layerInfo->_offset);
    // The offset comes in pixels, while node positions are in points, hence the division by the
    // content scale.
    setPosition(Vec2(offset.x / scale, offset.y / scale));
    setContentSize(Size(_layerSize.width * _mapTileSize.width / scale, _layerSize.height * _mapTileSize.height / scale));
    computeTileToNodeTransform();
    if (GLProgramCache* programs = GLProgramCache::getInstance())
        setGLProgram(programs->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    // Plain depth until setupTiles reads the layer's properties.
    _useAutomaticVertexZ = false;
    _vertexZvalue = 0;
    return true;
}

Vec2 TMXLayer::layerOffsetInPixels(const Vec2& offset) const {
    return tmx_layer_detail::layerOffsetInPixels(_layerOrientation, _mapTileSize, offset, false);
}

// Builds the matrix from cell coordinates to the cell's lower left corner in points. Map rows
// count downwards and node y upwards, so y is negated and shifted by offY. Orthogonal example: 10
// rows of height 32 give offY = 288, so row 0 lies at y = 288 and row 9 at y = 0. cullVisibleTiles
// inverts the same matrix.
void TMXLayer::computeTileToNodeTransform() {
    const float scale = contentScale();
    const float w = _mapTileSize.width / scale;
    const float h = _mapTileSize.height / scale;
    const float offY = (_layerSize.height - 1) * h;
    switch (_layerOrientation) {
        case TMXOrientationOrtho:
            _tileToNodeTransform = Mat4(w, 0, 0, 0, 0, -h, 0, offY, 0, 0, 1, 0, 0, 0, 0, 1);
            break;
        case TMXOrientationIso: {
            const float offX = (_layerSize.width - 1) * w / 2;
            // A step along either axis goes down half a tile, to the right for x and to the left
            // for y. offX shifts the grid so that the last row's first cell does not fall left of
            // zero when the map is square.
            _tileToNodeTransform = Mat4(w / 2, -w / 2, 0, offX, -h / 2, -h / 2, 0, offY, 0, 0, 1, 0, 0, 0, 0, 1);
            break;
        }
        case TMXOrientationHex:
            _tileToNodeTransform = Mat4(h * 0.8660254f, 0, 0, 0, -h / 2, -h, 0, offY, 0, 0, 1, 0, 0, 0, 0, 1);
            break;
        default:
            _tileToNodeTransform = Mat4::IDENTITY;
            break;
    }
}

void TMXLayer::setupTiles() {
    if (!_texture || !_tileSet) return;
    // rebuildQuads divides the tile rectangles by this size to get texture coordinates, so it has
    // to be known before the quads are built.
    _tileSet->_imageSize = _texture->getContentSizeInPixels();
    // Nearest-texel sampling keeps the colours of neighbouring tiles in the sheet from blending in
    // at tile edges.
    _texture->setAliasTexParameters();
    applyLayerProperties();
}

void TMXLayer::applyLayerProperties() {
    const LayerDepth depth = readLayerDepth(_properties);
    _useAutomaticVertexZ = depth.automatic;
    _vertexZvalue = depth.vertexZ;
    // With per-cell depth, transparent pixels would still write depth and hide tiles behind them;
    // an alpha test discards them instead.
    if (depth.automatic) useAlphaTestProgram(this, depth.alphaValue, false);
}

// Without automatic depth every cell has the same Z, so the groups differ only by vertex buffer.
// With it, Z depends on the cell and the number of groups, and so of draw commands, can grow.
int TMXLayer::vertexZAt(const Vec2& tileCoordinate) const {
    if (!_useAutomaticVertexZ) return _vertexZvalue;
    return automaticVertexZ(_layerOrientation, _layerSize, tileCoordinate, false);
}

// Writing an equal value is ignored, because any real change costs a rebuild of all quads at the
// next draw. Several changes between two draws share one rebuild.
void TMXLayer::storeTileValue(std::size_t cellIndex, uint32_t value) {
    if (_tiles[cellIndex] == value) return;
    _tiles[cellIndex] = value;
    _quadsDirty = true;
    _dirty = true;
}

// ---- quads and indices ----

void TMXLayer::rebuildQuads() {
    if (!_quadsDirty) return;
    if (!_tiles || !_tileSet) return;
    const float scale = contentScale();
    const Size tileSize(_tileSet->_tileSize.width / scale, _tileSet->_tileSize.height / scale);
    const Size textureSize = _tileSet->_imageSize;
    const auto width = static_cast<std::size_t>(_layerSize.width);
    const auto height = static_cast<std::size_t>(_layerSize.height);
    const std::size_t cells = width * height;

    _totalQuads.clear();
    // -1 marks a cell without a quad. Quads are packed without gaps, so a quad's number generally
    // differs from its cell index.
    _tileToQuadIndex.assign(cells, -1);
    _indicesVertexZOffsets.clear();
    const Color4B white(255, 255, 255, 255);
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            const std::size_t cell = x + width * y;
            const uint32_t value = _tiles[cell];
            if (value == 0) continue;
            const std::size_t q = _totalQuads.size();
            _tileToQuadIndex[cell] = static_cast<int>(q);
            const Vec2 tile(static_cast<float>(x), static_cast<float>(y));
            const Vec2 node = applyToPoint(_tileToNodeTransform, tile.x, tile.y);
            const int z = vertexZAt(tile);
            // First pass of a counting sort: the number of quads per (vertex Z, vertex buffer)
            // group.
            ++_indicesVertexZOffsets[GroupKey(z, q / kQuadsPerBuffer)];

            const bool diagonal = (value & kTMXTileDiagonalFlag) != 0;
            // A diagonal flip swaps the tile's axes, so the square swaps its sides: a 32 by 16
            // tile covers 16 by 32.
            const float a = diagonal ? tileSize.height : tileSize.width;
            const float b = diagonal ? tileSize.width : tileSize.height;
            // The larger y goes into bottom. The bl and br corners take the low v coordinate
            // below, so in an unflipped tile the low-v edge of its rectangle lies at the upper
            // edge on screen. Tiles larger than the grid extend right and up from the cell corner.
            float left = node.x, right = node.x + a, top = node.y, bottom = node.y + b;
            // Flips exchange positions and leave the texture coordinates alone, so the same
            // rectangle is shown mirrored.
            if (value & kTMXTileVerticalFlag) std::swap(top, bottom);
            if (value & kTMXTileHorizontalFlag) std::swap(left, right);
            const float vz = static_cast<float>(z);

            ColorTexQuad quad;
            quad.bl.vertices = Vec3(left, bottom, vz);
            if (diagonal) {
                // Exchanging the positions of br and tl transposes the picture across the bl to tr
                // diagonal.
                quad.br.vertices = Vec3(left, top, vz);
                quad.tl.vertices = Vec3(right, bottom, vz);
            } else {
                quad.br.vertices = Vec3(right, bottom, vz);
                quad.tl.vertices = Vec3(left, top, vz);
            }
            quad.tr.vertices = Vec3(right, top, vz);

            const Rect r = _tileSet->getRectForGID(value);
            // A texture size of zero gives zero coordinates instead of a division by zero.
            const float uLeft = textureSize.width > 0 ? r.origin.x / textureSize.width : 0.0f;
            const float uRight = textureSize.width > 0 ? uLeft + r.size.width / textureSize.width : 0.0f;
            const float vLow = textureSize.height > 0 ? r.origin.y / textureSize.height : 0.0f;
            const float vHigh = textureSize.height > 0 ? vLow + r.size.height / textureSize.height : 0.0f;
            quad.bl.texCoords = Tex2F(uLeft, vLow);
            quad.br.texCoords = Tex2F(uRight, vLow);
            quad.tl.texCoords = Tex2F(uLeft, vHigh);
            quad.tr.texCoords = Tex2F(uRight, vHigh);
            quad.bl.colors = quad.br.colors = quad.tl.colors = quad.tr.colors = white;
            _totalQuads.push_back(quad);
        }
    }
    // Room for six indices per quad, two triangles, so even a view that shows every tile fits.
    _indices.assign(_totalQuads.size() * 6, 0);

    // Counts become running offsets, groups in ascending (vertex Z, buffer) order.
    int offset = 0;
    // Counts of 3, 2 and 4 become offsets 0, 3 and 5, which gives each group a range big enough
    // for all of its quads.
    for (auto& entry : _indicesVertexZOffsets) {
        const int count = entry.second;
        entry.second = offset;
        offset += count;
    }
    uploadVertices();
    _quadsDirty = false;
}

void TMXLayer::uploadVertices() {
    // Unbound first, so that the buffer work here cannot alter a vertex array left bound by
    // earlier drawing.
    glstate::bindVertexArray(0);
    const std::size_t quads = _totalQuads.size();
    // The buffers are made for the quads there are, and made anew only when more are needed.
    if (quads > _quadCapacity) {
        // The primitives and the index buffer go as well, since primitives refer to the vertex
        // data being replaced; draw makes them again in the same pass.
        releaseBuffers();
        // Rounded up. Indices are 16 bits wide and count from the start of a vertex buffer, which
        // is why the quads are split over several: kQuadsPerBuffer times four vertices must stay
        // within 65536.
        const std::size_t buffers = (quads + kQuadsPerBuffer - 1) / kQuadsPerBuffer;
        for (std::size_t i = 0; i < buffers; ++i) {
            // Every buffer is full except possibly the last, which is sized for the remainder.
            const std::size_t inBuffer = std::min(kQuadsPerBuffer, quads - i * kQuadsPerBuffer);
            QuadBuffer buffer;
            buffer.vertices = VertexBuffer::create(static_cast<int32_t>(sizeof(ColorTexVertex)),
                                                   static_cast<int32_t>(inBuffer * 4), GL_STATIC_DRAW);
            buffer.data = buffer.vertices ? VertexData::create() : nullptr;
            if (!buffer.data) {
                if (buffer.vertices) buffer.vertices->release();
                releaseBuffers();
                return;
            }
            // These references belong to the layer and are given back in releaseBuffers.
            buffer.vertices->retain();
            buffer.data->retain();
            // The offsets follow the layout of ColorTexVertex: three position floats fill bytes 0
            // to 11, four colour bytes 12 to 15, and the texture coordinates start at 16. A change
            // to that struct has to be repeated here.
            buffer.data->attachStream(buffer.vertices,
                                      VertexStreamAttribute(0, GLProgram::VERTEX_ATTRIB_POSITION, GL_FLOAT, 3));
            buffer.data->attachStream(buffer.vertices, VertexStreamAttribute(12, GLProgram::VERTEX_ATTRIB_COLOR,
                                                                             GL_UNSIGNED_BYTE, 4, true));
            buffer.data->attachStream(buffer.vertices,
                                      VertexStreamAttribute(16, GLProgram::VERTEX_ATTRIB_TEX_COORD, GL_FLOAT, 2));
            _quadBuffers.push_back(buffer);
        }
        _quadCapacity = quads;
    }
    for (std::size_t i = 0; i < _quadBuffers.size(); ++i) {
        const std::size_t first = i * kQuadsPerBuffer;
        // After tiles were removed there may be more buffers than quads need; the surplus keeps
        // its old contents, which no index refers to.
        if (first >= quads) break;
        const std::size_t count = std::min(kQuadsPerBuffer, quads - first);
        _quadBuffers[i].vertices->uploadVertices(&_totalQuads[first], static_cast<int32_t>(count * 4), 0);
    }
}

// Turns the view rectangle, in the layer's own points, into a range of cells, then writes the
// indices of the tiles in it, grouped. Afterwards _indicesVertexZNumber holds the visible quads
// per group, without entries for groups that have none.
void TMXLayer::cullVisibleTiles(const Rect& rect) {
    const float scale = contentScale();
    const Size mapTile(_mapTileSize.width / scale, _mapTileSize.height / scale);
    const Size tile = _tileSet ? Size(_tileSet->_tileSize.width / scale, _tileSet->_tileSize.height / scale) : mapTile;
    const Mat4 nodeToTile = _tileToNodeTransform.getInversed();
    Rect visible = applyTransformToRect(rect, nodeToTile);

    // A cell's node position is its lower edge, so in inverted coordinates an orthogonal row y
    // spans y - 1 to y. A point halfway up row 3 inverts to 2.5; adding one gives 3.5, which
    // floors to the right row.
    visible.origin.y += 1;
    // The sizes are computed while the origin still has its fraction. Origin 2.3 and width 4.5 end
    // at 6.8, so the width becomes 7 - 2 = 5 and columns 2 to 6 are covered. Flooring the origin
    // first would give an end of 6.5 here and can lose a column in other cases.
    visible.size.width = std::ceil(visible.origin.x + visible.size.width) - std::floor(visible.origin.x);
    visible.size.height = std::ceil(visible.origin.y + visible.size.height) - std::floor(visible.origin.y);
    visible.origin.x = std::floor(visible.origin.x);
    visible.origin.y = std::floor(visible.origin.y);

    // Tiles larger than the grid reach into their neighbours' cells.
    int overX = 0;
    int overY = 0;
    const float m = std::max(tile.width, tile.height);
    if (_layerOrientation == TMXOrientationOrtho && mapTile.width > 0 && mapTile.height > 0) {
        // Counts the extra cells a tile can reach: a 48 point tile on a 32 point grid gives
        // ceil(1.5) - 1 = 1, a tile that fits gives 0.
        overX = std::max(0, clampToInteger<int>(std::ceil(m / mapTile.width) - 1));
        overY = std::max(0, clampToInteger<int>(std::ceil(m / mapTile.height) - 1));
    } else if (_layerOrientation == TMXOrientationIso) {
        // The grid axes are slanted here, so the excess is measured as a rectangle carried into
        // cell coordinates, and its extent is used as the margin.
        const Rect over = applyTransformToRect(
            Rect(0, 0, std::max(0.0f, m - mapTile.width), std::max(0.0f, m - mapTile.height)), nodeToTile);
        overX = clampToInteger<int>(std::ceil(over.origin.x + over.size.width) - std::floor(over.origin.x));
        overY = clampToInteger<int>(std::ceil(over.origin.y + over.size.height) - std::floor(over.origin.y));
    }

    // Starts as a copy of the group offsets and serves as one write cursor per group during the
    // loop.
    _indicesVertexZNumber = _indicesVertexZOffsets;
    const float W = _layerSize.width;
    const float H = _layerSize.height;
    // Bounded in float first: a view far away must not overflow the integer conversion.
    const auto clampTo = [](float v, float hi) { return static_cast<int>(std::max(0.0f, std::min(v, hi))); };
    const int rowStart = clampTo(visible.origin.y - overY, H);
    // The end is exclusive, so clamping to the layer's height or width still keeps the last row or
    // column.
    const int rowEnd = clampTo(visible.origin.y + visible.size.height + overY, H);
    const int colStart = clampTo(visible.origin.x - overX, W);
    const int colEnd = clampTo(visible.origin.x + visible.size.width + overX, W);
    const auto width = static_cast<std::size_t>(W);
    for (int y = rowStart; y < rowEnd; ++y) {
        for (int x = colStart; x < colEnd; ++x) {
            const std::size_t cell = static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * width;
            if (_tiles[cell] == 0) continue;
            const int q = _tileToQuadIndex[cell];
            if (q < 0) continue;
            const int z = vertexZAt(Vec2(static_cast<float>(x), static_cast<float>(y)));
            const auto buffer = static_cast<std::size_t>(q) / kQuadsPerBuffer;
            // The key is formed as in rebuildQuads, so the cursor moves inside the range counted
            // for that group. Visible tiles fill it from the front, and leftovers of an earlier
            // pass stay behind them, outside the drawn count.
            const int o = _indicesVertexZNumber[GroupKey(z, buffer)]++;
            // Indices are relative to the quad's own vertex buffer, not to the whole list.
            const auto local = static_cast<uint16_t>(static_cast<std::size_t>(q) % kQuadsPerBuffer);
            uint16_t* index = &_indices[static_cast<std::size_t>(o) * 6];
            index[0] = static_cast<uint16_t>(local * 4);
            index[1] = static_cast<uint16_t>(local * 4 + 1);
            index[2] = static_cast<uint16_t>(local * 4 + 2);
            index[3] = static_cast<uint16_t>(local * 4 + 3);
            // The second triangle shares the edge between vertices 1 and 2 with the first.
            index[4] = static_cast<uint16_t>(local * 4 + 2);
            index[5] = static_cast<uint16_t>(local * 4 + 1);
        }
    }
    for (const auto& entry : _indicesVertexZOffsets) {
        auto it = _indicesVertexZNumber.find(entry.first);
        // Cursor minus start is the visible count: a group starting at 5 whose cursor ended at 8
        // has 3 quads. Empty groups are erased, which is how syncPrimitives recognises them.
        it->second -= entry.second;
        if (it->second == 0) _indicesVertexZNumber.erase(it);
    }
}

// Sends the whole index array, including ranges not visible now; the counts set in syncPrimitives
// decide what is drawn. A buffer that is large enough is reused when tiles disappear. Runs before
// syncPrimitives, which needs the buffer to create primitives.
void TMXLayer::uploadIndices() {
    if (_indices.empty()) return;
    if (_indexBuffer && _indexBuffer->getIndexNumber() < static_cast<int32_t>(_indices.size())) {
        // The primitives hold the old buffer.
        for (auto& entry : _primitives) entry.second->release();
        _primitives.clear();
        _indexBuffer->release();
        _indexBuffer = nullptr;
    }
    if (!_indexBuffer) {
        _indexBuffer = IndexBuffer::create(IndexBuffer::IndexType::INDEX_TYPE_SHORT_16,
                                           static_cast<int32_t>(_indices.size()), GL_STATIC_DRAW);
        if (!_indexBuffer) return;
        _indexBuffer->retain();
    }
    _indexBuffer->uploadIndices(_indices.data(), static_cast<int32_t>(_indices.size()), 0);
}

void TMXLayer::syncPrimitives() {
    // A group with no visible cell in this pass draws nothing, not the range of an earlier pass.
    for (auto& entry : _primitives) {
        if (_indicesVertexZNumber.find(entry.first) == _indicesVertexZNumber.end()) entry.second->setCount(0);
    }
    if (!_indexBuffer) return;
    for (const auto& entry : _indicesVertexZNumber) {
        const std::size_t buffer = entry.first.second;
        // Happens when the vertex buffers could not be created; the group is then left out.
        if (buffer >= _quadBuffers.size()) continue;
        Primitive*& primitive = _primitives[entry.first];
        if (!primitive) {
            primitive = Primitive::create(_quadBuffers[buffer].data, _indexBuffer, GL_TRIANGLES);
            if (!primitive) {
                // The lookup above inserted a null entry, which the loops over _primitives would
                // dereference.
                _primitives.erase(entry.first);
                continue;
            }
            primitive->retain();
        }
        // Offsets and counts are in quads, the primitive's in indices: offset 5 with 3 visible
        // quads gives start 30 and count 18.
        primitive->setStart(_indicesVertexZOffsets[entry.first] * 6);
        primitive->setCount(entry.second * 6);
    }
}

void TMXLayer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!renderer || !_texture) return;
    // A rebuild that needs bigger buffers makes new ones and drops the primitives that used the old.
    const bool rebuilding = _quadsDirty;
    rebuildQuads();
    // Nonzero flags mean that the node's transform or similar changed, so the visible cells may
    // differ. A rebuild has to pass through here too, because it resets the indices and may have
    // dropped the primitives.
    if (flags != 0 || _dirty || rebuilding) {
        Director* director = Director::getInstance();
        const Size winSize = director ? director->getWinSize() : Size::ZERO;
        // Takes the window rectangle back through the node's transform, so culling works in the
        // layer's own coordinates also when it is moved, scaled or rotated.
        const Rect rect = applyTransformToRect(Rect(0, 0, winSize.width, winSize.height), transform.getInversed());
        cullVisibleTiles(rect);
        uploadIndices();
        syncPrimitives();
        _dirty = false;
    }
    while (_renderCommands.size() < _primitives.size()) _renderCommands.push_back(std::make_unique<PrimitiveCommand>());
    // Commands belong to the layer and are reused from draw to draw. The counter advances only for
    // groups that draw something, so there are never more commands needed than primitives.
    std::size_t next = 0;
    for (const auto& entry : _primitives) {
        Primitive* primitive = entry.second;
        if (primitive->getCount() < 1) continue;
        PrimitiveCommand* command = _renderCommands[next++].get();
        command->init(static_cast<float>(entry.first.first), _texture->getName(), getGLProgramState(),
                      BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}, primitive, transform, flags);
        renderer->queueCommand(command);
    }
}

// ---- cells and sprites ----

Vec2 TMXLayer::getPositionAt(const Vec2& tileCoordinate) {
    return applyToPoint(_tileToNodeTransform, tileCoordinate.x, tileCoordinate.y);
}

// Returns the GID without its flip bits, which go to flags if given. Outside the layer, or for an
// empty cell, both are 0.
uint32_t TMXLayer::getTileGIDAt(const Vec2& tileCoordinate, uint32_t* flags) {
    std::size_t index = 0;
    uint32_t value = 0;
    if (_tiles && cellIndexAt(_layerSize, tileCoordinate, &index)) {
        value = _tiles[index];
        // Zero can also mean that the tile now lives as a sprite, in which case its value is kept
        // in the container.
        if (value == 0) {
            auto it = _spriteContainer.find(index);
            if (it != _spriteContainer.end()) value = it->second.second;
        }
    }
    if (flags) *flags = value & kTMXFlippedAllFlags;
    return value & kTMXFlippedMask;
}

// Moves a tile from the quads to a sprite of its own on first request; later calls return the same
// sprite. Empty cells and coordinates outside the layer give null.
Sprite* TMXLayer::getTileAt(const Vec2& tileCoordinate) {
    std::size_t index = 0;
    if (!_tiles || !cellIndexAt(_layerSize, tileCoordinate, &index)) return nullptr;
    const uint32_t gid = getTileGIDAt(tileCoordinate);
    if (gid == 0) return nullptr;
    auto it = _spriteContainer.find(index);
    if (it != _spriteContainer.end()) return it->second.first;

    Sprite* sprite = Sprite::createWithTexture(_texture, tileRectInPoints(_tileSet, gid), false);
    if (!sprite) return nullptr;
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setPosition(getPositionAt(tileCoordinate));
    sprite->setPositionZ(static_cast<float>(vertexZAt(tileCoordinate)));
    sprite->setOpacity(getOpacity());
    sprite->setTag(static_cast<int>(index));
    // The cell index serves as both draw order and tag; removeChild uses the tag to find the
    // container entry again.
    addChild(sprite, static_cast<int>(index), static_cast<int>(index));
    _spriteContainer.emplace(index, std::make_pair(sprite, gid));
    // Clearing the cell removes its quad at the next rebuild, so the tile is not drawn twice. The
    // container entry already exists, so getTileGIDAt keeps finding the GID.
    storeTileValue(index, 0);
    return sprite;
}

void TMXLayer::setupTileSprite(Sprite* sprite, const Vec2& tileCoordinate, uint32_t gid) {
    if (!sprite) return;
    const Vec2 position = getPositionAt(tileCoordinate);
    sprite->setPosition(position);
    sprite->setPositionZ(static_cast<float>(vertexZAt(tileCoordinate)));
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setOpacity(getOpacity());
    applyTileFlips(sprite, position, gid);
}

void TMXLayer::setTileGID(uint32_t gid, const Vec2& tileCoordinate) {
    setTileGID(gid, tileCoordinate, 0);
}

void TMXLayer::setTileGID(uint32_t gid, const Vec2& tileCoordinate, uint32_t flags) {
    std::size_t index = 0;
    if (!_tiles || !_tileSet || !cellIndexAt(_layerSize, tileCoordinate, &index)) return;
    // Flip bits inside gid are dropped; only those passed in flags count.
    gid &= kTMXFlippedMask;
    flags &= kTMXFlippedAllFlags;
    // A GID of another tileset cannot be drawn from this layer's texture.
    if (gid != 0 && static_cast<int64_t>(gid) < _tileSet->_firstGid) return;
    uint32_t currentFlags = 0;
    const uint32_t currentGID = getTileGIDAt(tileCoordinate, &currentFlags);
    if (currentGID == gid && currentFlags == flags) return;
    if (gid == 0) {
        removeTileAt(tileCoordinate);
        return;
    }
    const uint32_t value = gid | flags;
    // An empty cell, or one drawn as a quad, just gets the new value. Only a cell that has become
    // a sprite needs the sprite itself changed.
    if (currentGID == 0) {
        storeTileValue(index, value);
        return;
    }
    auto it = _spriteContainer.find(index);
    if (it == _spriteContainer.end()) {
        storeTileValue(index, value);
        return;
    }
    Sprite* sprite = it->second.first;
    const Rect rect = tileRectInPoints(_tileSet, gid);
    sprite->setTextureRect(rect, false, rect.size);
    reorderChild(sprite, static_cast<int>(index));
    if (flags) setupTileSprite(sprite, tileCoordinate, value);
    // The cell in _tiles stays zero and the new value, flags included, is kept with the sprite.
    it->second.second = value;
}

void TMXLayer::removeTileAt(const Vec2& tileCoordinate) {
    std::size_t index = 0;
    if (!_tiles || !cellIndexAt(_layerSize, tileCoordinate, &index)) return;
    // Has to be asked before the cell is cleared. For a tile that is a sprite the cell is already
    // zero, so the store does nothing and removing the child does the work.
    if (getTileGIDAt(tileCoordinate) == 0) return;
    storeTileValue(index, 0);
    auto it = _spriteContainer.find(index);
    if (it != _spriteContainer.end()) removeChild(it->second.first, true);
}

// Also forgets the tile's container entry, so that the cell reads as empty afterwards.
void TMXLayer::removeChild(Node* child, bool cleanup) {
    if (!child) return;
    const auto tag = static_cast<std::size_t>(static_cast<unsigned>(child->getTag()));
    auto it = _spriteContainer.find(tag);
    // Comparing the pointer keeps an unrelated child whose tag happens to equal a cell index from
    // dropping that cell's sprite. The entry is erased before the node is removed, as that may
    // destroy the sprite.
    if (it != _spriteContainer.end() && it->second.first == child) _spriteContainer.erase(it);
    Node::removeChild(child, cleanup);
}

Value TMXLayer::getProperty(const std::string& propertyName) const {
    return propertyOf(_properties, propertyName);
}

std::string TMXLayer::getDescription() const {
    char buffer[96];
    // The size printed is that of a map tile, not the layer's number of cells.
    std::snprintf(buffer, sizeof(buffer), "<FastTMXLayer | tag = %d, size = %d,%d>", _tag,
                  static_cast<int>(_mapTileSize.width), static_cast<int>(_mapTileSize.height));
    return buffer;
}

}  // namespace experimental
}  // namespace bolt
