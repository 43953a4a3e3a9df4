#pragma once

#include <new>
#include <string>

#include "bolt/effects/tilemaps/TMXObjectGroup.h"
#include "bolt/foundation/RefVector.h"
#include "bolt/foundation/Value.h"
#include "bolt/foundation/math/Geometry.h"
#include "bolt/scene/nodes/Node.h"

namespace bolt {

class TMXLayer;
class TMXLayerInfo;
class TMXMapInfo;
class TMXTilesetInfo;

// The scene node of a TMX tile map: the map-wide data (sizes, orientation, object groups,
// properties, tile properties) and one layer child per visible layer, with local Z order and tag
// 0, 1, 2, ... in document order. A visible layer that cannot be drawn (no tileset matches its
// cells, or its tileset image does not load) is left out without taking a number.
class TMXTiledMap : public Node {
public:
    // Null when the file cannot be read or does not parse.
    static TMXTiledMap* create(const std::string& tmxFile);
    // Null when the text does not parse; relative names in it are taken from the resource folder.
    static TMXTiledMap* createWithXML(const std::string& tmxString, const std::string& resourcePath);

    ~TMXTiledMap() override;

    // Null, with a warning naming the name and the map's own (once per name), when the map has no
    // layer or group of that name: most often a misspelt name.
    TMXLayer* getLayer(const std::string& layerName) const;
    TMXObjectGroup* getObjectGroup(const std::string& groupName) const;
    Value getProperty(const std::string& propertyName) const;
    // The tile's properties (a MAP value), or a NONE value when the GID has no tile entry.
    Value getPropertiesForGID(int gid) const;

    const Size& getMapSize() const { return _mapSize; }
    void setMapSize(const Size& size) { _mapSize = size; }
    const Size& getTileSize() const { return _tileSize; }
    void setTileSize(const Size& size) { _tileSize = size; }
    int getMapOrientation() const { return _mapOrientation; }
    void setMapOrientation(int orientation) { _mapOrientation = orientation; }
    const Vector<TMXObjectGroup*>& getObjectGroups() const { return _objectGroups; }
    Vector<TMXObjectGroup*>& getObjectGroups() { return _objectGroups; }
    void setObjectGroups(const Vector<TMXObjectGroup*>& groups) { _objectGroups = groups; }
    const ValueMap& getProperties() const { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }

    std::string getDescription() const override;

    // The tileset a layer draws from: the one with the highest first GID not above some GID the
    // layer uses; null when the layer uses none.
    static TMXTilesetInfo* findTilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

protected:
    TMXTiledMap();

    // Builds a map of the given class from the parsed information; null without information.
    template <class MapT>
    static MapT* createFromMapInfo(TMXMapInfo* mapInfo) {
        auto* map = new (std::nothrow) MapT();
        if (map && map->initWithMapInfo(mapInfo)) {
            map->autorelease();
            return map;
        }
        delete map;
        return nullptr;
    }

    // The layer node of a record made with LayerT::create (which takes the record's cells over),
    // its tiles set up.
    template <class LayerT>
    static LayerT* makeLayerOf(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
        LayerT* layer = LayerT::create(findTilesetForLayer(layerInfo, mapInfo), layerInfo, mapInfo);
        if (layer) layer->setupTiles();
        return layer;
    }

    bool initWithMapInfo(TMXMapInfo* mapInfo);
    void buildFromMapInfo(TMXMapInfo* mapInfo);
    // The layer node of a record, set up; null when it cannot be drawn.
    virtual Node* makeLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    Node* findLayerChild(const std::string& layerName, bool fast) const;

    Size _mapSize;
    Size _tileSize;
    int _mapOrientation = 0;
    Vector<TMXObjectGroup*> _objectGroups;
    ValueMap _properties;
    ValueMapIntKey _tileProperties;
};

}  // namespace bolt
