-- A seeded random model of how games use physics, run by the Lua test host through a small wrapper
-- that sets PHYSICS_MODEL = {seed = n, frames = n, log = path, transitions = 'all' | 'safe' | 'none',
-- trace = true (the log also says each change of the model's account)}.
--
-- Levels are scenes with a physics world: a floor, balls and boxes piled on it on nodes (some inside
-- plain container nodes), joints between them, contact listeners (one hears every phase of every
-- level). Between frames, from contact handlers (begin, pre-solve, post-solve, separate), from frame
-- timers and from query callbacks, the model adds and removes nodes, bodies, shapes and joints,
-- moves them between levels, changes the director's scene (replace, push, pop, with and without
-- transitions), changes the worlds' settings and queries them. It keeps its own account of where
-- the bodies it took out and the joints it made must be, and checks the engine against it after
-- each call that adds or removes them and after every frame, with each live world's bodies being
-- the ones on its scene's nodes; a kind of call that raised every time fails the seed, and at the
-- end every level, node, body, shape and joint is freed. A sanitizer report ends the host, and
-- with it the run. Each seed ends with a line counting its contact handler calls, those that acted
-- and the scene changes they made.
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
-- Each level's world, to the level.
local levelOfWorld = {}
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

local function contains(list, value)
    for _, v in ipairs(list) do
        if v == value then return true end
    end
    return false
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
    node:setPosition(r.float(60, 900), r.float(20, 160))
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
    levelOfWorld[level.world] = level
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
    -- A pile: its bodies touch one another and the floor from the first steps.
    local x = r.float(100, 860)
    for i = 1, r.range(2, 5) do
        local node = newNode(r, true)
        node:setPosition(x + r.float(-20, 20), 10 + 22 * i)
        scene:addChild(node)
    end
    return level
end

-- ---- operations ----
--
-- Each takes a random stream and logs what it does before doing it; what it does runs under
-- pcall (a script error is a possible answer to a call on an object the model no longer has).

local ops = {}

-- How often each kind of call was made and how often it raised, by the name of what it calls: a
-- call that raises every time (a wrong argument count, a name that is not bound) never reaches the
-- engine, and the model would go on testing nothing with it.
local tally = {}
local function tallied(key, ok)
    local entry = tally[key]
    if not entry then
        entry = {calls = 0, raised = 0}
        tally[key] = entry
    end
    entry.calls = entry.calls + 1
    if not ok then entry.raised = entry.raised + 1 end
end

local function try(description, fn, ...)
    log(description)
    local ok, err = pcall(fn, ...)
    if not ok then log('  raised: ' .. tostring(err):gsub('\n.*', '')) end
    tallied(description:match(':(%a+)') or description:match('^(%a+)%(') or description:gsub('%d+', ''), ok)
    return ok
end

-- ---- what the model expects ----
--
-- The model keeps its own account of what its calls asked for, and checks the engine against it
-- after each call that adds or removes a body or a joint and after every frame: the bodies a
-- script took out of their worlds (out, above), and where each joint it made is. The account
-- follows what the README promises and the engine's headers say: a body leaves its world's lists
-- at once, also while the world steps; a joint a world is asked to add enters it at the world's
-- next update; one asked to leave while its world is locked (in a contact handler, or in a query
-- callback) leaves its bodies' lists at once and the world at its next update, deleted then when
-- asked; a body that leaves a world deletes its joints there, and a joint out of every world lives
-- while one of its bodies does.

local failure
local function fail(text)
    if failure then error(failure, 0) end
    log('CHECK FAILED: ' .. text)
    failure = string.format('seed %d, frame %d: %s', seed, frame, text)
    error(failure, 0)
end

-- A call made in a contact handler or a query callback finds that world locked.
local locks = {}
local function locked(world)
    return (locks[world] or 0) > 0
end
local function withLock(world, fn, ...)
    if not world then return fn(...) end
    locks[world] = (locks[world] or 0) + 1
    local ok, err = pcall(fn, ...)
    locks[world] = locks[world] - 1
    if not ok then error(err, 0) end
end

-- Updates. A world's update takes out the joints asked to leave (and then puts in those asked to
-- enter), flushes its bodies (one that left while the world was locked leaves the space now, and
-- the separate handlers of its contacts run), puts in the joints asked to enter since, and steps,
-- where the other handlers run. What is asked before an update reaches the world in it; what a
-- handler asks in the step, at the next update; what a separate handler asks in the body flush,
-- in this update or the next. A separate handler that no other handler of the update came before
-- may run in either: for it, and for what the update was to bring in before it, the account keeps
-- both outcomes, and the checks keep the one the engine shows.
--
-- Moments: `epoch` goes up before and after each frame and at each world:step the model makes; a
-- frame runs its timers, then the running level's world updates (at epoch + 0.25), and what its
-- handlers ask is stamped epoch + 0.5.
local epoch, inFrame = 0, false
local updatedAt = {}
local handlerPhases = {begin = true, preSolve = true, postSolve = true, separate = true}
-- What the handlers did, for the seed's summary.
local handlerCalls, handlerActs, handlerSceneChanges = 0, 0, 0
-- The update under way (in a frame, or in a world:step of the model): {world, moment, proven,
-- seen}, proven once a handler of its step ran, seen once one of its handlers ran.
local update

