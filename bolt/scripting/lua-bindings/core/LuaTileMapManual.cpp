// Tile layers and maps: scripts read a cell's GID with its flip flags, give a batch layer new
// cells from a table, and read a tile's properties as a table.

#include "bolt/scripting/lua-bindings/core/LuaTileMapManual.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "bolt/effects/tilemaps/FastTMXLayer.h"
#include "bolt/effects/tilemaps/TMXLayer.h"
#include "bolt/effects/tilemaps/TMXTiledMap.h"
#include "bolt/scripting/lua-bindings/core/LuaCoreManualDetail.h"
#include "bolt/scripting/lua-bindings/host/LuaBasicConversions.h"
#include "bolt/scripting/lua-bindings/host/LuaExceptionGuard.h"

namespace bolt {
namespace core_manual {
// Named rather than anonymous: the unity build puts several binding files into one unit.
namespace tile_maps {

// layer:getTileGIDAt(coordinate [, flags]): the GID and the flips (the cell's top three bits as a
// signed 32-bit number; 0 without the second argument, whose value is not used).
template <class Layer>
int getTileGIDAt(lua_State* L, const char* scriptType, const char* scriptName, const char* nativeName) {
    const int argc = argumentCount(L);
    if (argc != 1 && argc != 2) return countError(L, kCountErrorSpaced, scriptName, argc, 1);
    Layer* layer = receiver<Layer>(L, scriptType);
    if (!layer) return invalidArguments(L, nativeName);
    Vec2 coordinate;
    if (!luaval_to_Vec2(L, 2, &coordinate, scriptName)) return 0;
    uint32_t flags = 0;
    uint32_t gid = 0;
    if (argc == 2) {
        int unused = 0;
        if (!luaval_to_Int(L, 3, &unused, scriptName)) return 0;
        gid = layer->getTileGIDAt(coordinate, &flags);
    } else {
        gid = layer->getTileGIDAt(coordinate);
    }
    lua_pushnumber(L, static_cast<lua_Number>(gid));
    lua_pushnumber(L, static_cast<lua_Number>(static_cast<int32_t>(flags)));
    return 2;
}

int TMXLayer_getTileGIDAt(lua_State* L) {
    return getTileGIDAt<TMXLayer>(L, "bt.TMXLayer", "bt.TMXLayer:getTileGIDAt", "lua_bolt_TMXLayer_getTileGIDAt");
}

int FastTMXLayer_getTileGIDAt(lua_State* L) {
    return getTileGIDAt<experimental::TMXLayer>(L, "btexp.TMXLayer", "btexp.TMXLayer:getTileGIDAt",
                                                "lua_bolt_experimental_TMXLayer_getTileGIDAt");
}

// layer:setTiles(gids): the table's values, from index 1, become the layer's cells. The layer
// reads one value per cell of its size, so the array always has that many: a shorter table leaves
// the rest empty and a longer one is cut. The quads are not rebuilt.
int TMXLayer_setTiles(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, kCountErrorSpaced, "bt.TMXLayer:setTiles", argc, 1);
    TMXLayer* layer = receiver<TMXLayer>(L, "bt.TMXLayer");
    if (!layer) return invalidArguments(L, "lua_bolt_TMXLayer_setTiles");
    if (!lua_istable(L, 2)) return 0;
    const std::size_t length = lua_objlen(L, 2);
    if (length == 0) return luaL_error(L, "Table's len equal 0");

    const Size size = layer->getLayerSize();
    const std::size_t cells = size.width >= 1 && size.height >= 1
                                  ? static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height)
                                  : 0;
    auto* tiles = static_cast<uint32_t*>(std::calloc(cells ? cells : 1, sizeof(uint32_t)));
    if (!tiles) return luaL_error(L, "bt.TMXLayer:setTiles: out of memory for %d cells", static_cast<int>(cells));
    const std::size_t given = length < cells ? length : cells;
    for (std::size_t i = 0; i < given; ++i) {
        lua_rawgeti(L, 2, static_cast<int>(i + 1));
        tiles[i] = lua_isnumber(L, -1) ? toUInt32(lua_tonumber(L, -1)) : 0;
        lua_pop(L, 1);
    }
    layer->setTiles(tiles);
    lua_settop(L, 1);
    return 1;
}

// map:getPropertiesForGID(gid): the tile's properties as a table, nil when the GID has none.
int TMXTiledMap_getPropertiesForGID(lua_State* L) {
    const int argc = argumentCount(L);
    if (argc != 1) return countError(L, kCountErrorSpaced, "bt.TMXTiledMap:getPropertiesForGID", argc, 1);
    TMXTiledMap* map = receiver<TMXTiledMap>(L, "bt.TMXTiledMap");
    if (!map) return invalidArguments(L, "lua_bolt_TMXTiledMap_getPropertiesForGID");
    int gid = 0;
    if (!luaval_to_Int(L, 2, &gid, "bt.TMXTiledMap:getPropertiesForGID")) return 0;
    return luaCatchException(L, [&] {
        const Value properties = map->getPropertiesForGID(gid);
        if (properties.isNull()) {
            lua_pushnil(L);
        } else {
            Value_to_luaval(L, properties);
        }
        return 1;
    });
}

}  // namespace tile_maps

void openTileMapFunctions(lua_State* L) {
    using namespace tile_maps;
    static const luaL_Reg layer[] = {{"getTileGIDAt", TMXLayer_getTileGIDAt}, {"setTiles", TMXLayer_setTiles}};
    static const luaL_Reg map[] = {{"getPropertiesForGID", TMXTiledMap_getPropertiesForGID}};
    setClassFunctions(L, "bt.TMXLayer", layer);
    setClassFunctions(L, "bt.TMXTiledMap", map);
}

}  // namespace core_manual
}  // namespace bolt

int lua_bolt_open_experimental_manual(lua_State* L) {
    if (L == nullptr) return 0;
    static const luaL_Reg layer[] = {{"getTileGIDAt", bolt::core_manual::tile_maps::FastTMXLayer_getTileGIDAt}};
    bolt::core_manual::setClassFunctions(L, "btexp.TMXLayer", layer);
    return 0;
}
