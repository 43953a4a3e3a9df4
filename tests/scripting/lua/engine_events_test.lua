-- Engine events reach script handlers through the real engine: node life cycle in a running scene,
-- per-frame updates, layer touches and control events, in the order the engine sends them.

local checks = require('checks')
local eq = checks.eq

local calls = {}
local function recorder(name, result)
    return function(...)
        local parts = {name}
        for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end
        calls[#calls + 1] = table.concat(parts, ' ')
        return result
    end
end
local function take()
    local joined = table.concat(calls, '|')
    calls = {}
    return joined
end

local mgr = ScriptHandlerMgr:getInstance()

-- Life cycle: children enter before their parent; cleanup reaches the parent first.
local parent = bt.Node:create()
local child = bt.Node:create()
parent:addChild(child)
mgr:registerScriptHandler(parent, recorder('parent'), 0)
mgr:registerScriptHandler(child, recorder('child'), 0)
testhost.runScene(parent)
testhost.frames(1)
eq(take(), 'child enter|parent enter|child enterTransitionFinish|parent enterTransitionFinish', 'entering')

-- The per-frame update passes the frame's delta.
local deltas = {}
testhost.scheduleUpdate(child, function(dt) deltas[#deltas + 1] = dt end)
testhost.frames(3)
eq(#deltas, 3, 'updates')
eq(math.floor(deltas[3] * 600 + 0.5), 10, 'update delta in tenths of a frame')

testhost.endScenes()
testhost.frames(2)
eq(take(), 'child exitTransitionStart|parent exitTransitionStart|child exit|parent exit|parent cleanup|child cleanup',
   'leaving')

-- A handler registered again for the same kind replaces the first one.
local layer = bt.Layer:create()
mgr:registerScriptHandler(layer, recorder('first', false), 4)
mgr:registerScriptHandler(layer, recorder('touch', true), 4)
eq(testhost.touch(layer, 0, 10, 20), 1, 'began answer')
eq(testhost.touch(layer, 2, 10, 20), 1, 'ended answer')
local log = take()
assert(log:find('^touch began [%d.]+ [%d.]+|touch ended [%d.]+ [%d.]+$'), 'touch phases: ' .. log)
mgr:unregisterScriptHandler(layer, 4)
eq(testhost.touch(layer, 0, 1, 1), 0, 'unregistered touch')
eq(take(), '', 'no call after unregistering')

-- Control events: one call per set bit with a handler, in rising bit order.
local control = bt.Node:create()
mgr:registerScriptHandler(control, recorder('bit0', 1), 7)
mgr:registerScriptHandler(control, recorder('bit5', 2), 12)
eq(testhost.control(control, 33), 2, 'last call answers')
local first, second = take():match('^(bit0 userdata: [^ ]+ 33)|(bit5 userdata: [^ ]+ 33)$')
assert(first and second, 'control calls in bit order')

-- A binding that runs a handler synchronously still returns its object, and the caller's own
-- values on the stack survive the call.
local ran = 0
local action = bt.CallFunc:create(function(target) ran = ran + target:getTag() end)
local target = bt.Node:create():setTag(4)
local back, extra = action:execute(target), 'kept'
eq(rawequal(back, action), true, 'binding result')
eq(extra, 'kept', 'caller values')
eq(ran, 4, 'handler ran with its target')
