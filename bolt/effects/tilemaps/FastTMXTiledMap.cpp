/*
 * Builds the tiled map whose layers draw from GPU buffers, by passing the parsed map and this
 * namespace's own map and layer types to shared creation templates.
 */
#include "bolt/effects/tilemaps/FastTMXTiledMap.h"

#include <cstdio>

#include "bolt/effects/tilemaps/FastTMXLayer.h"
#include "bolt/effects/tilemaps/TMXMapInfo.h"

namespace bolt {
namespace experimental {

TMXTiledMap* TMXTiledMap::create(const std::string& tmxFile) {
    return createFromMapInfo<TMXTiledMap>(TMXMapInfo::create(tmxFile));
}

TMXTiledMap* TMXTiledMap::createWithXML(const std::string& tmxString, const std::string& resourcePath) {
    return createFromMapInfo<TMXTiledMap>(TMXMapInfo::createWithXML(tmxString, resourcePath));
}

Node* TMXTiledMap::makeLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    return makeLayerOf<TMXLayer>(layerInfo, mapInfo);
}

// The cast is unchecked: it relies on the layer children having been built by makeLayer, which
// creates this namespace's TMXLayer and not the sprite-batch one.
TMXLayer* TMXTiledMap::getLayer(const std::string& layerName) const {
    return static_cast<TMXLayer*>(findLayerChild(layerName, true));
}

std::string TMXTiledMap::getDescription() const {
    char buffer[96];
    std::snprintf(buffer, sizeof(buffer), "<FastTMXTiledMap | Tag = %d, Layers = %d", _tag,
                  static_cast<int>(_children.size()));
    return buffer;
}

}  // namespace experimental
}  // namespace bolt
