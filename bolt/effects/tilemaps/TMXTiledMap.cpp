/*
 * Turns parsed TMX information into a node with one child per drawable layer, then answers lookups
 * by name or GID. Both create functions go through createFromMapInfo and initWithMapInfo to
 * buildFromMapInfo, which takes over the map-wide data and asks the virtual makeLayer for each
 * visible layer's node. Layer lookups search the children, while group, property and tile lookups
 * read the members filled at build time.
 */
#include "bolt/effects/tilemaps/TMXTiledMap.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

#include "bolt/effects/tilemaps/FastTMXLayer.h"
#include "bolt/effects/tilemaps/TMXLayer.h"
#include "bolt/effects/tilemaps/TMXMapInfo.h"
#include "bolt/effects/tilemaps/TMXObjectGroup.h"
#include "bolt/foundation/Log.h"
#include "bolt/foundation/WarnedNames.h"

namespace bolt {

TMXTiledMap* TMXTiledMap::create(const std::string& tmxFile) {
    return createFromMapInfo<TMXTiledMap>(TMXMapInfo::create(tmxFile));
}

TMXTiledMap* TMXTiledMap::createWithXML(const std::string& tmxString, const std::string& resourcePath) {
    return createFromMapInfo<TMXTiledMap>(TMXMapInfo::createWithXML(tmxString, resourcePath));
}

TMXTiledMap::TMXTiledMap() = default;
TMXTiledMap::~TMXTiledMap() = default;

bool TMXTiledMap::initWithMapInfo(TMXMapInfo* mapInfo) {
    // The build only ever enlarges the content size, so it has to start from zero.
    setContentSize(Size::ZERO);
    if (!mapInfo) return false;
    buildFromMapInfo(mapInfo);
    return true;
}

void TMXTiledMap::buildFromMapInfo(TMXMapInfo* mapInfo) {
    _mapSize = mapInfo->getMapSize();
    _tileSize = mapInfo->getTileSize();
    _mapOrientation = mapInfo->getOrientation();
    _objectGroups = mapInfo->getObjectGroups();
    _properties = mapInfo->getProperties();
    _tileProperties = mapInfo->getTileProperties();

    int index = 0;
    for (TMXLayerInfo* layerInfo : mapInfo->getLayers()) {
        if (!layerInfo->_visible) continue;
        Node* child = makeLayer(layerInfo, mapInfo);
        if (!child) continue;
        addChild(child, index, index);
        // Width and height grow separately: layers of 320 x 100 and 200 x 240 give a map of 320 x
        // 240.
        const Size layerSize = child->getContentSize();
        const Size current = getContentSize();
        setContentSize(
            Size(std::max(current.width, layerSize.width), std::max(current.height, layerSize.height)));
        // Reached only after a child was added, so a visible, a hidden and another visible layer
        // give tags 0 and 1.
        ++index;
    }
}

// Virtual so that a derived map can build another layer class from the same records.
Node* TMXTiledMap::makeLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    return makeLayerOf<TMXLayer>(layerInfo, mapInfo);
}

// Tries the tilesets from last to first and returns the first one that some cell reaches, which
// relies on their being listed by rising first GID. With first GIDs 1 and 101, a layer holding 5
// and 150 gets the second tileset, and one holding only 5 and 80 gets the first.
TMXTilesetInfo* TMXTiledMap::findTilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    if (!layerInfo || !mapInfo || !layerInfo->_tiles) return nullptr;
    const auto width = static_cast<std::size_t>(layerInfo->_layerSize.width);
    const std::size_t cells = layerInfo->cellCount();
    Vector<TMXTilesetInfo*>& tilesets = mapInfo->getTilesets();
    for (auto it = tilesets.end(); it != tilesets.begin();) {
        TMXTilesetInfo* tileset = *--it;
        if (!tileset) continue;
        const auto firstGid = static_cast<uint32_t>(tileset->_firstGid);
        // Row by row from the top, as the cells are stored.
        for (std::size_t cell = 0; width > 0 && cell < cells; ++cell) {
            const uint32_t gid = layerInfo->_tiles[cell];
            // GID 0 is an empty cell. TMX keeps flip flags in the high bits of a GID, so the
            // masked value is compared; with the flags left in, a flipped tile would seem to reach
            // every tileset.
            if (gid != 0 && (gid & kTMXFlippedMask) >= firstGid) return tileset;
        }
    }
    return nullptr;
}

// The fast flag picks which of the two layer classes counts; children of another type give no name
// and are passed over. The first match in child order wins.
Node* TMXTiledMap::findLayerChild(const std::string& layerName, bool fast) const {
    const auto nameOf = [fast](Node* child) -> const std::string* {
        if (fast) {
            auto* layer = dynamic_cast<experimental::TMXLayer*>(child);
            return layer ? &layer->getLayerName() : nullptr;
        }
        auto* layer = dynamic_cast<TMXLayer*>(child);
        return layer ? &layer->getLayerName() : nullptr;
    };
    for (Node* child : _children) {
        const std::string* name = nameOf(child);
        if (name && *name == layerName) return child;
    }
    // A misspelt layer name is the script's mistake, told once per name (a script may look the
    // layer up every frame), with the names there are.
    static WarnedNames told;
    if (told.firstTime(layerName)) {
        std::string names;
        for (Node* child : _children) {
            const std::string* name = nameOf(child);
            // The length is tested before a name is added, so names stay whole and the last one
            // may run past 200 characters.
            if (name && names.size() < 200) names += (names.empty() ? "\"" : ", \"") + *name + "\"";
        }
        BOLT_LOG_WARN("TMXTiledMap: no layer named \"%s\" (the map's layers: %s)", layerName.c_str(),
                      names.empty() ? "none" : names.c_str());
    }
    return nullptr;
}

TMXLayer* TMXTiledMap::getLayer(const std::string& layerName) const {
    // The cast holds because, without the fast flag, only children that passed the dynamic_cast to
    // TMXLayer are returned.
    return static_cast<TMXLayer*>(findLayerChild(layerName, false));
}

TMXObjectGroup* TMXTiledMap::getObjectGroup(const std::string& groupName) const {
    for (TMXObjectGroup* group : _objectGroups) {
        if (group && group->getGroupName() == groupName) return group;
    }
    static WarnedNames told;
    if (told.firstTime(groupName)) {
        std::string names;
        for (TMXObjectGroup* group : _objectGroups) {
            if (group && names.size() < 200)
                names += (names.empty() ? "\"" : ", \"") + group->getGroupName() + "\"";
        }
        BOLT_LOG_WARN("TMXTiledMap: no object group named \"%s\" (the map's groups: %s)", groupName.c_str(),
                      names.empty() ? "none" : names.c_str());
    }
    return nullptr;
}

Value TMXTiledMap::getProperty(const std::string& propertyName) const {
    auto it = _properties.find(propertyName);
    return it == _properties.end() ? Value() : it->second;
}

Value TMXTiledMap::getPropertiesForGID(int gid) const {
    auto it = _tileProperties.find(gid);
    return it == _tileProperties.end() ? Value() : it->second;
}

std::string TMXTiledMap::getDescription() const {
    char buffer[96];
    std::snprintf(buffer, sizeof(buffer), "<TMXTiledMap | Tag = %d, Layers = %d", _tag,
                  static_cast<int>(_children.size()));
    return buffer;
}

}  // namespace bolt
