-- A seeded random model of a game's scene changes, run by the Lua test host.
--
-- The game pushes, replaces and pops scenes, pops to the root or to a level of the stack and, in a
-- run's last script, ends the director; with no transition and with every kind of transition; from
-- frame timers, from every scene's handlers (enter, enterTransitionFinish, exitTransitionStart,
-- exit, cleanup) and from a pause scene's touch; and the application goes to the background (a
-- pause scene is pushed, as a game's background script does) and comes back, or goes inactive for
-- a few frames. The game also keeps scenes of its own (retain) and uses them again later, after
-- their cleanup too, makes scenes and transitions ahead that it uses later or never, and lets go
-- of what it kept. After every frame, and at every event a scene hears, the engine is checked
-- against a small model of the stack:
--   - the director's stack is the model's (a transition's entry may have become its incoming
--     scene: the transition ended);
--   - the top is the running scene; a transition on top plays, with touches off, its incoming and
--     outgoing scenes running; else the top runs, is shown, gets touches (a tap reaches it and no
--     other scene) and gets its scheduled updates; no other scene runs;
--   - each scene's calls alternate: enter, (enterTransitionFinish), exitTransitionStart, exit, with
--     no enterTransitionFinish and no second exit while stopped; a scene is entered only while the
--     stack or a transition it holds holds it, running when it hears enter and stopped at exit;
--   - a stay of a scene lasts from the stack taking it (a transition taking it along) to its
--     cleanup: each stay ends with one cleanup, after the last exit, by the end of the first
--     frame's switch in which neither the stack nor a transition the stack holds holds it any
--     more; a scene outside a stay hears no cleanup; what neither the stack nor the game keeps is
--     freed by the end of that frame, and at the end of the run every scene the run made is freed;
--   - a transition plays at most once, and one that plays with nothing over it and the game not
--     paused hands over within its duration and a few frames.
-- The sanitizers check the rest. A failure names the seed and the operations that led to it; the
-- same seed replays them.
--
-- SCENE_MODEL = {seed = N, frames = N, log = path, mayEnd = bool}: `mayEnd` lets the run end the
-- director at its close (only the last script of a host process: the director has no view after).

local cfg = SCENE_MODEL or {}
local seed = cfg.seed or 1
local frames = cfg.frames or 300
local director = bt.Director:getInstance()

-- ---- random choices of the run's own ----
local here = debug.getinfo(1, 'S').source:match('^@(.*/)') or './'
local rng = dofile(here .. '../seeded_random.lua')(seed * 7919 + 11)
local chance, pick, choose = rng.chance, rng.int, rng.pick

