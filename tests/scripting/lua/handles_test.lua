-- Script handles live and die with their engine objects.

local checks = require('checks')
local eq = checks.eq

-- One userdata per object, of its most derived class.
local parent = bt.Node:create()
local layer = bt.Layer:create()
parent:addChild(layer)
eq(rawequal(layer:getParent(), parent), true, 'same userdata for the same object')
eq(tolua.type(layer), 'bt.Layer', 'most derived class')

-- While the object lives its userdata survives collection, with the fields scripts put on it.
testhost.runScene(parent)
testhost.frames(1)
parent.mark = 'kept'
parent = nil
collectgarbage('collect')
eq(layer:getParent().mark, 'kept', 'userdata kept alive by its object')

-- When the object dies the userdata is emptied: fields gone, methods refuse the null receiver.
local node = bt.Node:create()
node:retain()
node.field = 1
testhost.drain()
eq(node:getReferenceCount(), 1, 'only the script holds it')
local fn = function() end
local weak = setmetatable({fn}, {__mode = 'v'})
ScriptHandlerMgr:getInstance():registerScriptHandler(node, fn, 0)
fn = nil
node:release()
eq(node.field, nil, 'fields dropped with the object')
local ok, err = pcall(node.getTag, node)
eq(ok, false, 'call on a dead object fails')
assert(tostring(err):find('bt.Node:getTag: the bt.Node it is called on was already released', 1, true),
       'dead receiver reported: ' .. tostring(err))

-- The handlers bound to the dead object were released with it.
collectgarbage('collect')
eq(weak[1], nil, 'handler function released')

testhost.endScenes()
testhost.frames(2)
