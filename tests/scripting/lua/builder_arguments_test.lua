-- The hand-written builder functions test every object argument: an object of another class is a
-- script error, never read as the class the function wants; nil stays what it was. A callback
-- bound to several control events holds one registration per event.

local checks = require('checks')
local eq = checks.eq

local proxy = bt.BTBProxy:create()
local reader = proxy:createBTBReader()
local manager = reader:getAnimationManager()
local box = bt.AABB:new()

local wrong = {
    {'readBTBFromFile', function() return proxy:readBTBFromFile('x', bt.Node:create()) end},
    {'load', function() return reader:load('x', box) end},
    {'getNodeTypeName', function() return proxy:getNodeTypeName(box) end},
    {'setCallback', function() return proxy:setCallback(box, function() end, 1) end},
    {'setCallFuncForLuaCallbackNamed', function() return manager:setCallFuncForLuaCallbackNamed(box, 'k') end},
    {'setCallFuncForLuaCallbackNamed with a node', function()
        return manager:setCallFuncForLuaCallbackNamed(bt.Node:create(), 'k')
    end},
}
for _, case in ipairs(wrong) do
    checks.has(checks.errorOf(case[2]), 'invalid arguments in function', case[1])
end

eq(proxy:getNodeTypeName(nil), nil, 'a nil node has no type name')
eq(proxy:readBTBFromFile('x', nil), nil, 'a nil reader reads nothing')
eq(reader:load('missing', nil), nil, 'a nil owner is no owner')
proxy:setCallback(nil, function() end, 1)
manager:setCallFuncForLuaCallbackNamed(nil, 'k')

-- ---- one registration per event bit ----

local button = bt.ControlButton:create('x', 'Helvetica', 12)
local heard = {}
proxy:setCallback(button, function(_, event) heard[#heard + 1] = event end, 0x21)
local function send()
    heard = {}
    button:sendActionsForControlEvents(1)
    button:sendActionsForControlEvents(32)
    return table.concat(heard, ' ')
end
eq(send(), '1 32', 'both events call the function')
button:unregisterControlEventHandler(1)
eq(send(), '32', 'dropping the first event leaves the other its function')
button:unregisterControlEventHandler(32)
eq(send(), '', 'and dropping that one too leaves none')
