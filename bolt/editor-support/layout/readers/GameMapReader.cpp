/*
 * Turns a tile map element into an options table and builds the map node from it. Loading goes
 * through three gates: the reference must be a file inside the file tree, the map must parse, and
 * checkLayers must find a usable tile in the visible layers. Failing the first or the last gives a
 * plain node with a label, while a failed parse gives null. Only then is the real tiled map
 * created.
 */
#include "bolt/editor-support/layout/readers/GameMapReader.h"

#include <new>

#include "bolt/editor-support/layout/readers/FileNodeOptions.h"
#include "bolt/effects/tilemaps/TMXMapInfo.h"
#include "bolt/effects/tilemaps/TMXObjectGroup.h"
#include "bolt/effects/tilemaps/TMXTiledMap.h"
#include "bolt/foundation/ObjectFactory.h"
#include "bolt/text-and-drawing/Label.h"

namespace studio {

// Named rather than anonymous: the library is built as unity files.
namespace game_map_reader_detail {

const bolt::ObjectFactory::TypeInfo kGameMapReaderTypeInfo("GameMapReader", &GameMapReader::createInstance);

// Null until getInstance first succeeds; a failed allocation is tried again on the next call.
GameMapReader* s_gameMapReader = nullptr;

// Whether one of the layer's cells shows a tile of one of the tilesets: a cell that is not 0 whose
// GID (flip flags cleared) reaches a tileset's first GID.
bool showsATile(const bolt::TMXLayerInfo& layer, const bolt::Vector<bolt::TMXTilesetInfo*>& tilesets) {
    if (layer._tiles == nullptr) return false;
    const std::size_t cells = layer.cellCount();
    for (std::size_t i = 0; i < cells; ++i) {
        const uint32_t value = layer._tiles[i];
        // An empty cell, which proves nothing about the layer.
        if (value == 0) continue;
        // A horizontally flipped tile 5 is stored as 0x80000005. With the flag left in, it would
        // compare as a huge GID and match nearly any tileset.
        const uint32_t gid = value & bolt::kTMXFlippedMask;
        for (auto tileset = tilesets.rbegin(); tileset != tilesets.rend(); ++tileset) {
            // One match settles the whole layer. With tilesets starting at 1 and 101, GID 5 fails
            // against 101 and then passes against 1.
            if (*tileset != nullptr && gid >= static_cast<uint32_t>((*tileset)->_firstGid)) return true;
        }
    }
    return false;
}

}  // namespace game_map_reader_detail

GameMapReader* GameMapReader::getInstance() {
    using game_map_reader_detail::s_gameMapReader;
    if (s_gameMapReader == nullptr) s_gameMapReader = new (std::nothrow) GameMapReader();
    return s_gameMapReader;
}

bolt::Ref* GameMapReader::createInstance() {
    return getInstance();
}

flatbuffers::Offset<flatbuffers::Table> GameMapReader::createOptionsFromXml(
    const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) {
    if (builder == nullptr) return flatbuffers::Offset<flatbuffers::Table>();
    // With kIgnored the type stays 0, which createNodeWithOptions requires before it loads the
    // file.
    const FileNodeOptions offsets =
        FileNodeOptions::fromXml(element, builder, ResourceReference::XmlType::kIgnored);
    return flatbuffers::Offset<flatbuffers::Table>(
        CreateSlbGameMapOptions(*builder, offsets.nodeOptions, offsets.fileNameData).o);
}

bool GameMapReader::verifyOptions(flatbuffers::Verifier& verifier, const flatbuffers::Table* options) {
    return verifyOptionsAs<SlbGameMapOptions>(verifier, options);
}

void GameMapReader::setPropsWithOptions(bolt::Node* node, const flatbuffers::Table* options) {
    if (node == nullptr || options == nullptr) return;
    applyNodeOptions(node, optionsAs<SlbGameMapOptions>(options)->nodeOptions());
}

bool GameMapReader::checkLayers(bolt::TMXMapInfo* info, std::string* failedLayer) {
    failedLayer->clear();
    const bolt::Vector<bolt::TMXLayerInfo*>& layers = info->getLayers();
    // Fails with failedLayer still empty, so the label built from it shows '' as the name.
    if (layers.empty()) return false;
    for (bolt::TMXLayerInfo* layer : layers) {
        // Hidden layers are not checked, so a map whose layers are all hidden passes.
        if (layer == nullptr || !layer->_visible) continue;
        // Stops at the first visible layer without a usable tile, and that layer alone is named.
        if (!game_map_reader_detail::showsATile(*layer, info->getTilesets())) {
            *failedLayer = layer->_name;
            return false;
        }
    }
    return true;
}

bolt::Node* GameMapReader::createNodeWithOptions(const flatbuffers::Table* options) {
    if (options == nullptr) return nullptr;
    const ResourceReference map =
        ResourceReference::fromOptions(optionsAs<SlbGameMapOptions>(options)->fileNameData());
    // Any type but a file is missing, with nothing to name.
    std::string missing;
    // The type is tested first, so for any other type checkInsideFileTree does not run and missing
    // stays empty.
    if (map.type != 0 || !map.checkInsideFileTree(&missing))
        return createMissingFileNode(this, options, missing);

    // Parsed only for the check: the tiled map below is created from the path again, not from this
    // info.
    bolt::TMXMapInfo* info = bolt::TMXMapInfo::create(map.path);
    if (info == nullptr) return nullptr;
    std::string failedLayer;
    if (!checkLayers(info, &failedLayer)) {
        bolt::Node* node = bolt::Node::create();
        bolt::Label* label = bolt::Label::create();
        if (node == nullptr || label == nullptr) return nullptr;
        // Must run before the scale is reset below, or the options would scale the label again.
        setPropsWithOptions(node, options);
        label->setString("Some error of gid are in TMX Layer '" + failedLayer + "'");
        // The marker is shown at its own size, whatever the options scaled the node to.
        node->setScale(1.0f);
        node->addChild(label);
        return node;
    }

    bolt::TMXTiledMap* tiledMap = bolt::TMXTiledMap::create(map.path);
    if (tiledMap == nullptr) return nullptr;
    // Position, scale and other common options go on the finished map, through the same method the
    // error nodes use.
    setPropsWithOptions(tiledMap, options);
    return tiledMap;
}

}  // namespace studio
