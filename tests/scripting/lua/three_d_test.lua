-- 3D from a script through the real host: the value classes bt.AABB, bt.OBB and bt.Ray with
-- points as tables, then a skinned model from a file (the fixture writer's arm) that plays its
-- animation, is picked with a ray, carries an attach node and loads asynchronously.

local checks = require('checks')
local eq, near, ok, errorOf = checks.eq, checks.near, checks.ok, checks.errorOf

local function pointIs(point, x, y, z, what)
    near(point.x, x, what .. ' x', 1e-3)
    near(point.y, y, what .. ' y', 1e-3)
    near(point.z, z, what .. ' z', 1e-3)
end

local function boxes()
    local empty = bt.AABB:new()
    eq(tolua.type(empty), 'bt.AABB', 'a new box')
    eq(empty:isEmpty(), true, 'a new box is empty')
    pointIs(empty._min, 99999, 99999, 99999, 'the empty minimum')

    -- Fields read and write whole point tables; a number changes nothing.
    local box = bt.AABB:new()
    box._min = {x = 0, y = 0, z = 0}
    box._max = {x = 2, y = 4, z = 6}
    box._max = 7
    pointIs(box._max, 2, 4, 6, 'a number written to a field')
    pointIs(box:getCenter(), 1, 2, 3, 'the centre')
    eq(rawequal(box:reset(), box), true, 'reset answers the box itself')
    eq(checks.count(box:set({x = 0, y = 0, z = 0}, {x = 2, y = 4, z = 6})), 0, 'set answers nothing')

    -- The corners come back as a new array of eight point tables.
    local corners = box:getCorners()
    eq(#corners, 8, 'eight corners')
    pointIs(corners[1], 0, 4, 6, 'corner 1')
    pointIs(corners[7], 0, 0, 0, 'corner 7')

    -- Growing by point tables reads the points the table holds, the first `count` when given.
    local grown = bt.AABB:new()
    grown:updateMinMax({{x = 1, y = 1, z = 1}, {x = -1, y = 5, z = 0}, {x = 100, y = 100, z = 100}}, 2)
    pointIs(grown._min, -1, 1, 0, 'grown minimum')
    pointIs(grown._max, 1, 5, 1, 'grown maximum (the third point left out)')
    grown:updateMinMax({{x = 3, y = 0, z = 0}}, 50)  -- a count beyond the table reads what is there
    pointIs(grown._max, 3, 5, 1, 'a count beyond the table')
    eq(grown:containPoint({x = 0, y = 3, z = 0.5}), true, 'a point inside')
    eq(grown:containPoint({x = 0, y = 6, z = 0.5}), false, 'a point above')

    local oriented = bt.OBB:new(box)
    pointIs(oriented._center, 1, 2, 3, 'the oriented box centre')
    pointIs(oriented._extents, 1, 2, 3, 'the oriented box extents')
    eq(#oriented:getCorners(), 8, 'the oriented corners')
    eq(errorOf(oriented.getCorners, oriented, {}), "Table's len equal 0", 'an empty table')
    local given = {}
    for i = 1, 10 do given[i] = {x = i, y = i, z = i} end
    local ten = oriented:getCorners(given)
    eq(#ten, 10, 'ten entries back for ten given')
    pointIs(ten[1], 0, 4, 6, 'the first is a corner')
    pointIs(ten[10], 10, 10, 10, 'the given entries beyond the eighth stay')
    eq(oriented:intersects(bt.OBB:new(bt.AABB:new({x = 1, y = 1, z = 1}, {x = 5, y = 5, z = 5}))), true,
       'overlapping oriented boxes')
    local fitted = bt.OBB:new({{x = 0, y = 0, z = 0}, {x = 4, y = 0, z = 0}, {x = 0, y = 2, z = 0}, {x = 4, y = 2, z = 0}})
    pointIs(fitted._center, 2, 1, 0, 'a box fitted to points')

    local inside = bt.Ray:new({x = 1, y = 2, z = 3}, {x = 0, y = 0, z = 2})
    pointIs(inside._direction, 0, 0, 1, 'the direction is normalised')
    eq(inside:intersects(oriented), true, 'a ray starting inside the box')
    local hit, distance = bt.Ray:new({x = 1, y = 2, z = -10}, {x = 0, y = 0, z = 1}):intersects(box)
    eq(hit, true, 'a ray at the box')
    near(distance, 10, 'the distance to the box')
    eq((bt.Ray:new({x = 1, y = 2, z = -10}, {x = 0, y = 0, z = -1}):intersects(box)), false, 'a ray away')

    eq(errorOf(box.reset, box, 1), 'bt.AABB:reset has wrong number of arguments: 1, was expecting 0 \n',
       'a wrong count')
end

local function model()
    testhost.writePng('arm.png', 4, 4, 200, 120, 60, 255)  -- the texture the model names
    local path = testhost.writeModel('arm.c3b')
    local arm = bt.Sprite3D:create(path)
    eq(tolua.type(arm), 'bt.Sprite3D', 'the model')
    eq(arm:getSkeleton():getBoneCount(), 3, 'its bones')
    -- The arm is 0.2 wide and 1 tall; drawn 100 times as large at (240, 160).
    arm:setScale(100)
    arm:setPosition(240, 160)
    eq(rawequal(arm:setBlendFunc(1, 771), arm), true, 'two-number blend answers the sprite')
    eq(arm:getBlendFunc().dst, 771, 'the blend is set')

    local wave = bt.Animation3D:create(path, 'wave')
    near(wave:getDuration(), 1, 'the animation length')
    eq(bt.Animation3D:create(path, 'no such animation'), nil, 'a missing animation')
    local play = bt.Animate3D:create(wave)
    arm:runAction(bt.RepeatForever:create(play))

    local elbow = arm:getAttachNode('bone1')
    eq(tolua.type(elbow), 'bt.AttachNode', 'an attach node on a bone')
    eq(arm:getAttachNode('no such bone'), nil, 'no attach node without the bone')
    local tag = bt.BillBoard:create(testhost.writePng('tag.png', 8, 8, 255, 255, 0, 255))
    elbow:addChild(tag)

    testhost.runScene(arm)
    testhost.frames(20)
    eq(arm:getNumberOfRunningActions(), 1, 'the animation plays')

    -- Picking: a ray from in front of the screen straight into the arm's box hits it.
    local box = arm:getAABB()
    eq(tolua.type(box), 'bt.AABB', 'the sprite box')
    local centre = box:getCenter()
    near(centre.x, 240, 'the box around the arm', 2)
    local pick = bt.Ray:new({x = 240, y = 200, z = 500}, {x = 0, y = 0, z = -1})
    eq((pick:intersects(box)), true, 'the ray picks the arm')
    eq((bt.Ray:new({x = 400, y = 200, z = 500}, {x = 0, y = 0, z = -1}):intersects(box)), false,
       'a ray beside it misses')
    local meshBox = arm:getMesh():getAABB()
    eq(tolua.type(meshBox), 'bt.AABB', 'the mesh box')

    -- The box is the script's own copy: it outlives the sprite.
    testhost.endScenes()
    arm = nil
    elbow = nil
    tag = nil
    collectgarbage()
    testhost.frames(2)
    near(box:getCenter().x, 240, 'the box after its sprite is gone', 2)

    -- Asynchronous loading calls back once with the sprite, or with nil for a file that is not a model.
    local loaded, failed = {}, {}
    eq(rawequal(bt.Sprite3D:createAsync(path, function(sprite) loaded[#loaded + 1] = sprite end), bt.Sprite3D), true,
       'createAsync answers the class')
    bt.Sprite3D:createAsync(testhost.writeFile('broken.c3b', 'not a model'), function(sprite)
        failed[#failed + 1] = sprite == nil
    end)
    eq(testhost.waitFor(function() return #loaded == 1 and #failed == 1 end, 60), true, 'both loads called back')
    eq(tolua.type(loaded[1]), 'bt.Sprite3D', 'the loaded sprite')
    eq(failed[1], true, 'the broken file gives nil')
    eq(errorOf(bt.Sprite3D.createAsync, bt.Sprite3D, path, 'a.png', function() end, 4),
       'bt.Sprite3D:createAsync has wrong number of arguments: 4, was expecting 3', 'a wrong count')
    -- Paths longer than a short string, then no function: refused, and the paths are not leaked
    -- (the sanitizer's leak check at the end of the run sees them).
    local long = string.rep('m', 40) .. '.c3b'
    eq(errorOf(bt.Sprite3D.createAsync, bt.Sprite3D, long, {}),
       'bt.Sprite3D:createAsync argument #3: function expected, got table', 'no function after a model path')
    eq(errorOf(bt.Sprite3D.createAsync, bt.Sprite3D, long, long, 7),
       'bt.Sprite3D:createAsync argument #4: function expected, got number 7', 'no function after two paths')
end

boxes()
model()
