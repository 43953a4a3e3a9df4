-- Taking a touching body or shape out of its world between steps ends its contacts at once: their
-- separate handlers run inside the removal, and a game's handler may add a body back, take the
-- shape away again or let go of the level. The removal goes on with what it took out, and leaves
-- the world as the handler left it.

local checks = require('checks')
local eq, ok = checks.eq, checks.ok
local physicsLevel = require('physics_fixture').level

local director = bt.Director:getInstance()
local CONTACT_SEPARATE = 56

-- A level of its own, stepped by the script: a floor and two balls resting on it, touching it. Its
-- listener of separations calls s.onSeparate.
local function level(s)
    local scene, world, floor = physicsLevel(500, 400)
    scene:retain()
    world:setAutoStep(false)
    local balls = {}
    for i = 1, 2 do
        local node = bt.Node:create()
        local body = bt.PhysicsBody:createCircle(10, {density = 1, restitution = 0, friction = 1})
        body:setContactTestBitmask(1)
        node:setPhysicsBody(body)
        node:setPosition(100 * i, 111)
        scene:addChild(node)
        balls[i] = node
    end
    s.scene, s.world, s.balls, s.floor = scene, world, balls, floor
    s.listener = bt.EventListenerPhysicsContact:create()
    s.listener:registerScriptHandler(function()
        if s.onSeparate then s.onSeparate() end
    end, CONTACT_SEPARATE)
    director:getEventDispatcher():addEventListenerWithFixedPriority(s.listener, 1)
    for _ = 1, 30 do world:step(1 / 60) end
end

-- The removal runs a separate handler that lets go of the level, the world's only owner: the
-- removal ends whole, and the world goes with its level once it is over.
local function lettingGoOfTheLevel(s, removal)
    local once = false
    s.onSeparate = function()
        if once then return end
        once = true
        s.scene:release()
        s.scene = nil
    end
    testhost.drain() -- the script's retain is the level's only hold
    removal()
    ok(once, 'the separate handler ran inside the removal')
    testhost.drain()
    ok(not pcall(s.world.getGravity, s.world), 'the world went with its level once the removal was over')
end

