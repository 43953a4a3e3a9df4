-- Scene changes around transitions as games make them, through the real host: a pause pushed and
-- popped while a transition plays, a second path to the scene a fade goes to, a pop to the root in
-- the frame of a push, a scene pushed from a handler of the hand-over. Each scene hears its calls
-- once and in order, the game runs on (the top runs, is shown, gets touches and updates), and every
-- scene is cleaned up once and freed.

local checks = require('checks')
local eq, ok = checks.eq, checks.ok

local director = bt.Director:getInstance()

-- A scene that notes its calls ("enter", ...; "(stopped)" after one heard while not running, but
-- for exit, which a stopped node hears) and counts its updates.
local function scene(name, log)
    local s = bt.Scene:create()
    s:setName(name)
    local record = {scene = s, events = {}, ticks = 0}
    s:registerScriptHandler(function(event)
        local stopped = event ~= 'exit' and event ~= 'cleanup' and not s:isRunning()
        record.events[#record.events + 1] = event .. (stopped and '(stopped)' or '')
        if log then log(event) end
    end)
    s:scheduleUpdateWithPriorityLua(function() record.ticks = record.ticks + 1 end, 0)
    return record
end

local function transition(kind, duration, to)
    if kind == 'TransitionPageTurn' then return bt[kind]:create(duration, to, false) end
    return bt[kind]:create(duration, to)
end

local function events(record) return table.concat(record.events, ' ') end

-- The game runs `top`: it is the running scene, runs, is shown, touches are on and it is updated.
local function runs(record, what)
    eq(director:getRunningScene():getName(), record.scene:getName(), what .. ': the running scene')
    eq(record.scene:isRunning(), true, what .. ': it runs')
    eq(record.scene:isVisible(), true, what .. ': it is shown')
    eq(director:getEventDispatcher():isEnabled(), true, what .. ': touches are on')
    local before = record.ticks
    testhost.frames(3)
    eq(record.ticks - before, 3, what .. ': it is updated')
end

local function start(name)
    local first = scene(name)
    director:replaceScene(first.scene)
    testhost.frames(2)
    return first
end

-- A pause pushed over a transition and popped again (the game going to the background and back):
-- the transition does not play again; its incoming scene runs. For every kind of transition.
for _, kind in ipairs({'TransitionSlideInR', 'TransitionShrinkGrow', 'TransitionFade', 'TransitionFlipX',
                       'TransitionZoomFlipAngular', 'TransitionRotoZoom', 'TransitionJumpZoom',
                       'TransitionCrossFade', 'TransitionPageTurn', 'TransitionProgressRadialCW',
                       'TransitionTurnOffTiles', 'TransitionSplitRows'}) do
    local title = start('title')
    local level = scene('level')
    director:replaceScene(transition(kind, 0.5, level.scene))
    testhost.frames(8)
    local pause = scene('pause')
    director:pushScene(pause.scene)
    testhost.frames(20)
    eq(level.scene:isRunning(), false, kind .. ': the level does not run under the pause')
    director:popScene()
    testhost.frames(1)
    runs(level, kind .. ' after the pause')
    eq(events(level), 'enter exitTransitionStart exit enter enterTransitionFinish', kind .. ': the level')
    eq(events(title), 'enter enterTransitionFinish exitTransitionStart exit cleanup', kind .. ': the title')
    eq(events(pause), 'enter enterTransitionFinish exitTransitionStart exit cleanup', kind .. ': the pause')
    eq(level.scene:getPositionX(), 0, kind .. ': the level in place')
    eq(level.scene:getScale(), 1, kind .. ': the level at its size')
end

-- The game switched to, by another path, while its own fade is in its first half (the fade hides
-- it there): it runs shown, entered once.
for _, how in ipairs({'replace', 'push'}) do
    local menu = start('menu')
    local game = scene('game')
    director:replaceScene(bt.TransitionFade:create(0.5, game.scene))
    testhost.frames(5)
    if how == 'replace' then director:replaceScene(game.scene) else director:pushScene(game.scene) end
    testhost.frames(1)
    runs(game, 'the game ' .. how .. 'd during its fade')
    eq(events(game), 'enter enterTransitionFinish', how .. ': the game entered once')
    eq(events(menu), 'enter enterTransitionFinish exitTransitionStart exit' .. (how == 'replace' and ' cleanup' or ''),
       how .. ': the menu')
    if how == 'push' then director:popScene(); testhost.frames(2) end
end

-- The scene a fade left is cleaned up once the fade is over, also when a pause was pushed over the
-- fade and popped: its cleanup handler stops its own timer.
for _, fadedPause in ipairs({false, true}) do
    local menu = scene('menu')
    local timer
    local menuTicks = 0
    menu.scene:registerScriptHandler(function(event)
        menu.events[#menu.events + 1] = event
        if event == 'cleanup' and timer then
            director:getScheduler():unscheduleScriptEntry(timer)
            timer = nil
        end
    end)
    director:replaceScene(menu.scene)
    testhost.frames(2)
    timer = director:getScheduler():scheduleScriptFunc(function() menuTicks = menuTicks + 1 end, 0, false)
    local game = scene('game')
    director:replaceScene(bt.TransitionFade:create(0.5, game.scene))
    testhost.frames(10)
    local pause = scene('pause')
    director:pushScene(fadedPause and bt.TransitionFade:create(0.2, pause.scene) or pause.scene)
    testhost.frames(20)
    director:popScene()
    testhost.frames(30)
    runs(game, 'the game after the pause')
    eq(events(menu), 'enter enterTransitionFinish exitTransitionStart exit cleanup', 'the menu is cleaned up')
    eq(timer, nil, 'the cleanup handler ran')
    menuTicks = 0
    testhost.frames(5)
    eq(menuTicks, 0, "the menu's timer stopped")
end

-- A second transition to the scene a running fade goes to: the scene enters and finishes its
-- entry once, never while stopped.
for _, kind in ipairs({'TransitionCrossFade', 'TransitionFade', 'TransitionSlideInR'}) do
    start('menu')
    local results = scene('results')
    director:replaceScene(bt.TransitionFade:create(0.5, results.scene))
    testhost.frames(8)
    director:replaceScene(bt[kind]:create(0.3, results.scene))
    testhost.frames(60)
    runs(results, kind .. ': the results')
    eq(events(results), 'enter enterTransitionFinish', kind .. ': the results entered once')
end

-- popToRootScene, or a pop to a level, in the frame of a push: the running level exits and is
-- cleaned up once; the pushed scene, which only the stack held, is cleaned up and freed; a level
-- handler that replaces the scene then finds every scene whole.
for _, shape in ipairs({'none', 'exit', 'cleanup'}) do
    for _, level2 in ipairs({false, true}) do
        local menu = start('menu')
        local replacement
        local level = scene('level', function(event)
            if event == shape and not replacement then
                replacement = scene('next')
                director:replaceScene(replacement.scene)
            end
        end)
        director:pushScene(level.scene)
        testhost.frames(2)
        local pause = scene('pause')
        checks.mark(pause.scene)
        director:pushScene(pause.scene)
        if level2 then director:popToSceneStackLevel(1) else director:popToRootScene() end
        testhost.frames(2)
        local what = shape .. (level2 and ', to level 1' or '')
        eq(events(level), 'enter enterTransitionFinish exitTransitionStart exit cleanup', what .. ': the level')
        eq(events(pause), 'cleanup', what .. ': the pushed pause')
        checks.freed(what .. ': the pushed pause', pause.scene)
        if replacement then
            runs(replacement, what .. ': the scene the handler asked for')
            eq(events(menu), 'enter enterTransitionFinish exitTransitionStart exit cleanup', what .. ': the menu')
        else
            runs(menu, what .. ': the menu')
        end
    end
end

-- A scene pushed from a handler of the hand-over (the incoming scene's enterTransitionFinish, the
-- outgoing scene's exit or cleanup): the level stops under it, and is entered once after the pop.
for _, case in ipairs({{'level', 'enterTransitionFinish'}, {'menu', 'exit'}, {'menu', 'cleanup'}}) do
    for _, kind in ipairs({'TransitionFade', 'TransitionSlideInL', 'TransitionCrossFade'}) do
        local who, when = case[1], case[2]
        local pushed = false
        local function pushTutorial(event)
            if event == when and not pushed then
                pushed = true
                director:pushScene(scene('tutorial').scene)
            end
        end
        local menu = scene('menu', who == 'menu' and pushTutorial or nil)
        director:replaceScene(menu.scene)
        testhost.frames(2)
        local level = scene('level', who == 'level' and pushTutorial or nil)
        director:replaceScene(bt[kind]:create(0.3, level.scene))
        testhost.frames(40)
        local what = kind .. ", the " .. who .. "'s " .. when .. ' handler'
        eq(director:getRunningScene():getName(), 'tutorial', what .. ': the tutorial runs')
        eq(level.scene:isRunning(), false, what .. ': the level stopped under it')
        local before = level.ticks
        testhost.frames(5)
        eq(level.ticks, before, what .. ': the level is not updated under it')
        director:popScene()
        testhost.frames(1)
        runs(level, what .. ': the level after the pop')
        local entries = 0
        for _, event in ipairs(level.events) do entries = entries + (event == 'enter' and 1 or 0) end
        eq(entries, 2, what .. ': the level entered once more after the pop')
        ok(not events(level):find('stopped'), what .. ': no call while stopped: ' .. events(level))
    end
end
