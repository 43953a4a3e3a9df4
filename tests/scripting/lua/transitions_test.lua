-- A Lua game changes scenes through transitions by the real host: a fade to a new scene becomes
-- the running scene, the two scenes hear their enter and exit events in the order the transition
-- drives them, the picture is black half-way, and creators answer nil for a scene no transition
-- can go to.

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
testhost.endScenes()
testhost.frames(2)
