-- Whatever a script hands the physics classes, the program goes on: every call below either works,
-- is ignored or raises a script error, and the world keeps stepping afterwards. Chipmunk aborts
-- the process on values it cannot simulate (NaN, infinite or zero mass, changes while the space is
-- locked), so each of these would end the run if it reached Chipmunk unchecked.

local checks = require('checks')
local eq, ok = checks.eq, checks.ok

local director = bt.Director:getInstance()
local nan, inf = 0 / 0, math.huge
local bad = {nan, inf, -inf, 0, -1, 1e30, -1e30}
local CONTACT_BEGIN, CONTACT_PRESOLVE, CONTACT_SEPARATE = 53, 54, 56

local function try(f, ...)
    return pcall(f, ...)
end

local function physicsScene()
    local scene = bt.Scene:createWithPhysics()
    local world = scene:getPhysicsWorld()
    world:setGravity({x = 0, y = -500})
    local floor = bt.Node:create()
    local edge = bt.PhysicsBody:createEdgeBox({width = 400, height = 300})
    edge:setContactTestBitmask(1)
    floor:setPhysicsBody(edge)
    floor:setPosition(200, 150)
    scene:addChild(floor)
    if director:getRunningScene() then director:replaceScene(scene) else director:runWithScene(scene) end
    testhost.frames(1)
    return scene, world, floor
end

local function ballIn(scene, x, y)
    local node = bt.Node:create()
    local body = bt.PhysicsBody:createCircle(8)
    body:setContactTestBitmask(1)
    node:setPhysicsBody(body)
    node:setPosition(x or 200, y or 150)
    scene:addChild(node)
    return node, body
end

-- ---- creators with sizes and points Chipmunk cannot use ----
do
    local scene, world = physicsScene()
    local made = 0
    local function keep(body)
        if not body then return end
        made = made + 1
        local node = bt.Node:create()
        try(node.setPhysicsBody, node, body)
        node:setPosition(100 + made % 200, 200)
        scene:addChild(node)
    end
    for _, v in ipairs(bad) do
        keep(select(2, try(bt.PhysicsBody.create, bt.PhysicsBody, v)))
        keep(select(2, try(bt.PhysicsBody.create, bt.PhysicsBody, 1, v)))
        keep(select(2, try(bt.PhysicsBody.createCircle, bt.PhysicsBody, v)))
        keep(select(2, try(bt.PhysicsBody.createCircle, bt.PhysicsBody, 5, {density = v, restitution = v, friction = v})))
        keep(select(2, try(bt.PhysicsBody.createBox, bt.PhysicsBody, {width = v, height = 5})))
        keep(select(2, try(bt.PhysicsBody.createBox, bt.PhysicsBody, {width = 5, height = 5}, nil, {x = v, y = 0})))
        keep(select(2, try(bt.PhysicsBody.createEdgeSegment, bt.PhysicsBody, {x = 0, y = 0}, {x = v, y = 0})))
        keep(select(2, try(bt.PhysicsBody.createEdgeBox, bt.PhysicsBody, {width = v, height = v})))
        keep(select(2, try(bt.PhysicsBody.createPolygon, bt.PhysicsBody,
            {{x = 0, y = 0}, {x = v, y = 0}, {x = 0, y = 10}})))
    end
    for _, points in ipairs({{{x = 0, y = 0}}, {{x = 0, y = 0}, {x = 1, y = 1}},
                             {{x = 0, y = 0}, {x = 1, y = 1}, {x = 2, y = 2}},
                             {{x = 3, y = 3}, {x = 3, y = 3}, {x = 3, y = 3}, {x = 3, y = 3}}}) do
        keep(select(2, try(bt.PhysicsBody.createPolygon, bt.PhysicsBody, points)))
        keep(select(2, try(bt.PhysicsBody.createEdgeChain, bt.PhysicsBody, points)))
        keep(select(2, try(bt.PhysicsBody.createEdgePolygon, bt.PhysicsBody, points)))
        try(bt.PhysicsShapePolygon.calculateArea, bt.PhysicsShapePolygon, points)
        try(bt.PhysicsShapePolygon.calculateMoment, bt.PhysicsShapePolygon, 1, points)
        try(bt.PhysicsShape.getPolyonCenter, bt.PhysicsShape, points)
    end
    testhost.frames(10)
    ok(made > 0, 'some of them made bodies')