-- removeAllBodies with a separate handler that adds the body of a node back: the floor (taken out
-- first, its separations run the handler) or a ball not taken out yet. Either stays, alone (unless
-- `thenTakenOut`, which takes it out again before the world steps).
local function addedBackDuringRemoveAll(s, node, thenTakenOut)
    local back = node:getPhysicsBody()
    local once = false
    s.onSeparate = function()
        if once then return end
        once = true
        s.world:addBody(back)
    end
    s.world:removeAllBodies()
    ok(once, 'the separate handler ran inside the removal')
    eq(back:getWorld(), s.world, 'the body added back is in the world')
    ok(checks.contains(s.world:getAllBodies(), back), 'and among its bodies')
    eq(#s.world:getAllBodies(), 1, 'the others are gone')
    if thenTakenOut then
        thenTakenOut(back)
        return back
    end
    s.world:step(1 / 60)
    ok(checks.contains(s.world:getAllBodies(), back), 'it stays after the next step')
    return back
end

for _, case in ipairs({
    {'removeAllBodies, the handler adds the floor back', function(s)
        addedBackDuringRemoveAll(s, s.floor)
    end},
    {'removeAllBodies, the handler adds back a ball it has not taken out yet', function(s)
        local back = addedBackDuringRemoveAll(s, s.balls[2])
        local x, y = s.balls[2]:getPosition()
        eq(s.world:getShape({x = x, y = y}), back:getFirstShape(), 'its shape is in the space')
    end},
    {'removeAllBodies, the handler adds back a ball it has not taken out yet, which leaves again before a step',
     function(s)
        -- Never taken out of the space, it waited to be added as a ball taken out does: leaving
        -- again, it stayed in the space outside the world's lists, and the level's end freed the
        -- space before the ball's shape, which then left it.
        for i, leave in ipairs({
            function(back) s.world:removeBody(back) end,
            function() s.balls[2]:removeFromParent() end,
        }) do
            if i > 1 then
                director:getEventDispatcher():removeEventListener(s.listener)
                s.scene:release()
                level(s)
            end
            local x, y = s.balls[2]:getPosition()
            local back = addedBackDuringRemoveAll(s, s.balls[2], leave)
            eq(s.world:getShape({x = x, y = y}), nil, 'its shape left the space')
            s.world:step(1 / 60)
            eq(back:getWorld(), nil, 'it is in no world after a step')
        end
    end},
    {'removeBody, the handler adds the same ball back', function(s)
        local body = s.balls[1]:getPhysicsBody()
        local once = false
        s.onSeparate = function()
            if once then return end
            once = true
            s.world:addBody(body)
        end
        s.world:removeBody(body)
        ok(once, 'the separate handler ran inside the removal')
        eq(body:getWorld(), s.world, 'the ball is back in the world')
        ok(checks.contains(s.world:getAllBodies(), body), 'and among its bodies')
    end},
    {'removeShape, the handler takes the shape away again and gives it to the other ball', function(s)
        local body = s.balls[1]:getPhysicsBody()
        local other = s.balls[2]:getPhysicsBody()
        local shape = body:getFirstShape()
        local once = false
        s.onSeparate = function()
            if once then return end
            once = true
            body:removeShape(shape)
            other:addShape(shape)
        end
        body:removeShape(shape)
        ok(once, 'the separate handler ran inside the removal')
        eq(#body:getShapes(), 0, 'the ball has no shape')
        eq(shape:getBody(), other, 'the shape is the other ball\'s')
        s.world:step(1 / 60)
        eq(#other:getShapes(), 2, 'the other ball has both')
    end},
    {'the ball is given another body, the handler gives it a third one', function(s)
        -- Its old body leaves the world first, ending its contacts; the body the handler gave it
        -- stayed in the world, naming the ball, which carried the body asked for.
        local ball = s.balls[1]
        local material = {density = 1, restitution = 0, friction = 1}
        local asked, meanwhile = bt.PhysicsBody:createCircle(10, material), bt.PhysicsBody:createCircle(10, material)
        asked:retain()
        meanwhile:retain()
        local once = false
        s.onSeparate = function()
            if once then return end
            once = true
            ball:setPhysicsBody(meanwhile)
        end
        ball:setPhysicsBody(asked)
        ok(once, 'the separate handler ran inside the change')
        eq(ball:getPhysicsBody(), asked, 'the ball carries the body asked for')
        eq(asked:getWorld(), s.world, 'which is in the world')
        eq(meanwhile:getNode(), nil, 'the one the handler gave it names no node')
        eq(meanwhile:getWorld(), nil, 'and is in no world')
        ok(not checks.contains(s.world:getAllBodies(), meanwhile), 'the world does not list it')
        asked:release()
        meanwhile:release()
    end},
    {'the ball leaves the level, the handler adds it back', function(s)
        -- Refused (the ball still has the level as its parent while it leaves): its body stays out.
        local ball = s.balls[1]
        local once = false
        s.onSeparate = function()
            if once then return end
            once = true
            s.scene:addChild(ball)
        end
        ball:retain()
        ball:removeFromParent()
        ok(once, 'the separate handler ran inside the removal')
        eq(ball:getParent(), nil, 'the ball left the level')
        eq(ball:getPhysicsBody():getWorld(), nil, 'its body is in no world')
        ok(not checks.contains(s.world:getAllBodies(), ball:getPhysicsBody()), 'the world does not list it')
        s.world:step(1 / 60)
        eq(ball:getPhysicsBody():getWorld(), nil, 'nor after a step')
        ball:release()
    end},
    {'the ball leaves its world, the handler lets go of the level', function(s)
        lettingGoOfTheLevel(s, function() s.balls[1]:getPhysicsBody():removeFromWorld() end)
    end},
    {'the shape leaves the ball, the handler lets go of the level', function(s)
        local body = s.balls[1]:getPhysicsBody()
        lettingGoOfTheLevel(s, function() body:removeShape(body:getFirstShape()) end)
    end},
    {'the ball leaves the level, the handler lets go of the level', function(s)
        lettingGoOfTheLevel(s, function() s.balls[1]:removeFromParent() end)
    end},
}) do
    local name, run = case[1], case[2]
    local only = os.getenv('PHYSICS_SEPARATE_CASE')
    local s = {}
    level(s)
    local done, err = true, nil
    if not only or name:find(only, 1, true) then done, err = pcall(run, s) end
    if s.listener then director:getEventDispatcher():removeEventListener(s.listener) end
    if s.scene then s.scene:release() end
    testhost.drain()
    if not done then error(name .. ': ' .. tostring(err), 0) end
end
