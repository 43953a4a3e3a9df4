#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "bolt/foundation/RefArray.h"
#include "bolt/foundation/Value.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/foundation/math/Vec2.h"
#include "bolt/scene/sprites/SpriteBatchNode.h"

namespace bolt {

class Sprite;
class TMXLayerInfo;
class TMXMapInfo;
class TMXTilesetInfo;

// One layer of a tile map drawn as a sprite batch: every non-empty cell is a quad of the batch's
// atlas, written through one reusable sprite; a cell the game asks for with getTileAt becomes a
// real sprite child that takes its quad over. Tile coordinates are (column, row) with row 0 at
// the top; coordinates outside the layer are ignored. Main thread only.
class TMXLayer : public SpriteBatchNode {
public:
    // Null when the layer has no tileset or its image cannot be loaded.
    static TMXLayer* create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    TMXLayer();
    ~TMXLayer() override;

    bool initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    // Builds the quads from the cells; once, after initialisation.
    void setupTiles();
    // Frees the cells and the atlas index array; no tile operation may follow.
    void releaseMap();

    Sprite* getTileAt(const Vec2& tileCoordinate);
    // The tile id at the cell, with its flip flags in *flags when asked for.
    uint32_t getTileGIDAt(const Vec2& tileCoordinate, uint32_t* flags = nullptr);
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate);
    void setTileGID(uint32_t gid, const Vec2& tileCoordinate, uint32_t flags);
    void removeTileAt(const Vec2& tileCoordinate);
    // The bottom-left corner of the cell's tile image in layer space, in points.
    Vec2 getPositionAt(const Vec2& tileCoordinate);
    Value getProperty(const std::string& propertyName) const;

    const std::string& getLayerName() const { return _layerName; }
    void setLayerName(const std::string& layerName) { _layerName = layerName; }
    const Size& getLayerSize() const { return _layerSize; }
    // A size needing more cells than the layer holds is refused.
    void setLayerSize(const Size& size);
    const Size& getMapTileSize() const { return _mapTileSize; }
    void setMapTileSize(const Size& size) { _mapTileSize = size; }
    uint32_t* getTiles() const { return _tiles; }
    // Takes the malloc'ed array over as the cells; it must hold a value per cell of the layer
    // size. The quads are not rebuilt.
    void setTiles(uint32_t* tiles);
    TMXTilesetInfo* getTileSet() const { return _tileSet; }
    void setTileSet(TMXTilesetInfo* info);
    int getLayerOrientation() const { return _layerOrientation; }
    void setLayerOrientation(int orientation) { _layerOrientation = orientation; }
    const ValueMap& getProperties() const { return _properties; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }

    std::string getDescription() const override;
    using SpriteBatchNode::addChild;
    // Tile sprites become children only through getTileAt.
    void addChild(Node* child, int localZOrder, int tag) override;
    void removeChild(Node* child, bool cleanup) override;

protected:
    Vec2 layerOffsetInPixels(const Vec2& offset) const;
    void applyLayerProperties();
    Sprite* appendTile(uint32_t gid, const Vec2& tileCoordinate);
    Sprite* insertTile(uint32_t gid, const Vec2& tileCoordinate);
    // The quad of a cell value: appended after the others, or inserted in cell order (and the
    // cell set) for a cell that had none.
    Sprite* placeTile(uint32_t gid, const Vec2& tileCoordinate, bool inCellOrder);
    void replaceTile(uint32_t gid, const Vec2& tileCoordinate);
    Sprite* reusableTileSprite(const Rect& rect);
    void setupTileSprite(Sprite* sprite, const Vec2& tileCoordinate, uint32_t gid);
    int vertexZAt(const Vec2& tileCoordinate) const;
    // The quad of a cell known to have one.
    ssize_t atlasIndexOfTile(std::size_t cellIndex) const;
    ssize_t atlasIndexForInsert(std::size_t cellIndex) const;
    void shiftChildAtlasIndexes(ssize_t from, ssize_t by);

    std::string _layerName;
    unsigned char _opacity = 0;
    int _vertexZvalue = 0;
    bool _useAutomaticVertexZ = false;
    Sprite* _reusedTile = nullptr;
    // The cell index of each quad, in atlas order (always ascending).
    ValueArray* _atlasIndexArray = nullptr;
    float _contentScaleFactor = 1.0f;
    Size _layerSize;
    Size _mapTileSize;
    uint32_t* _tiles = nullptr;  // malloc'ed, one value per cell
    std::size_t _cellCount = 0;  // values in _tiles
    TMXTilesetInfo* _tileSet = nullptr;
    int _layerOrientation = 0;
    ValueMap _properties;
};

}  // namespace bolt
