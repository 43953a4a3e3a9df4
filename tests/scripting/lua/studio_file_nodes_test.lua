-- Layouts that place sprites, particle systems and tile maps, loaded from scripts: each becomes a
-- node of its class, and a file the device lacks (or a map without a tile to show) is marked with a
-- label while the rest of the layout loads.

local checks = require('checks')
local eq = checks.eq

local function check(condition, what)
    if not condition then error(what, 2) end
end

testhost.writePng('dot.png', 20, 20, 255, 0, 0, 255)
testhost.writePng('tiles.png', 16, 16, 0, 255, 0, 255)
testhost.writeFile('fire.plist', [[<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>maxParticles</key><integer>12</integer>
<key>emitterType</key><integer>0</integer>
<key>particleLifespan</key><real>1</real>
<key>positionType</key><integer>0</integer>
<key>textureFileName</key><string>dot.png</string>
</dict></plist>]])
local function map(cells)
    return [[<?xml version="1.0" encoding="UTF-8"?>
<map version="1.0" orientation="orthogonal" width="2" height="1" tilewidth="8" tileheight="8">
 <tileset firstgid="1" name="sheet" tilewidth="8" tileheight="8"><image source="tiles.png" width="16" height="16"/></tileset>
 <layer name="ground" width="2" height="1"><data encoding="csv">]] .. cells .. [[</data></layer>
</map>
]]
end
testhost.writeFile('level.tmx', map('1,2'))
testhost.writeFile('blank.tmx', map('0,0'))

local root = bt.StudioLoader:createNode(testhost.convertLayout('layouts/file_nodes.sld', 'file_nodes.slb'))
check(root, 'the layout loads')
eq(root:getChildrenCount(), 5, 'every node of the layout is there')

local dot = root:getChildByName('dot')
eq(tolua.type(dot), 'bt.Sprite', 'a sprite')
eq(dot:isFlippedX(), true, 'flipped as the layout says')
eq(dot:getChildrenCount(), 0, 'its image is there: no label')

local gone = root:getChildByName('gone')
eq(tolua.type(gone), 'bt.Sprite', 'a sprite without its image is still a sprite')
eq(tolua.type(gone:getChildren()[1]), 'bt.Label', 'with a label')
eq(gone:getChildren()[1]:getString(), 'gone.png missed', 'naming the missing image')

local fire = root:getChildByName('fire')
eq(tolua.type(fire), 'bt.ParticleSystemQuad', 'a particle system')
eq(fire:getTotalParticles(), 12, 'from its list')
eq(fire:getPositionType(), 2, 'its particles move with the layout')

eq(tolua.type(root:getChildByName('level')), 'bt.TMXTiledMap', 'a tile map')
local blank = root:getChildByName('blank')
eq(tolua.type(blank), 'bt.Node', 'a map without a tile to show is a plain node')
eq(blank:getScale(), 1, 'shown unscaled')
eq(blank:getChildren()[1]:getString(), "Some error of gid are in TMX Layer 'ground'", 'naming the layer')

-- The sprite draws its image where the layout puts it.
local view = bt.Director:getInstance():getOpenGLView()
local pixelsPerPoint = view:getScaleX()
testhost.runScene(root)
testhost.frames(1)
local r, g, b = testhost.pixel(math.floor(100 * pixelsPerPoint), math.floor(100 * pixelsPerPoint))
check(r > 200 and g < 60 and b < 60, string.format('the sprite is drawn red (%d, %d, %d)', r, g, b))
testhost.endScenes()
testhost.frames(1)