local function stamp()
    if inFrame and handlerPhases[where] then return epoch + 0.5 end
    return epoch
end

local function worldOfRunningLevel()
    local runningScene = director:getRunningScene()
    for _, level in ipairs(levels) do
        if aliveScene(level) and level.scene == runningScene then return level.world end
    end
end

-- What a pass of checks asks the engine again and again (whether an object lives, a body's joint
-- list), asked once: nothing changes in the engine while the checks run.
local memo
local function lives(object)
    if not memo then return alive(object) end
    local known = memo[object]
    if known == nil then
        known = alive(object)
        memo[object] = known
    end
    return known
end
local function lists(body, joint)
    if not lives(body) then return false end
    local set_ = memo and memo.lists[body]
    if not set_ then
        set_ = {}
        for _, j in ipairs(body:getJoints()) do set_[j] = true end
        if memo then memo.lists[body] = set_ end
    end
    return set_[joint] == true
end
local function memoized(fn, ...)
    memo = {lists = {}}
    local ok, err = pcall(fn, ...)
    memo = nil
    if not ok then error(err, 0) end
end

local function worldAlive(world)
    if world == nil then return false end
    local level = levelOfWorld[world]
    return level ~= nil and lives(level.scene)
end

-- joint -> {joint, a, b, hyps = {...}, touched}: each hypothesis {state, world, since, from,
-- fromSince, destroy, doomed, why}, usually one; `since` and `fromSince` are the moments the change
-- of `world` and of `from` was asked. The states:
--   fresh    made, in its bodies' joint lists and in no world
--   pending  world:addJoint asked (world), until that world's next update; `from` is the world the
--            joint is still leaving (it was in one that was locked), `doomed` when a body is gone
--   in       in `world`
--   leaving  taken out of `world` while that was locked, out of its bodies' lists, until the
--            world's next update; deleted then when `destroy`
--   free     out of every world and of its bodies' lists: it lives while one of its bodies does
--   dead     deleted
--   unknown  what the model does not follow, until the joint is gone: a removal walked a subtree
--            of several bodies while contact handlers changed them (which went first it cannot
--            say), or a joint leaving one world and waiting for another met a deletion or the end
--            of one of them
local account, accounted = {}, {}
local touchSerial = 0

local function describe(h)
    local w = nameOf(h.world)
    if h.state == 'fresh' then return 'made and in no world'
    elseif h.state == 'pending' then return 'added to ' .. w .. ', which has not updated since'
    elseif h.state == 'in' then return 'in ' .. w
    elseif h.state == 'leaving' then return 'taken out of ' .. w .. ' while it was locked, which has not updated since'
    elseif h.state == 'free' then return 'out of every world'
    elseif h.state == 'dead' then return 'deleted'
    end
    return 'unknown'
end

local function touch(e)
    touchSerial = touchSerial + 1
    e.touched = touchSerial
end

local function set(e, h, state, world, why)
    h.state, h.world, h.why = state, world, why or h.why
    if config.trace then log(string.format('  account: %s %s (%s)', nameOf(e.joint), describe(h), h.why)) end
    touch(e)
    if state ~= 'pending' then h.from, h.doomed = nil, nil end
    if state ~= 'leaving' then h.destroy = nil end
    if state == 'pending' or state == 'leaving' then h.since = stamp() end
end

local function copy(h)
    local c = {}
    for k, v in pairs(h) do c[k] = v end
    return c
end

