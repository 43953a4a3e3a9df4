#pragma once

#include <string>

#include "bolt/effects/tilemaps/TMXTiledMap.h"

namespace bolt {
namespace experimental {

class TMXLayer;

// The tiled map built over the GPU-buffer layer: the same map-wide data and look-ups, with one
// experimental::TMXLayer child per visible layer.
class TMXTiledMap : public bolt::TMXTiledMap {
public:
    // Null when the file cannot be read or does not parse.
    static TMXTiledMap* create(const std::string& tmxFile);
    // Null when the text does not parse.
    static TMXTiledMap* createWithXML(const std::string& tmxString, const std::string& resourcePath);

    TMXLayer* getLayer(const std::string& layerName) const;

    std::string getDescription() const override;

protected:
    friend class bolt::TMXTiledMap;
    TMXTiledMap() = default;

    Node* makeLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) override;
};

}  // namespace experimental
}  // namespace bolt
