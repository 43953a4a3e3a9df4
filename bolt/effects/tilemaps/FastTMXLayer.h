#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bolt/foundation/Value.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Mat4.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/renderer/ColorTexVertex.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {

class IndexBuffer;
class Primitive;
class PrimitiveCommand;
class Sprite;
class Texture2D;
class TMXLayerInfo;
class TMXMapInfo;
class TMXTilesetInfo;
class VertexBuffer;
class VertexData;

namespace experimental {

// One TMX layer drawn from GPU buffers: the non-empty cells are quads in vertex buffers rebuilt
// only when cells change; when the view changes, only the cells in the visible window get indices,
// grouped by vertex Z, and each group draws with one primitive command. 16-bit indices reach
// 16384 quads, so the quads are split over buffers of at most that many, a group drawing once per
// buffer it has quads in. A cell asked for with getTileAt leaves the quads and becomes a sprite
// child. Tile coordinates outside the layer are ignored. Main thread only.
class TMXLayer : public Node {
public:
    // Null when the layer has no tileset or its image cannot be loaded.
    static TMXLayer* create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    TMXLayer();
    ~TMXLayer() override;

    bool initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    void setupTiles();

    Sprite* getTileAt(const Vec2& tileCoordinate);
    uint32_t getTileGIDAt(const Vec2& tileCoordinate, uint32_t* flags = nullptr);
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate);
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate, uint32_t flags);
    void removeTileAt(const Vec2& tileCoordinate);
    // The tile-to-node transform applied to the coordinate, in points.
    Vec2 getPositionAt(const Vec2& tileCoordinate);
    Value getProperty(const std::string& propertyName) const;
    void setupTileSprite(Sprite* sprite, const Vec2& tileCoordinate, uint32_t gid);

    const std::string& getLayerName() const { return _layerName; }
    void setLayerName(const std::string& layerName) { _layerName = layerName; }
    const Size& getLayerSize() const { return _layerSize; }
    // A size needing more cells than the layer holds is refused.
    void setLayerSize(const Size& size);
    const Size& getMapTileSize() const { return _mapTileSize; }
    void setMapTileSize(const Size& size) { _mapTileSize = size; }
    const uint32_t* getTiles() const { return _tiles; }
    TMXTilesetInfo* getTileSet() const { return _tileSet; }
    void setTileSet(TMXTilesetInfo* info);
    int getLayerOrientation() const { return _layerOrientation; }
    void setLayerOrientation(int orientation) { _layerOrientation = orientation; }
    const ValueMap& getProperties() const { return _properties; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }

    std::string getDescription() const override;
    using Node::removeChild;
    void removeChild(Node* child, bool cleanup) override;
    using Node::draw;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // Quads one vertex buffer holds: what 16-bit indices address.
    static constexpr std::size_t kQuadsPerBuffer = 16384;

protected:
    // A vertex-Z group within one vertex buffer.
    using GroupKey = std::pair<int, std::size_t>;  // (vertex Z, buffer)

    struct QuadBuffer {
        VertexBuffer* vertices = nullptr;  // retained
        VertexData* data = nullptr;        // retained
    };

    Vec2 layerOffsetInPixels(const Vec2& offset) const;
    void computeTileToNodeTransform();
    void applyLayerProperties();
    int vertexZAt(const Vec2& tileCoordinate) const;
    void storeTileValue(std::size_t cellIndex, uint32_t value);

    void rebuildQuads();
    void cullVisibleTiles(const Rect& rect);
    void uploadVertices();
    void uploadIndices();
    void syncPrimitives();
    void releaseBuffers();

    std::string _layerName;
    Size _layerSize;
    Size _mapTileSize;
    uint32_t* _tiles = nullptr;  // malloc'ed, one value per cell
    std::size_t _cellCount = 0;  // values in _tiles
    TMXTilesetInfo* _tileSet = nullptr;
    int _layerOrientation = 0;
    ValueMap _properties;
    Texture2D* _texture = nullptr;
    // Cells turned into sprite children, with the GID they had (flags not kept).
    std::map<std::size_t, std::pair<Sprite*, uint32_t>> _spriteContainer;
    int _vertexZvalue = 0;
    bool _useAutomaticVertexZ = false;
    Mat4 _tileToNodeTransform;
    bool _quadsDirty = true;
    std::vector<int> _tileToQuadIndex;
    std::vector<ColorTexQuad> _totalQuads;
    std::vector<uint16_t> _indices;
    // First quad slot of each group in the index array.
    std::map<GroupKey, int> _indicesVertexZOffsets;
    // Visible quads of each group in the current pass.
    std::map<GroupKey, int> _indicesVertexZNumber;
    std::vector<std::unique_ptr<PrimitiveCommand>> _renderCommands;
    bool _dirty = true;
    std::vector<QuadBuffer> _quadBuffers;
    std::size_t _quadCapacity = 0;  // quads the buffers were made for
    IndexBuffer* _indexBuffer = nullptr;  // retained
    std::map<GroupKey, Primitive*> _primitives;  // retained
};

}  // namespace experimental
}  // namespace bolt
