-- A seeded random model of how games use physics, run by the Lua test host through a small wrapper
-- that sets PHYSICS_MODEL = {seed = n, frames = n, log = path, transitions = 'all' | 'safe' | 'none'}.
--
-- Levels are scenes with a physics world: a floor, balls and boxes on nodes (some inside plain
-- container nodes), joints between them, contact listeners. Between frames, from contact handlers
-- (begin, pre-solve, post-solve, separate), from frame timers and from query callbacks, the model
-- adds and removes nodes, bodies, shapes and joints, moves them between levels, changes the
-- director's scene (replace, push, pop, with and without transitions), changes the worlds'
-- settings and queries them. After every frame it checks that each live world's bodies are the
-- ones on its scene's nodes and that its joints are those of its bodies; at the end every level,
-- node, body, shape and joint is freed. A sanitizer report ends the host, and with it the run.
--
-- Every operation is written to the log, flushed, before it is made: a run that dies names what it
-- was doing, and the same seed makes the same operations (the model draws from random streams of
-- its own, walks only arrays, and the engine steps on the host's fixed clock).

local config = PHYSICS_MODEL or {}
local seed = config.seed or 1
local frameCount = config.frames or 300
local transitions = config.transitions or 'all'

local director = bt.Director:getInstance()
local dispatcher = director:getEventDispatcher()
local scheduler = director:getScheduler()
local CONTACT_BEGIN, CONTACT_PRESOLVE, CONTACT_POSTSOLVE, CONTACT_SEPARATE = 53, 54, 55, 56

-- ---- random streams of our own ----

local here = debug.getinfo(1, 'S').source:match('^@(.*/)') or './'
local newRandom = dofile(here .. '../seeded_random.lua')
local main = newRandom(seed * 7919 + 13)

-- ---- the log ----

local logFile = assert(io.open(config.log or '/dev/stderr', 'a'))
local frame, opCount = 0, 0
local where = 'main'
local function log(text)
    opCount = opCount + 1
    logFile:write(string.format('[%d f%d #%d %s] %s\n', seed, frame, opCount, where, text))
    logFile:flush()
end

-- ---- what the model made ----

local names = setmetatable({}, {__mode = 'k'})
local counters = {}
local function named(object, prefix)
    counters[prefix] = (counters[prefix] or 0) + 1
    names[object] = prefix .. counters[prefix]
    return object
end
local function nameOf(object)
    if object == nil then return 'nil' end
    return names[object] or tostring(object)
end

-- Every object ever made, to check at the end that it is gone; the arrays of live ones are pruned.
local made = {levels = {}, nodes = {}, bodies = {}, shapes = {}, joints = {}}
local levels, nodes, bodies, shapes, joints = {}, {}, {}, {}, {}
local listeners, timers, limbo, kept = {}, {}, {}, {}
-- Bodies a script took out of their world while their node stayed: out until the node enters a
-- scene again.
local out = setmetatable({}, {__mode = 'k'})
local stackDepth = 1
local running = true

-- A call on an object that is gone raises: that is how a script finds out.
local function alive(object)
    if object == nil then return false end
    return (pcall(object.getTag, object))
end

local function aliveScene(level)
    return level ~= nil and (pcall(level.scene.getName, level.scene))
end

local function prune(list, test)
    local kept_ = {}
    for _, item in ipairs(list) do
        if test(item) then kept_[#kept_ + 1] = item end
    end
    return kept_
end

local function pickAlive(r, list, test)
    local live = {}
    for _, item in ipairs(list) do
        if (test or alive)(item) then live[#live + 1] = item end
    end
    if #live == 0 then return nil end
    return r.pick(live)
end

local function liveLevels()
    local live = {}
    for _, level in ipairs(levels) do
        if aliveScene(level) then live[#live + 1] = level end
    end
    return live
end

local function pickLevel(r)
    local live = liveLevels()
    if #live == 0 then return nil end
    return r.pick(live)
end

-- The level whose scene the node is in (walking up its parents), or nil.
local function levelOf(node)
    if not alive(node) then return nil end
    local scene = node:getScene()
    if not scene then return nil end
    for _, level in ipairs(levels) do
        if aliveScene(level) and level.scene == scene then return level end
    end
    return nil
end

-- ---- making things ----

local function track(list, kind, object, prefix)
    named(object, prefix)
    list[#list + 1] = object
    made[kind][#made[kind] + 1] = object
    return object
end

local function newBody(r)
    local kind = r.int(6)
    local material = {density = r.float(0.1, 2), restitution = r.float(0, 0.9), friction = r.float(0, 1)}
    local body
    if kind <= 3 then
        body = bt.PhysicsBody:createCircle(r.float(4, 20), material)
    elseif kind == 4 then
        body = bt.PhysicsBody:createBox({width = r.float(6, 40), height = r.float(6, 40)}, material)
    elseif kind == 5 then
        body = bt.PhysicsBody:createPolygon({{x = -10, y = -8}, {x = 12, y = -6}, {x = 4, y = 14}}, material)
    else
        body = bt.PhysicsBody:createEdgeSegment({x = -30, y = 0}, {x = 30, y = 0}, material, 1)
    end
    if not body then return nil end
    track(bodies, 'bodies', body, 'b')
    for _, shape in ipairs(body:getShapes()) do track(shapes, 'shapes', shape, 's') end
    body:setContactTestBitmask(r.chance(0.8) and -1 or r.int(3))
    if r.chance(0.2) then body:setGroup(r.range(-2, 2)) end
    body:setTag(r.int(5))
    return body
end

local function newNode(r, withBody)
    local node = track(nodes, 'nodes', bt.Node:create(), 'n')
    node:setPosition(r.float(60, 900), r.float(140, 600))
    if withBody then
        local body = newBody(r)
        if body then node:setPhysicsBody(body) end
    end
    return node
end

local function makeLevel(r)
    local scene = bt.Scene:createWithPhysics()
    local level = {scene = scene, world = scene:getPhysicsWorld()}
    named(scene, 'L')
    level.name = nameOf(scene)
    names[level.world] = 'W' .. level.name:sub(2)
    scene:setName(level.name)
    levels[#levels + 1] = level
    made.levels[#made.levels + 1] = level
    level.world:setGravity({x = 0, y = -r.float(100, 900)})
    local floor = newNode(r, false)
    local edge = bt.PhysicsBody:createEdgeBox({width = 960, height = 640}, {density = 1, restitution = 0.3, friction = 0.8}, 3)
    track(bodies, 'bodies', edge, 'b')
    for _, shape in ipairs(edge:getShapes()) do track(shapes, 'shapes', shape, 's') end
    edge:setContactTestBitmask(-1)
    floor:setPhysicsBody(edge)
    floor:setPosition(480, 320)
    scene:addChild(floor)
    level.floor = floor
    for _ = 1, r.range(2, 5) do scene:addChild(newNode(r, true)) end
    return level
end

-- ---- operations ----
--
-- Each takes a random stream and logs what it does before doing it; what it does runs under
-- pcall (a script error is a possible answer to a call on an object the model no longer has).

local ops = {}

local function try(description, fn, ...)
    log(description)
    local ok, err = pcall(fn, ...)
    if not ok then log('  raised: ' .. tostring(err):gsub('\n.*', '')) end
    return ok
end

local function jointKinds(r, a, b)
    local p = {x = r.float(-10, 10), y = r.float(-10, 10)}
    local q = {x = r.float(-10, 10), y = r.float(-10, 10)}
    local kinds = {
        {'pin', function() return bt.PhysicsJointPin:construct(a, b, a:getPosition()) end},
        {'fixed', function() return bt.PhysicsJointFixed:construct(a, b, a:getPosition()) end},
        {'limit', function() return bt.PhysicsJointLimit:construct(a, b, p, q, 0, r.float(10, 80)) end},
        {'distance', function() return bt.PhysicsJointDistance:construct(a, b, p, q) end},
        {'spring', function() return bt.PhysicsJointSpring:construct(a, b, p, q, r.float(5, 80), r.float(0, 2)) end},
        {'groove', function() return bt.PhysicsJointGroove:construct(a, b, {x = -20, y = 0}, {x = 20, y = 0}, q) end},
        {'rotary spring', function() return bt.PhysicsJointRotarySpring:construct(a, b, r.float(5, 80), r.float(0, 2)) end},
        {'rotary limit', function() return bt.PhysicsJointRotaryLimit:construct(a, b, -1, 1) end},
        {'ratchet', function() return bt.PhysicsJointRatchet:construct(a, b, 0, r.float(0.1, 1)) end},
        {'gear', function() return bt.PhysicsJointGear:construct(a, b, 0, r.float(0.5, 3)) end},
        {'motor', function() return bt.PhysicsJointMotor:construct(a, b, r.float(-3, 3)) end},
    }
    return r.pick(kinds)
end

-- A body on a node of the level (or of any level).
local function bodyIn(r, level)
    return pickAlive(r, bodies, function(body)
        if not alive(body) then return false end
        local node = body:getNode()
        return node ~= nil and (level == nil or levelOf(node) == level)
    end)
end

local function otherLevelThan(r, level)
    local live = liveLevels()
    local others = {}
    for _, l in ipairs(live) do
        if l ~= level then others[#others + 1] = l end
    end
    if #others == 0 then return nil end
    return r.pick(others)
end

-- The bodies of a node's subtree enter a world when it enters a scene: none is out any more.
local function clearOut(node)
    if not alive(node) then return end
    local body = node:getPhysicsBody()
    if body then out[body] = nil end
    for _, child in ipairs(node:getChildren()) do clearOut(child) end
end

local function markOut(body)
    if alive(body) and body:getNode() and body:getWorld() then out[body] = true end
end

ops.addNode = function(r)
    local level = pickLevel(r)
    if not level then return end
    local parent = level.scene
    if r.chance(0.3) then
        local container = pickAlive(r, nodes, function(n) return alive(n) and levelOf(n) == level end)
        if container then parent = container end
    end
    local node = newNode(r, r.chance(0.9))
    local body = node:getPhysicsBody()
    try(string.format('%s:addChild(%s) carrying %s', nameOf(parent), nameOf(node), nameOf(body)),
        parent.addChild, parent, node)
    if r.chance(0.2) then
        local child = newNode(r, true)
        try(string.format('%s:addChild(%s) carrying %s', nameOf(node), nameOf(child), nameOf(child:getPhysicsBody())),
            node.addChild, node, child)
    end
end

ops.removeNode = function(r)
    local node = pickAlive(r, nodes, function(n) return alive(n) and n:getParent() ~= nil end)
    if not node then return end
    local how = r.int(4)
    if how == 1 then
        try(nameOf(node) .. ':removeFromParent()', node.removeFromParent, node)
    elseif how == 2 then
        try(nameOf(node) .. ':removeFromParentAndCleanup(false)', node.removeFromParentAndCleanup, node, false)
    elseif how == 3 then
        local parent = node:getParent()
        try(nameOf(parent) .. ':removeChild(' .. nameOf(node) .. ')', parent.removeChild, parent, node)
    else
        -- Kept aside, to be put back later (in this level or another).
        node:retain()
        limbo[#limbo + 1] = node
        try(nameOf(node) .. ':removeFromParent() (kept)', node.removeFromParent, node)
    end
end

ops.restoreNode = function(r)
    if #limbo == 0 then return end
    local i = r.int(#limbo)
    local node = table.remove(limbo, i)
    local level = pickLevel(r)
    if level and node:getParent() == nil then
        clearOut(node)
        try(string.format('%s:addChild(%s) (kept)', nameOf(level.scene), nameOf(node)), level.scene.addChild,
            level.scene, node)
    end
    node:release()
end

ops.moveNode = function(r)
    local node = pickAlive(r, nodes, function(n) return alive(n) and levelOf(n) ~= nil end)
    if not node then return end
    local to = otherLevelThan(r, levelOf(node)) or levelOf(node)
    log(string.format('%s moves to %s', nameOf(node), nameOf(to.scene)))
    node:retain()
    pcall(node.removeFromParent, node)
    clearOut(node)
    try(string.format('%s:addChild(%s)', nameOf(to.scene), nameOf(node)), to.scene.addChild, to.scene, node)
    node:release()
end

ops.swapBody = function(r)
    local node = pickAlive(r, nodes)
    if not node then return end
    local body = r.chance(0.8) and newBody(r) or nil
    try(string.format('%s:setPhysicsBody(%s)', nameOf(node), nameOf(body)), node.setPhysicsBody, node, body)
end

ops.takeBodyOut = function(r)
    local level = pickLevel(r)
    if not level then return end
    local world = level.world
    local inWorld = world:getAllBodies()
    if #inWorld == 0 then return end
    local how = r.int(5)
    if how == 5 then
        for _, body in ipairs(inWorld) do markOut(body) end
        try(nameOf(world) .. ':removeAllBodies()', world.removeAllBodies, world)
        return
    end
    local body = r.pick(inWorld)
    if how == 1 then
        markOut(body)
        try(string.format('%s:removeBody(%s)', nameOf(world), nameOf(body)), world.removeBody, world, body)
    elseif how == 2 then
        markOut(body)
        try(nameOf(body) .. ':removeFromWorld()', body.removeFromWorld, body)
    elseif how == 3 then
        -- By tag: the first body of the world with the tag goes, whichever it is.
        local tag = body:getTag()
        for _, b in ipairs(inWorld) do
            if b:getTag() == tag then
                markOut(b)
                break
            end
        end
        try(string.format('%s:removeBody(tag %d)', nameOf(world), tag), world.removeBody, world, tag)
    else
        try(string.format('%s:setEnable(false)', nameOf(body)), body.setEnable, body, false)
    end
end

ops.putBodyBack = function(r)
    local body = pickAlive(r, bodies, function(b) return out[b] and alive(b) end)
    if not body then
        body = pickAlive(r, bodies, function(b) return alive(b) and not b:isEnabled() end)
        if body then try(nameOf(body) .. ':setEnable(true)', body.setEnable, body, true) end
        return
    end
    local level = levelOf(body:getNode())
    if not level then return end
    out[body] = nil
    try(string.format('%s:addBody(%s)', nameOf(level.world), nameOf(body)), level.world.addBody, level.world, body)
end

ops.tweakBody = function(r)
    local body = pickAlive(r, bodies)
    if not body then return end
    local changes = {
        {'setDynamic', function() return r.chance(0.7) end},
        {'setMass', function() return r.float(0.1, 50) end},
        {'setVelocity', function() return {x = r.float(-400, 400), y = r.float(-400, 400)} end},
        {'applyImpulse', function() return {x = r.float(-200, 200), y = r.float(-200, 200)} end},
        {'applyForce', function() return {x = r.float(-2000, 2000), y = r.float(-2000, 2000)} end},
        {'setAngularVelocity', function() return r.float(-10, 10) end},
        {'setGravityEnable', function() return r.chance(0.7) end},
        {'setRotationEnable', function() return r.chance(0.7) end},
        {'setResting', function() return r.chance(0.5) end},
        {'setCategoryBitmask', function() return r.chance(0.7) and -1 or r.int(7) end},
        {'setCollisionBitmask', function() return r.chance(0.7) and -1 or r.int(7) end},
        {'setContactTestBitmask', function() return r.chance(0.7) and -1 or r.int(7) end},
        {'setGroup', function() return r.range(-2, 2) end},
        {'setLinearDamping', function() return r.float(0, 1) end},
        {'setPositionOffset', function() return {x = r.float(-5, 5), y = r.float(-5, 5)} end},
        {'setTag', function() return r.int(5) end},
        {'resetForces', nil},
    }
    local change = r.pick(changes)
    local value = change[2] and change[2]()
    local text = type(value) == 'table' and string.format('{%.1f, %.1f}', value.x, value.y) or tostring(value)
    try(string.format('%s:%s(%s)', nameOf(body), change[1], change[2] and text or ''), body[change[1]], body, value)
end

ops.tweakNode = function(r)
    local node = pickAlive(r, nodes)
    if not node then return end
    local how = r.int(4)
    if how == 1 then
        local x, y = r.float(40, 920), r.float(120, 600)
        try(string.format('%s:setPosition(%.1f, %.1f)', nameOf(node), x, y), node.setPosition, node, x, y)
    elseif how == 2 then
        local a = r.float(-180, 180)
        try(string.format('%s:setRotation(%.1f)', nameOf(node), a), node.setRotation, node, a)
    elseif how == 3 then
        local s = r.pick({0.5, 1, 1.5, 2})
        try(string.format('%s:setScale(%.1f)', nameOf(node), s), node.setScale, node, s)
    else
        local v = r.chance(0.5)
        try(string.format('%s:setVisible(%s)', nameOf(node), tostring(v)), node.setVisible, node, v)
    end
end

ops.shapes = function(r)
    local body = pickAlive(r, bodies)
    if not body then return end
    local how = r.int(5)
    if how == 1 then
        local material = {density = r.float(0.1, 2), restitution = 0.5, friction = 0.5}
        local shape = r.chance(0.5) and bt.PhysicsShapeCircle:create(r.float(2, 10), material, {x = r.float(-10, 10), y = 0})
            or bt.PhysicsShapeBox:create({width = r.float(4, 20), height = r.float(4, 20)}, material)
        track(shapes, 'shapes', shape, 's')
        try(string.format('%s:addShape(%s)', nameOf(body), nameOf(shape)), body.addShape, body, shape)
    elseif how == 2 then
        local shape = body:getFirstShape()
        try(string.format('%s:removeShape(%s)', nameOf(body), nameOf(shape)), body.removeShape, body, shape)
    elseif how == 3 then
        try(nameOf(body) .. ':removeAllShapes()', body.removeAllShapes, body)
    elseif how == 4 then
        -- A shape taken from another body (perhaps of another level).
        local shape = pickAlive(r, shapes, function(s) return alive(s) and s:getBody() ~= nil end)
        if shape then
            try(string.format('%s:addShape(%s of %s)', nameOf(body), nameOf(shape), nameOf(shape:getBody())),
                body.addShape, body, shape)
        end
    else
        local shape = pickAlive(r, shapes)
        if shape then
            local d = r.float(0.1, 3)
            try(string.format('%s:setDensity(%.2f)', nameOf(shape), d), shape.setDensity, shape, d)
        end
    end
end

ops.addJoint = function(r)
    local level = pickLevel(r)
    if not level then return end
    local a = bodyIn(r, level)
    local b = bodyIn(r, level)
    if not a or not b or a == b then return end
    local kind = jointKinds(r, a, b)
    log(string.format('%s joint between %s and %s', kind[1], nameOf(a), nameOf(b)))
    local ok, joint = pcall(kind[2])
    if not ok or not joint then return end
    track(joints, 'joints', joint, 'j')
    if r.chance(0.2) then joint:setCollisionEnable(false) end
    if r.chance(0.9) then
        try(string.format('%s:addJoint(%s)', nameOf(level.world), nameOf(joint)), level.world.addJoint, level.world, joint)
    end
end

ops.changeJoint = function(r)
    local joint = pickAlive(r, joints)
    if not joint then return end
    local world = joint:getWorld()
    local how = r.int(9)
    if how == 1 and world then
        local destroy = r.chance(0.7)
        try(string.format('%s:removeJoint(%s, %s)', nameOf(world), nameOf(joint), tostring(destroy)),
            world.removeJoint, world, joint, destroy)
    elseif how == 2 then
        try(nameOf(joint) .. ':removeFormWorld()', joint.removeFormWorld, joint)
    elseif how == 3 and world then
        local destroy = r.chance(0.7)
        try(string.format('%s:removeAllJoints(%s)', nameOf(world), tostring(destroy)), world.removeAllJoints, world,
            destroy)
    elseif how == 4 then
        local enable = r.chance(0.5)
        try(string.format('%s:setEnable(%s)', nameOf(joint), tostring(enable)), joint.setEnable, joint, enable)
    elseif how == 5 then
        -- Added (again) to the world of its first body, or to any level's.
        local a = joint:getBodyA()
        local target = (a and a:getWorld() and r.chance(0.8)) and a:getWorld() or (pickLevel(r) or {}).world
        if target then
            try(string.format('%s:addJoint(%s)', nameOf(target), nameOf(joint)), target.addJoint, target, joint)
        end
    elseif how == 6 then
        local f = r.float(10, 100000)
        try(string.format('%s:setMaxForce(%.1f)', nameOf(joint), f), joint.setMaxForce, joint, f)
    elseif how == 7 then
        local v = r.chance(0.5)
        try(string.format('%s:setCollisionEnable(%s)', nameOf(joint), tostring(v)), joint.setCollisionEnable, joint, v)
    else
        -- A setter of its kind, whatever the kind.
        local setters = {'setMin', 'setMax', 'setDistance', 'setStiffness', 'setDamping', 'setRestLength', 'setRate',
                         'setRatio', 'setPhase', 'setRatchet', 'setAngle', 'setRestAngle'}
        local name = r.pick(setters)
        if joint[name] then
            local v = r.float(0, 40)
            try(string.format('%s:%s(%.2f)', nameOf(joint), name, v), joint[name], joint, v)
        end
    end
end

ops.world = function(r)
    local level = pickLevel(r)
    if not level then return end
    local world = level.world
    local how = r.int(8)
    if how == 1 then
        local g = {x = r.float(-200, 200), y = r.float(-900, 100)}
        try(string.format('%s:setGravity({%.0f, %.0f})', nameOf(world), g.x, g.y), world.setGravity, world, g)
    elseif how == 2 then
        local s = r.pick({0, 0.5, 1, 2})
        try(string.format('%s:setSpeed(%s)', nameOf(world), s), world.setSpeed, world, s)
    elseif how == 3 then
        local n = r.int(3)
        try(string.format('%s:setUpdateRate(%d)', nameOf(world), n), world.setUpdateRate, world, n)
    elseif how == 4 then
        local n = r.int(4)
        try(string.format('%s:setSubsteps(%d)', nameOf(world), n), world.setSubsteps, world, n)
    elseif how == 5 then
        local on = r.chance(0.7)
        try(string.format('%s:setAutoStep(%s)', nameOf(world), tostring(on)), world.setAutoStep, world, on)
    elseif how == 6 then
        try(nameOf(world) .. ':step(1/60)', world.step, world, 1 / 60)
    elseif how == 7 then
        local mask = r.pick({0, 1, 2, 3, 7})
        try(string.format('%s:setDebugDrawMask(%d)', nameOf(world), mask), world.setDebugDrawMask, world, mask)
    else
        try(nameOf(world) .. ':getShapes / getShape', function()
            world:getShapes({x = r.float(0, 960), y = r.float(0, 640)})
            world:getShape({x = r.float(0, 960), y = r.float(0, 640)})
        end)
    end
end

-- Handlers run operations of their own; a budget per frame keeps a pile of touching pairs (whose
-- pre-solve and post-solve come at every step) from making thousands.
local handlerBudget = 0
local nestedOps = 0
local runOp

ops.query = function(r)
    local level = pickLevel(r)
    if not level then return end
    local world = level.world
    local own = newRandom(r.next())
    local visits = 0
    local function callback()
        visits = visits + 1
        if nestedOps == 0 and handlerBudget > 0 and own.chance(0.3) then
            handlerBudget = handlerBudget - 1
            runOp(own, 'query')
        end
        return own.chance(0.8)
    end
    local how = r.int(3)
    if how == 1 then
        local p, q = {x = r.float(0, 960), y = r.float(0, 640)}, {x = r.float(0, 960), y = r.float(0, 640)}
        try(string.format('%s:rayCast((%.0f, %.0f) to (%.0f, %.0f))', nameOf(world), p.x, p.y, q.x, q.y), world.rayCast,
            world, callback, p, q)
    elseif how == 2 then
        local rect = {x = r.float(0, 800), y = r.float(0, 500), width = r.float(10, 400), height = r.float(10, 300)}
        try(string.format('%s:queryRect(%.0f, %.0f, %.0f, %.0f)', nameOf(world), rect.x, rect.y, rect.width, rect.height),
            world.queryRect, world, callback, rect)
    else
        local p = {x = r.float(0, 960), y = r.float(0, 640)}
        try(string.format('%s:queryPoint(%.0f, %.0f)', nameOf(world), p.x, p.y), world.queryPoint, world, callback, p)
    end
end

-- ---- scene changes ----

-- transitions = 'all', 'safe' or 'none'. 'safe' keeps to the kinds that end on their incoming side
-- (their draws go to other kinds) and makes no other scene change while a transition runs; 'all'
-- takes every kind, at any time.
local transitionKinds = {'TransitionFade', 'TransitionCrossFade', 'TransitionSlideInL', 'TransitionMoveInR',
                         'TransitionShrinkGrow', 'TransitionFadeTR'}
local unsafeInstead = {TransitionSlideInL = 'TransitionFade', TransitionShrinkGrow = 'TransitionCrossFade'}

local quietUntil = 0

local function wrap(r, scene)
    if transitions == 'none' or not r.chance(0.4) then return scene, '' end
    local kind = r.pick(transitionKinds)
    if transitions == 'safe' then kind = unsafeInstead[kind] or kind end
    local t = r.pick({0.05, 0.1, 0.3})
    local made_ = bt[kind]:create(t, scene)
    if not made_ then return scene, '' end
    if transitions == 'safe' then quietUntil = frame + math.ceil(t * 60) + 3 end
    return made_, string.format(' through %s(%.2f)', kind, t)
end

-- A scene the director has not had yet: a new level, a level kept aside, or a plain scene (a
-- "game over" over the level). The director never gets the same scene twice from the model.
local function nextScene(r)
    if #kept > 0 and r.chance(0.3) then
        local level = table.remove(kept, 1)
        level.scene:autorelease()
        return level.scene
    end
    if r.chance(0.25) then return named(bt.Scene:create(), 'plain') end
    return makeLevel(r).scene
end

ops.scene = function(r)
    local how = r.int(6)
    if frame < quietUntil then
        log('no scene change while a transition runs')
        return
    end
    if how <= 2 then
        local scene = nextScene(r)
        local given, through = wrap(r, scene)
        try(string.format('replaceScene(%s)%s', nameOf(scene), through), director.replaceScene, director, given)
    elseif how <= 4 then
        local scene = nextScene(r)
        local given, through = wrap(r, scene)
        if try(string.format('pushScene(%s)%s', nameOf(scene), through), director.pushScene, director, given) then
            stackDepth = stackDepth + 1
        end
    elseif how == 5 then
        if stackDepth > 1 and try('popScene()', director.popScene, director) then stackDepth = stackDepth - 1 end
    else
        if stackDepth > 1 and try('popToRootScene()', director.popToRootScene, director) then stackDepth = 1 end
    end
end

ops.keepLevel = function(r)
    if #kept >= 2 then return end
    local level = makeLevel(r)
    level.scene:retain()
    kept[#kept + 1] = level
    log('level ' .. level.name .. ' made and kept aside')
end

-- ---- listeners and timers ----

local function handler(r, phase)
    local own = newRandom(r.next())
    return function(contact, solve)
        if not running then return true end
        local saved = where
        where = phase
        if nestedOps == 0 and handlerBudget > 0 and own.chance(0.25) then
            handlerBudget = handlerBudget - 1
            log(string.format('%s of %s and %s', phase, nameOf(contact:getShapeA()), nameOf(contact:getShapeB())))
            -- What was hit is what a game takes away.
            if own.chance(0.3) then
                local body = contact:getShapeA():getBody()
                local node = body and body:getNode()
                if node and own.chance(0.5) then
                    try(nameOf(node) .. ':removeFromParent() (hit)', node.removeFromParent, node)
                elseif body then
                    for _, joint in ipairs(body:getJoints()) do
                        local world = joint:getWorld()
                        if world then try(string.format('%s:removeJoint(%s) (hit)', nameOf(world), nameOf(joint)),
                            world.removeJoint, world, joint) end
                    end
                end
            else
                runOp(own, phase)
            end
            if solve and phase == 'preSolve' and own.chance(0.1) then solve:setRestitution(own.float(0, 1)) end
        end
        where = saved
        return own.chance(0.9)
    end
end

ops.listen = function(r)
    if #listeners >= 4 then
        local i = r.int(#listeners)
        local entry = table.remove(listeners, i)
        try('removeEventListener(' .. entry.name .. ')', dispatcher.removeEventListener, dispatcher, entry.listener)
        return
    end
    local listener
    local kind = r.int(4)
    if kind == 1 then
        local a, b = bodyIn(r), bodyIn(r)
        if a and b then listener = bt.EventListenerPhysicsContactWithBodies:create(a, b) end
    elseif kind == 2 then
        listener = bt.EventListenerPhysicsContactWithGroup:create(r.range(-2, 2))
    end
    listener = listener or bt.EventListenerPhysicsContact:create()
    for phase, code in ipairs({CONTACT_BEGIN, CONTACT_PRESOLVE, CONTACT_POSTSOLVE, CONTACT_SEPARATE}) do
        if phase == 1 or r.chance(0.4) then
            listener:registerScriptHandler(handler(r, ({'begin', 'preSolve', 'postSolve', 'separate'})[phase]), code)
        end
    end
    named(listener, 'listener')
    local level = pickLevel(r)
    local on = level and alive(level.floor) and r.chance(0.5) and level.floor
    if on then
        try(string.format('%s on %s', nameOf(listener), nameOf(on)),
            dispatcher.addEventListenerWithSceneGraphPriority, dispatcher, listener, on)
    else
        try(nameOf(listener) .. ' with fixed priority', dispatcher.addEventListenerWithFixedPriority, dispatcher,
            listener, r.int(3))
    end
    listeners[#listeners + 1] = {listener = listener, name = nameOf(listener)}
end

ops.timer = function(r)
    if #timers >= 3 then return end
    local own = newRandom(r.next())
    local ticks = r.range(3, 30)
    local entry = {}
    counters.timer = (counters.timer or 0) + 1
    entry.name = 'timer' .. counters.timer
    log(entry.name .. ' scheduled for ' .. ticks .. ' frames')
    entry.id = scheduler:scheduleScriptFunc(function()
        if not running then return end
        local saved = where
        where = entry.name
        ticks = ticks - 1
        if ticks <= 0 then
            log(entry.name .. ' ends')
            scheduler:unscheduleScriptEntry(entry.id)
            entry.id = nil
        elseif nestedOps == 0 and own.chance(0.5) then
            runOp(own, entry.name)
        end
        where = saved
    end, 0, false)
    timers[#timers + 1] = entry
end

-- ---- the weights ----

local weights = {
    {10, 'addNode'}, {5, 'removeNode'}, {3, 'restoreNode'}, {4, 'moveNode'}, {3, 'swapBody'},
    {4, 'takeBodyOut'}, {3, 'putBodyBack'}, {8, 'tweakBody'}, {5, 'tweakNode'}, {5, 'shapes'},
    {9, 'addJoint'}, {8, 'changeJoint'}, {5, 'world'}, {4, 'query'}, {3, 'scene'}, {1, 'keepLevel'},
    {2, 'listen'}, {2, 'timer'},
}
-- Inside a handler, a timer or a query: what games do there (no new listeners or timers).
local nestedWeights = {
    {4, 'addNode'}, {6, 'removeNode'}, {3, 'moveNode'}, {2, 'swapBody'}, {4, 'takeBodyOut'}, {2, 'putBodyBack'},
    {5, 'tweakBody'}, {2, 'tweakNode'}, {3, 'shapes'}, {4, 'addJoint'}, {6, 'changeJoint'}, {3, 'world'},
    {1, 'query'}, {3, 'scene'},
}

runOp = function(r, context)
    local list = context == 'main' and weights or nestedWeights
    local name = r.weighted(list)[2]
    nestedOps = nestedOps + (context == 'main' and 0 or 1)
    local ok, err = pcall(ops[name], r)
    nestedOps = nestedOps - (context == 'main' and 0 or 1)
    if not ok then log(name .. ' raised: ' .. tostring(err):gsub('\n.*', '')) end
end

-- ---- the checks after every frame ----

local function fail(text)
    log('CHECK FAILED: ' .. text)
    error(string.format('seed %d, frame %d: %s', seed, frame, text), 0)
end

local function collectBodies(node, into)
    local body = node:getPhysicsBody()
    if body then into[#into + 1] = {body = body, node = node} end
    for _, child in ipairs(node:getChildren()) do collectBodies(child, into) end
end

local function contains(list, value)
    for _, v in ipairs(list) do
        if v == value then return true end
    end
    return false
end

local function check()
    local worlds = {}
    for _, level in ipairs(liveLevels()) do worlds[#worlds + 1] = level.world end
    for _, level in ipairs(levels) do
        if aliveScene(level) then
            local world = level.world
            if world:getScene() ~= level.scene then fail(nameOf(world) .. ' answers another scene') end
            local onNodes = {}
            collectBodies(level.scene, onNodes)
            local inWorld = world:getAllBodies()
            for _, entry in ipairs(onNodes) do
                local body = entry.body
                if body:getNode() ~= entry.node then fail(nameOf(body) .. ' names another node') end
                if not out[body] and not contains(inWorld, body) then
                    fail(string.format('%s on %s in %s is not in its world', nameOf(body), nameOf(entry.node), level.name))
                end
            end
            for _, body in ipairs(inWorld) do
                if body:getWorld() ~= world then fail(nameOf(body) .. ' of ' .. nameOf(world) .. ' names another world') end
                local node = body:getNode()
                if not node or node:getScene() ~= level.scene then
                    fail(string.format('%s is in %s but its node %s is not in %s', nameOf(body), nameOf(world), nameOf(node),
                        level.name))
                end
                for _, joint in ipairs(body:getJoints()) do
                    if joint:getBodyA() ~= body and joint:getBodyB() ~= body then
                        fail(string.format('%s lists %s, which does not join it', nameOf(body), nameOf(joint)))
                    end
                    local jw = joint:getWorld()
                    if jw and not contains(worlds, jw) then
                        fail(string.format('%s of %s names a world that is gone', nameOf(joint), nameOf(body)))
                    end
                end
            end
        end
    end
    for _, joint in ipairs(joints) do
        if alive(joint) then
            local world = joint:getWorld()
            local a, b = joint:getBodyA(), joint:getBodyB()
            if world then
                -- In both bodies' joints, or in neither: a joint removed while its world stepped is
                -- the world's until its next step, out of its bodies already (one of which may have
                -- died since: a body deletes the joints it still lists).
                local inA = a ~= nil and contains(a:getJoints(), joint)
                local inB = b ~= nil and contains(b:getJoints(), joint)
                if inA ~= inB or (inA and (not a or not b)) then
                    fail(string.format('%s of %s is in the joints of %s and not of %s', nameOf(joint), nameOf(world),
                        inA and nameOf(a) or nameOf(b), inA and nameOf(b) or nameOf(a)))
                end
            end
        end
    end
end

-- ---- the run ----

log(string.format('physics model: seed %d, %d frames, transitions: %s', seed, frameCount, transitions))
do
    if director:getRunningScene() then
        director:popToRootScene()
        testhost.frames(1)
    end
    local first = makeLevel(main)
    if director:getRunningScene() then director:replaceScene(first.scene) else director:runWithScene(first.scene) end
    testhost.frames(1)
end

for f = 1, frameCount do
    frame = f
    handlerBudget = 6
    where = 'main'
    for _ = 1, main.int(3) do runOp(main, 'main') end
    where = 'frame'
    testhost.frames(1)
    where = 'check'
    check()
    if f % 32 == 0 then
        levels = prune(levels, aliveScene)
        nodes = prune(nodes, alive)
        bodies = prune(bodies, alive)
        shapes = prune(shapes, alive)
        joints = prune(joints, alive)
    end
end

-- ---- the end: everything goes ----

frame = frameCount + 1
where = 'end'
running = false
log('the end: listeners, timers, kept nodes and levels go')
for _, entry in ipairs(listeners) do pcall(dispatcher.removeEventListener, dispatcher, entry.listener) end
for _, entry in ipairs(timers) do
    if entry.id then scheduler:unscheduleScriptEntry(entry.id) end
end
for _, node in ipairs(limbo) do node:release() end
for _, level in ipairs(kept) do level.scene:release() end
listeners, timers, limbo, kept = {}, {}, {}, {}
-- A transition still running ends first: the scene switch is not changed under one.
testhost.frames(30)
director:popToRootScene()
testhost.frames(2)
director:replaceScene(bt.Scene:create())
testhost.frames(12)
testhost.drain()
collectgarbage('collect')
for _, kind in ipairs({'levels', 'nodes', 'bodies', 'shapes', 'joints'}) do
    for _, object in ipairs(made[kind]) do
        local gone
        if kind == 'levels' then gone = not aliveScene(object) else gone = not alive(object) end
        if not gone then
            local node = kind == 'levels' and object.scene or object
            local facts = ''
            if node.getReferenceCount then
                facts = string.format(' (held %d times%s%s)', node:getReferenceCount(),
                    node.isRunning and node:isRunning() and ', running' or '',
                    node.getParent and node:getParent() and ', in ' .. nameOf(node:getParent()) or '')
            end
            fail(string.format('%s is still alive at the end%s', kind == 'levels' and object.name or nameOf(object), facts))
        end
    end
end
log(string.format('physics model: seed %d passed, %d operations', seed, opCount))
logFile:close()