local function newJoint(joint, a, b)
    local e = {joint = joint, a = a, b = b, hyps = {{}}}
    set(e, e.hyps[1], 'fresh', nil, 'made')
    account[joint] = e
    accounted[#accounted + 1] = e
end

local function attached(h)
    return h.state == 'fresh' or h.state == 'pending' or h.state == 'in'
end

-- What happened to a hypothesis without a call of the model: its world updated, its world ended,
-- or its bodies died. `updated`: the world's update counts as come.
local function settle(e, h, updated)
    if h.state == 'dead' or h.state == 'unknown' then return end
    if h.state == 'pending' and h.from and (not worldAlive(h.from) or (updatedAt[h.from] or -1) > h.fromSince) then
        h.from = nil
    end
    -- A world updates only while it lives: an update known since came before its end.
    if (h.state == 'pending' or h.state == 'leaving') and (updated or (updatedAt[h.world] or -1) > h.since) then
        if h.state == 'leaving' then
            set(e, h, h.destroy and 'dead' or 'free', nil)
        elseif h.doomed then
            set(e, h, 'dead', nil, 'could not be made without its body')
        else
            set(e, h, 'in', h.world)
        end
    end
    local w = h.world
    if w and not worldAlive(w) then
        -- The world's end lets go of its joints as they were asked: those in it are deleted, one
        -- leaving it goes as asked, one waiting to enter it is its creator's again.
        if h.state == 'in' then set(e, h, 'dead', nil, 'deleted with ' .. nameOf(w))
        elseif h.state == 'leaving' then set(e, h, h.destroy and 'dead' or 'free', nil)
        elseif h.state == 'pending' then
            if h.from or h.doomed then set(e, h, 'unknown', nil) else set(e, h, 'fresh', nil) end
        end
    end
    local aLives, bLives = lives(e.a), lives(e.b)
    -- One added without a body waits for its world's update, which deletes it.
    if attached(h) and not h.doomed and not (aLives and bLives) then
        set(e, h, 'dead', nil, 'deleted with its body')
    elseif not aLives and not bLives then
        set(e, h, 'dead', nil, 'deleted with its last body')
    end
end

-- The hypotheses of an entry, each changed by fn(e, h); equal ones merge, and an unknown one
-- stands for all.
local function each(e, fn, ...)
    local hyps = e.hyps
    e.hyps = {}
    for _, h in ipairs(hyps) do
        settle(e, h)
        fn(e, h, ...)
    end
    local kept, seen = {}, {}
    for _, h in ipairs(e.hyps[1] and e.hyps or hyps) do
        if h.state == 'unknown' then
            e.hyps = {h}
            return
        end
        local key = table.concat({h.state, tostring(h.world), tostring(h.from), tostring(h.destroy), tostring(h.doomed),
            tostring(h.since), tostring(h.fromSince)}, ' ')
        if not seen[key] then
            seen[key] = true
            kept[#kept + 1] = h
        end
    end
    e.hyps = kept
end

-- world:removeJoint(joint, destroy) as asked, on one hypothesis.
local function removeJointFrom(e, h, world, destroy, why)
    if h.state == 'pending' and h.world == world then
        if h.from then
            -- Still leaving the world it was in: that world takes it out.
            local from = h.from
            set(e, h, 'in', from)
            return removeJointFrom(e, h, from, destroy, why)
        end
        set(e, h, destroy and 'dead' or 'free', nil, why)
    elseif (h.state == 'in' or h.state == 'leaving') and h.world == world then
        if locked(world) then
            local since = h.state == 'leaving' and h.since
            set(e, h, 'leaving', world, why)
            h.destroy = destroy
            h.since = since or h.since
        else
            set(e, h, destroy and 'dead' or 'free', nil, why)
        end
    elseif h.state == 'pending' and h.from == world then
        -- Still leaving `world` while it waits to enter another.
        if destroy then
            set(e, h, locked(world) and 'unknown' or 'dead', nil, why)
        else
            -- It goes on to the world it waits for, as any joint added there.
            local since = h.since
            set(e, h, 'pending', h.world, why)
            h.from, h.since = locked(world) and world or nil, since
        end
    elseif not destroy and h.world and (h.state == 'in' or h.state == 'leaving') then
        return removeJointFrom(e, h, h.world, false, why)
    end
end

local function keep(e, h)
    e.hyps[#e.hyps + 1] = h
end

local function expectRemoveJoint(e, world, destroy, why)
    each(e, function(_, h)
        removeJointFrom(e, h, world, destroy, why)
        keep(e, h)
    end)
end

-- world:addJoint(joint) as asked.
local function expectAddJoint(e, world, why)
    local bodyGone = not lives(e.a) or not lives(e.b)
    each(e, function(_, h)
        keep(e, h)
        if h.state == 'dead' or h.state == 'unknown' then return end
        if bodyGone and (h.state == 'in' or h.state == 'leaving') and h.world == world then
            return removeJointFrom(e, h, world, true, why)
        end
        if h.state == 'in' and h.world == world then return end
        if h.state == 'leaving' and h.world == world then return set(e, h, 'in', world, why) end
        if h.state == 'pending' and h.world == world then return end
        local from
        if (h.state == 'in' or h.state == 'leaving') and h.world ~= world then
            local old = h.world
            removeJointFrom(e, h, old, false, why)
            if h.state == 'leaving' then from = old end
        elseif h.state == 'pending' and h.from then
            if h.from == world and bodyGone then
                return set(e, h, locked(world) and 'unknown' or 'dead', nil, why)
            elseif h.from == world then
                -- Back to the world it was leaving, which keeps it.
                return set(e, h, 'in', world, why)
            end
            if locked(h.from) then from = h.from end
        end
        set(e, h, 'pending', world, why)
        h.from, h.fromSince, h.doomed = from, from and stamp(), bodyGone
    end)
end

-- A body leaves `world`: its joints there (and those waiting to enter it) are removed and deleted.
local function expectBodyLeaves(body, world, why)
    if not world then return end
    for _, e in ipairs(accounted) do
        if e.a == body or e.b == body then
            each(e, function(_, h)
                keep(e, h)
                if not attached(h) or (h.world ~= world and h.from ~= world) then return end
                if h.state == 'pending' and h.world ~= world then
                    -- Waiting to enter another world while still leaving this one, which deletes
                    -- it (at once, or at the first update of either world).
                    set(e, h, locked(world) and 'unknown' or 'dead', nil, why)
                else
                    removeJointFrom(e, h, world, true, why)
                end
            end)
        end
    end
end

-- joint:removeFormWorld(): out of the world it is in, else of the one it waits to enter.
local function expectRemoveFormWorld(e, why)
    each(e, function(_, h)
        local world
        if h.state == 'in' or h.state == 'leaving' then world = h.world
        elseif h.state == 'pending' then world = h.from or h.world end
        if world then removeJointFrom(e, h, world, false, why) end
        keep(e, h)
    end)
end

-- world:removeAllJoints(destroy): the joints in it, and those added to it that wait for its next
-- update, each as removeJoint takes it.
local function expectRemoveAllJoints(world, destroy, why)
    for _, e in ipairs(accounted) do
        each(e, function(_, h)
            keep(e, h)
            if (h.state == 'in' or h.state == 'leaving' or h.state == 'pending') and h.world == world then
                removeJointFrom(e, h, world, destroy, why)
            end
        end)
    end
end

-- A handler of `world` runs (in `phase`): in an update under way, a handler of any phase but
-- separate shows the step begun, where what the update was to bring in has come. A separate
-- handler before it may run in the body flush: the joints asked to leave have left, but those
-- asked to enter may not have come yet (they came with them when some were asked to leave), and
-- what it asks may come in this update or the next; the account keeps both. Answers the moment
-- what the handler asks is stamped with when it may run in the body flush.
local function placeHandler(world, phase)
    if not update or update.proven then return nil end
    if update.world == nil then update.world = worldOfRunningLevel() or false end
    if update.world ~= world then return nil end
    update.seen = true
    if phase ~= 'separate' then
        update.proven = true
        updatedAt[world] = math.max(updatedAt[world] or -1, update.moment)
        return nil
    end
    local before = update.moment
    local removals = false
    for _, e in ipairs(accounted) do
        for _, h in ipairs(e.hyps) do
            if h.state == 'leaving' and h.world == world and h.since < before then removals = true end
        end
    end
    for _, e in ipairs(accounted) do
        each(e, function(_, h)
            keep(e, h)
            if h.state == 'leaving' and h.world == world and h.since < before then
                settle(e, h, true)
            elseif h.state == 'pending' and h.from == world and h.fromSince < before then
                h.from = nil
            end
            if h.state == 'pending' and h.world == world and h.since < before then
                if removals then
                    settle(e, h, true)
                else
                    local brought = copy(h)
                    settle(e, brought, true)
                    keep(e, brought)
                end
            end
        end)
    end
    return stamp()
end

-- After a separate handler that may have run in `world`'s body flush (what it asked is stamped
-- `asked` or later): each change it asked of that world may also have come in this update.
local function unplace(world, asked, serial)
    local early = update.moment - 0.05
    for _, e in ipairs(accounted) do
        if e.touched > serial then
            local more = {}
            for _, h in ipairs(e.hyps) do
                local mine = (h.state == 'pending' or h.state == 'leaving') and h.since >= asked
                if mine and h.world == world then
                    local c = copy(h)
                    c.since = early
                    more[#more + 1] = c
                elseif h.state == 'pending' and h.from == world and h.fromSince >= asked then
                    local c = copy(h)
                    c.fromSince = early
                    more[#more + 1] = c
                end
            end
            for _, h in ipairs(more) do keep(e, h) end
        end
    end
end

-- Whether the engine shows the hypothesis: nil, or what differs.
local function differs(e, h)
    local joint = e.joint
    local name = nameOf(joint)
    local live = lives(joint)
    if h.state == 'dead' then
        if live then return string.format('%s is still there, though the model has it deleted (%s)', name, h.why) end
        return nil
    end
    if not live and h.state == 'unknown' then
        set(e, h, 'dead', nil, 'gone while the model could not follow it')
        return nil
    elseif not live then
        return string.format('%s is gone, though the model has it %s (%s; %s %s, %s %s)', name, describe(h), h.why,
            nameOf(e.a), lives(e.a) and 'lives' or 'is gone', nameOf(e.b), lives(e.b) and 'lives' or 'is gone')
    end
    if h.state == 'unknown' then return nil end
    local inA, inB = lists(e.a, joint), lists(e.b, joint)
    local listed = attached(h)
    for _, side in ipairs({{e.a, inA}, {e.b, inB}}) do
        if lives(side[1]) and side[2] ~= listed then
            return string.format('%s is %sin the joints of %s, though the model has it %s (%s)', name,
                side[2] and '' or 'not ', nameOf(side[1]), describe(h), h.why)
        end
    end
    local expected = h.world
    if h.state == 'pending' then expected = h.from end
    if h.state ~= 'leaving' and joint:getWorld() ~= expected then
        return string.format('%s names %s, though the model has it %s (%s)', name, nameOf(joint:getWorld()), describe(h),
            h.why)
    end
end

-- The hypotheses the engine shows stay; none: the check fails.
local function checkJoint(e)
    local shown, first = {}, nil
    for _, h in ipairs(e.hyps) do
        settle(e, h)
        local difference = differs(e, h)
        if difference then first = first or difference else shown[#shown + 1] = h end
    end
    if #shown == 0 then fail(first) end
    e.hyps = shown
end

local function dead(e)
    return #e.hyps == 1 and e.hyps[1].state == 'dead'
end

-- `worldOf`: each body in a live world's list, to that world.
local function checkOut(body, worldOf)
    if not out[body] or not lives(body) then return end
    local world = body:getWorld() or worldOf[body]
    if world then fail(string.format('%s, taken out of its world, is still in %s', nameOf(body), nameOf(world))) end
end

local function bodiesOfWorlds()
    local worldOf = {}
    for _, level in ipairs(levels) do
        if lives(level.scene) then
            for _, body in ipairs(level.world:getAllBodies()) do worldOf[body] = level.world end
        end
    end
    return worldOf
end

-- Runs a call that the model expects to change bodies or joints (expectations made before it),
-- then checks the entries it changed and the bodies it names. Contact handlers that a subtree's
-- removal runs between its bodies may change what the model expected of the later ones: the
-- entries changed meanwhile are then no longer followed.
local nestedCalls = 0

local function checkCall(serial, unsure, description, bodiesNamed)
    for _, e in ipairs(accounted) do
        if e.touched > serial then
            if unsure and not dead(e) then
                e.hyps = {{}}
                set(e, e.hyps[1], 'unknown', nil, description)
            else
                checkJoint(e)
            end
        end
    end
    if bodiesNamed then
        local worldOf = bodiesOfWorlds()
        for _, body in ipairs(bodiesNamed) do checkOut(body, worldOf) end
    end
end

local function tryExpecting(description, bodiesNamed, subtree, fn, ...)
    local serial, nestedBefore = touchSerial, nestedCalls
    local ok = try(description, fn, ...)
    memoized(checkCall, serial, subtree and nestedCalls ~= nestedBefore, description, bodiesNamed)
    return ok
end

local removeSubtree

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

-- A node leaves its parent: the bodies of its subtree leave their worlds, one after another.
local function subtreeBodies(node, into)
    local body = node:getPhysicsBody()
    if body then into[#into + 1] = body end
    for _, child in ipairs(node:getChildren()) do subtreeBodies(child, into) end
    return into
end

removeSubtree = function(description, node, fn, ...)
    local leaving = subtreeBodies(node, {})
    for _, body in ipairs(leaving) do expectBodyLeaves(body, body:getWorld(), description) end
    return tryExpecting(description, nil, #leaving > 1, fn, ...)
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
        removeSubtree(nameOf(node) .. ':removeFromParent()', node, node.removeFromParent, node)
    elseif how == 2 then
        removeSubtree(nameOf(node) .. ':removeFromParentAndCleanup(false)', node, node.removeFromParentAndCleanup, node,
            false)
    elseif how == 3 then
        local parent = node:getParent()
        removeSubtree(nameOf(parent) .. ':removeChild(' .. nameOf(node) .. ')', node, parent.removeChild, parent, node)
    else
        -- Kept aside, to be put back later (in this level or another).
        node:retain()
        limbo[#limbo + 1] = node
        removeSubtree(nameOf(node) .. ':removeFromParent() (kept)', node, node.removeFromParent, node)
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
    removeSubtree(nameOf(node) .. ':removeFromParent()', node, node.removeFromParent, node)
    clearOut(node)
    try(string.format('%s:addChild(%s)', nameOf(to.scene), nameOf(node)), to.scene.addChild, to.scene, node)
    node:release()
end

ops.swapBody = function(r)
    local node = pickAlive(r, nodes)
    if not node then return end
    local body = r.chance(0.8) and newBody(r) or nil
    local description = string.format('%s:setPhysicsBody(%s)', nameOf(node), nameOf(body))
    local old = node:getPhysicsBody()
    if old then expectBodyLeaves(old, old:getWorld(), description) end
    tryExpecting(description, nil, false, node.setPhysicsBody, node, body)
end

ops.takeBodyOut = function(r)
    local level = pickLevel(r)
    if not level then return end
    local world = level.world
    local inWorld = world:getAllBodies()
    if #inWorld == 0 then return end
    local how = r.int(5)
    if how == 5 then
        local description = nameOf(world) .. ':removeAllBodies()'
        for _, body in ipairs(inWorld) do
            markOut(body)
            expectBodyLeaves(body, world, description)
        end
        tryExpecting(description, inWorld, false, world.removeAllBodies, world)
        return
    end
    local body = r.pick(inWorld)
    if how == 1 then
        local description = string.format('%s:removeBody(%s)', nameOf(world), nameOf(body))
        markOut(body)
        expectBodyLeaves(body, world, description)
        tryExpecting(description, {body}, false, world.removeBody, world, body)
    elseif how == 2 then
        local description = nameOf(body) .. ':removeFromWorld()'
        markOut(body)
        expectBodyLeaves(body, world, description)
        tryExpecting(description, {body}, false, body.removeFromWorld, body)
    elseif how == 3 then
        -- By tag: the first body of the world with the tag goes, whichever it is.
        local tag = body:getTag()
        local description = string.format('%s:removeBody(tag %d)', nameOf(world), tag)
        for _, b in ipairs(inWorld) do
            if b:getTag() == tag then
                markOut(b)
                expectBodyLeaves(b, world, description)
                body = b
                break
            end
        end
        tryExpecting(description, {body}, false, world.removeBody, world, tag)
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
    if not change[2] then
        try(string.format('%s:%s()', nameOf(body), change[1]), body[change[1]], body)
        return
    end
    local value = change[2]()
    local text = type(value) == 'table' and string.format('{%.1f, %.1f}', value.x, value.y) or tostring(value)
    try(string.format('%s:%s(%s)', nameOf(body), change[1], text), body[change[1]], body, value)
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

local function addJoint(world, joint)
    local description = string.format('%s:addJoint(%s)', nameOf(world), nameOf(joint))
    expectAddJoint(account[joint], world, description)
    tryExpecting(description, nil, false, world.addJoint, world, joint)
end

local function removeJoint(world, joint, destroy, hit)
    local description = string.format('%s:removeJoint(%s, %s)%s', nameOf(world), nameOf(joint), tostring(destroy),
        hit and ' (hit)' or '')
    expectRemoveJoint(account[joint], world, destroy, description)
    tryExpecting(description, nil, false, world.removeJoint, world, joint, destroy)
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
    newJoint(joint, a, b)
    if r.chance(0.2) then joint:setCollisionEnable(false) end
    if r.chance(0.9) then addJoint(level.world, joint) end
end

ops.changeJoint = function(r)
    local joint = pickAlive(r, joints)
    if not joint then return end
    local world = joint:getWorld()
    local how = r.int(9)
    if how == 1 and world then
        removeJoint(world, joint, r.chance(0.7))
    elseif how == 2 then
        -- Out of the world it is in, or else of the one it waits to enter.
        local description = nameOf(joint) .. ':removeFormWorld()'
        expectRemoveFormWorld(account[joint], description)
        tryExpecting(description, nil, false, joint.removeFormWorld, joint)
    elseif how == 3 and world then
        local destroy = r.chance(0.7)
        local description = string.format('%s:removeAllJoints(%s)', nameOf(world), tostring(destroy))
        expectRemoveAllJoints(world, destroy, description)
        tryExpecting(description, nil, false, world.removeAllJoints, world, destroy)
    elseif how == 4 then
        local enable = r.chance(0.5)
        try(string.format('%s:setEnable(%s)', nameOf(joint), tostring(enable)), joint.setEnable, joint, enable)
    elseif how == 5 then
        -- Added (again) to the world of its first body, or to any level's.
        local a = joint:getBodyA()
        local target = (a and a:getWorld() and r.chance(0.8)) and a:getWorld() or (pickLevel(r) or {}).world
        if target then addJoint(target, joint) end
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
        local steps = not locked(world) and not world:isAutoStep()
        local outer = update
        if steps then
            -- The world updates: what was asked of it before reaches it, but for a joint still
            -- leaving a world that is locked now, which waits for the next.
            epoch = epoch + 1
            update = {world = world, moment = epoch}
            for _, e in ipairs(accounted) do
                each(e, function(_, h)
                    keep(e, h)
                    if h.state == 'pending' and h.world == world and h.from and locked(h.from) then h.since = epoch end
                end)
            end
        end
        try(nameOf(world) .. ':step(1/60)', world.step, world, 1 / 60)
        if steps then updatedAt[world] = math.max(updatedAt[world] or -1, update.moment) end
        update = outer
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
            nestedCalls = nestedCalls + 1
            local saved = where
            where = 'query'
            withLock(world, runOp, own, 'query')
            where = saved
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
    local changed
    if how <= 2 then
        local scene = nextScene(r)
        local given, through = wrap(r, scene)
        changed = try(string.format('replaceScene(%s)%s', nameOf(scene), through), director.replaceScene, director, given)
    elseif how <= 4 then
        local scene = nextScene(r)
        local given, through = wrap(r, scene)
        changed = try(string.format('pushScene(%s)%s', nameOf(scene), through), director.pushScene, director, given)
        if changed then stackDepth = stackDepth + 1 end
    elseif how == 5 then
        changed = stackDepth > 1 and try('popScene()', director.popScene, director)
        if changed then stackDepth = stackDepth - 1 end
    else
        changed = stackDepth > 1 and try('popToRootScene()', director.popToRootScene, director)
        if changed then stackDepth = 1 end
    end
    if changed and handlerPhases[where] then handlerSceneChanges = handlerSceneChanges + 1 end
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
    local function act(contact, solve)
        local world = contact:getWorld()
        local asked = placeHandler(world, phase)
        local serial = touchSerial
        handlerActs = handlerActs + 1
        nestedCalls = nestedCalls + 1
        log(string.format('%s of %s and %s', phase, nameOf(contact:getShapeA()), nameOf(contact:getShapeB())))
        -- What was hit is what a game takes away.
        if own.chance(0.3) then
            local body = contact:getShapeA():getBody()
            local node = body and body:getNode()
            if node and own.chance(0.5) then
                removeSubtree(nameOf(node) .. ':removeFromParent() (hit)', node, node.removeFromParent, node)
            elseif body then
                for _, joint in ipairs(body:getJoints()) do
                    local world = joint:getWorld()
                    if world then removeJoint(world, joint, true, true) end
                end
            end
            -- And the level is over.
            if own.chance(0.25) then ops.scene(own) end
        else
            runOp(own, phase)
        end
        if solve and phase == 'preSolve' and own.chance(0.1) then solve:setRestitution(own.float(0, 1)) end
        if asked then unplace(world, asked, serial) end
    end
    return function(contact, solve)
        if not running then return true end
        handlerCalls = handlerCalls + 1
        if update and not update.proven and phase ~= 'separate' then placeHandler(contact:getWorld(), phase) end
        local saved = where
        where = phase
        if nestedOps == 0 and handlerBudget > 0 and own.chance(0.25) then
            handlerBudget = handlerBudget - 1
            -- The world steps, or a removal ends the contact: it is locked.
            withLock(contact:getWorld(), act, contact, solve)
        end
        where = saved
        -- False lets the bodies pass through each other until they part (from pre-solve too): a
        -- pile that let go of its floor would fall out of the level.
        return own.chance(phase == 'begin' and 0.9 or 0.995)
    end
end

-- A listener of some kind, some phases, on a level's floor or with a fixed priority; `every`: the
-- listener a game keeps for all its levels (every phase, a fixed priority), which stays to the end.
local function listen(r, every)
    local listener
    local kind = every and 4 or r.int(4)
    if kind == 1 then
        local a, b = bodyIn(r), bodyIn(r)
        if a and b then listener = bt.EventListenerPhysicsContactWithBodies:create(a, b) end
    elseif kind == 2 then
        listener = bt.EventListenerPhysicsContactWithGroup:create(r.range(-2, 2))
    end
    listener = listener or bt.EventListenerPhysicsContact:create()
    for phase, code in ipairs({CONTACT_BEGIN, CONTACT_PRESOLVE, CONTACT_POSTSOLVE, CONTACT_SEPARATE}) do
        if phase == 1 or every or r.chance(0.4) then
            listener:registerScriptHandler(handler(r, ({'begin', 'preSolve', 'postSolve', 'separate'})[phase]), code)
        end
    end
    named(listener, 'listener')
    local level = pickLevel(r)
    local on = not every and level and alive(level.floor) and r.chance(0.5) and level.floor
    if on then
        try(string.format('%s on %s', nameOf(listener), nameOf(on)),
            dispatcher.addEventListenerWithSceneGraphPriority, dispatcher, listener, on)
    else
        try(nameOf(listener) .. ' with fixed priority', dispatcher.addEventListenerWithFixedPriority, dispatcher,
            listener, r.int(3))
    end
    if every then return listener end
    listeners[#listeners + 1] = {listener = listener, name = nameOf(listener)}
end

ops.listen = function(r)
    if #listeners >= 4 then
        local i = r.int(#listeners)
        local entry = table.remove(listeners, i)
        try('removeEventListener(' .. entry.name .. ')', dispatcher.removeEventListener, dispatcher, entry.listener)
        return
    end
    listen(r, false)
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
    {9, 'addJoint'}, {8, 'changeJoint'}, {5, 'world'}, {4, 'query'}, {0.5, 'scene'}, {1, 'keepLevel'},
    {2, 'listen'}, {2, 'timer'},
}
-- Inside a handler, a timer or a query: what games do there (no new listeners or timers).
local nestedWeights = {
    {4, 'addNode'}, {6, 'removeNode'}, {3, 'moveNode'}, {2, 'swapBody'}, {4, 'takeBodyOut'}, {2, 'putBodyBack'},
    {5, 'tweakBody'}, {2, 'tweakNode'}, {3, 'shapes'}, {4, 'addJoint'}, {6, 'changeJoint'}, {3, 'world'},
    {1, 'query'}, {1, 'scene'},
}

runOp = function(r, context)
    local list = context == 'main' and weights or nestedWeights
    local name = r.weighted(list)[2]
    nestedOps = nestedOps + (context == 'main' and 0 or 1)
    local ok, err = pcall(ops[name], r)
    nestedOps = nestedOps - (context == 'main' and 0 or 1)
    if failure then error(failure, 0) end
    if not ok then log(name .. ' raised: ' .. tostring(err):gsub('\n.*', '')) end
    tallied('the operation ' .. name, ok)
end

-- ---- the checks after every frame ----

local function collectBodies(node, into)
    local body = node:getPhysicsBody()
    if body then into[#into + 1] = {body = body, node = node} end
    for _, child in ipairs(node:getChildren()) do collectBodies(child, into) end
end

local function checkFrame()
    local worldOf = {}
    for _, level in ipairs(levels) do
        if lives(level.scene) then
            local world = level.world
            local onNodes = {}
            collectBodies(level.scene, onNodes)
            local inWorld = world:getAllBodies()
            for _, body in ipairs(inWorld) do worldOf[body] = world end
            for _, entry in ipairs(onNodes) do
                local body = entry.body
                if body:getNode() ~= entry.node then fail(nameOf(body) .. ' names another node') end
                if not out[body] and worldOf[body] ~= world then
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
                if node:getPhysicsBody() ~= body then
                    fail(string.format('%s is in %s but its node %s carries %s', nameOf(body), nameOf(world), nameOf(node),
                        nameOf(node:getPhysicsBody())))
                end
                for _, joint in ipairs(body:getJoints()) do
                    if joint:getBodyA() ~= body and joint:getBodyB() ~= body then
                        fail(string.format('%s lists %s, which does not join it', nameOf(body), nameOf(joint)))
                    end
                end
            end
        end
    end
    for _, body in ipairs(bodies) do checkOut(body, worldOf) end
    -- A joint deleted is checked gone once, and no longer followed.
    local following = {}
    for _, e in ipairs(accounted) do
        checkJoint(e)
        if not dead(e) then following[#following + 1] = e end
    end
    accounted = following
end

local function check()
    memoized(checkFrame)
end

-- ---- the run ----

local gameListener

log(string.format('physics model: seed %d, %d frames, transitions: %s', seed, frameCount, transitions))
do
    -- A seed starts the same after another seed of the batch as it does alone (where the director
    -- starts, and its first frame steps by nothing): so its replay alone runs as it did.
    if director:getRunningScene() then
        director:popToRootScene()
    else
        director:runWithScene(bt.Scene:create())
    end
    testhost.frames(1)
    local first = makeLevel(main)
    gameListener = listen(main, true)
    director:replaceScene(first.scene)
    testhost.frames(1)
end

for f = 1, frameCount do
    frame = f
    handlerBudget = 2
    where = 'main'
    for _ = 1, main.int(3) do runOp(main, 'main') end
    where = 'frame'
    epoch, inFrame = epoch + 1, true
    update = {moment = epoch + 0.25}
    testhost.frames(1)
    inFrame = false
    -- The running level's world updated in the frame when its auto step was on.
    local stepped = update.world
    if stepped == nil then stepped = worldOfRunningLevel() end
    if stepped and (update.seen or stepped:isAutoStep()) then
        updatedAt[stepped] = math.max(updatedAt[stepped] or -1, update.moment)
    end
    update = nil
    -- A check that failed in a handler or a timer raised into the engine, which goes on.
    if failure then error(failure, 0) end
    where = 'check'
    check()
    -- What the next operations ask comes after this frame's step.
    epoch = epoch + 1
    if f % 32 == 0 then
        levels = prune(levels, aliveScene)
        nodes = prune(nodes, alive)
        bodies = prune(bodies, alive)
        shapes = prune(shapes, alive)
        joints = prune(joints, alive)
    end
end

for key, entry in pairs(tally) do
    if entry.calls >= 8 and entry.raised == entry.calls then
        fail(string.format('%s was called %d times and raised every time: it never reaches the engine', key, entry.calls))
    end
end

-- ---- the end: everything goes ----

frame = frameCount + 1
where = 'end'
running = false
log('the end: listeners, timers, kept nodes and levels go')
dispatcher:removeEventListener(gameListener)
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
log(string.format('physics model: seed %d passed, %d operations, %d contact handler calls, %d acted, %d scene changes from them',
    seed, opCount, handlerCalls, handlerActs, handlerSceneChanges))
logFile:close()
