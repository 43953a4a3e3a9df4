-- A Lua game changes scenes through transitions by the real host: a fade to a new scene becomes
-- the running scene, the two scenes hear their enter and exit events in the order the transition
-- drives them, the picture is black half-way, and creators answer nil for a scene no transition
-- can go to; a scene change before a transition's end ends it.

local checks = require('checks')
local eq = checks.eq

local director = bt.Director:getInstance()

-- The drawn colour at the middle of the window, each channel within 24 of the expected one.
local function middleIs(r, g, b, what)
    local frame = director:getOpenGLView():getFrameSize()
    local pr, pg, pb = testhost.pixel(math.floor(frame.width / 2), math.floor(frame.height / 2))
    if math.abs(pr - r) > 24 or math.abs(pg - g) > 24 or math.abs(pb - b) > 24 then
        error(string.format('%s: expected %d,%d,%d, got %d,%d,%d', what, r, g, b, pr, pg, pb), 2)
    end
end

-- What the scenes heard, as "name:event".
local events = {}

local function colouredScene(r, g, b, name)
    local scene = bt.Scene:create()
    scene:addChild(bt.LayerColor:create({r = r, g = g, b = b, a = 255}))
    scene:registerScriptHandler(function(event) events[#events + 1] = name .. ':' .. event end)
    return scene
end

local first = colouredScene(255, 0, 0, 'first')
if director:getRunningScene() then
    director:replaceScene(first)
else
    director:runWithScene(first)
end
testhost.frames(2)
eq(rawequal(director:getRunningScene(), first), true, 'the first scene runs')
middleIs(255, 0, 0, 'the first scene is drawn')

-- Nothing can go to the scene that runs, nor to no scene.
eq(bt.TransitionFade:create(0.5, first), nil, 'no fade to the running scene')
eq(bt.TransitionPageTurn:create(0.5, first, true), nil, 'no page turn to the running scene')
eq(bt.TransitionFlipX:create(0.5, first, 1), nil, 'no flip to the running scene')
eq(bt.TransitionCrossFade:create(-1, bt.Scene:create()), nil, 'no negative duration')

-- A fade of one second through black to a green scene.
local second = colouredScene(0, 255, 0, 'second')
local fade = bt.TransitionFade:create(1, second)
eq(tolua.type(fade), 'bt.TransitionFade', 'a fade')
events = {}
director:replaceScene(fade)
testhost.frames(1)
eq(rawequal(director:getRunningScene(), fade), true, 'the fade runs')
eq(table.concat(events, ' '), 'first:exitTransitionStart second:enter', 'the scenes as the fade starts')

-- Half-way the fade is opaque; the first scene has not exited yet.
testhost.frames(31)
middleIs(0, 0, 0, 'black half-way')
eq(first:isRunning(), true, 'the first scene runs until the fade exits')

testhost.frames(40)
eq(rawequal(director:getRunningScene(), second), true, 'the second scene runs after the fade')
eq(table.concat(events, ' '),
   'first:exitTransitionStart second:enter first:exit second:enterTransitionFinish first:cleanup',
   'each scene heard each call once, in order')
middleIs(0, 255, 0, 'the second scene is drawn')

-- A move-in built from its own parts: the move it makes, eased.
local third = bt.Scene:create()
local move = bt.TransitionMoveInL:create(0.25, third)
eq(tolua.type(move:action()), 'bt.MoveTo', 'the move-in moves to the origin')
eq(tolua.type(move:easeActionWithAction(bt.DelayTime:create(1))), 'bt.EaseOut', 'eased out')
director:replaceScene(move)
testhost.frames(30)
eq(rawequal(director:getRunningScene(), third), true, 'the move-in handed over')

-- A scene change while a transition runs ends it. A fade pushed over the menu is popped before its
-- end (a time-out back to the menu): the menu runs again, updated and drawn, and each scene hears
-- its exit and entry once. Replaced instead, the new scene runs, and the fade left behind never
-- hands over.
local menu = colouredScene(0, 0, 255, 'menu')
director:replaceScene(menu)
testhost.frames(2)
local ticks = 0
menu:scheduleUpdateWithPriorityLua(function() ticks = ticks + 1 end, 0)
director:pushScene(bt.TransitionFade:create(0.5, colouredScene(255, 255, 0, 'game')))
testhost.frames(20)  -- past the middle, where the fade hid the menu
events = {}
director:popScene()
testhost.frames(1)
eq(rawequal(director:getRunningScene(), menu), true, 'the menu popped to runs')
eq(menu:isRunning(), true, 'the menu popped to is entered')
eq(table.concat(events, ' '),
   'menu:exit game:exitTransitionStart game:exit game:cleanup menu:enter menu:enterTransitionFinish',
   'the fade left its scenes, the menu entered once')
ticks = 0
testhost.frames(10)
eq(ticks, 10, 'the menu is updated again')
middleIs(0, 0, 255, 'the menu is drawn')

local fade = bt.TransitionFade:create(0.5, colouredScene(255, 255, 0, 'game'))
director:pushScene(fade)
testhost.frames(10)
events = {}
local other = colouredScene(255, 0, 255, 'other')
director:replaceScene(other)
testhost.frames(60)
eq(rawequal(director:getRunningScene(), other), true, 'the scene replaced with runs')
eq(other:isRunning(), true, 'the scene replaced with is entered')
eq(table.concat(events, ' '),
   'menu:exit game:exitTransitionStart game:exit game:cleanup other:enter other:enterTransitionFinish',
   'the fade replaced before its end')
middleIs(255, 0, 255, 'the scene replaced with is drawn')
director:popScene()
testhost.frames(2)
eq(menu:isRunning(), true, 'the menu below runs again')
testhost.endScenes()
testhost.frames(2)