end

-- ---- setters with values Chipmunk cannot use ----
do
    local scene, world = physicsScene()
    local node, body = ballIn(scene)
    local shape = body:getFirstShape()
    for _, v in ipairs(bad) do
        local point = {x = v, y = v}
        for _, call in ipairs({
            function() body:setMass(v) end, function() body:setMoment(v) end,
            function() body:addMass(v) end, function() body:addMoment(v) end,
            function() body:setVelocity(point) end, function() body:setAngularVelocity(v) end,
            function() body:setVelocityLimit(v) end, function() body:setAngularVelocityLimit(v) end,
            function() body:applyForce(point) end, function() body:applyImpulse(point) end,
            function() body:applyTorque(v) end, function() body:setLinearDamping(v) end,
            function() body:setAngularDamping(v) end, function() body:setPositionOffset(point) end,
            function() body:setRotationOffset(v) end,
            function() node:setPosition(v, v) end, function() node:setRotation(v) end,
            function() node:setScale(v) end, function() node:setScaleX(v) end,
            function() shape:setDensity(v) end, function() shape:setMass(v) end,
            function() shape:setMoment(v) end, function() shape:setRestitution(v) end,
            function() shape:setFriction(v) end, function() shape:setScale(v, v) end,
            function() world:setGravity(point) end, function() world:setSpeed(v) end,
            function() world:setUpdateRate(v) end,
        }) do
            try(call)
            testhost.frames(1)
        end
        -- Back to values that simulate, so that the next value starts from a sane body.
        node:setPosition(200, 150)
        node:setRotation(0)
        node:setScale(1)
        body:setVelocity({x = 0, y = 0})
        body:setAngularVelocity(0)
        body:resetForces()
        world:setGravity({x = 0, y = -500})
        world:setSpeed(1)
    end
    -- Scale 0 and back keeps the circle's geometry.
    node:setScale(0)
    testhost.frames(1)
    node:setScale(1)
    testhost.frames(1)
    ok(body:getFirstShape():getArea() > 0, 'a shape scaled to 0 and back keeps its size')
    -- Resting, turning static and back, disabling and enabling.
    body:setResting(true)
    testhost.frames(2)
    body:setResting(false)
    body:setDynamic(false)
    testhost.frames(2)
    body:setDynamic(true)
    body:setEnable(false)
    testhost.frames(2)
    body:setEnable(true)
    body:setGravityEnable(false)
    body:setRotationEnable(false)
    testhost.frames(2)
    ok(body:getWorld() == world, 'the body is still in its world')

    -- Stepping by hand with odd time steps.
    world:setAutoStep(false)
    for _, v in ipairs(bad) do try(world.step, world, v) end
    world:setAutoStep(true)
    testhost.frames(2)
end

-- ---- shapes, bodies and worlds handed around ----
do
    local scene, world = physicsScene()
    local a, bodyA = ballIn(scene, 150)
    local b, bodyB = ballIn(scene, 250)
    local shape = bt.PhysicsShapeCircle:create(5)
    bodyA:addShape(shape)
    try(bodyA.addShape, bodyA, shape)
    try(bodyB.addShape, bodyB, shape)
    try(bodyA.addShape, bodyA, nil)
    testhost.frames(2)
    try(bodyA.removeShape, bodyA, shape)
    try(bodyA.removeShape, bodyA, shape)
    try(bodyB.removeAllShapes, bodyB)
    testhost.frames(2)
    try(world.removeBody, world, bodyA)
    try(world.removeBody, world, bodyA)
    try(world.removeBody, world, 12345)
    try(world.addBody, world, bodyA)
    try(world.addBody, world, bodyA)
    testhost.frames(2)
    -- A body moved to a second world.
    local other = bt.Scene:createWithPhysics()
    try(other:getPhysicsWorld().addBody, other:getPhysicsWorld(), bodyB)
    testhost.frames(2)
    world:removeAllBodies()
    world:removeAllBodies()
    testhost.frames(2)
    -- A body whose node leaves while the body moves.
    local c = ballIn(scene, 200, 200)
    testhost.frames(1)
    c:removeFromParent()
    testhost.frames(2)