-- ---- the operation log ----
local frame = 0
local ops = {}
local logFile = cfg.log and io.open(cfg.log, 'a')
local function note(text)
    local line = string.format('seed %d frame %d: %s', seed, frame, text)
    ops[#ops + 1] = line
    if logFile then
        logFile:write(line, '\n')
        logFile:flush()
    end
end

-- A check that fails inside a handler cannot raise through the engine: the first failure is kept
-- and raised at the next step of the run.
local failure
local function fail(why)
    if failure then return end
    local from, lines = math.max(1, #ops - 80), {}
    for i = from, #ops do lines[#lines + 1] = ops[i] end
    failure = string.format('scene model, seed %d, frame %d: %s\nthe operations that led to it:\n%s', seed, frame, why,
                            table.concat(lines, '\n'))
    note('FAIL: ' .. why)
end
local function raiseFailure()
    if failure then error(failure, 0) end
end

-- ---- the scenes the run makes ----
local recs = {}    -- by id: every scene the run made
local alive = {}   -- the ids of those not yet seen freed, in the order made
local model = {stack = {}, kept = {}}  -- kept: the scenes the game holds (retained), by id
local finished = false  -- the run is over: handlers only note
local ending = false    -- the director is ending: nothing is compared with the model
local closing = false   -- the game makes no more changes of its own

local function recOf(object)
    if object == nil then return nil end
    local id = object.modelId
    return id and recs[id] or nil
end
local function nameOf(object)
    local rec = recOf(object)
    return rec and rec.name or (object and tolua.type(object) or 'nothing')
end
local function isAlive(rec) return rec.obj.alive ~= nil end

local kinds = {
    'TransitionFade', 'TransitionCrossFade', 'TransitionRotoZoom', 'TransitionJumpZoom', 'TransitionMoveInL',
    'TransitionMoveInR', 'TransitionMoveInT', 'TransitionMoveInB', 'TransitionSlideInL', 'TransitionSlideInR',
    'TransitionSlideInT', 'TransitionSlideInB', 'TransitionShrinkGrow', 'TransitionFlipX', 'TransitionFlipY',
    'TransitionFlipAngular', 'TransitionZoomFlipX', 'TransitionZoomFlipY', 'TransitionZoomFlipAngular',
    'TransitionTurnOffTiles', 'TransitionSplitCols', 'TransitionSplitRows', 'TransitionFadeTR', 'TransitionFadeBL',
    'TransitionFadeUp', 'TransitionFadeDown', 'TransitionPageTurn', 'TransitionProgress', 'TransitionProgressRadialCCW',
    'TransitionProgressRadialCW', 'TransitionProgressHorizontal', 'TransitionProgressVertical',
    'TransitionProgressInOut', 'TransitionProgressOutIn',
}
local durations = {0.05, 0.1, 0.2, 0.4}

local randomOp, pop  -- defined below; handlers call them

-- What the (reconciled) model stack holds: its scenes, and the scenes of its transitions, down the
-- chain of transitions that go from transitions.
local function heldIds()
    local held = {}
    for _, rec in ipairs(model.stack) do
        local r = rec
        while r do
            held[r.id] = true
            if not r.isTransition then break end
            if r.inRec then held[r.inRec.id] = true end
            r = r.outRec
        end
    end
    return held
end

-- The stack takes a scene (and a transition's scenes, down its chain): one not in a stay starts
-- one, which its cleanup ends.
local function take(rec)
    local r = rec
    while r do
        for _, s in ipairs({r, r.isTransition and r.inRec or nil}) do
            if not s.stay then s.stay, s.stays = true, s.stays + 1 end
        end
        if not r.isTransition then break end
        r = r.outRec
    end
end

-- The director's stack against the model's. A transition's entry that became its incoming scene
-- ended (handed over, or ended at once); the model follows.
local function reconcile(where)
    if ending or finished then return end
    local actual = testhost.sceneStack()
    if #actual ~= #model.stack then
        local names = {}
        for i, object in ipairs(actual) do names[i] = nameOf(object) end
        local wanted = {}
        for i, rec in ipairs(model.stack) do wanted[i] = rec.name end
        return fail(string.format('%s: the stack is [%s], the model has [%s]', where, table.concat(names, ' '),
                                  table.concat(wanted, ' ')))
    end
    for i, object in ipairs(actual) do
        local want = model.stack[i]
        if not rawequal(object, want.obj) then
            if want.isTransition and want.inRec and rawequal(object, want.inRec.obj) then
                model.stack[i] = want.inRec
                want.ended = true
                take(want.inRec)
            else
                return fail(string.format('%s: stack entry %d is %s, the model has %s', where, i, nameOf(object),
                                          want.name))
            end
        end
    end
end

-- A scene's handler: the call must follow the one before, and the game may change scenes here.
local function onEvent(rec, event)
    if finished then return end
    note(rec.name .. ' hears ' .. event)
    if failure then return end
    local running = rec.obj:isRunning()
    local state = rec.state
    if event == 'enter' then
        if state ~= 'stopped' then return fail(rec.name .. ' entered while ' .. state) end
        if not running then return fail(rec.name .. ' entered but does not run') end
        -- The switch enters what the stack asks for as it is now, after the handlers before.
        reconcile('at the entry of ' .. rec.name)
        if not ending and not heldIds()[rec.id] then return fail(rec.name .. ' entered though nothing holds it') end
        rec.state = 'entered'
    elseif event == 'enterTransitionFinish' then
        if state ~= 'entered' then return fail(rec.name .. ' finished its entry while ' .. state) end
        rec.state = 'finished'
    elseif event == 'exitTransitionStart' then
        if state ~= 'entered' and state ~= 'finished' then return fail(rec.name .. ' started its exit while ' .. state) end
        rec.state = 'leaving'
    elseif event == 'exit' then
        if state ~= 'leaving' then return fail(rec.name .. ' exited while ' .. state) end
        if running then return fail(rec.name .. ' still runs at its exit') end
        rec.state = 'stopped'
    elseif event == 'cleanup' then
        if state ~= 'stopped' then return fail(rec.name .. ' cleaned up while ' .. state) end
        if not rec.stay then
            return fail(rec.name .. (rec.stays > 0 and ' cleaned up twice in one stay'
                                     or ' cleaned up though the stack never took it'))
        end
        reconcile('at the cleanup of ' .. rec.name)
        if not ending and heldIds()[rec.id] then return fail(rec.name .. ' cleaned up while the stack holds it') end
        rec.stay = false
        -- Its updates and its touch listener went with it: a scene taken again later runs without them.
        rec.everCleaned = true
        rec.cleanups = rec.cleanups + 1
    end
    if not ending and chance(0.06) then randomOp(rec.name .. ' ' .. event .. ' handler') end
end

local nextId = 0
local function newRec(object, name, fields)
    nextId = nextId + 1
    local rec = fields
    rec.id, rec.obj, rec.name, rec.state, rec.cleanups = nextId, object, name .. nextId, 'stopped', 0
    rec.stay, rec.stays = false, 0
    object.modelId = nextId
    object.alive = true
    recs[nextId] = rec
    alive[#alive + 1] = nextId
    object:registerScriptHandler(function(event) onEvent(rec, event) end)
    return rec
end

local function newScene(name)
    local object = bt.Scene:create()
    local rec = newRec(object, name or 's', {isTransition = false, ticks = 0, touches = 0})
    object:addChild(bt.LayerColor:create({r = pick(255), g = pick(255), b = pick(255), a = 255}))
    object:scheduleUpdateWithPriorityLua(function() rec.ticks = rec.ticks + 1 end, 0)
    local listener = bt.EventListenerTouchOneByOne:create()
    listener:registerScriptHandler(function()
        rec.touches = rec.touches + 1
        if rec.isPause and not ending and not finished then
            note('tap on ' .. rec.name .. ': Resume')
            if model.stack[#model.stack] == rec and #model.stack > 1 then pop('tap on ' .. rec.name) end
        end
        return true
    end, 40)
    director:getEventDispatcher():addEventListenerWithSceneGraphPriority(listener, object)
    return rec
end

-- A transition to the scene, or nil when the engine refuses it (the scene runs already).
local function newTransition(inRec, kind)
    kind = kind or choose(kinds)
    local duration = choose(durations)
    local object
    if kind == 'TransitionPageTurn' then
        object = bt[kind]:create(duration, inRec.obj, chance(0.5))
    else
        object = bt[kind]:create(duration, inRec.obj)
    end
    if object == nil then
        note(string.format('%s:create(%s, %s) refused', kind, duration, inRec.name))
        return nil
    end
    local outRec = recOf(director:getRunningScene())
    return newRec(object, kind:gsub('^Transition', 't') .. ':', {isTransition = true, kind = kind, inRec = inRec,
                                                                  outRec = outRec, duration = duration})
end

-- ---- the game's operations, on the model and then on the engine ----
-- The model changes first: a handler the call runs at once is checked against the new stack.
local function push(rec, origin)
    note(string.format('%s: pushScene(%s)', origin, rec.name))
    take(rec)
    model.stack[#model.stack + 1] = rec
    director:pushScene(rec.obj)
end

local function replace(rec, origin)
    note(string.format('%s: replaceScene(%s)', origin, rec.name))
    take(rec)
    model.stack[math.max(1, #model.stack)] = rec
    director:replaceScene(rec.obj)
end

pop = function(origin)
    note(origin .. ': popScene()')
    table.remove(model.stack)
    director:popScene()
end

local function popTo(level, origin)
    note(string.format('%s: popToSceneStackLevel(%d)', origin, level))
    while #model.stack > level do table.remove(model.stack) end
    director:popToSceneStackLevel(level)
end

-- The game keeps a scene for later (a retain of its own), or lets go of one it kept.
local function keep(rec, origin)
    note(string.format('%s: keeps %s', origin, rec.name))
    rec.obj:retain()
    model.kept[rec.id] = rec
end

local function letGo(rec, origin)
    note(string.format('%s: lets go of %s', origin, rec.name))
    model.kept[rec.id] = nil
    rec.obj:release()
end

local function keptList(wantTransition)
    local list = {}
    for _, id in ipairs(alive) do
        local rec = model.kept[id]
        if rec and (wantTransition == nil or rec.isTransition == wantTransition) then list[#list + 1] = rec end
    end
    return list
end

-- A scene the game already has: one it keeps (taken before or never), else one the stack or a
-- transition holds, or one cleaned up that is still alive; the incoming scene of the transition
-- that plays (a second path of the game to the same scene) more often.
local function existing(wantTransition)
    local running = recOf(director:getRunningScene())
    if not wantTransition and running and running.isTransition and chance(0.5) and isAlive(running.inRec) then
        return running.inRec
    end
    local kept = keptList(wantTransition)
    if #kept > 0 and chance(0.4) then return choose(kept) end
    local candidates = {}
    for _, id in ipairs(alive) do
        local rec = recs[id]
        if rec.isTransition == wantTransition and isAlive(rec) then candidates[#candidates + 1] = rec end
    end
    return #candidates > 0 and choose(candidates) or nil
end

local function withTransition(rec, origin)
    local transition = newTransition(rec)
    if transition then return transition end
    note(origin .. ': no transition, the scene itself')
    return rec
end

randomOp = function(origin)
    if failure or ending or finished or closing then return end
    local depth = #model.stack
    local r = pick(110)
    if depth >= 7 and r <= 26 then r = 27 + pick(30) end  -- deep enough: no more pushes
    if r <= 14 then
        push(newScene(), origin)
    elseif r <= 26 then
        push(withTransition(newScene(), origin), origin)
    elseif r <= 40 then
        replace(newScene(), origin)
    elseif r <= 56 then
        replace(withTransition(newScene(), origin), origin)
    elseif r <= 66 then
        if depth > 1 then
            pop(origin)
        else
            replace(newScene(), origin)
        end
    elseif r <= 71 then
        popTo(1, origin)
    elseif r <= 76 then
        popTo(pick(depth + 1), origin)
    elseif r <= 84 then
        local rec = existing(false)
        if rec then replace(rec, origin) end
    elseif r <= 90 then
        local rec = existing(false)
        local transition = rec and newTransition(rec)
        if transition then replace(transition, origin) end
    elseif r <= 94 then
        local rec = existing(false)
        if rec and depth < 7 then push(rec, origin) end
    elseif r <= 97 then
        local rec = existing(true)
        if rec then replace(rec, origin) end
    elseif r <= 100 then
        local rec = existing(true)
        if rec and depth < 7 then push(rec, origin) end
    elseif r <= 103 then
        -- A scene made ahead (the next level while the menu shows): kept, used later or never.
        local rec = newScene('ahead')
        note(string.format('%s: makes %s ahead', origin, rec.name))
        keep(rec, origin)
    elseif r <= 105 then
        local rec = existing(false)
        if rec and not model.kept[rec.id] then keep(rec, origin) end
    elseif r <= 108 then
        local kept = keptList(nil)
        if #kept > 0 then letGo(choose(kept), origin) end
    else
        -- A transition made and not handed to the director (yet): kept for later, or dropped.
        local kept = keptList(false)
        local rec = (#kept > 0 and chance(0.5)) and choose(kept) or newScene('ahead')
        local transition = newTransition(rec)
        if transition then
            local kept = chance(0.5)
            note(string.format('%s: makes %s to %s, %s', origin, transition.name, rec.name, kept and 'kept' or 'dropped'))
            if kept then keep(transition, origin) end
        end
    end
end

-- ---- what is checked after every frame ----
local lastTotal = director:getTotalFrames()

-- A transition plays for its duration, and hands over within this many frames more (its actions
-- start in the frame after it came on, and the hand-over waits for the scheduler's next pass).
local handOverFrames = 4
-- Frames of the virtual clock: the host draws one every 1/60 s.
local frameSeconds = 1 / 60

-- What is alive after a frame: what the stack holds, what the game keeps, and the scenes of a
-- transition among those.
local function expectedAliveIds()
    local keep = heldIds()
    for id in pairs(model.kept) do keep[id] = true end
    -- A transition that lives keeps its two scenes; walked until nothing more is added.
    local grew = true
    while grew do
        grew = false
        for _, id in ipairs(alive) do
            local rec = recs[id]
            if keep[id] and rec.isTransition then
                for _, held in ipairs({rec.inRec, rec.outRec}) do
                    if held and not keep[held.id] then
                        keep[held.id], grew = true, true
                    end
                end
            end
        end
    end
    return keep
end

-- paused: the director was paused for the frame (no scheduler step); still: the frame's step
-- took no time (the first after a resume).
local function checkFrame(paused, still)
    if failure or ending or finished then return end
    local drawn = director:getTotalFrames() ~= lastTotal
    lastTotal = director:getTotalFrames()
    reconcile('after the frame')
    if failure then return end
    local top = model.stack[#model.stack]
    local running = recOf(director:getRunningScene())
    if running ~= top then
        return fail(string.format('the director runs %s, the top of the stack is %s', nameOf(director:getRunningScene()),
                                  top.name))
    end
    local touchesOn = director:getEventDispatcher():isEnabled()
    local expected = {[top.id] = 'finished'}
    if top.isTransition then
        if touchesOn then return fail('touches are on while ' .. top.name .. ' plays') end
        if top.stoppedPlaying then return fail(top.name .. ' plays a second time') end
        top.playing = true
        -- Nothing is over it (it is the top): it hands over in its time.
        if not paused and not still then top.playedFrames = (top.playedFrames or 0) + 1 end
        local limit = math.ceil(top.duration / frameSeconds - 1e-6) + handOverFrames
        if (top.playedFrames or 0) > limit then
            return fail(string.format('%s still plays %d frames after it began, past its %g s and %d frames more', top.name,
                                      top.playedFrames, top.duration, handOverFrames))
        end
        expected[top.inRec.id] = 'entered'
        if top.outRec then expected[top.outRec.id] = 'leaving' end
    else
        if not touchesOn then return fail('touches are off with ' .. top.name .. ' running') end
        if not top.obj:isVisible() then return fail(top.name .. ' runs hidden') end
    end
    for _, id in ipairs(alive) do
        local rec = recs[id]
        if isAlive(rec) then
            local runs = rec.obj:isRunning()
            local want = expected[id]
            if runs ~= (want ~= nil) then
                return fail(string.format('%s %s', rec.name, runs and 'runs, though not the top nor a scene of the transition that plays'
                                                                  or 'does not run, though ' .. (rec == top and 'the top' or 'a scene of the transition that plays')))
            end
            if want and rec.state ~= want and not (want == 'entered' and rec.state == 'finished') then
                return fail(string.format('%s is %s, %s was expected', rec.name, rec.state, want))
            end
            if rec.isTransition and rec.playing and rec ~= top then rec.stoppedPlaying = true end
            -- Scheduled updates run for the scenes that ran after the frame before, and only those.
            if not rec.isTransition and drawn and not rec.everCleaned then
                local ticked = rec.ticks - (rec.ticksBefore or 0)
                local due = (rec.ranBefore and not paused) and 1 or 0
                if ticked ~= due then
                    return fail(string.format('%s was updated %d times in a frame, %d expected', rec.name, ticked, due))
                end
            end
            rec.ticksBefore, rec.ranBefore = rec.ticks, runs
        end
    end
    -- A stay ends with the cleanup the frame's switch sends once nothing holds the scene.
    local held = heldIds()
    for id = 1, nextId do
        local rec = recs[id]
        if rec.stay and not held[id] then
            return fail(string.format('%s is held by nothing, but has not heard its cleanup (%s, %s)', rec.name, rec.state,
                                      isAlive(rec) and 'alive' or 'freed'))
        end
    end
    -- What neither the stack nor the game holds any more is freed by the end of the frame.
    local keep = expectedAliveIds()
    local stillAlive = {}
    for _, id in ipairs(alive) do
        local rec = recs[id]
        if isAlive(rec) then
            if not keep[id] then
                return fail(string.format('%s is still alive, though nothing holds it (%s, %d cleanups)', rec.name,
                                          rec.state, rec.cleanups))
            end
            stillAlive[#stillAlive + 1] = id
        end
    end
    alive = stillAlive
end

-- A tap in the middle of the window: with no transition playing, the top's listener hears it and
-- no other scene's.
local function tap()
    if failure or ending or finished then return end
    local top = model.stack[#model.stack]
    local before = {}
    for _, id in ipairs(alive) do before[id] = recs[id].touches end
    local size = director:getWinSize()
    note('tap')
    testhost.fingers('began', {1, size.width / 2, size.height / 2})
    testhost.fingers('ended', {1, size.width / 2, size.height / 2})
    if failure then return end
    local playing = top.isTransition
    for _, id in ipairs(alive) do
        local rec = recs[id]
        if not rec.isTransition and before[id] and not rec.everCleaned then
            local heard = rec.touches - before[id]
            local due = (rec == top and not playing) and 1 or 0
            if heard ~= due then
                return fail(string.format('a tap reached %s %d times, %d expected', rec.name, heard, due))
            end
        end
    end
end

-- The director's next frame takes no time: after a resume, or the animation started again.
local stillFrame = false

local function oneFrame(paused)
    frame = frame + 1
    local still = stillFrame and not paused
    if not paused then stillFrame = false end
    testhost.frames(1)
    raiseFailure()
    checkFrame(paused, still)
    raiseFailure()
end

-- The application leaves and comes back: the game's background script pushes its pause scene
-- (sometimes with a fade), the frame loop stops, and starts again on the way back.
local function background()
    note('the application goes to the background')
    director:pause()
    local pause = newScene('pause')
    pause.isPause = true
    push(chance(0.3) and withTransition(pause, 'background script') or pause, 'background script')
    director:stopAnimation()
    local before = director:getTotalFrames()
    for _ = 1, pick(3) do testhost.frames(1) end
    if director:getTotalFrames() ~= before then fail('frames were drawn in the background') end
    note('the application comes back')
    director:startAnimation()
    director:resume()
    stillFrame = true
end

-- ---- the run ----
local function start()
    note('start')
    director:popToRootScene()
    local first = newScene('first')
    replace(first, 'start')
    model.stack = {first}
    -- The scene the host ran before is not the run's; from here every scene is.
    oneFrame(false)
end

local timerId
local function run()
    start()
    timerId = director:getScheduler():scheduleScriptFunc(function()
        if chance(0.12) then randomOp('frame timer') end
        if chance(0.03) then randomOp('frame timer') end
    end, 0, false)
    for _ = 1, frames do
        local r = pick(1000)
        if r <= 12 then
            background()
            oneFrame(false)
        elseif r <= 20 then
            note('the application goes inactive')
            director:pause()
            for _ = 1, pick(3) do oneFrame(true) end
            note('active again')
            director:resume()
            stillFrame = true
        elseif r <= 110 then
            tap()
            raiseFailure()
        end
        oneFrame(false)
    end
    director:getScheduler():unscheduleScriptEntry(timerId)
    timerId = nil
    closing = true

    if cfg.mayEnd and chance(0.5) then
        -- The game ends: every scene leaves the stage and is cleaned up once, with the director.
        note('the game ends the director')
        ending = true
        if chance(0.5) then director['end'](director) else director:popToSceneStackLevel(0) end
        testhost.frames(1)
        for _, rec in ipairs(keptList(nil)) do letGo(rec, 'close') end
    else
        -- Back to a title scene of its own; the run's scenes all go, those it kept too.
        note('the game goes back to its title')
        popTo(1, 'close')
        local title = newScene('title')
        replace(title, 'close')
        for _, rec in ipairs(keptList(nil)) do letGo(rec, 'close') end
        for _ = 1, 3 do oneFrame(false) end
        finished = true
    end
    finished = true
    raiseFailure()
    testhost.drain()
    collectgarbage('collect')
    for id = 1, nextId do
        local rec = recs[id]
        local isTitle = rec.name:find('^title') ~= nil
        if isAlive(rec) and not isTitle then
            error(string.format('scene model, seed %d: %s was not freed at the end of the run (state %s)', seed, rec.name,
                                rec.state), 0)
        end
        if rec.stay and not isTitle then
            error(string.format('scene model, seed %d: %s was not cleaned up at the end of its stay', seed, rec.name), 0)
        end
    end
end

local ok, err = pcall(run)
finished = true
-- An ended director took its timers with it.
if timerId and not ending then director:getScheduler():unscheduleScriptEntry(timerId) end
if logFile then logFile:close() end
if not ok then error(err, 0) end
release_print(string.format('scene model: seed %d, %d frames, %d scenes made', seed, frame, nextId))
