-- Physics from a script: a scene with a world, bodies dropped on an edge with contact listeners
-- that hear the landing and the bounce (and can veto it), the world's queries with script
-- callbacks, the point-array helpers and the constants. Nothing a script does to the physics
-- classes takes the program down.

local checks = require('checks')
local eq, ok, near = checks.eq, checks.ok, checks.near

local director = bt.Director:getInstance()
local CONTACT_BEGIN, CONTACT_PRESOLVE, CONTACT_POSTSOLVE, CONTACT_SEPARATE = 53, 54, 55, 56

-- ---- constants ----
ok(PHYSICS_INFINITY > 1e308 and PHYSICS_INFINITY == math.huge, 'PHYSICS_INFINITY is positive infinity')
for name, value in pairs({DEBUGDRAW_NONE = 0, DEBUGDRAW_SHAPE = 1, DEBUGDRAW_JOINT = 2, DEBUGDRAW_CONTACT = 4,
                          DEBUGDRAW_ALL = 7}) do
    eq(bt.PhysicsWorld[name], value, 'bt.PhysicsWorld.' .. name)
end

-- A physics scene with an edge along y = 100 and a ball of radius 10 above it; the director steps
-- its world every frame.
local function dropScene(ballY, material)
    local scene = bt.Scene:createWithPhysics()
    ok(scene, 'a scene with physics')
    local world = scene:getPhysicsWorld()
    ok(world, 'and its world')
    world:setGravity({x = 0, y = -980})
    local ground = bt.Node:create()
    local edge = bt.PhysicsBody:createEdgeSegment({x = 0, y = 100}, {x = 400, y = 100})
    edge:setContactTestBitmask(1)
    ground:setPhysicsBody(edge)
    scene:addChild(ground)
    local ball = bt.Node:create()
    local body = bt.PhysicsBody:createCircle(10, material or {density = 1, restitution = 1, friction = 0})
    body:setContactTestBitmask(1)
    ball:setPhysicsBody(body)
    ball:setPosition(200, ballY)
    scene:addChild(ball)
    return scene, world, ball, ground
end

local function run(scene)
    if director:getRunningScene() then director:replaceScene(scene) else director:runWithScene(scene) end
end

