-- The generated binding family: which classes exist, the wrappers' argument and result rules and
-- their exact error texts.

local checks = require('checks')
local eq, errorOf = checks.eq, checks.errorOf

-- Every class the generator bound has its class table and user type; every class it reported as
-- not bound has neither. Only the modules the stack opens at start-up are checked here.
local lists = dofile(testhost.boundClassesFile)
local registry = debug.getregistry()
for _, key in ipairs({'core', 'experimental', 'physics'}) do
  local module = lists[key]
  assert(module, 'no list for module ' .. key)
  for _, scriptType in ipairs(module.bound) do
    local tableName, className = scriptType:match('^(%w+)%.(%w+)$')
    assert(_G[tableName] and type(_G[tableName][className]) == 'table', scriptType .. ' has no class table')
    eq(type(registry[scriptType]), 'table', scriptType .. ' user type')
  end
  for _, scriptType in ipairs(module.notBound) do
    local tableName, className = scriptType:match('^(%w+)%.(%w+)$')
    eq(_G[tableName] and rawget(_G[tableName], className), nil, scriptType .. ' not bound')
  end
end
assert(#lists.core.bound > 100, 'the core module binds the engine')
eq(lists.core.bound[1], 'bt.Ref', 'registration order starts with the root class')

-- Error texts, byte for byte.
local node = bt.Node:create()
local cases = {
  {'static, one signature, wrong count', function() return bt.DelayTime:create() end,
   'bt.DelayTime:create has wrong number of arguments: 0, was expecting 1\n '},
  {'static, one signature, bad argument', function() return bt.DelayTime:create('x') end,
   'bt.DelayTime:create argument #2: number expected, got string'},
  {'static, overloads, wrong count', function() return bt.Sprite:create('a', {}, 3) end,
   'bt.Sprite:create has wrong number of arguments: 3, was expecting 2'},
  {'member, one signature, wrong count', function() return node:setTag() end,
   'bt.Node:setTag has wrong number of arguments: 0, was expecting 1 \n'},
  {'member, one signature, bad argument', function() return node:setTag({}) end,
   'bt.Node:setTag argument #2: number expected, got table'},
  {'member, overloads, nothing converts', function() return node:addChild(5) end,
   'bt.Node:addChild argument #2: bt.Node expected, got number 5'},
  {'member, overloads, no count matches', function() return node:addChild(node, 1, 2, 3) end,
   'bt.Node:addChild has wrong number of arguments: 4, was expecting 3 \n'},
  {'constructor with arguments', function() return bt.Touch:new(1) end,
   'bt.Touch:Touch has wrong number of arguments: 1, was expecting 0 \n'},
}
for _, case in ipairs(cases) do
  eq(errorOf(case[2]), case[3], case[1])
end

-- A member wrapper's receiver must be a live object of the class or of a subclass.
for _, receiver in ipairs({'node', 5, false, bt.DelayTime:create(1), bt.Node}) do
  eq(errorOf(bt.Node.setTag, receiver, 1), "invalid arguments in function 'lua_bolt_Node_setTag'",
     'receiver ' .. tostring(receiver))
end
eq(errorOf(bt.Node.setTag, nil, 1), "invalid arguments in function 'lua_bolt_Node_setTag'", 'nil receiver')
local sprite = bt.Sprite:create()
eq(bt.Node.setTag(sprite, 9), sprite, 'a subclass object is a receiver')
eq(sprite:getTag(), 9, 'tag set through the base wrapper')

-- Setters without a result return the object, so calls chain.
eq(node:setTag(1):setName('a'), node, 'chained setters')
eq(node:getTag(), 1, 'tag')
eq(node:getName(), 'a', 'name')

-- Overloads are chosen by count, then by which conversion succeeds.
node:setPosition(5, 6)
local x, y = node:getPosition()
eq(x, 5, 'two-number overload x')
eq(y, 6, 'two-number overload y')
node:setPosition({x = 3, y = 4})
eq(node:getPositionX(), 3, 'point overload')
-- Lua reads both a 0 and what is not a number as 0: only the 0 (or a string that reads as one) is
-- a number argument. (No overload takes the others, which the count error reports.)
local noOverload = 'bt.Node:setPosition argument #2: number expected, got '
for _, case in ipairs({{0, true}, {-0, true}, {'0', true}, {'0x0', true}, {' 0 ', true}, {'', false},
                       {'zero', false}, {false, false}, {{}, false}, {node, false}}) do
    node:setPosition(7, 7)
    if case[2] then
        eq(pcall(node.setPosition, node, case[1], 0), true, 'a zero number argument: ' .. tostring(case[1]))
        eq(node:getPositionX(), 0, 'set from a zero: ' .. tostring(case[1]))
    else
        checks.startsWith(errorOf(node.setPosition, node, case[1], 0), noOverload,
           'not a number: ' .. tostring(case[1]))
        eq(node:getPositionX(), 7, 'left alone by: ' .. tostring(case[1]))
    end
end
eq(errorOf(node.setPosition, node, nil, 0), noOverload .. 'nil', 'nil is not a number argument')
local parent = bt.Node:create()
local byName, byTag = bt.Node:create(), bt.Node:create()
parent:addChild(byName, 1, 'named')
parent:addChild(byTag, 2, 7)
eq(parent:getChildByName('named'), byName, 'string overload')
eq(parent:getChildByTag(7), byTag, 'number overload')

-- Containers of objects become arrays; value types become tables.
local children = parent:getChildren()
eq(#children, 2, 'children array')
eq(children[1], byName, 'first child')
node:setColor({r = 10, g = 20, b = 30})
local colour = node:getColor()
eq(colour.r + colour.g + colour.b, 60, 'colour table round trip')
-- Fields that are missing or not numbers read as 0; fields are read through the table's metamethods.
node:setColor({r = 0, g = 'green', b = '7'})
colour = node:getColor()
eq(colour.r .. ' ' .. colour.g .. ' ' .. colour.b, '0 0 7', 'zero, not a number and a numeric string')
node:setColor(setmetatable({g = 2}, {__index = function(_, key) return key == 'r' and 1 or 3 end}))
colour = node:getColor()
eq(colour.r .. ' ' .. colour.g .. ' ' .. colour.b, '1 2 3', 'fields through __index')
node:setContentSize({width = 40, height = 50})
eq(node:getContentSize().height, 50, 'size table')

-- A table of objects is an array argument; every element must be an object of the class.
local sequence = bt.Sequence:create({bt.DelayTime:create(0.5), bt.DelayTime:create(0.25)})
eq(tolua.type(sequence), 'bt.Sequence', 'sequence from an array of actions')
eq(sequence:getDuration(), 0.75, 'both actions in the sequence')
-- (Sequence:create itself is hand-written and skips such elements.)
eq(errorOf(function() return bt.Menu:create():initWithItems({bt.MenuItemFont:create('a'), 'x'}) end),
   'bt.Menu:initWithItems argument #2: array of bt.MenuItem expected, got table', 'an element that is not a menu item')

-- Objects travel under their most derived registered class.
parent:addChild(sprite)
local found = parent:getChildByTag(9)
eq(tolua.type(found), 'bt.Sprite', 'declared Node, pushed as Sprite')
eq(found:isFlippedX(), false, 'a Sprite operation on it')
eq(tolua.type(bt.Director:getInstance():getScheduler()), 'bt.Scheduler', 'director parts')

-- A class registered without a base answers only its own operations.
local director = bt.Director:getInstance()
eq(director.retain, nil, 'the director has no Ref operations')
assert(director:getWinSize().width > 0, 'director operation')

-- Objects that are not reference counted are plain values.
local files = bt.FileUtils:getInstance()
eq(tolua.type(files), 'bt.FileUtils', 'file utilities')
eq(files:isFileExist(testhost.writeFile('probe.txt', 'x')), true, 'file utilities work')
local defaults = bt.UserDefault:getInstance()
defaults:setIntegerForKey('bindings.test', 42)
eq(defaults:getIntegerForKey('bindings.test'), 42, 'user defaults')

-- "new" makes an autoreleased, tracked object with the default constructor.
local touch = bt.Touch:new()
eq(tolua.type(touch), 'bt.Touch', 'new')
touch:setTouchInfo(3, 10, 20)
eq(touch:getId(), 3, 'new object works')

-- Numbers saturate instead of overflowing native types.
node:setTag(1e300)
eq(node:getTag(), 2147483647, 'int saturates')
node:setScale(1e300)
assert(node:getScaleX() > 1e38, 'float saturates')

-- Adding a child to a running parent runs the child's node handler during the call; handler calls
-- leave the caller's stack alone, so the call still returns the parent and chains.
local stage = bt.Node:create()
testhost.runScene(stage)
testhost.frames(1)
local child = bt.Node:create()
local events = {}
ScriptHandlerMgr:getInstance():registerScriptHandler(child, function(event) events[#events + 1] = event end, 0)
eq(stage:addChild(child):getChildrenCount(), 1, 'addChild on a running parent chains')
eq(events[1], 'enter', 'the handler ran during addChild')
local idle = bt.Node:create()
eq(idle:addChild(bt.Node:create()), idle, 'addChild on a parent that is not running returns it')
