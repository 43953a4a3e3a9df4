-- The extension layer's script adapters belong to what they serve: a table view's data source and
-- delegate, a scroll view's delegate and the single-package updater's delegate keep working however
-- a script replaces the object's user object. And the object arguments of the extension functions
-- are type-tested.

local checks = require('checks')
local eq = checks.eq
local check = checks.ok

local SCROLLED, CELL_SIZE, CELL, COUNT = 0, 6, 7, 8

-- ---- views whose user object a script replaces ----
-- Every way of reaching the node's own setter; frames pass (and the garbage collector runs) before
-- the view is used again, so that whatever the old user object held is gone.
local replacers = {
    {'the node class', function(v, o) bt.Node.setUserObject(v, o) end},
    {"the view's own", function(v, o) v:setUserObject(o) end},
    {'nothing', function(v) bt.Node.setUserObject(v, nil) end},
}
for _, case in ipairs(replacers) do
    local what, replace = case[1], case[2]
    local scrolls = 0
    local t = bt.TableView:create({width = 100, height = 120})
    t:retain()
    t:registerScriptHandler(function() return 20 end, COUNT)
    t:registerScriptHandler(function() return 40, 100 end, CELL_SIZE)
    t:registerScriptHandler(function(tab) return tab:dequeueCell() or bt.TableViewCell:create() end, CELL)
    t:setDelegate()
    t:registerScriptHandler(function() scrolls = scrolls + 1 end, SCROLLED)
    replace(t, bt.Node:create())
    collectgarbage()
    testhost.frames(1)
    t:reloadData()
    check(t:usedCellCount() >= 3, what .. ': the table still asks its script for cells')
    check(scrolls > 0, what .. ': and still reports its scrolls')
    -- Adapters set over a user object that is no dictionary are installed all the same.
    t:setDataSource()
    t:setDelegate()
    testhost.frames(1)
    t:reloadData()
    check(t:usedCellCount() >= 3, what .. ': adapters set over a foreign user object serve the table')
    t:release()

    local zoomed, moved = 0, 0
    local v = bt.ScrollView:create({width = 50, height = 50}, bt.Node:create())
    v:retain()
    v:setDelegate()
    v:registerScriptHandler(function() moved = moved + 1 end, SCROLLED)
    v:registerScriptHandler(function() zoomed = zoomed + 1 end, 1)
    replace(v, bt.Node:create())
    collectgarbage()
    testhost.frames(1)
    v:setContentOffset({x = -5, y = -5})
    eq(moved, 1, what .. ": the scroll view's delegate still reports")
    v:release()
end

-- ---- the updater's delegate ----
-- The version request goes to a port that refuses connections: the error comes back through the
-- delegate after the script has cleared the updater's user object.
local scratch = testhost.scratchPath()
local pm = bt.AssetsManager:new()
pm:retain()
pm:setPackageUrl('http://127.0.0.1:1/package.zip')
pm:setVersionFileUrl('http://127.0.0.1:1/version')
pm:setStoragePath(scratch .. 'package-storage/')
local errors = {}
pm:setDelegate(function(code) errors[#errors + 1] = code end, 2)
pm:setUserObject(nil)
collectgarbage()
pm:update()
testhost.frames(2)
eq(#errors, 1, 'the error reaches the handler')
eq(errors[1], 1, 'as a network error')
pm:release()

-- ---- object arguments of another class ----
local box = bt.AABB:new()
local Listener = bt.EventListenerAssetsManagerEx
eq(checks.errorOf(Listener.create, Listener, box, function() end),
   "invalid arguments in function 'lua_bolt_extension_EventListenerAssetsManagerEx_create'",
   'a listener for something that is no updater')
eq(checks.errorOf(Listener.create, Listener, nil, function() end),
   "invalid arguments in function 'lua_bolt_extension_EventListenerAssetsManagerEx_create'",
   'a listener for no updater')
eq(checks.errorOf(bt.TableView.create, bt.TableView, {width = 10, height = 10}, box),
   "invalid arguments in function 'lua_bolt_extension_TableView_create'", 'a container that is no node')
local plain = bt.TableView:create({width = 10, height = 10}, nil)
eq(tolua.type(plain), 'bt.TableView', 'a nil container: the table makes its own')
check(plain:getContainer() ~= nil, 'and has it')
