// Tile maps arrive with updates: a map text and the external tileset file it may name must parse
// or fail cleanly. The input is the map text, then a NUL byte, then the tileset file (written as
// t.tsx beside the map); every record the parse made is then read the way the layer nodes read it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bolt/effects/tilemaps/TMXMapInfo.h"
#include "bolt/foundation/AutoreleasePool.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

double walk(bolt::TMXMapInfo* info) {
    double sum = info->getMapSize().width + info->getTileSize().height + info->getOrientation();
    for (bolt::TMXLayerInfo* layer : info->getLayers()) {
        const std::size_t cells = layer->cellCount();
        for (std::size_t i = 0; layer->_tiles && i < cells; ++i) sum += layer->_tiles[i] & bolt::kTMXFlippedMask;
        sum += layer->_opacity + layer->getProperties().size();
    }
    for (bolt::TMXTilesetInfo* tileset : info->getTilesets()) {
        tileset->_imageSize = bolt::Size(64, 64);
        for (uint32_t gid : {0u, 1u, 7u, 0xffffffffu}) sum += tileset->getRectForGID(gid).origin.y;
        sum += tileset->_sourceImage.size();
    }
    for (bolt::TMXObjectGroup* group : info->getObjectGroups()) {
        for (const bolt::Value& object : group->getObjects()) sum += object.asValueMap().size();
        sum += group->getObject("a").size();
    }
    for (const auto& entry : info->getTileProperties()) sum += entry.second.asValueMap().size();
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    bolt::fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const void* nul = std::memchr(bytes, 0, size);
    const std::size_t mapLength = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes) : size;
    const std::string map(bytes, mapLength);
    const std::string tileset = nul ? std::string(bytes + mapLength + 1, size - mapLength - 1) : std::string();

    bolt::fuzz::writeScratchFile("t.tsx", reinterpret_cast<const uint8_t*>(tileset.data()), tileset.size());
    // The folder as the map reader is given it, without its last "/".
    const std::string& folder = bolt::fuzz::scratchFolder();
    if (bolt::TMXMapInfo* info = bolt::TMXMapInfo::createWithXML(map, folder.substr(0, folder.size() - 1))) {
        volatile double sink = walk(info);
        (void)sink;
    }
    bolt::AutoreleasePoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
