-- A joint that turns or holds two bodies against each other cannot be solved while neither body can
-- move that way: a ball on such a joint to a fixed post, whose contact handler stops it turning (or
-- gives it an infinite moment) as it touches the ground, as games do to make a piece stand still. The world
-- sits the joint out while it cannot be solved, its other part (the fixed joint's pin) goes on, the
-- run goes on without a body stopped for running away, and the joint works again once the ball may
-- turn.

local checks = require('checks')
local eq, ok = checks.eq, checks.ok
local physicsLevel = require('physics_fixture').level

local director = bt.Director:getInstance()
local CONTACT_BEGIN = 53

local joints = {
    {'rotary spring', function(a, b) return bt.PhysicsJointRotarySpring:construct(a, b, 3000, 60) end},
    {'gear', function(a, b) return bt.PhysicsJointGear:construct(a, b, 0, 2) end},
    {'rotary limit', function(a, b) return bt.PhysicsJointRotaryLimit:construct(a, b, -0.1, 0.1) end},
    {'ratchet', function(a, b) return bt.PhysicsJointRatchet:construct(a, b, 0, 0.5) end},
    {'motor', function(a, b) return bt.PhysicsJointMotor:construct(a, b, 4) end},
    {'fixed', function(a, b) return bt.PhysicsJointFixed:construct(a, b, {x = 200, y = 109}) end},
}
local stops = {
    {'rotation off', function(body) body:setRotationEnable(false) end, function(body) body:setRotationEnable(true) end},
    {'infinite moment', function(body) body:setMoment(PHYSICS_INFINITY) end, function(body) body:setMoment(500) end},
}

local function finite(v) return v == v and v > -1e9 and v < 1e9 end

for _, joint in ipairs(joints) do
    for _, stop in ipairs(stops) do
        local what = joint[1] .. ', ' .. stop[1]
        local level, world = physicsLevel(900, 960)
        local ball = bt.Node:create()
        local body = bt.PhysicsBody:createCircle(10)
        body:setContactTestBitmask(1)
        ball:setPhysicsBody(body)
        ball:setPosition(200, 109) -- touching the ground: the first step begins the contact
        level:addChild(ball)
        -- Joined to a fixed post of its own (jointed bodies do not collide): the ground is hit.
        local post = bt.Node:create()
        local postBody = bt.PhysicsBody:createCircle(5)
        postBody:setDynamic(false)
        post:setPhysicsBody(postBody)
        post:setPosition(600, 400)
        level:addChild(post)
        world:addJoint(joint[2](body, postBody))
        local landed = false
        local listener = bt.EventListenerPhysicsContact:create()
        listener:registerScriptHandler(function()
            if not landed then
                landed = true
                stop[2](body) -- inside the step, before the joints are solved
            end
            return true
        end, CONTACT_BEGIN)
        director:getEventDispatcher():addEventListenerWithSceneGraphPriority(listener, level)
        director:replaceScene(level)
        local logged = #testhost.log()
        testhost.frames(40)
        ok(landed, what .. ': the ball touched the ground')
        local x, y = ball:getPosition()
        ok(finite(x) and finite(y) and finite(ball:getRotation()), what .. ': the ball is where a ball can be')
        ok(not testhost.log():sub(logged + 1):find('stopped', 1, true),
           what .. ': no body was stopped for running away: ' .. testhost.log():sub(logged + 1))
        -- Turning again, the ball is held by the joint again: the motor turns it.
        stop[3](body)
        testhost.frames(20)
        if joint[1] == 'motor' then
            ok(math.abs(body:getAngularVelocity()) > 1, what .. ': the motor turns the ball again')
        end
        x, y = ball:getPosition()
        ok(finite(x) and finite(y) and finite(ball:getRotation()), what .. ': the ball is still where a ball can be')
        director:getEventDispatcher():removeEventListener(listener)
        eq(#world:getAllBodies(), 3, what .. ': the bodies are in the world')
    end
end
testhost.endScenes()
testhost.frames(2)
