-- Tile maps as a game's scripts use them: a TMX map loaded from a file and from text, a cell's GID
-- with its flips, a tile's properties as a table, cells given as a table, both layer kinds, and
-- the exact count errors.

local checks = require('checks')
local eq, errorOf, count = checks.eq, checks.errorOf, checks.count

local folder = testhost.scratchPath()
testhost.writePng('tiles.png', 16, 16, 255, 0, 0, 255)

-- A 2 x 2 layer: GID 1, GID 2 flipped horizontally, empty, GID 3.
local text = [[<?xml version="1.0" encoding="UTF-8"?>
<map version="1.0" orientation="orthogonal" width="2" height="2" tilewidth="8" tileheight="8">
 <tileset firstgid="1" name="sheet" tilewidth="8" tileheight="8">
  <image source="tiles.png" width="16" height="16"/>
  <tile id="1"><properties><property name="kind" value="door"/><property name="locked" value="1"/></properties></tile>
  <tile id="2"/>
 </tileset>
 <layer name="ground" width="2" height="2">
  <data encoding="csv">1,2147483650,0,3</data>
 </layer>
</map>
]]

local function run()
    local path = testhost.writeFile('level.tmx', text)
    for _, made in ipairs({{'file', bt.TMXTiledMap:create(path)},
                           {'text', bt.TMXTiledMap:createWithXML(text, folder)}}) do
        local what, map = made[1], made[2]
        assert(map, what .. ': no map')
        local layer = map:getLayer('ground')
        assert(layer, what .. ': no layer')

        local gid, flags = layer:getTileGIDAt({x = 1, y = 0}, 0)
        eq(gid, 2, what .. ': the GID of a flipped cell')
        eq(flags, -2147483648, what .. ': its flips, as a signed number')
        gid, flags = layer:getTileGIDAt({x = 1, y = 0})
        eq(gid, 2, what .. ': the GID without asking for flips')
        eq(flags, 0, what .. ': no flips asked for')
        eq(layer:getTileGIDAt({x = 0, y = 1}), 0, what .. ': an empty cell')
        eq(layer:getTileGIDAt({x = 9, y = 9}), 0, what .. ': a cell outside the layer')
        eq(count(layer:getTileGIDAt('x')), 0, what .. ': a coordinate that does not convert')

        local properties = map:getPropertiesForGID(2)
        eq(type(properties), 'table', what .. ': tile properties are a table')
        eq(properties.kind, 'door', what .. ': a tile property')
        eq(properties.locked, '1', what .. ': another tile property')
        eq(next(map:getPropertiesForGID(3)), nil, what .. ': a tile without properties has an empty table')
        eq(map:getPropertiesForGID(9), nil, what .. ': a GID without a tile entry')
    end

    -- New cells from a table: a shorter table leaves the rest of the layer empty.
    local map = bt.TMXTiledMap:createWithXML(text, folder)
    local layer = map:getLayer('ground')
    eq(layer:setTiles({4, 4, 4, 4}), layer, 'setTiles answers the layer')
    eq(layer:getTileGIDAt({x = 1, y = 1}), 4, 'a cell from the table')
    layer:setTiles({3})
    eq(layer:getTileGIDAt({x = 0, y = 0}), 3, 'the first cell of a short table')
    eq(layer:getTileGIDAt({x = 1, y = 1}), 0, 'a cell beyond a short table')
    layer:setTiles({1, 2, 3, 4, 5, 6, 7, 8})
    eq(layer:getTileGIDAt({x = 1, y = 1}), 4, 'a long table is cut to the layer')
    eq(errorOf(function() return layer:setTiles({}) end), "Table's len equal 0", 'an empty table')

    -- The GPU-buffer layer and its map.
    local fast = btexp.TMXTiledMap:createWithXML(text, folder)
    assert(fast, 'no fast map')
    local fastLayer = fast:getLayer('ground')
    assert(fastLayer, 'no fast layer')
    local gid, flags = fastLayer:getTileGIDAt({x = 1, y = 0}, 0)
    eq(gid, 2, 'fast: the GID of a flipped cell')
    eq(flags, -2147483648, 'fast: its flips')
    eq(select(2, fastLayer:getTileGIDAt({x = 1, y = 0})), 0, 'fast: no flips asked for')
    eq(fast:getPropertiesForGID(2).kind, 'door', 'fast: a tile property')

    -- Maps that cannot be read are nil.
    eq(bt.TMXTiledMap:createWithXML('<map><layer>', folder), nil, 'malformed text')
    eq(bt.TMXTiledMap:create(folder .. 'missing.tmx'), nil, 'a missing file')
    eq(btexp.TMXTiledMap:createWithXML('', folder), nil, 'empty text')

    local cases = {
        {function() return layer:getTileGIDAt() end,
         'bt.TMXLayer:getTileGIDAt has wrong number of arguments: 0, was expecting 1 \n'},
        {function() return layer:getTileGIDAt({x = 0, y = 0}, 0, 0) end,
         'bt.TMXLayer:getTileGIDAt has wrong number of arguments: 3, was expecting 1 \n'},
        {function() return layer:setTiles() end,
         'bt.TMXLayer:setTiles has wrong number of arguments: 0, was expecting 1 \n'},
        {function() return map:getPropertiesForGID() end,
         'bt.TMXTiledMap:getPropertiesForGID has wrong number of arguments: 0, was expecting 1 \n'},
        {function() return fastLayer:getTileGIDAt() end,
         'btexp.TMXLayer:getTileGIDAt has wrong number of arguments: 0, was expecting 1 \n'},
    }
    for i, case in ipairs(cases) do eq(errorOf(case[1]), case[2], 'count error ' .. i) end
    eq(errorOf(function() return bt.TMXLayer.getTileGIDAt(bt.Node:create(), {x = 0, y = 0}) end),
       "invalid arguments in function 'lua_bolt_TMXLayer_getTileGIDAt'", 'a node is no tile layer')
end

local ok, err = pcall(run)
testhost.endScenes()
testhost.frames(1)
if not ok then error(err, 0) end
