-- The "BTArray"-taking forms of the core functions and the checked cast.

local checks = require('checks')
local eq, startsWith, errorOf = checks.eq, checks.startsWith, checks.errorOf

local function arrayOf(...)
    local array = BTArray:create()
    for _, object in ipairs({...}) do array:addObject(object) end
    return array
end

-- Sprite frames: objects of other classes are left out.
local png = testhost.writePng('deprecated_frames.png', 8, 8, 0, 255, 0, 255)
local f1 = bt.SpriteFrame:create(png, {x = 0, y = 0, width = 4, height = 4})
local f2 = bt.SpriteFrame:create(png, {x = 4, y = 4, width = 4, height = 4})
local frames = arrayOf(f1, bt.Node:create(), f2)
local animation = bt.Animation:createWithSpriteFrames(frames)
eq(tolua.type(animation), 'bt.Animation', 'animation')
eq(#animation:getFrames(), 2, 'only the sprite frames are kept')
eq(animation:getDelayPerUnit(), 0, 'no delay given')
eq(animation:getLoops(), 1, 'one loop')
animation = bt.Animation:createWithSpriteFrames(frames, 0.25)
eq(animation:getDelayPerUnit(), 0.25, 'delay given')
eq(#bt.Animation:createWithSpriteFrames(BTArray:create(), 0.1):getFrames(), 0, 'empty array, no frames')
-- Other arguments go to the current function, which takes a table of frames.
eq(#bt.Animation:createWithSpriteFrames({f1, f2}, 0.5):getFrames(), 2, 'table of frames')

-- Sequences.
local m1 = bt.MoveBy:create(1, {x = 10, y = 0})
local m2 = bt.MoveBy:create(2, {x = 0, y = 10})
eq(bt.Sequence:create(arrayOf(m1, bt.Node:create(), m2)):getDuration(), 3, 'sequence from an array')
eq(bt.Sequence:create(BTArray:create()), nil, 'no actions, no sequence')
eq(bt.Sequence:createWithTwoActions(m1, m2):getDuration(), 3, 'two actions')
eq(tolua.type(bt.Sequence:createWithTwoActions(m1, m2)), 'bt.Sequence', 'sequence type')
eq(bt.Sequence:create(m1, m2):getDuration(), 3, 'the current create still takes actions')
startsWith(errorOf(function() return bt.Sequence:createWithTwoActions(m1, bt.Node:create()) end),
           "error in function 'createWithTwoActions'.", 'a node is not an action')

-- Menus.
local items = {}
for i = 1, 3 do
    items[i] = bt.MenuItemFont:create('item ' .. i)
end
local menu = bt.Menu:createWithArray(arrayOf(items[1], bt.Sprite:create(), items[2], items[3]))
eq(tolua.type(menu), 'bt.Menu', 'menu')
eq(menu:getChildrenCount(), 3, 'only menu items are kept')
-- Two items in the first row, one in the second.
menu:alignItemsInColumnsWithArray(arrayOf(BTString:create('2'), bt.Node:create(), BTString:create('1')))
local y1, y2, y3 = items[1]:getPositionY(), items[2]:getPositionY(), items[3]:getPositionY()
eq(y1, y2, 'first row')
if not (y3 < y1) then error('the second row lies below the first') end
if not (items[1]:getPositionX() < items[2]:getPositionX()) then error('the first row runs left to right') end
menu:alignItemsInRowsWithArray(arrayOf(BTString:create('1'), BTString:create('2')))
eq(items[2]:getPositionX(), items[3]:getPositionX(), 'second column')
local menuErrors = {
    {function() return bt.Menu:createWithArray(5) end, "error in function 'createWithArray'."},
    {function() return menu:alignItemsInColumnsWithArray({2, 1}) end,
     "error in function 'alignItemsInColumnsWithArray'."},
    {function() return menu:alignItemsInRowsWithArray() end, "error in function 'alignItemsInRowsWithArray'."},
    {function() return bt.Menu.alignItemsInRowsWithArray(nil, BTArray:create()) end,
     "invalid 'self' in function 'alignItemsInRowsWithArray'"},
    {function() return bt.LayerMultiplex:createWithArray({}) end, "error in function 'createWithArray'."},
}
for i, case in ipairs(menuErrors) do startsWith(errorOf(case[1]), case[2], 'menu error ' .. i) end

-- Multiplex layers.
local multiplex = bt.LayerMultiplex:createWithArray(arrayOf(bt.Layer:create(), bt.Node:create(), bt.Layer:create()))
eq(tolua.type(multiplex), 'bt.LayerMultiplex', 'multiplex')
eq(#multiplex:getLayers(), 2, 'only layers are kept')

-- The cast: bare class names and older "BT" names are found through the class map; an object only
-- ever comes back under a type it really has.
local sprite = bt.Sprite:create()
local text = BTString:create('a string')
local plist = testhost.writeFile('deprecated_cast.plist', [[<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array><string>cast me</string></array></plist>]])
-- A string the script has not seen yet.
local element = BTArray:createWithContentsOfFile(plist):objectAtIndex(0)
eq(tolua.type(element), 'bt.Ref', 'a string element comes as an engine object')
eq(tolua.type(tolua.cast(element, 'BTString')), 'BTString', 'down to its own class')
eq(tolua.cast(element, 'BTString'):getCString(), 'cast me', 'the same string')
eq(tolua.type(tolua.cast(sprite, 'Sprite')), 'bt.Sprite', 'class name')
eq(tolua.type(tolua.cast(sprite, 'BTSprite')), 'bt.Sprite', 'older name')
eq(tolua.type(tolua.cast(sprite, 'bt.Sprite')), 'bt.Sprite', 'script type')
eq(tolua.cast(sprite, 'Node'), sprite, 'a base class keeps the object')
eq(tolua.cast(nil, 'Sprite'), nil, 'nil object')
eq(tolua.cast(sprite, nil), nil, 'no type name')
local refused = {'bt.Menu', 'Menu', 'BTMenu', 'LabelTTF', 'BTString', 'BTArray', 'BTPoint', 'no.SuchType', 'BT'}
for _, name in ipairs(refused) do
    eq(tolua.cast(sprite, name), nil, 'a sprite is not a ' .. name)
end
eq(tolua.cast(element, 'bt.Sprite'), nil, 'a string is not a sprite')
eq(tolua.cast(text, 'BTArray'), nil, 'a string is not an array')
eq(tolua.type(sprite), 'bt.Sprite', 'a refused cast leaves the object as it was')
eq(sprite:getContentSize().width, 0, 'and usable')
