-- The older layouts' UI actions from scripts: key frames make their eased actions (a custom curve
-- without its parameters runs straight), an action object runs its completion callback on the
-- director's ticks, and the manager answers nil for actions it does not hold.

local checks = require('checks')
local eq, near = checks.eq, checks.near

for _, name in ipairs({'ActionFrame', 'ActionMoveFrame', 'ActionScaleFrame', 'ActionRotationFrame',
                       'ActionFadeFrame', 'ActionTintFrame', 'ActionObject', 'ActionManagerEx'}) do
    eq(type(bts[name]), 'table', 'the class ' .. name)
end

-- The state an action leaves a fresh node in at `percent`.
local function applied(action, percent)
    local node = bt.Node:create()
    action:startWithTarget(node)
    action:update(percent)
    return node
end

-- ---- key frames ----

-- Scripts cannot give easing parameters, so the custom curve has none of its four values.
local move = bts.ActionMoveFrame:create()
move:setPosition({x = 100, y = 40})
move:setEasingType(-1)
local eased = move:getAction(1)
eq(tolua.type(eased), 'bt.EaseBezierAction', 'the custom curve')
local half = applied(eased, 0.5)
near(half:getPositionX(), 50, 'a custom curve without parameters runs straight')
near(half:getPositionY(), 20, 'in both directions')
move:setEasingType(31)
eq(tolua.type(move:getAction(1)), 'bt.MoveTo', 'an unknown easing type is no ease')

local from = bts.ActionRotationFrame:create()
from:setRotation(30)
local to = bts.ActionRotationFrame:create()
to:setRotation(90)
near(applied(to:getAction(1, from), 1):getRotation(), 60, 'after another rotation: by the difference')
near(applied(to:getAction(1), 1):getRotation(), 90, 'alone: to the angle')

local fade = bts.ActionFadeFrame:create()
fade:setOpacity(300)
eq(fade:getOpacity(), 300, 'the opacity as given')
eq(applied(fade:getAction(1), 1):getOpacity(), 44, 'the fade goes to its low byte')

-- ---- an action object on the director's ticks ----

local object = bts.ActionObject:create()
object:retain()
object:setName('idle')
object:setLoop(true)
local rounds = 0
object:play(bt.CallFunc:create(function() rounds = rounds + 1 end))
eq(object:isPlaying(), true, 'playing')
-- The first tick starts the check; a looping object without nodes then completes on every tick.
testhost.frames(4)
eq(rounds, 3, 'one round per tick')
object:stop()
testhost.frames(2)
eq(rounds, 3, 'stopped')
eq(object:isPlaying(), false, 'not playing')
object:release()

-- ---- the manager ----

local manager = bts.ActionManagerEx:getInstance()
eq(tolua.type(manager), 'bts.ActionManagerEx', 'the process-wide manager')
eq(manager:getActionByName('ui/menu.json', 'open'), nil, 'no list for the file')
eq(manager:playActionByName('menu.json', 'open'), nil, 'nothing to play')
eq(manager:stopActionByName('menu.json', 'open'), nil, 'nothing to stop')
manager:releaseActions()
