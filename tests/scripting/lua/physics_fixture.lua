-- The level the physics script tests build on: `local physicsLevel = require('physics_fixture').level`.
local fixture = {}

-- A scene with a physics world pulled down by `gravity`, and a floor along y = 100 from x = 0 to
-- x = `width` whose contacts are reported (contact test bit 1). Answers the scene, its world and the
-- floor's node.
function fixture.level(gravity, width)
    local scene = bt.Scene:createWithPhysics()
    local world = scene:getPhysicsWorld()
    world:setGravity({x = 0, y = -gravity})
    local floor = bt.Node:create()
    local edge = bt.PhysicsBody:createEdgeSegment({x = 0, y = 100}, {x = width, y = 100})
    edge:setContactTestBitmask(1)
    floor:setPhysicsBody(edge)
    scene:addChild(floor)
    return scene, world, floor
end

return fixture
