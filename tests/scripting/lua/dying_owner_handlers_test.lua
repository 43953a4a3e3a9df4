-- Nodes that an owner keeps (a physics drawing's node, a bone's shown node, a render component's
-- node, a label's page batches, a nine-slice sprite's slices, a 3D sprite's attach nodes, a 3D
-- particle technique's ribbon nodes): a script reaches each and gives it handlers that use the
-- owner. Those handlers run when the node leaves while its owner is whole, and never while the
-- owner is being destroyed; one that ends the owner while the owner puts the node back leaves the
-- owner's work there.

local checks = require('checks')
local eq, ok = checks.eq, checks.ok

local here = debug.getinfo(1, 'S').source:match('^@?(.*/)') or './'
local fontFile = here .. '../../../bundle/fonts/DejaVuSans-Bold.ttf'

local stage = bt.Scene:create()
testhost.runScene(stage)
testhost.frames(1)

-- Gives the node a handler that counts its events in `heard` and uses the owner on each.
local function listen(node, heard, use)
    node:registerScriptHandler(function(event)
        heard[#heard + 1] = event
        use()
    end)
end

local function childOfType(parent, kind)
    for _, child in ipairs(parent:getChildren()) do
        if tolua.type(child) == kind then return child end
    end
end

-- A physics scene's debug drawing: mask 0 takes its node out with the scene whole; the scene
-- dying takes the drawing with it silently.
for _, how in ipairs({'mask', 'drop'}) do
    local scene = bt.Scene:createWithPhysics()
    scene:retain()
    local world = scene:getPhysicsWorld()
    world:setAutoStep(false)
    world:setDebugDrawMask(bt.PhysicsWorld.DEBUGDRAW_ALL)
    world:step(1 / 60)
    local node = childOfType(scene, 'bt.DrawNode')
    ok(node, how .. ': the drawing\'s node is one of the scene\'s children')
    local heard = {}
    listen(node, heard, function() scene:addChild(bt.Node:create()) end)
    if how == 'mask' then
        world:setDebugDrawMask(bt.PhysicsWorld.DEBUGDRAW_NONE)
        eq(heard[1], 'cleanup', 'mask 0: the node is cleaned up while the scene is whole')
    end
    local before = #heard
    scene:release()
    testhost.frames(1)
    eq(#heard, before, how .. ': no handler runs while the scene dies')
end

-- The drawing puts its node back into a running scene that dropped it: the node's enter handler may
-- end the drawing (mask 0), or end it and start another, and the step goes on with what is left.
for _, again in ipairs({false, true}) do
    local case = again and 'drawn again' or 'ended'
    local scene = bt.Scene:createWithPhysics()
    stage:addChild(scene)
    local world = scene:getPhysicsWorld()
    world:setAutoStep(false)
    local ball = bt.Node:create()
    ball:setPhysicsBody(bt.PhysicsBody:createCircle(10))
    scene:addChild(ball)
    world:setDebugDrawMask(bt.PhysicsWorld.DEBUGDRAW_ALL)
    world:step(1 / 60)
    local node = childOfType(scene, 'bt.DrawNode')
    ok(node, case .. ': the drawing\'s node is one of the scene\'s children')
    node:removeFromParent()
    local heard = {}
    listen(node, heard, function()
        if heard[#heard] ~= 'enter' then return end
        world:setDebugDrawMask(bt.PhysicsWorld.DEBUGDRAW_NONE)
        if again then world:setDebugDrawMask(bt.PhysicsWorld.DEBUGDRAW_ALL) end
    end)
    node = nil
    world:step(1 / 60)
    eq(heard[1], 'enter', case .. ': the node went back into the scene')
    eq(childOfType(scene, 'bt.DrawNode'), nil, case .. ': the ended drawing left nothing in the scene')
    world:step(1 / 60)
    eq(childOfType(scene, 'bt.DrawNode') ~= nil, again, case .. ': the next step draws as the mask says')
    scene:removeFromParent()
end

-- A bone's shown node that a script put under the bone itself or under a node of its own: hiding it
-- takes it out with its handlers; the armature dying runs none of them.
for _, where in ipairs({'bone', 'holder'}) do
    local holder = bt.Node:create()
    holder:retain()
    local armature = bts.Armature:create()
    local bone = bts.Bone:create('b')
    armature:addBone(bone, '')
    local shown = bt.Node:create()
    shown:retain()
    bone:addDisplay(shown, 0)
    bone:changeDisplayWithIndex(0, true)
    local heard = {}
    listen(shown, heard, function() armature:getBone('b') end)
    holder:addChild(shown)
    bone:changeDisplayWithIndex(-1, false)
    eq(heard[1], 'cleanup', where .. ': hiding the node cleans it up')
    bone:changeDisplayWithIndex(0, true)
    if where == 'bone' then bone:addChild(shown) else holder:addChild(shown) end
    local before = #heard
    testhost.frames(1)  -- the armature goes with the frame's autorelease pool
    eq(#heard, before, where .. ': no handler runs while the armature dies')
    eq(shown:getParent() == holder, where == 'holder', where .. ': the node stays where the script put it')
    shown:unregisterScriptHandler()
    shown:removeFromParent()
    shown:release()
    holder:release()
end

-- A render component whose owner the script named as another node, where it put the render node.
do
    local other = bt.Node:create()
    other:retain()
    local owner = bt.Node:create()
    local shown = bt.Node:create()
    shown:retain()
    local render = bts.ComRender:create()
    render:setNode(shown)
    owner:addComponent(render)
    shown:removeFromParent()
    other:addChild(shown)
    render:setOwner(other)
    local heard = {}
    listen(shown, heard, function() owner:getChildrenCount() end)
    testhost.frames(1)
    eq(#heard, 0, 'no handler runs while the component\'s node dies')
    eq(shown:getParent(), other, 'the render node stays where the script put it')
    local cleaned = {}
    listen(shown, cleaned, function() other:getChildrenCount() end)
    other:removeChild(shown, true)
    eq(cleaned[1], 'cleanup', 'an ordinary removal cleans it up')
    shown:release()
    other:release()
end

-- A label whose text fills more than one page: the later pages' batches are its children.
do
    local text = ''
    for c = 33, 126 do text = text .. string.char(c) end
    local label = bt.Label:createWithTTF(text, fontFile, 90)
    stage:addChild(label)
    testhost.frames(1)
    local batch = childOfType(label, 'bt.SpriteBatchNode')
    ok(batch, 'a page batch is one of the label\'s children')
    local heard = {}
    listen(batch, heard, function() label:getString() end)
    label:retain()
    stage:removeChild(label, true)
    eq(heard[#heard], 'cleanup', 'the batch is cleaned up with its label')
    local before = #heard
    label:release()
    testhost.frames(1)
    eq(#heard, before, 'no handler runs while the label dies')
end

-- A nine-slice sprite entered by hand and dropped while it runs.
do
    local square = testhost.writePng('nine.png', 30, 30, 0, 255, 0, 255)
    local nine = btui.Scale9Sprite:create(square, {x = 0, y = 0, width = 30, height = 30},
                                          {x = 10, y = 10, width = 10, height = 10})
    nine:onEnter()
    local heard = {}
    listen(nine:getCenterSprite(), heard, function() nine:getContentSize() end)
    testhost.frames(1)
    eq(#heard, 0, 'no handler runs while the nine-slice sprite dies')
end

-- A 3D sprite's attach node.
do
    testhost.writePng('arm.png', 4, 4, 200, 120, 60, 255)
    local arm = bt.Sprite3D:create(testhost.writeModel('arm.c3b'))
    local elbow = arm:getAttachNode('bone1')
    ok(elbow, 'an attach node')
    local heard = {}
    listen(elbow, heard, function() arm:getAttachNode('bone1') end)
    testhost.frames(1)
    eq(#heard, 0, 'no handler runs while the 3D sprite dies')
end

-- A 3D particle technique trailing ribbons: its render keeps a container of the ribbons' nodes
-- beside the technique, in the effect. The render replaced, or the technique taken out of the
-- effect, takes the nodes out with their handlers while the technique is whole; the technique (or
-- the effect) dying runs none of them.
local ribbonScript = require('ribbon_fixture').write(true)
for _, how in ipairs({'render', 'removal', 'drop'}) do
    local effect = bt.PUParticleSystem3D:create(ribbonScript)
    effect:retain()
    if how ~= 'drop' then stage:addChild(effect) end
    local technique = effect:getChildByName('streak')
    effect:startParticleSystem()
    technique:update(0.2)
    local ribbons = childOfType(effect, 'bt.Node')
    ok(ribbons, how .. ': the ribbons\' container is one of the effect\'s children')
    local heard, trailHeard = {}, {}
    listen(ribbons, heard, function() technique:setRender(nil); technique:getAliveParticleCount() end)
    listen(ribbons:getChildren()[1], trailHeard, function() technique:getAliveParticleCount() end)
    if how == 'render' then
        technique:setRender(nil)
        eq(heard[#heard], 'cleanup', 'the replaced render\'s nodes are cleaned up')
    elseif how == 'removal' then
        technique:retain()
        effect:removeChild(technique, true)
        eq(heard[#heard], 'cleanup', 'the ribbons\' nodes leave with the technique')
        local before = #heard + #trailHeard
        technique:release()
        testhost.frames(1)
        eq(#heard + #trailHeard, before, 'no handler runs while the technique dies')
    end
    if how ~= 'drop' then
        eq(effect:getChildrenCount(), how == 'render' and 1 or 0, how .. ': no ribbon node stays in the effect')
        effect:removeFromParent()
    end
    local before = #heard + #trailHeard
    effect:release()
    testhost.frames(1)
    eq(#heard + #trailHeard, before, how .. ': no handler runs while the effect dies')
end

testhost.frames(1)