-- ---- a body dropped on an edge: the contact begins and separates ----
do
    local scene, world, ball, ground = dropScene(160)
    eq(world:getScene(), scene, 'the world answers its scene')
    eq(tolua.type(ball:getPhysicsBody()), 'bt.PhysicsBody', 'the node hands out its body')
    local heard = {}
    local listener = bt.EventListenerPhysicsContact:create()
    listener:registerScriptHandler(function(contact)
        eq(tolua.type(contact), 'bt.PhysicsContact', 'the contact goes to the script as itself')
        eq(contact:getEventCode(), 1, 'begin')
        local bodies = {contact:getShapeA():getBody(), contact:getShapeB():getBody()}
        ok((bodies[1] == ball:getPhysicsBody() and bodies[2] == ground:getPhysicsBody()) or
           (bodies[2] == ball:getPhysicsBody() and bodies[1] == ground:getPhysicsBody()), 'the ball and the edge')
        heard[#heard + 1] = string.format('begin %.0f', ball:getPositionY())
        return true
    end, CONTACT_BEGIN)
    local solves = 0
    listener:registerScriptHandler(function(contact, solve)
        eq(tolua.type(solve), 'bt.PhysicsContactPreSolve', 'the pre-solve record')
        solves = solves + 1
        return true
    end, CONTACT_PRESOLVE)
    listener:registerScriptHandler(function(contact)
        eq(contact:getEventCode(), 4, 'separate')
        heard[#heard + 1] = 'separate'
    end, CONTACT_SEPARATE)
    director:getEventDispatcher():addEventListenerWithSceneGraphPriority(listener, ground)
    run(scene)
    -- 50 points of fall at 980 take about 19 frames; the bounce is elastic.
    local lowest, risen = 1e9, 0
    for _ = 1, 40 do
        testhost.frames(1)
        lowest = math.min(lowest, ball:getPositionY())
        if #heard > 0 then risen = math.max(risen, ball:getPositionY() - lowest) end
    end
    eq(table.concat(heard, ', ', 1, math.min(#heard, 2)):gsub('begin %d+', 'begin'), 'begin, separate',
       'the landing, then the bounce')
    ok(tonumber(heard[1]:match('%d+')) <= 115, 'the contact begins as the ball reaches the edge: ' .. heard[1])
    ok(solves > 0, 'pre-solve is heard while they touch')
    ok(lowest > 100, 'the ball never passes through the edge: ' .. lowest)
    ok(risen > 5, 'it bounced back up: ' .. risen)
end

-- ---- a begin handler that answers false lets the ball through ----
do
    local scene, world, ball, ground = dropScene(160)
    local begun, separated = 0, 0
    local listener = bt.EventListenerPhysicsContact:create()
    listener:registerScriptHandler(function() begun = begun + 1 return false end, CONTACT_BEGIN)
    listener:registerScriptHandler(function() separated = separated + 1 end, CONTACT_SEPARATE)
    director:getEventDispatcher():addEventListenerWithSceneGraphPriority(listener, ground)
    run(scene)
    testhost.frames(40)
    eq(begun, 1, 'the contact began once')
    ok(ball:getPositionY() < 50, 'the vetoed contact lets the ball fall through: ' .. ball:getPositionY())
end

-- ---- handler kinds ----
do
    local listener = bt.EventListenerPhysicsContact:create()
    for _, kind in ipairs({52, 57, -1, 0 / 0}) do
        listener:registerScriptHandler(function() end, kind)
        eq(listener:checkAvailable(), false, 'kind ' .. tostring(kind) .. ' registers nothing')
    end
    listener:registerScriptHandler(function() end, CONTACT_POSTSOLVE)
    eq(listener:checkAvailable(), true, 'post-solve registers')
    eq(checks.errorOf(listener.registerScriptHandler, listener, function() end),
       "'registerScriptHandler' has wrong number of arguments: 1, was expecting 2\n", 'the count error')
end

-- ---- queries ----
do
    local scene, world, ball = dropScene(300)
    world:setAutoStep(false)
    run(scene)
    testhost.frames(2)
    local found = {}
    local returned = world:queryPoint(function(w, shape)
        eq(w, world, 'the world comes first')
        found[#found + 1] = shape
        return true
    end, {x = 200, y = 300})
    eq(returned, world, 'a query returns the world')
    eq(#found, 1, 'the point lies in the ball only')
    eq(found[1]:getBody(), ball:getPhysicsBody(), 'and the shape is the ball\'s')
    found = {}
    world:queryRect(function(_, shape) found[#found + 1] = shape return true end,
        {x = 0, y = 0, width = 400, height = 400})
    eq(#found, 2, 'the rectangle holds the ball and the edge')
    local hits = {}
    world:rayCast(function(_, info)
        hits[#hits + 1] = info
        return true
    end, {x = 200, y = 500}, {x = 200, y = 0})
    eq(#hits, 2, 'the ray crosses the ball and the edge')
    table.sort(hits, function(a, b) return a.fraction < b.fraction end)
    eq(hits[1].shape, found[1]:getBody() == ball:getPhysicsBody() and found[1] or found[2], 'the ball first')
    near(hits[1].contact.y, 310, 'the ray meets the ball at its top', 0.5)
    near(hits[2].contact.y, 100, 'and the edge at 100', 1.5)
    near(hits[1].normal.y, 1, 'the ball\'s normal points up')
    eq(hits[1].start.y, 500, 'the start')
    eq(hits[1].ended.y, 0, 'and the end')
    local visits = 0
    world:rayCast(function() visits = visits + 1 return false end, {x = 200, y = 500}, {x = 200, y = 0})
    eq(visits, 1, 'a callback that answers false ends the ray')
    visits = 0
    world:queryRect(function() visits = visits + 1 error('a failing callback') end,
        {x = 0, y = 0, width = 400, height = 400})
    eq(visits, 1, 'a callback that raises ends the query')
    eq(checks.errorOf(world.rayCast, world, function() end, {x = 0, y = 0}),
       'rayCast has wrong number of arguments: 2, was expecting 3 \n', 'the ray cast takes three arguments')
    eq(checks.errorOf(world.getScene, world, 1), 'getScene has wrong number of arguments: 1, was expecting 0 \n',
       'getScene takes none')
end

-- ---- points ----
do
    local square = {{x = 0, y = 0}, {x = 2, y = 0}, {x = 2, y = 2}, {x = 0, y = 2}}
    local function text(points)
        local parts = {}
        for i, p in ipairs(points) do parts[i] = string.format('(%g, %g)', p.x, p.y) end
        return table.concat(parts, ' ')
    end
    eq(text(bt.PhysicsShape:recenterPoints(square)), '(-1, -1) (1, -1) (1, 1) (-1, 1)', 'recentred')
    eq(text(bt.PhysicsShape:recenterPoints(square, {x = 5, y = 5})), '(4, 4) (6, 4) (6, 6) (4, 6)',
       'recentred round a centre')
    local center = bt.PhysicsShape:getPolyonCenter(square)
    eq(string.format('%g %g', center.x, center.y), '1 1', 'the centre of the square')
    near(math.abs(bt.PhysicsShapePolygon:calculateArea(square)), 4, 'its area')
    ok(bt.PhysicsShapePolygon:calculateMoment(1, square) > 0, 'a moment')

    local box = bt.PhysicsShapeBox:create({width = 4, height = 2})
    eq(text(box:getPoints()), '(-2, -1) (-2, 1) (2, 1) (2, -1)', 'the four points of a box')
    local polygon = bt.PhysicsShapePolygon:create(square)
    eq(#polygon:getPoints(), 4, 'a polygon keeps its points')
    eq(polygon:getDensity(), 0, 'shapes default to no density')
    local chain = bt.PhysicsShapeEdgeChain:create({{x = 0, y = 0}, {x = 10, y = 0}, {x = 10, y = 10}})
    eq(text(chain:getPoints()), '(0, 0) (10, 0) (10, 10)', 'a chain of three points')
    eq(#bt.PhysicsShapeEdgePolygon:create(square):getPoints(), 4, 'an edge polygon')
    eq(#bt.PhysicsShapeEdgeBox:create({width = 4, height = 2}):getPoints(), 4, 'an edge box')

    local edges = bt.PhysicsBody:createEdgePolygon(square)
    eq(tolua.type(edges), 'bt.PhysicsBody', 'an edge body from points')
    eq(edges:isDynamic(), false, 'edges are static')
    local shape = edges:getFirstShape()
    near(shape:getRestitution(), 0.5, 'the body material by default')
    near(shape:getFriction(), 0.5, 'its friction')
    ok(bt.PhysicsBody:createPolygon(square, {density = 2, restitution = 0, friction = 0}, {x = 1, y = 1}),
       'a polygon body with material and offset')
    ok(bt.PhysicsBody:createEdgeChain(square, {density = 1, restitution = 0, friction = 0}, 2), 'a chain body')

    -- Empty and malformed arrays make nothing.
    for _, points in ipairs({{}, {1, 2}, 'points', 7}) do
        eq(bt.PhysicsBody:createPolygon(points), nil, 'no body from ' .. tostring(points))
        eq(bt.PhysicsShapePolygon:create(points), nil, 'no polygon from ' .. tostring(points))
        eq(bt.PhysicsShape:recenterPoints(points), nil, 'nothing to recentre in ' .. tostring(points))
    end
    eq(checks.errorOf(bt.PhysicsBody.createPolygon, bt.PhysicsBody),
       'createPolygon has wrong number of arguments: 0, was expecting 2\n ', 'createPolygon needs points')
end

-- ---- joints from a script ----
do
    local scene, world, ball, ground = dropScene(200)
    local other = bt.Node:create()
    other:setPhysicsBody(bt.PhysicsBody:createBox({width = 20, height = 20}))
    other:setPosition(260, 200)
    scene:addChild(other)
    local joint = bt.PhysicsJointPin:construct(ball:getPhysicsBody(), other:getPhysicsBody(), {x = 230, y = 200})
    ok(joint, 'a pin joint')
    world:addJoint(joint)
    run(scene)
    testhost.frames(3)
    local joints = ball:getPhysicsBody():getJoints()
    eq(#joints, 1, 'the body lists its joint')
    eq(tolua.type(joints[1]), 'bt.PhysicsJointPin', 'as its own class')
    world:setDebugDrawMask(bt.PhysicsWorld.DEBUGDRAW_ALL)
    testhost.frames(2)
    world:setDebugDrawMask(bt.PhysicsWorld.DEBUGDRAW_NONE)
    world:removeAllBodies()
    testhost.frames(2)
    eq(#ball:getPhysicsBody():getJoints(), 0, 'removing every body takes the joints with them')
    -- The script still holds the joint it made: the handle is empty now, not a dangling pointer.
    ok(not pcall(function() return joints[1]:getBodyA() end), 'a gone joint cannot be used')
end

testhost.endScenes()
testhost.frames(2)
