-- Script functions that take or answer lists, maps and records: blend functions as two numbers on the
-- particle classes, easing control points and cell positions as lists of numbers, tile-map
-- properties a map lacks, contact points, the agent manager's configuration and the armature data
-- manager's maps; and the particle batch node's bound range calls refusing what it does not hold.

local checks = require('checks')
local eq, ok, count = checks.eq, checks.ok, checks.count

-- ---- blend functions as two numbers ----
do
    local texture = bt.ParticleFire:createWithTotalParticles(5):getTexture()
    local quad = bt.ParticleSystemQuad:createWithTotalParticles(5)
    local batch = bt.ParticleBatchNode:createWithTexture(texture, 4)
    for _, object in ipairs({quad, batch}) do
        local what = tolua.type(object)
        eq(object:setBlendFunc(770, 1), nil, what .. ': two numbers')
        eq(object:getBlendFunc().src, 770, what .. ': source')
        eq(object:getBlendFunc().dst, 1, what .. ': destination')
        object:setBlendFunc({src = 1, dst = 771})
        eq(object:getBlendFunc().dst, 771, what .. ': one table still works')
    end
end

-- ---- the particle batch node's ranges ----
do
    local scene = bt.Scene:create()
    local texture = bt.ParticleFire:createWithTotalParticles(5):getTexture()
    local batch = bt.ParticleBatchNode:createWithTexture(texture, 10)
    local child = bt.ParticleSystemQuad:createWithTotalParticles(50)
    child:setTexture(texture)
    batch:addChild(child, 0)
    scene:addChild(batch)
    local stranger = bt.ParticleSystemQuad:createWithTotalParticles(50)
    stranger:setTexture(texture)
    batch:insertChild(stranger, -40)
    batch:insertChild(child, 0)
    eq(stranger:getBatchNode(), nil, 'insertChild makes no child')
    eq(child:getAtlasIndex(), 0, 'nor moves one')
    batch:resizeSystemRange(child, 100000)
    eq(child:getAtlasIndex(), 0, 'an old total the atlas does not hold changes nothing')
    batch:initWithTexture(texture, 1)
    batch:removeChild(child, true)
    eq(batch:getChildrenCount(), 0, 'a child of a batch initialised again is removed cleanly')
end

-- ---- lists of numbers ----
do
    local frame = bts.ActionMoveFrame:new()
    frame:setPosition({x = 100, y = 0})
    frame:setEasingType(-1)
    eq(frame:setEasingParameter({0, 1, 1, 1}), frame, 'the control points of a custom easing')
    local node = bt.Node:create()
    local action = frame:getAction(1)
    action:startWithTarget(node)
    action:update(0.5)
    -- The curve through 0, 1, 1, 1 is at 0.875 halfway, where a straight line would be at 0.5.
    checks.near(node:getPositionX(), 87.5, 'the easing follows the given points', 0.01)

    local rows = bt.TableView:create({width = 100, height = 120})
    rows:registerScriptHandler(function() return 3 end, 8)
    rows:registerScriptHandler(function() return 40, 100 end, 6)
    rows:registerScriptHandler(function(t) return t:dequeueCell() or bt.TableViewCell:create() end, 7)
    rows:reloadData()
    eq(table.concat(rows:cellPositions(), ','), '0,40,80,120', 'where each cell starts, and the end')
end

-- ---- tile-map properties a map lacks ----
do
    local folder = testhost.scratchPath()
    testhost.writePng('forms.png', 16, 16, 255, 0, 0, 255)
    local text = [[<?xml version="1.0" encoding="UTF-8"?>
<map version="1.0" orientation="orthogonal" width="2" height="2" tilewidth="8" tileheight="8">
 <properties><property name="level" value="1"/></properties>
 <tileset firstgid="1" name="sheet" tilewidth="8" tileheight="8"><image source="forms.png" width="16" height="16"/></tileset>
 <layer name="ground" width="2" height="2"><properties><property name="kind" value="floor"/></properties>
  <data encoding="csv">1,2,2,1</data></layer>
 <objectgroup name="things"><properties><property name="g" value="x"/></properties><object name="o" x="0" y="0"/></objectgroup>
</map>
]]
    local map = bt.TMXTiledMap:createWithXML(text, folder)
    local fast = btexp.TMXTiledMap:createWithXML(text, folder)
    local cases = {
        {'map', map, 'level', '1'},
        {'layer', map:getLayer('ground'), 'kind', 'floor'},
        {'object group', map:getObjectGroup('things'), 'g', 'x'},
        {'fast map', fast, 'level', '1'},
        {'fast layer', fast:getLayer('ground'), 'kind', 'floor'},
    }
    for _, c in ipairs(cases) do
        local what, holder, name, value = c[1], c[2], c[3], c[4]
        eq(tostring(holder:getProperty(name)), value, what .. ': a property it has')
        eq(holder:getProperty('locked'), nil, what .. ': one it lacks is nil')
        eq(count(holder:getProperty('locked')), 1, what .. ': one result')
    end