end

-- ---- joints ----
do
    local scene, world = physicsScene()
    local a, bodyA = ballIn(scene, 150)
    local b, bodyB = ballIn(scene, 250)
    local loose = bt.PhysicsBody:createCircle(5)
    local joints = {}
    -- Values no joint can be made with.
    local refused = {nan, inf, -inf}
    local function add(joint)
        if not joint then return end
        joints[#joints + 1] = joint
        try(world.addJoint, world, joint)
    end
    for _, v in ipairs(refused) do
        local p = {x = v, y = v}
        add(select(2, try(bt.PhysicsJointPin.construct, bt.PhysicsJointPin, bodyA, bodyB, p)))
        add(select(2, try(bt.PhysicsJointFixed.construct, bt.PhysicsJointFixed, bodyA, bodyB, p)))
        add(select(2, try(bt.PhysicsJointDistance.construct, bt.PhysicsJointDistance, bodyA, bodyB, p, p)))
        add(select(2, try(bt.PhysicsJointLimit.construct, bt.PhysicsJointLimit, bodyA, bodyB, p, p, v, v)))
        add(select(2, try(bt.PhysicsJointSpring.construct, bt.PhysicsJointSpring, bodyA, bodyB, p, p, v, v)))
        add(select(2, try(bt.PhysicsJointGroove.construct, bt.PhysicsJointGroove, bodyA, bodyB, p, p, p)))
        add(select(2, try(bt.PhysicsJointRotarySpring.construct, bt.PhysicsJointRotarySpring, bodyA, bodyB, v, v)))
        add(select(2, try(bt.PhysicsJointRotaryLimit.construct, bt.PhysicsJointRotaryLimit, bodyA, bodyB, v, v)))
        add(select(2, try(bt.PhysicsJointRatchet.construct, bt.PhysicsJointRatchet, bodyA, bodyB, v, v)))
        add(select(2, try(bt.PhysicsJointGear.construct, bt.PhysicsJointGear, bodyA, bodyB, v, v)))
        add(select(2, try(bt.PhysicsJointMotor.construct, bt.PhysicsJointMotor, bodyA, bodyB, v)))
        testhost.frames(1)
    end
    -- The same body twice, a missing body, a body in no world.
    add(select(2, try(bt.PhysicsJointPin.construct, bt.PhysicsJointPin, bodyA, bodyA, {x = 0, y = 0})))
    add(select(2, try(bt.PhysicsJointPin.construct, bt.PhysicsJointPin, bodyA, nil, {x = 0, y = 0})))
    add(select(2, try(bt.PhysicsJointPin.construct, bt.PhysicsJointPin, bodyA, loose, {x = 0, y = 0})))
    testhost.frames(2)
    for _, joint in ipairs(joints) do
        try(joint.setEnable, joint, false)
        try(joint.setMaxForce, joint, nan)
        try(joint.setEnable, joint, true)
    end
    testhost.frames(2)
    -- A body removed before the world flushed its new joint: the joint goes with it.
    local late = bt.PhysicsJointPin:construct(bodyA, bodyB, {x = 200, y = 150})
    world:addJoint(late)
    a:removeFromParent()
    testhost.frames(2)
    for _, joint in ipairs(joints) do try(joint.removeFormWorld, joint) end
    world:removeAllJoints()
    testhost.frames(2)
    ok(not pcall(function() return late:getBodyA() end), 'the joint that went with its body is gone for the script')
end

-- ---- changes from inside contact and query callbacks ----
do
    local scene, world, floor = physicsScene()
    local balls = {}
    for i = 1, 6 do balls[i] = {ballIn(scene, 60 + i * 40, 40)} end
    local kept
    local round = 0
    local listener = bt.EventListenerPhysicsContact:create()
    listener:registerScriptHandler(function(contact)
        round = round + 1
        kept = contact
        local body = contact:getShapeA():getBody()
        local other = contact:getShapeB():getBody()
        -- Each landing does something else to the world while it steps.
        local which = round % 8
        if which == 0 then try(world.removeBody, world, body)
        elseif which == 1 then body:setDynamic(not body:isDynamic())
        elseif which == 2 then try(body.addShape, body, bt.PhysicsShapeBox:create({width = 4, height = 4}))
        elseif which == 3 then try(body.removeAllShapes, body)
        elseif which == 4 then try(world.step, world, 1 / 60)
        elseif which == 5 then world:addJoint(bt.PhysicsJointPin:construct(body, other, {x = 0, y = 0}))
        elseif which == 6 then world:queryPoint(function() world:removeAllBodies() return true end, {x = 200, y = 20})
        else world:setDebugDrawMask(7) scene:removeAllChildren() end
        return true
    end, CONTACT_BEGIN)
    local solveKept
    listener:registerScriptHandler(function(contact, solve)
        solveKept = solve
        try(solve.setRestitution, solve, nan)
        try(solve.setFriction, solve, inf)
        try(solve.setSurfaceVelocity, solve, {x = nan, y = nan})
        return true
    end, CONTACT_PRESOLVE)
    listener:registerScriptHandler(function(contact)
        try(world.removeAllJoints, world)
        try(function() contact:getShapeA():getBody():setResting(true) end)
    end, CONTACT_SEPARATE)
    director:getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
    testhost.frames(60)
    ok(round > 0, 'the landings were heard')
    director:getEventDispatcher():removeEventListener(listener)
    -- The records of a callback do not outlive it.
    if solveKept then ok(not pcall(solveKept.getFriction, solveKept), 'a pre-solve record is gone after its call') end
    -- A query inside a query, and a step from inside one.
    local inner = 0
    world:queryRect(function()
        world:queryPoint(function() inner = inner + 1 return true end, {x = 200, y = 150})
        try(world.step, world, 1 / 60)
        return false
    end, {x = 0, y = 0, width = 400, height = 300})
    testhost.frames(2)
    -- The contact and the world of a scene that is gone.
    testhost.endScenes()
    testhost.frames(3)
    if kept then ok(not pcall(kept.getShapeA, kept), 'a separated contact is gone for the script') end
    ok(not pcall(world.getGravity, world), 'the world of a scene that is gone cannot be used')
end

-- A callback that lets go of the last hold on the world's scene (a scene only the script kept),
-- from a query or from a contact while the script steps the world: the query or step ends on a
-- live world, which goes with its scene once the call is over.
for _, how in ipairs({'step', 'query'}) do
    local scene = bt.Scene:createWithPhysics()
    scene:retain()
    local world = scene:getPhysicsWorld()
    world:setAutoStep(false)
    for _ = 1, 3 do ballIn(scene, 100, 100) end
    testhost.frames(1)
    local calls = 0
    local function letGo()
        calls = calls + 1
        if calls == 1 then scene:release() end
        return true
    end
    if how == 'query' then
        world:queryRect(letGo, {x = 0, y = 0, width = 400, height = 300})
        eq(calls, 3, 'query: every shape found is offered')
    else
        local listener = bt.EventListenerPhysicsContact:create()
        listener:registerScriptHandler(letGo, CONTACT_BEGIN)
        director:getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
        world:step(1 / 60)
        director:getEventDispatcher():removeEventListener(listener)
        ok(calls >= 1, 'step: the contacts were heard')
    end
    ok(not pcall(world.getGravity, world), how .. ': the world went with its scene')
end

-- A scene of its own, stepped by the script, with two balls joined by a limit, a spring and a
-- groove joint; `joined` 'in' steps them into the world, 'pending' leaves them waiting, 'none'
-- gives them no world.
local function jointScene(joined)
    local scene = bt.Scene:createWithPhysics()
    scene:retain()
    local world = scene:getPhysicsWorld()
    world:setAutoStep(false)
    local nodeA, a = ballIn(scene, 100, 100)
    local nodeB, b = ballIn(scene, 110, 100)
    local origin = {x = 0, y = 0}
    local joints = {
        limit = bt.PhysicsJointLimit:construct(a, b, origin, origin),
        spring = bt.PhysicsJointSpring:construct(a, b, origin, origin, 10, 1),
        groove = bt.PhysicsJointGroove:construct(a, b, origin, {x = 10, y = 0}, origin),
    }
    for _, joint in pairs(joints) do
        if joined ~= 'none' then world:addJoint(joint) end
    end
    if joined == 'in' then world:step(1 / 60) end
    return {scene = scene, world = world, a = a, b = b, nodeA = nodeA, nodeB = nodeB, joints = joints}
end

-- A table argument whose metamethod lets go of the last hold on the world's scene, in a call on the
-- world or on a joint (neither is counted; both go with the scene: the world with it, a joint with
-- its world or, before it is in one, with its bodies, whose nodes are the scene's). A call on the
-- world holds what owns it from before it reads its arguments, so the world and its joints live
-- until it returns. A call on a joint holds the joint alone: the scene, the world and the other
-- joints go at once, and the call ends on its joint, out of every world and body, which goes once
-- the call is over. A contact's pre-solve record is used inside the step, which holds the scene
-- itself.
local function onJoint(kind, method)
    return function(_, joints, drop) joints[kind][method](joints[kind], drop) end, kind
end
for _, case in ipairs({
    {'setGravity', function(world, _, drop) world:setGravity(drop) end},
    {'getShape', function(world, _, drop) world:getShape(drop) end},
    {'getShapes', function(world, _, drop) eq(type(world:getShapes(drop)), 'table', 'getShapes answers') end},
    {'queryPoint', function(world, _, drop) world:queryPoint(function() return true end, drop) end},
    {'queryRect', function(world, _, drop) world:queryRect(function() return true end, drop) end},
    {'rayCast', function(world, _, drop) world:rayCast(function() return true end, drop, {x = 300, y = 300}) end},
    {'limit setAnchr1', onJoint('limit', 'setAnchr1')},
    {'limit setAnchr2', onJoint('limit', 'setAnchr2')},
    {'spring setAnchr1', onJoint('spring', 'setAnchr1')},
    {'spring setAnchr2', onJoint('spring', 'setAnchr2')},
    {'groove setGrooveA', onJoint('groove', 'setGrooveA')},
    {'groove setGrooveB', onJoint('groove', 'setGrooveB')},
    {'groove setAnchr2', onJoint('groove', 'setAnchr2')},
    {'limit setAnchr1, the joint pending', onJoint('limit', 'setAnchr1')},
    {'spring setAnchr2, the joint in no world', onJoint('spring', 'setAnchr2')},
    {'pre-solve setSurfaceVelocity', function(world, _, drop)
        local listener = bt.EventListenerPhysicsContact:create()
        listener:registerScriptHandler(function(_, solve)
            if not solve then return true end
            solve:setSurfaceVelocity(drop)
            return true
        end, CONTACT_PRESOLVE)
        director:getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)
        world:step(1 / 60)
        director:getEventDispatcher():removeEventListener(listener)
    end},
}) do
    local name, call, on = case[1], case[2], case[3]
    local joined = name:find('pending', 1, true) and 'pending' or name:find('no world', 1, true) and 'none' or 'in'
    local s = jointScene(joined)
    local scene, world, joints = s.scene, s.world, s.joints
    testhost.drain() -- the script's retain is the scene's only hold
    local released, worldAlive, alive, left = false, nil, {}, nil
    local drop = setmetatable({}, {__index = function()
        if not released then
            released = true
            scene:release()
            worldAlive = pcall(world.getSpeed, world)
            for kind, joint in pairs(joints) do alive[kind] = pcall(joint.getTag, joint) end
            if on and alive[on] then left = joints[on]:getWorld() == nil and joints[on]:getBodyA() == nil end
        end
        return 1
    end})
    call(world, joints, drop)
    ok(released, name .. ': the argument was read')
    eq(worldAlive, on == nil, name .. ': the world lives through a call on it, not through one on a joint')
    for kind in pairs(joints) do
        eq(alive[kind], on == nil or kind == on, name .. ': the ' .. kind .. ' joint lives through the call')
    end
    if on then eq(left, true, name .. ': the call goes on with a joint of no world and no bodies') end
    ok(not pcall(world.getGravity, world), name .. ': the world went with its scene')
    for kind, joint in pairs(joints) do
        ok(not pcall(joint.getTag, joint), name .. ': the ' .. kind .. ' joint went with its world')
    end
end

-- A table argument whose metamethod has the world delete the joint the call is on (its body's node
-- leaves the scene or the body the world, the world removes it or all its joints): owner holds
-- cannot stop that. The joint outlives the call, out of the world and its bodies, and the call
-- ends on it; once the call is over it is gone, as the removal meant.
for _, removal in ipairs({
    {'the node leaves', function(s) s.nodeB:removeFromParent() end},
    {'the body leaves', function(s) s.world:removeBody(s.b) end},
    {'removeJoint', function(s, joint) s.world:removeJoint(joint) end},
    {'removeAllJoints', function(s) s.world:removeAllJoints() end},
}) do
    for _, call in ipairs({
        {'limit', 'setAnchr1'}, {'spring', 'setAnchr2'}, {'groove', 'setGrooveA'},
        {'limit', 'setAnchr2', 'pending'},
    }) do
        local kind, method, joined = call[1], call[2], call[3] or 'in'
        local name = removal[1] .. ', ' .. kind .. ' ' .. method .. ', ' .. joined
        if joined == 'in' or removal[1] ~= 'removeAllJoints' then
            local s = jointScene(joined)
            local joint = s.joints[kind]
            local removed, aliveDuring = false, nil
            local drop = setmetatable({}, {__index = function()
                if not removed then
                    removed = true
                    removal[2](s, joint)
                    aliveDuring = pcall(joint.getTag, joint)
                end
                return 1
            end})
            joint[method](joint, drop)
            ok(removed, name .. ': the argument was read')
            eq(aliveDuring, true, name .. ': the joint lives through the call')
            ok(not pcall(joint.getTag, joint), name .. ': the joint is gone once the call is over')
            for _, other in pairs(s.joints) do
                if other ~= joint and removal[1] ~= 'removeJoint' then
                    ok(not pcall(other.getTag, other), name .. ': the other joints went too')
                end
            end
            s.world:step(1 / 60)
            eq(#s.a:getJoints(), removal[1] == 'removeJoint' and 2 or 0, name .. ': the bodies let go of it')
            s.scene:release()
            testhost.drain()
        end
    end
end

-- A joint taken out of its world without being deleted keeps Chipmunk constraints made on its
-- bodies' Chipmunk bodies. Once a body dies, its setters and setMaxForce keep their values without
-- reaching the freed body, and the world deletes it when it is added again (it cannot be made).
for _, how in ipairs({'removeFormWorld', 'removeJoint'}) do
    local s = jointScene('in')
    for _, joint in pairs(s.joints) do
        if how == 'removeJoint' then s.world:removeJoint(joint, false) else joint:removeFormWorld() end
    end
    s.nodeB:removeFromParent()
    testhost.drain()
    local limit, spring, groove = s.joints.limit, s.joints.spring, s.joints.groove
    for kind, joint in pairs(s.joints) do
        eq(joint:getBodyB(), nil, how .. ': the ' .. kind .. ' joint has lost its body')
        joint:setMaxForce(10)
        eq(joint:getMaxForce(), 10, how .. ': the ' .. kind .. ' joint keeps its maximum force')
    end
    limit:setMin(3); limit:setAnchr1({x = 1, y = 2})
    spring:setStiffness(20); spring:setDamping(2)
    groove:setGrooveA({x = -5, y = 0})
    eq(limit:getMin(), 3, how .. ': the limit keeps its minimum')
    eq(limit:getAnchr1().x, 1, how .. ': the limit keeps its anchor')
    eq(spring:getStiffness(), 20, how .. ': the spring keeps its stiffness')
    eq(groove:getGrooveA().x, -5, how .. ': the groove keeps its groove')
    for kind, joint in pairs(s.joints) do
        s.world:addJoint(joint)
        s.world:step(1 / 60)
        ok(not pcall(joint.getTag, joint), how .. ': the world deleted the ' .. kind .. ' joint added again')
    end
    eq(#s.a:getJoints(), 0, how .. ': its other body let go of them')
    s.scene:release()
    testhost.drain()
end

testhost.endScenes()
testhost.frames(2)
