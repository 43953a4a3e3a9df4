-- Every kind of cycle of holds a script may build (each taken with a warning), left with nothing
-- else holding its objects, then broken by each call that unlinks it. The call may let go of the
-- last reference to the very object it runs on: that object stays whole until the call returns,
-- and everything in the cycle is freed once it has.

local checks = require('checks')
local eq, mark, freed = checks.eq, checks.mark, checks.freed

local scene = bt.Scene:create()
testhost.runScene(scene)
testhost.frames(1)

-- A panel of each container kind, with an item in it whose user object is the panel.
local panels = {
    node = function() return bt.Node:create() end,
    layout = function() return btui.Layout:create() end,
    scrollview = function() return btui.ScrollView:create() end,
    listview = function() return btui.ListView:create() end,
    pageview = function() return btui.PageView:create() end,
}
local function put(kind, panel, item, protected)
    if protected then
        panel:addProtectedChild(item, 0, 77)
    elseif kind == 'pageview' then
        panel:addPage(item)
    else
        panel:addChild(item)
    end
end

-- Each way a script breaks the cycle, and the panels it applies to.
local all = {'node', 'layout', 'scrollview', 'listview', 'pageview'}
local widgets = {'layout', 'scrollview', 'listview', 'pageview'}
local unlinks = {
    {'the item\'s removeFromParent', all, function(_, item) item:removeFromParent() end},
    {'the item\'s removeFromParentAndCleanup', all, function(_, item) item:removeFromParentAndCleanup(true) end},
    {'the panel\'s removeChild', all, function(panel, item) panel:removeChild(item) end},
    {'the panel\'s removeAllChildren', all, function(panel) panel:removeAllChildren() end},
    {'the item\'s setUserObject(nil)', all, function(_, item) item:setUserObject(nil) end},
    {'the list\'s removeItem', {'listview'}, function(panel) panel:removeItem(0) end},
    {'the list\'s removeLastItem', {'listview'}, function(panel) panel:removeLastItem() end},
    {'the list\'s removeAllItems', {'listview'}, function(panel) panel:removeAllItems() end},
    {'the page view\'s removePage', {'pageview'}, function(panel, item) panel:removePage(item) end},
    {'the page view\'s removePageAtIndex', {'pageview'}, function(panel) panel:removePageAtIndex(0) end},
    {'the page view\'s removeAllPages', {'pageview'}, function(panel) panel:removeAllPages() end},
    -- The item as one of the panel's inner parts.
    {'the panel\'s removeProtectedChild', widgets, function(panel, item) panel:removeProtectedChild(item) end, true},
    {'the panel\'s removeProtectedChildByTag', widgets, function(panel) panel:removeProtectedChildByTag(77) end,
     true},
    {'the panel\'s removeAllProtectedChildren', widgets, function(panel) panel:removeAllProtectedChildren() end,
     true},
}
for _, unlink in ipairs(unlinks) do
    for _, kind in ipairs(unlink[2]) do
        local what = unlink[1] .. ' of a ' .. kind
        local panel, item = panels[kind](), btui.Button:create()
        if kind == 'pageview' then item = btui.Layout:create() end
        put(kind, panel, item, unlink[4])
        item:setUserObject(panel)
        mark(panel, item)
        testhost.drain()  -- only the cycle holds them now
        eq(panel.alive, true, what .. ': the cycle keeps the panel')
        unlink[3](panel, item)
        freed(what, panel, item)
    end
end

-- A builder screen whose root keeps its reader, added to the list view that is the reader's owner,
-- taken off the list by each of its calls.
testhost.writeFile('cycle-screen.btbi', string.char(0x69, 0x62, 0x74, 0x62, 12, 0, 2, 0, 7) .. 'BTLayer' ..
                                       string.char(1, 2, 1, 1, 1, 1, 1, 1))
for _, take in ipairs({
    function(list, root) list:removeChild(root) end,
    function(list) list:removeAllChildren() end,
    function(list) list:removeItem(0) end,
}) do
    local list = btui.ListView:create()
    local reader = bt.BTBProxy:create():createBTBReader()
    local root = reader:load('cycle-screen', list)
    local item = btui.Widget:create()
    item:addChild(root)
    item:setUserObject(reader)
    list:pushBackCustomItem(item)
    mark(list, reader, root, item)
    testhost.drain()
    eq(list.alive, true, 'the screen\'s cycle keeps the list')
    take(list, item)
    freed('a screen taken off the list that owns its reader', list, reader, root, item)
end

-- A progress timer below the sprite it reads: the sprite it lets go of held the last reference to
-- the timer, which goes on sizing itself in the same call.
for _, next in ipairs({function() return nil end, function() return bt.Sprite:create() end}) do
    local sprite = bt.Sprite:create()
    local timer = bt.ProgressTimer:create(sprite)
    sprite:addChild(timer)
    mark(sprite, timer)
    testhost.drain()
    eq(timer.alive, true, 'the cycle keeps the timer')
    timer:setSprite(next())
    freed('a timer whose sprite held it', sprite, timer)
end

-- An armature's animation that keeps its armature, and a targeted action aimed at the node whose
-- user object it is: each broken from the object that the other end held.
do
    local armature = bts.Armature:create()
    local animation = armature:getAnimation()
    animation:setUserObject(armature)
    mark(armature, animation)
    testhost.drain()
    animation:setUserObject(nil)
    freed('an animation and its armature', armature, animation)

    local node = bt.Node:create()
    local action = bt.TargetedAction:create(bt.Node:create(), bt.DelayTime:create(1))
    node:setUserObject(action)
    action:setForcedTarget(node)
    mark(node, action)
    testhost.drain()
    action:setForcedTarget(nil)
    freed('a targeted action and the node that kept it', node, action)
end
