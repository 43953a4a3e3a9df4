-- Objects of the editor runtime that scripts make themselves: a layout loader of their own, which
-- their garbage collector owns, and a bone made with new, which is usable as it is.

local checks = require('checks')
local eq = checks.eq
local check = checks.ok

local doc = [[{"boltVersion":"3.x","nodeTree":{"classname":"Node","options":{},"children":[
  {"classname":"Node","options":{}}]}}]]

-- ---- a loader of the script's own ----

local own = bt.StudioLoader:new()
eq(tolua.type(own), 'bt.StudioLoader', 'the loader\'s type')
check(own ~= bt.StudioLoader:getInstance(), 'not the process-wide loader')
eq(own:loadNodeWithContent(doc), nil, 'no JSON loaders before init')
own:init()
local built = own:loadNodeWithContent(doc)
check(built, 'after init it builds')
eq(built:getChildrenCount(), 1, 'the whole tree')
eq(checks.errorOf(bt.StudioLoader.new, bt.StudioLoader, 1),
   'bt.StudioLoader:StudioLoader has wrong number of arguments: 1, was expecting 0\n', 'new takes nothing')
own = nil
collectgarbage('collect')

-- The collector deletes a loader the collector owns, once, even when a script calls it by hand;
-- the loader's script object is emptied then.
local another = bt.StudioLoader:new()
local collect = another['.collector']
collect(another)
collect(another)
check(not pcall(another.init, another), 'an emptied loader is not used')
another = nil
collectgarbage('collect')
-- The process-wide loader is never the collector's.
local shared = bt.StudioLoader:getInstance()
collect(shared)
collect(bt.AABB:new())
check(shared:loadNodeWithContent(doc), 'the process-wide loader stays')

-- ---- a bone made with new ----

local bone = bts.Bone:new()
check(bone:getTween(), 'the bone has its tween')
bone:scheduleUpdate()
local scene = bt.Scene:create()
testhost.runScene(scene)
scene:addChild(bone)
testhost.frames(2)
bone:updateZOrder()
eq(bone:getLocalZOrder(), 0, 'no z order of its own')
testhost.endScenes()
testhost.frames(1)
