-- A level ends from its contact handler ("the ball reached the goal"): the handler takes away what
-- was hit, a ball on a pin joint with another (its node, its body, the joint or every joint), and
-- switches to the next scene in the same handler: replaced, replaced through a transition, or a
-- "game over" scene pushed over the level and left for the menu ten frames later. The world never
-- steps again and goes with its scene, its queue of removals still naming what the handler took
-- away. The run goes on, and the level and everything in it are freed.

local checks = require('checks')
local eq, ok = checks.eq, checks.ok
local physicsLevel = require('physics_fixture').level

local director = bt.Director:getInstance()
local CONTACT_BEGIN = 53

-- The menu at the root of the director's stack, whatever an earlier script left there.
if director:getRunningScene() then
    director:popToRootScene()
    testhost.frames(1)
end
local menu = bt.Scene:create()
menu:setName('menu')
if director:getRunningScene() then director:replaceScene(menu) else director:runWithScene(menu) end
testhost.frames(2)

local takes = {
    {'the ball leaves', function(l) l.a:removeFromParent() end},
    {'the ball leaves its world', function(l) l.world:removeBody(l.a:getPhysicsBody()) end},
    {'the joint is removed', function(l) l.world:removeJoint(l.joint) end},
    {'every joint is removed', function(l) l.world:removeAllJoints() end},
    {'every body is removed', function(l) l.world:removeAllBodies() end},
}
local switches = {
    {'replaced', function() director:replaceScene(bt.Scene:create()) end},
    {'replaced through a fade', function() director:replaceScene(bt.TransitionFade:create(0.1, bt.Scene:create())) end},
    {'game over pushed', function() director:pushScene(bt.Scene:create()) end, quit = true},
}

for _, take in ipairs(takes) do
    for _, switch in ipairs(switches) do
        local name = take[1] .. ', ' .. switch[1]
        local level, world, ground = physicsLevel(900, 960)
        local l = {world = world}
        l.a, l.b = bt.Node:create(), bt.Node:create()
        for i, node in ipairs({l.a, l.b}) do
            node:setPhysicsBody(bt.PhysicsBody:createCircle(10))
            node:getPhysicsBody():setContactTestBitmask(1)
            node:setPosition(170 + 30 * i, 120)
            level:addChild(node)
        end
        l.joint = bt.PhysicsJointPin:construct(l.a:getPhysicsBody(), l.b:getPhysicsBody(), {x = 215, y = 120})
        world:addJoint(l.joint)
        local contacts = 0
        local listener = bt.EventListenerPhysicsContact:create()
        listener:registerScriptHandler(function()
            contacts = contacts + 1
            if contacts == 1 then
                take[2](l)
                switch[2]()
            end
            return true
        end, CONTACT_BEGIN)
        director:getEventDispatcher():addEventListenerWithSceneGraphPriority(listener, ground)
        director:pushScene(level)
        local marked = {level, ground, l.a, l.b}
        checks.mark(unpack(marked))
        testhost.frames(switch.quit and 12 or 40)
        ok(contacts >= 1, name .. ': the level was won')
        director:popToRootScene()
        testhost.frames(3)
        eq(director:getRunningScene(), menu, name .. ': back at the menu')
        l, world, level, ground, listener = nil, nil, nil, nil, nil
        checks.freed(name .. ': the level is freed', unpack(marked))
    end
end

testhost.endScenes()
testhost.frames(2)