end

-- ---- contact points ----
do
    local scene = bt.Scene:createWithPhysics()
    local world = scene:getPhysicsWorld()
    world:setAutoStep(false)
    world:setGravity({x = 0, y = 0})
    local function ball(x)
        local body = bt.PhysicsBody:createCircle(10, {density = 1, restitution = 0.5, friction = 0.5})
        body:setContactTestBitmask(1)
        local node = bt.Node:create()
        node:setPosition(x, 0)
        node:setPhysicsBody(body)
        scene:addChild(node)
        return body
    end
    ball(0)
    ball(15)
    local seen = {}
    local listener = bt.EventListenerPhysicsContact:create()
    listener:registerScriptHandler(function(contact)
        seen.data, seen.before = contact:getContactData(), contact:getPreContactData()
        seen.count = count(contact:getPreContactData())
        return true
    end, 53)
    local dispatcher = bt.Director:getInstance():getEventDispatcher()
    dispatcher:addEventListenerWithFixedPriority(listener, 1)
    world:step(1 / 60)
    dispatcher:removeEventListener(listener)
    ok(seen.data, 'the contact heard its beginning')
    ok(#seen.data.points >= 1, 'with its points')
    checks.near(math.abs(seen.data.normal.x), 1, 'a normal along the line between the balls')
    eq(seen.data.POINT_MAX, 4, 'and the most points a contact has')
    eq(seen.before, nil, 'no earlier points at the first refresh')
    eq(seen.count, 1, 'but one result')
end

-- ---- the agent manager's configuration ----
do
    local agents = plugin.AgentManager:getInstance()
    eq(agents:init({}), false, 'an empty configuration')
    eq(agents:init({PluginIAP = 'ScriptTestIAP', Unknown = 'ScriptTestAds'}), true, 'a configuration')
    eq(tolua.type(agents:getIAPPlugin()), 'plugin.ProtocolIAP', 'the purchase plug-in it names')
    agents:purge()
    eq(agents:getIAPPlugin(), nil, 'gone after the purge')
end

-- ---- the armature data manager's maps ----
do
    local manager = bts.ArmatureDataManager:getInstance()
    manager:addArmatureData('forms-armature', bts.ArmatureData:create())
    manager:addAnimationData('forms-animation', bts.AnimationData:create())
    manager:addTextureData('forms-texture', bts.TextureData:create())
    eq(tolua.type(manager:getArmatureDatas()['forms-armature']), 'bts.ArmatureData', 'armatures by name')
    eq(tolua.type(manager:getAnimationDatas()['forms-animation']), 'bts.AnimationData', 'animations by name')
    eq(tolua.type(manager:getTextureDatas()['forms-texture']), 'bts.TextureData', 'sub-textures by name')
    manager:removeArmatureData('forms-armature')
    manager:removeAnimationData('forms-animation')
    manager:removeTextureData('forms-texture')
    eq(manager:getArmatureDatas()['forms-armature'], nil, 'a removed record leaves the map')
end

-- ---- GL context attributes ----
do
    local before = bt.GLView:getGLContextAttrs()
    eq(before.depthBits ~= nil and before.stencilBits ~= nil, true, 'the six bit counts')
    bt.GLView:setGLContextAttrs({redBits = 8, greenBits = 8, blueBits = 8, alphaBits = 8, depthBits = 24, stencilBits = 8})
    local set = bt.GLView:getGLContextAttrs()
    eq(set.alphaBits .. ',' .. set.depthBits .. ',' .. set.stencilBits, '8,24,8', 'as set')
    bt.GLView:setGLContextAttrs({depthBits = 16})
    eq(bt.GLView:getGLContextAttrs().redBits, 5, 'a field not given takes its default')
    for _, bad in ipairs({{depthBits = 33}, {stencilBits = -1}, {redBits = 'x'}, 'not a table'}) do
        checks.startsWith(checks.errorOf(bt.GLView.setGLContextAttrs, bt.GLView, bad),
           'bt.GLView:setGLContextAttrs argument #2: table of GL context bits (0 to 32 each) expected, got ',
           'bits a GL configuration does not have')
    end
    bt.GLView:setGLContextAttrs(before)
end

-- ---- what the report says is bound by hand is there ----
do
    local registry = debug.getregistry()
    local function reachable(class, name)
        for _ = 1, 64 do
            if type(class) ~= 'table' then return false end
            if type(rawget(class, name)) == 'function' then return true end
            class = getmetatable(class)
        end
        return false
    end
    local checked = 0
    for _, module in pairs(dofile(testhost.boundClassesFile)) do
        for op, reason in pairs(module.leftOut) do
            local scriptType, name = op:match('^(.-):(.*)$')
            local class = registry[scriptType]
            if reason == 'bound by hand' and type(class) == 'table' then
                checked = checked + 1
                ok(reachable(class, name), op .. ' is said to be bound by hand')
            end
        end
    end
    ok(checked > 100, 'the operations bound by hand are checked')
end
