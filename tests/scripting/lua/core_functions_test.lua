-- The hand-written script functions, called the way a game calls them: node setters with their two
-- argument forms, node events and updates, the scheduler's script entries, layer touch and keypad
-- input, and the event listeners with their script handlers. Input comes through the GL view
-- (testhost.fingers) and the director's event dispatcher (testhost.key).

local checks = require('checks')
local eq, near, errorOf = checks.eq, checks.near, checks.errorOf

local journal = {}
local function note(text) journal[#journal + 1] = text end
local function take()
    local joined = table.concat(journal, '|')
    journal = {}
    return joined
end

-- The exact count errors of the hand-written functions.
local node = bt.Node:create()
local layer = bt.Layer:create()
local countErrors = {
    {function() return node:setContentSize(1, 2, 3) end,
     'bt.Node:setContentSize has wrong number of arguments: 3, was expecting 1 \n'},
    {function() return node:setContentSize() end,
     'bt.Node:setContentSize has wrong number of arguments: 0, was expecting 1 \n'},
    {function() return node:setAnchorPoint(1, 2, 3) end,
     'bt.Node:setAnchorPoint has wrong number of arguments: 3, was expecting 1 \n'},
    {function() return node:getPosition(1, 2, 3) end,
     'bt.Node:getPosition function in Node has wrong number of arguments: 3, was expecting 0\n'},
    {function() return node:enumerateChildren('x') end,
     'enumerateChildren has wrong number of arguments: 1, was expecting 2 \n'},
    {function() return node:setAdditionalTransform({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}) end,
     'bt.Node:setAdditionalTransform has wrong number of arguments: 1, was expecting 1 \n'},
    {function() return node:registerScriptHandler() end,
     'bt.Node:registerScriptHandler has wrong number of arguments: 0, was expecting 1\n'},
    {function() return node:scheduleUpdateWithPriorityLua(function() end) end,
     'bt.Node:scheduleUpdateWithPriorityLua has wrong number of arguments: 1, was expecting 2\n'},
    {function() return bt.Scene:createWithPhysics(1) end,
     'bt.Scene:createWithPhysics has wrong number of arguments: 1, was expecting 0\n '},
    {function() return bt.Director:getInstance():getScheduler():scheduleScriptFunc(function() end, 1) end,
     'bt.Scheduler:scheduleScriptFunc has wrong number of arguments: 2, was expecting 3\n'},
    {function() return layer:registerScriptTouchHandler() end,
     'bt.Layer:registerScriptTouchHandler has wrong number of arguments: 0, was expecting 1\n'},
    {function() return layer:registerScriptTouchHandler(print, false, 0, true, 5) end,
     'bt.Layer:registerScriptTouchHandler has wrong number of arguments: 5, was expecting 1\n'},
    {function() return layer:setTouchEnabled() end,
     'bt.Layer:setTouchEnabled has wrong number of arguments: 0, was expecting 1\n'},
    {function() return layer:isTouchEnabled(true) end,
     'bt.Layer:isTouchEnabled has wrong number of arguments: 1, was expecting 0\n'},
    {function() return bt.EventListenerKeyboard:create(1) end,
     'bt.EventListenerKeyboard:create has wrong number of arguments: 1, was expecting 0\n'},
    {function() return bt.EventListenerTouchOneByOne:create():registerScriptHandler(print) end,
     'bt.EventListenerTouchOneByOne:registerScriptHandler has wrong number of arguments: 1, was expecting 2\n'},
    {function() return bt.EventListenerCustom:create('a') end,
     'bt.EventListenerCustom:create has wrong number of arguments: 1, was expecting 2\n'},
}
for i, case in ipairs(countErrors) do
    eq(errorOf(case[1]), case[2], 'count error ' .. i)
end

-- setContentSize and setAnchorPoint take two numbers or one table; both forms chain.
eq(node:setContentSize(100, 50), node, 'two-number form returns the node')
eq(node:getContentSize().width, 100, 'width from numbers')
eq(node:getContentSize().height, 50, 'height from numbers')
eq(node:setContentSize({width = 30, height = 40}), node, 'table form returns the node')
eq(node:getContentSize().width, 30, 'width from table')
eq(select('#', node:setContentSize('a', 5)), 0, 'a size that does not convert returns nothing')
eq(select('#', node:setContentSize('wide')), 0, 'a size that is not a table returns nothing')
eq(node:getContentSize().height, 40, 'size unchanged after bad arguments')
eq(node:setAnchorPoint(0.25, 0.75), node, 'anchor from numbers')
near(node:getAnchorPoint().x, 0.25, 'anchor x')
near(node:getAnchorPoint().y, 0.75, 'anchor y')
node:setAnchorPoint({x = 0, y = 1})
eq(node:getAnchorPoint().y, 1, 'anchor from table')
eq(select('#', node:setAnchorPoint(0.5, {})), 0, 'an anchor that does not convert returns nothing')
eq(node:getAnchorPoint().x, 0, 'anchor unchanged')

-- getPosition answers two numbers, ignoring up to two arguments older scripts passed.
node:setPosition(12, -3)
local x, y = node:getPosition(7, 8)
eq(x, 12, 'getPosition x')
eq(y, -3, 'getPosition y')
eq(select('#', node:getPosition()), 2, 'two results')

-- setAdditionalTransform: an affine table or 16 numbers; both move where children are drawn.
local holder = bt.Node:create()
local probe = bt.Node:create()
holder:addChild(probe)
probe:setPosition(5, 5)
eq(holder:setAdditionalTransform({a = 1, b = 0, c = 0, d = 1, tx = 100, ty = 20}), holder, 'affine form chains')
local world = probe:convertToWorldSpace({x = 0, y = 0})
near(world.x, 105, 'affine moves x')
near(world.y, 25, 'affine moves y')
holder:setAdditionalTransform({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, -7, 9, 0, 1})
world = probe:convertToWorldSpace({x = 0, y = 0})
near(world.x, 3, 'matrix scales and moves x')
near(world.y, 19, 'matrix scales and moves y')

-- enumerateChildren: every matching descendant of a recursive search, until the handler says stop;
-- the handler lives for the one call.
local root = bt.Node:create()
for i = 1, 3 do
    local branch = bt.Node:create():setName('hit'):setTag(i)
    branch:addChild(bt.Node:create():setName('hit'):setTag(10 + i))
    branch:addChild(bt.Node:create():setName('miss'):setTag(20 + i))
    root:addChild(branch)
end
local seen = {}
local walker = function(found) seen[#seen + 1] = found:getTag() end
local weak = setmetatable({walker}, {__mode = 'v'})
root:enumerateChildren('//hit', walker)
table.sort(seen)
eq(table.concat(seen, ','), '1,2,3,11,12,13', 'every match of a recursive search')
walker = nil
collectgarbage('collect')
eq(weak[1], nil, 'the enumeration handler was released after the call')
local calls = 0
root:enumerateChildren('//hit', function() calls = calls + 1; return calls == 2 end)
eq(calls, 2, 'true from the handler stops the walk')
calls = 0
root:enumerateChildren('hit', function() calls = calls + 1 end)
eq(calls, 3, 'a plain name searches the direct children')
eq(root:enumerateChildren('nothing', function() calls = calls + 1 end), root, 'no match: the node')
eq(calls, 3, 'no match: no call')
-- A handler that brings the card it was given to the front (retain, removeFromParent, addChild,
-- release): every card is still offered, and so is every badge but the moved card's own.
for _, who in ipairs({'card1', 'card2', 'card3'}) do
    local table_ = bt.Node:create()
    for i = 1, 3 do
        local card = bt.Node:create():setName('card' .. i)
        card:addChild(bt.Node:create():setName('badge' .. i))
        table_:addChild(card)
    end
    local offered = {}
    table_:enumerateChildren('//.*', function(found)
        offered[#offered + 1] = found:getName()
        if found:getName() == who then
            local parent = found:getParent()
            found:retain(); found:removeFromParent(); parent:addChild(found); found:release()
        end
        return false
    end)
    table.sort(offered)
    local expected = {}
    for i = 1, 3 do
        expected[#expected + 1] = 'card' .. i
        if 'card' .. i ~= who then expected[#expected + 1] = 'badge' .. i end
    end
    table.sort(expected)
    eq(table.concat(offered, ','), table.concat(expected, ','), 'brought to the front: ' .. who)
end

-- Node events: a node's handler hears enter and exit in a running scene, and nothing once
-- unregistered.
local stage = bt.Node:create()
local actor = bt.Node:create()
actor:registerScriptHandler(function(event) note('actor ' .. event) end)
stage:addChild(actor)
testhost.runScene(stage)
testhost.frames(1)
eq(take(), 'actor enter|actor enterTransitionFinish', 'node entered')
actor:removeFromParent()
eq(take(), 'actor exitTransitionStart|actor exit|actor cleanup', 'node left and was cleaned up')
local quiet = bt.Node:create()
quiet:registerScriptHandler(function(event) note('quiet ' .. event) end)
quiet:unregisterScriptHandler()
stage:addChild(quiet)
testhost.frames(1)
eq(take(), '', 'unregistered handler hears nothing')

-- scheduleUpdateWithPriorityLua: one call a frame with the frame's delta, until unscheduleUpdate.
local ticker = bt.Node:create()
stage:addChild(ticker)
local deltas = {}
ticker:scheduleUpdateWithPriorityLua(function(dt) deltas[#deltas + 1] = dt end, 0)
testhost.frames(3)
eq(#deltas, 3, 'one update per frame')
near(deltas[3], 1 / 60, 'update delta', 1e-4)
ticker:unscheduleUpdate()
testhost.frames(2)
eq(#deltas, 3, 'no update after unscheduleUpdate')
ticker:scheduleUpdateWithPriorityLua(function() deltas[#deltas + 1] = 0 end, 'high')
testhost.frames(2)
eq(#deltas, 3, 'a priority that does not convert schedules nothing')

-- The scheduler's script entries: the interval is kept, a paused entry waits, and unscheduling
-- stops it.
local scheduler = bt.Director:getInstance():getScheduler()
local everyFrame, everyTenth, paused = 0, 0, 0
local entry = scheduler:scheduleScriptFunc(function(dt)
    everyFrame = everyFrame + 1
end, 0, false)
local tenth = scheduler:scheduleScriptFunc(function(dt)
    everyTenth = everyTenth + 1
    near(dt, 0.1, 'elapsed time handed to an interval entry', 0.02)
end, 0.1, false)
local sleeping = scheduler:scheduleScriptFunc(function() paused = paused + 1 end, 0, true)
eq(type(entry), 'number', 'an entry id')
assert(entry >= 0 and entry ~= tenth and tenth ~= sleeping, 'distinct entry ids')
testhost.frames(30)
-- An entry's first frame starts its timer; it runs from the next one on.
eq(everyFrame, 29, 'an interval of 0 runs every frame')
assert(everyTenth >= 4 and everyTenth <= 5, 'a 0.1 s entry over half a second ran ' .. everyTenth .. ' times')
eq(paused, 0, 'a paused entry does not run')
local tenthsBefore = everyTenth
scheduler:unscheduleScriptEntry(entry)
scheduler:unscheduleScriptEntry(tenth)
scheduler:unscheduleScriptEntry(sleeping)
testhost.frames(10)
eq(everyFrame, 29, 'unscheduled entry stops')
eq(everyTenth, tenthsBefore, 'unscheduled interval entry stops')

-- Layer touch input, one touch at a time: the handler gets the phase and the GL point, and a
-- claimed touch is swallowed from the layers below.
local bottom = bt.Layer:create()
local top = bt.Layer:create()
stage:addChild(bottom)
stage:addChild(top)
testhost.frames(1)
eq(select('#', top:isTouchEnabled()), 0, 'a fresh layer answers nothing')
eq(select('#', top:getTouchMode()), 0, 'no touch mode yet')
local function layerRecorder(name, claim)
    return function(phase, px, py)
        note(string.format('%s %s %.0f %.0f', name, phase, px, py))
        return claim
    end
end
bottom:registerScriptTouchHandler(layerRecorder('bottom', true))
top:registerScriptTouchHandler(layerRecorder('top', true))
eq(top:isTouchEnabled(), false, 'registering a handler switches nothing on')
eq(top:getTouchMode(), 1, 'one by one by default')
eq(top:isSwallowsTouches(), true, 'swallowing by default')
testhost.fingers('began', {1, 40, 60})
testhost.fingers('ended', {1, 40, 60})
eq(take(), '', 'nothing before setTouchEnabled')
bottom:setTouchEnabled(true)
top:setTouchEnabled(true)
eq(top:isTouchEnabled(), true, 'touch on')
testhost.fingers('began', {1, 40, 60})
testhost.fingers('moved', {1, 45, 70})
testhost.fingers('ended', {1, 45, 70})
eq(take(), 'top began 40 60|top moved 45 70|top ended 45 70', 'the top layer claims and swallows')

-- Changing the swallow flag while touch is on takes effect at once.
top:setSwallowsTouches(false)
eq(top:isSwallowsTouches(), false, 'swallow flag off')
testhost.fingers('began', {2, 10, 20})
testhost.fingers('ended', {2, 10, 20})
eq(take(), 'top began 10 20|bottom began 10 20|top ended 10 20|bottom ended 10 20', 'both layers without swallowing')

-- A layer that does not claim the began phase hears nothing more of that touch.
top:registerScriptTouchHandler(layerRecorder('top', false))
testhost.fingers('began', {3, 11, 22})
testhost.fingers('ended', {3, 11, 22})
eq(take(), 'top began 11 22|bottom began 11 22|bottom ended 11 22', 'unclaimed touch')

-- A fixed priority puts the bottom layer's listener ahead of the scene graph.
top:registerScriptTouchHandler(layerRecorder('top', true), false, 0, true)
bottom:registerScriptTouchHandler(layerRecorder('bottom', true), false, -5, true)
testhost.fingers('began', {4, 1, 2})
testhost.fingers('ended', {4, 1, 2})
eq(take(), 'bottom began 1 2|bottom ended 1 2', 'fixed priority first')

-- Unregistering drops the listeners but leaves touch switched on; switching on again installs a
-- new listener, which reaches the handler registered since.
bottom:unregisterScriptTouchHandler()
top:unregisterScriptTouchHandler()
eq(top:isTouchEnabled(), true, 'still switched on')
testhost.fingers('began', {5, 1, 2})
testhost.fingers('ended', {5, 1, 2})
eq(take(), '', 'no listener after unregistering')
bottom:setTouchEnabled(false)

-- All touches at once: one table of x, y, id triples per phase; the ids are the view's touch slots,
-- not the device's finger ids.
top:registerScriptTouchHandler(function(phase, points)
    local parts = {phase}
    for i = 1, #points do parts[#parts + 1] = tostring(math.floor(points[i] + 0.5)) end
    note(table.concat(parts, ' '))
end, true)
eq(top:getTouchMode(), 0, 'all at once')
top:setTouchEnabled(true)
testhost.fingers('began', {6, 10, 20}, {7, 30, 40})
testhost.fingers('ended', {6, 10, 20}, {7, 30, 40})
eq(take(), 'began 10 20 0 30 40 1|ended 10 20 0 30 40 1', 'touches table')
top:setTouchMode(1)
top:registerScriptTouchHandler(layerRecorder('single', true))
testhost.fingers('began', {8, 3, 4})
testhost.fingers('ended', {8, 3, 4})
eq(take(), 'single began 3 4|single ended 3 4', 'mode changed while on rebuilds the listener')
top:setTouchEnabled(false)
testhost.fingers('began', {9, 3, 4})
testhost.fingers('ended', {9, 3, 4})
eq(take(), '', 'switched off')

-- Keypad: only the release of the back and menu keys reaches the handler.
local BACK, MENU, SPACE = 7, 18, 59
top:registerScriptKeypadHandler(function(name) note('keypad ' .. name) end)
testhost.key(BACK, false)
eq(take(), '', 'nothing before setKeyboardEnabled')
eq(top:setKeyboardEnabled(true), nil, 'setKeyboardEnabled returns nothing')
eq(top:isKeyboardEnabled(), true, 'keyboard on')
testhost.key(BACK, true)
eq(take(), '', 'a key press does nothing')
testhost.key(BACK, false)
testhost.key(MENU, false)
testhost.key(SPACE, false)
eq(take(), 'keypad backClicked|keypad menuClicked', 'released device keys')
top:setKeyboardEnabled(false)
testhost.key(BACK, false)
eq(take(), '', 'keyboard off')

-- Event listeners. One by one: kinds 40 to 43, the began answer decides whether the rest follows,
-- a second handler for a kind replaces the first and a kind of another class is ignored.
local dispatcher = bt.Director:getInstance():getEventDispatcher()
local target = bt.Node:create()
stage:addChild(target)
testhost.frames(1)
local touchListener = bt.EventListenerTouchOneByOne:create()
eq(tolua.type(touchListener), 'bt.EventListenerTouchOneByOne', 'listener type')
local claim = true
local names = {[40] = 'began', [41] = 'moved', [42] = 'ended', [43] = 'cancelled'}
for kind = 40, 43 do
    touchListener:registerScriptHandler(function(touch, event)
        local at = touch:getLocation()
        note(string.format('f %s %.0f %.0f', names[kind], at.x, at.y))
        if kind == 40 then return claim end
    end, kind)
end
eq(select('#', touchListener:registerScriptHandler(function() note('wrong kind') end, 44)), 0, 'kind 44 ignored')
dispatcher:addEventListenerWithSceneGraphPriority(touchListener, target)
testhost.fingers('began', {11, 50, 60})
testhost.fingers('moved', {11, 55, 65})
testhost.fingers('ended', {11, 55, 65})
testhost.fingers('began', {12, 1, 1})
testhost.fingers('cancelled', {12, 1, 1})
eq(take(), 'f began 50 60|f moved 55 65|f ended 55 65|f began 1 1|f cancelled 1 1',
   'one-by-one listener phases')
claim = false
testhost.fingers('began', {13, 2, 2})
testhost.fingers('ended', {13, 2, 2})
eq(take(), 'f began 2 2', 'an unclaimed touch stops after began')
touchListener:registerScriptHandler(function() note('g began'); return true end, 40)
testhost.fingers('began', {14, 2, 2})
testhost.fingers('ended', {14, 2, 2})
eq(take(), 'g began|f ended 2 2', 'g replaced f for began')

-- A clone keeps the swallow flag and calls the same functions under its own handler ids, and
-- keeps working once the listener it was cloned from is gone.
touchListener:setSwallowTouches(true)
local copy = touchListener:clone()
eq(tolua.type(copy), 'bt.EventListenerTouchOneByOne', 'clone type')
eq(copy:isSwallowTouches(), true, 'clone swallows')
dispatcher:addEventListenerWithSceneGraphPriority(copy, target)
dispatcher:removeEventListener(touchListener)
testhost.drain()
eq(pcall(touchListener.isSwallowTouches, touchListener), false, 'the source listener is gone')
testhost.fingers('began', {15, 9, 8})
testhost.fingers('ended', {15, 9, 8})
eq(take(), 'g began|f ended 9 8', 'the clone calls the same functions')
dispatcher:removeEventListener(copy)

-- Keyboard: kind 38 for presses, 39 for releases, with the key code; the clone hears the same.
local keys = bt.EventListenerKeyboard:create()
keys:registerScriptHandler(function(code, event) note('down ' .. code .. ' ' .. tolua.type(event)) end, 38)
keys:registerScriptHandler(function(code) note('up ' .. code) end, 39)
dispatcher:addEventListenerWithSceneGraphPriority(keys, target)
testhost.key(SPACE, true)
testhost.key(SPACE, false)
eq(take(), 'down 59 bt.EventKeyboard|up 59', 'keyboard listener')
local keysCopy = keys:clone()
dispatcher:removeEventListener(keys)
dispatcher:addEventListenerWithSceneGraphPriority(keysCopy, target)
testhost.key(BACK, true)
eq(take(), 'down 7 bt.EventKeyboard', 'cloned keyboard listener')
dispatcher:removeEventListener(keysCopy)
testhost.key(BACK, false)
eq(take(), '', 'removed keyboard listener')

-- Custom events by name.
local custom = bt.EventListenerCustom:create('game.scored', function(event)
    note('custom ' .. event:getEventName())
end)
eq(tolua.type(custom), 'bt.EventListenerCustom', 'custom listener type')
dispatcher:addEventListenerWithFixedPriority(custom, 1)
dispatcher:dispatchCustomEvent('game.scored')
dispatcher:dispatchCustomEvent('game.lost')
dispatcher:dispatchCustomEvent('game.scored')
eq(take(), 'custom game.scored|custom game.scored', 'custom events of that name only')
dispatcher:removeEventListener(custom)
dispatcher:dispatchCustomEvent('game.scored')
eq(take(), '', 'removed custom listener')
