-- The menu and action script functions as a game uses them: a menu tapped through the GL view
-- calls its item's script handler, menus and toggles made from several items, menu layout, action
-- lists, call-function actions with an extra value, point-list actions, the multiplex layer and the
-- camera and grid helpers; and the exact count errors of every function.

local checks = require('checks')
local eq, near, errorOf, count = checks.eq, checks.near, checks.errorOf, checks.count

-- ---- a menu tapped through the GL view ----

local normal = testhost.writePng('normal.png', 40, 40, 255, 0, 0, 255)
local selected = testhost.writePng('selected.png', 40, 40, 0, 255, 0, 255)
local item = bt.MenuItemImage:create(normal, selected)
eq(tolua.type(item), 'bt.MenuItemImage', 'image item')
eq(item:getContentSize().width, 40, 'the item has the image size')
item:setTag(42)
local taps = {}
item:registerScriptTapHandler(function(tag, sender)
    taps[#taps + 1] = {tag = tag, sender = sender}
end)
local menu = bt.Menu:create(item)
menu:setPosition(0, 0)
item:setPosition(100, 100)
local root = bt.Node:create()
root:addChild(menu)
testhost.runScene(root)
testhost.frames(1)

testhost.fingers('began', {1, 100, 100})
testhost.fingers('ended', {1, 100, 100})
eq(#taps, 1, 'a tap on the item calls its handler once')
eq(taps[1].tag, 42, 'the handler hears the tag')
eq(taps[1].sender, item, 'and the item')

-- A tap beside the item reaches nobody.
testhost.fingers('began', {2, 300, 250})
testhost.fingers('ended', {2, 300, 250})
eq(#taps, 1, 'a tap beside the item')

-- A new handler replaces the old one; after unregistering, taps go unheard.
local replaced = 0
item:registerScriptTapHandler(function() replaced = replaced + 1 end)
testhost.fingers('began', {3, 95, 105})
testhost.fingers('ended', {3, 95, 105})
eq(#taps, 1, 'the replaced handler is not called')
eq(replaced, 1, 'the new handler is')
item:unregisterScriptTapHandler()
testhost.fingers('began', {4, 100, 100})
testhost.fingers('ended', {4, 100, 100})
eq(replaced, 1, 'no handler after unregistering')
testhost.endScenes()
testhost.frames(1)

-- ---- menus and menu items ----

eq(bt.Menu:create():getChildrenCount(), 0, 'an empty menu')
local a, b = bt.MenuItemImage:create(normal, selected), bt.MenuItemImage:create(normal, selected, normal)
local both = bt.Menu:create(a, 'not an item', bt.Node:create(), b)
eq(both:getChildrenCount(), 2, 'only the menu items are taken')
eq(both:getChildren()[1], a, 'first item first')
eq(both:getChildren()[2], b, 'second item second')
eq(tolua.type(bt.MenuItemImage:create()), 'bt.MenuItemImage', 'an image item without images')
eq(tolua.type(bt.MenuItemFont:create('Play')), 'bt.MenuItemFont', 'a font item')
eq(tolua.type(bt.MenuItemLabel:create(bt.Node:create())), 'bt.MenuItemLabel', 'a label item')
eq(tolua.type(bt.MenuItemSprite:create(bt.Sprite:create(normal), bt.Sprite:create(selected))), 'bt.MenuItemSprite',
   'a sprite item')

local toggle = bt.MenuItemToggle:create(a, 5, b)
eq(tolua.type(toggle), 'bt.MenuItemToggle', 'a toggle')
eq(toggle:getSelectedIndex(), 0, 'the first sub-item is shown')
toggle:setSelectedIndex(1)
eq(toggle:getSelectedIndex(), 1, 'both menu items are sub-items; the number is left out')

-- The shown sub-item's exit handler, run as a running toggle shows another, changes the toggle's
-- sub-items: the toggle shows what is there afterwards, or nothing.
do
    local first, last = bt.MenuItemImage:create(normal, selected), bt.MenuItemImage:create(normal, selected)
    local shown = bt.MenuItemToggle:create(first, last)
    local scene = bt.Director:getInstance():getRunningScene()
    scene:addChild(shown)
    first:registerScriptHandler(function(event)
        if event == 'exit' then shown:setSubItems({}) end
    end)
    shown:setSelectedIndex(1)
    eq(shown:getChildrenCount(), 0, 'no sub-item is left to show')
    scene:removeChild(shown)
end

-- Rows of three and two items: the first three share a y, the last two another.
local grid = bt.Menu:create()
local items = {}
for i = 1, 5 do
    items[i] = bt.MenuItemImage:create(normal, selected)
    grid:addChild(items[i])
end
grid:alignItemsInColumns(3, 2)
local y1 = items[1]:getPositionY()
eq(items[2]:getPositionY(), y1, 'row one')
eq(items[3]:getPositionY(), y1, 'row one, third item')
local y2 = items[4]:getPositionY()
eq(items[5]:getPositionY(), y2, 'row two')
near(y1 - y2, 45, 'rows one item height and the gap apart')
grid:alignItemsInRows(2, 3)
eq(items[1]:getPositionX(), items[2]:getPositionX(), 'column one')
eq(items[3]:getPositionX(), items[5]:getPositionX(), 'column two')

-- ---- action lists ----

local function delays() return bt.DelayTime:create(0.5), bt.DelayTime:create(0.25), bt.DelayTime:create(1) end
near(bt.Sequence:create(delays()):getDuration(), 1.75, 'a sequence of three arguments')
near(bt.Sequence:create({delays()}):getDuration(), 1.75, 'a sequence of an array of three')
local first, second = bt.DelayTime:create(0.5), bt.DelayTime:create(0.25)
near(bt.Sequence:create(first, nil, second):getDuration(), 0.75, 'nil is skipped')
near(bt.Spawn:create(first, 'x', bt.DelayTime:create(2)):getDuration(), 2, 'a spawn skips the text')
eq(bt.Sequence:create('x'), nil, 'no actions: no sequence')

-- ---- call-function actions ----

local calls = {}
local target = bt.Node:create()
target:setTag(7)
local withTable = bt.CallFunc:create(function(node, extra)
    calls[#calls + 1] = {node = node, extra = extra}
end, {k = 1})
eq(tolua.type(withTable), 'bt.CallFunc', 'a call-function action')
withTable:execute(target)
withTable:execute(target)
eq(#calls, 2, 'runs every time')
eq(calls[1].node, target, 'the first run hears the target')
eq(calls[1].extra and calls[1].extra.k, 1, 'and the extra table')
eq(calls[2].extra, nil, 'later runs hear only the target')

calls = {}
bt.CallFunc:create(function(node, extra) calls[#calls + 1] = {node = node, extra = extra} end, 5):execute(target)
eq(calls[1].node, target, 'a number as extra value')
eq(calls[1].extra, nil, 'is not handed on')

-- Run by the action manager inside a sequence.
local ran = 0
local runner = bt.Node:create()
testhost.runScene(runner)
runner:runAction(bt.Sequence:create(bt.DelayTime:create(0.05), bt.CallFunc:create(function(node)
    if node == runner then ran = ran + 1 end
end)))
testhost.frames(10)
eq(ran, 1, 'the call-function action ran once at the end of the sequence')

-- ---- point-list actions ----

local p1, p2, p3, p4 = {x = 0, y = 30}, {x = 30, y = 30}, {x = 30, y = 0}, {x = 500, y = 500}
eq(count(bt.BezierBy:create(1, {p1, p2})), 0, 'two points make no curve')
local mover = bt.Node:create()
runner:addChild(mover)
mover:runAction(bt.BezierBy:create(0.1, {p1, p2, p3, p4}))
testhost.frames(12)
near(mover:getPositionX(), 30, 'the third point is the end; the fourth is ignored')
near(mover:getPositionY(), 0, 'the third point is the end (y)')
eq(tolua.type(bt.BezierTo:create(1, {p1, p2, p3})), 'bt.BezierTo', 'an absolute curve')
eq(tolua.type(bt.CatmullRomTo:create(1, {p1, p2, p3})), 'bt.CatmullRomTo', 'a Catmull-Rom path')
eq(tolua.type(bt.CatmullRomBy:create(1, {p1, p2})), 'bt.CatmullRomBy', 'a relative Catmull-Rom path')
eq(tolua.type(bt.CardinalSplineBy:create(1, {p1, p2}, 0.5)), 'bt.CardinalSplineBy', 'a cardinal spline')
eq(count(bt.CatmullRomTo:create('soon', {p1})), 0, 'a duration that is no number')
eq(count(bt.CatmullRomTo:create(1, {p1, 'x'})), 0, 'a list with something that is no point')
eq(errorOf(function() return bt.CardinalSplineBy:create(1, {}, 0.5) end),
   'bt.CardinalSplineBy:create has wrong number of arguments: 3, was expecting 3\n', 'an empty point list')
testhost.endScenes()
testhost.frames(1)

-- ---- the multiplex layer ----

local layer1, layer2 = bt.Layer:create(), bt.Layer:create()
local multiplex = bt.LayerMultiplex:create(layer1, 5, layer2)
eq(tolua.type(multiplex), 'bt.LayerMultiplex', 'a multiplex')
eq(multiplex:getChildren()[1], layer1, 'the first layer shows')
multiplex:switchTo(1)
eq(multiplex:getChildren()[1], layer2, 'the second layer is in the list')
eq(errorOf(function() return bt.LayerMultiplex:create(layer1, io.stdout) end),
   'error in tolua_bolt_LayerMultiplex_create \n', 'a userdata that is not an engine object')
eq(errorOf(function() return bt.LayerMultiplex:create(layer1, bt.Node:create()) end),
   'error in tolua_bolt_LayerMultiplex_create \n', 'an engine object that is not a layer')

-- ---- camera and grid actions ----

local orbit = bt.OrbitCamera:create(1, 1, 0, 0, 90, 0, 0)
local radius, zenith, azimuth = orbit:sphericalRadius(0, 0, 0)
eq(count(orbit:sphericalRadius(0, 0, 0)), 3, 'three numbers')
near(radius, 1, 'the default eye is one unit away')
near(zenith, 0, 'on the axis')
near(azimuth, 0, 'azimuth')
local cameraReverse = orbit:reverse()
near(cameraReverse:getDuration(), 1, 'a camera reverses in time')
local gridReverse = bt.FlipX3D:create(0.5):reverse()
near(gridReverse:getDuration(), 0.5, 'a grid action reverses in time')
-- What both answer is an interval action of another class, not one of theirs: their own functions
-- refuse it instead of running on it.
for _, reversed in ipairs({{cameraReverse, 'camera'}, {gridReverse, 'grid action'}}) do
    eq(tolua.type(reversed[1]), 'bt.ActionInterval', 'a reversed ' .. reversed[2] .. ' is pushed as an interval action')
end
eq(errorOf(bt.GridAction.getGrid, gridReverse), "invalid arguments in function 'lua_bolt_GridAction_getGrid'",
   'a grid function on a reversed grid action')
eq(errorOf(bt.ActionCamera.getEye, cameraReverse), "invalid arguments in function 'lua_bolt_ActionCamera_getEye'",
   'a camera function on a reversed camera')

-- ---- count errors ----

local cases = {
    {function() return item:registerScriptTapHandler() end,
     'bt.MenuItem:registerScriptTapHandler has wrong number of arguments: 0, was expecting 1\n'},
    {function() return item:unregisterScriptTapHandler(1) end,
     'bt.MenuItem:unregisterScriptTapHandler has wrong number of arguments: 1, was expecting 0\n'},
    {function() return bt.MenuItemImage:create('a') end,
     'bt.MenuItemImage:create has wrong number of arguments: 1, was expecting 0\n'},
    {function() return bt.MenuItemLabel:create() end,
     'bt.MenuItemLabel:create has wrong number of arguments: 0, was expecting 1\n'},
    {function() return bt.MenuItemFont:create('a', 'b') end,
     'bt.MenuItemFont:create has wrong number of arguments: 2, was expecting 1\n'},
    {function() return bt.MenuItemSprite:create(bt.Node:create()) end,
     'bt.MenuItemSprite:create has wrong number of arguments: 1, was expecting 3\n'},
    {function() return bt.MenuItemToggle:create() end,
     'bt.MenuItemToggle:create has wrong number of arguments: 0, was expecting 1\n'},
    {function() return bt.Menu.create() end, 'create wrong number of arguments: -1, was expecting 0\n'},
    {function() return menu:alignItemsInRows() end,
     "'alignItemsInRows' has wrong number of arguments in tolua_bolt_Menu_alignItemsInRows: 0, was expecting 1\n"},
    {function() return menu:alignItemsInColumns() end,
     "'alignItemsInColumns' has wrong number of arguments in tolua_bolt_Menu_alignItemsInColumns: 0, was expecting 1\n"},
    {function() return bt.LayerMultiplex:create() end,
     'bt.LayerMultiplex:create has wrong number of arguments: 0, was expecting 1\n'},
    {function() return bt.Sequence:create() end, 'bt.Sequence:create has wrong number of arguments: 0, was expecting 1\n'},
    {function() return bt.Spawn:create() end, 'bt.Spawn:create has wrong number of arguments: 0, was expecting 1\n'},
    {function() return bt.CallFunc:create() end, 'bt.CallFunc:create has wrong number of arguments: 0, was expecting 1\n'},
    {function() return bt.CallFunc:create(print, 1, 2) end,
     'bt.CallFunc:create has wrong number of arguments: 3, was expecting 1\n'},
    {function() return bt.CardinalSplineBy:create(1, {p1}) end,
     'bt.CardinalSplineBy:create has wrong number of arguments: 2, was expecting 3\n'},
    {function() return bt.CatmullRomBy:create(1) end,
     'bt.CatmullRomBy:create has wrong number of arguments: 1, was expecting 2\n'},
    {function() return bt.CatmullRomTo:create() end,
     'bt.CatmullRomTo:create has wrong number of arguments: 0, was expecting 2\n'},
    {function() return bt.BezierBy:create(1, {p1, p2, p3}, 3) end,
     'bt.BezierBy:create has wrong number of arguments: 3, was expecting 2\n'},
    {function() return bt.BezierTo:create(1) end, 'bt.BezierTo:create has wrong number of arguments: 1, was expecting 2\n'},
    {function() return orbit:reverse(1) end, 'bt.ActionCamera:reverse has wrong number of arguments: 1, was expecting 0 \n'},
    {function() return bt.FlipX3D:create(1):reverse(1) end,
     'bt.GridAction:reverse has wrong number of arguments: 1, was expecting 0 \n'},
    {function() return orbit:sphericalRadius() end,
     'bt.OrbitCamera:sphericalRadius has wrong number of arguments: 0, was expecting 3 \n'},
}
for i, case in ipairs(cases) do eq(errorOf(case[1]), case[2], 'count error ' .. i) end

-- A method called on something that is not its object is refused, never read as one.
eq(errorOf(function() return bt.MenuItem.registerScriptTapHandler(bt.Node:create(), print) end),
   "invalid arguments in function 'lua_bolt_MenuItem_registerScriptTapHandler'", 'a node is no menu item')
eq(errorOf(function() return bt.OrbitCamera.sphericalRadius({}, 1, 2, 3) end),
   "invalid arguments in function 'lua_bolt_OrbitCamera_sphericalRadius'", 'a table is no camera')
