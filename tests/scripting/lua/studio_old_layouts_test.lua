-- The older UI layout files from scripts: bts.GUIReader reads a layout written as JSON and its
-- binary-JSON form alike, its widgets are found by name, and a widget of a class the engine does not
-- know comes from the script's bts.CustomGUIReader, which also hears its custom properties as JSON text.

local checks = require('checks')
local eq, near, errorOf = checks.eq, checks.near, checks.errorOf

local reader = bts.GUIReader:getInstance()
eq(tolua.type(reader), 'bts.GUIReader', 'the process-wide reader')
eq(reader:getVersionInteger('1.6.0.0'), 1600, 'a version as a number')
eq(reader:getVersionInteger('0.2.5'), 0, 'a version too short to read')

-- ---- a custom widget class, defined by the script ----

local made, heard = 0, {}
local custom = bts.CustomGUIReader:create('StarMeter', function()
    made = made + 1
    return btui.Layout:create()
end, function(className, widget, json)
    heard[#heard + 1] = className .. ' ' .. tolua.type(widget) .. ' ' .. json
end)
eq(tolua.type(custom), 'bts.CustomGUIReader', 'the custom reader')
eq(errorOf(bts.CustomGUIReader.create, bts.CustomGUIReader, 7, print, print),
   'bts.CustomGUIReader:create has wrong number of arguments: 3, was expecting 3', 'a class name must be text')
eq(errorOf(bts.CustomGUIReader.create, bts.CustomGUIReader, 'X'),
   'bts.CustomGUIReader:create has wrong number of arguments: 1, was expecting 3', 'three arguments')
-- A reader without a properties function still makes widgets.
bts.CustomGUIReader:create('Plain', function() return btui.Layout:create() end, nil)

-- ---- one layout, JSON and binary-JSON ----

local layout = [[
{"version": "1.6.0.0", "designWidth": 480, "designHeight": 320,
 "widgetTree": {"classname": "Panel", "options": {"name": "root"}, "children": [
   {"classname": "Button", "options": {"name": "play", "x": 100, "y": 50, "text": "Play", "fontSize": 14,
                                       "normalData": {"path": "btn.png", "resourceType": 0}}, "children": []},
   {"classname": "Label", "options": {"name": "title", "text": "Hello", "fontSize": 20, "x": 240, "y": 300}},
   {"classname": "StarMeter", "options": {"name": "stars", "x": 10, "y": 12,
                                          "customProperty": "{\"count\":3,\"style\":\"gold\",\"ratio\":0.1234567}"}},
   {"classname": "Plain", "options": {"name": "plain", "customProperty": "{\"unused\":true}"}},
   {"classname": "NoSuchClass", "options": {"name": "lost"}}
 ]}}
]]
local jsonFile = testhost.writeFile('ui/menu.json', layout)
testhost.writePng('ui/btn.png', 40, 20, 30, 120, 160, 255)
local binaryFile = testhost.writeBinaryJson('ui/menu.json', 'ui/menu.bjson')

local function check(root, form)
    eq(tolua.type(root), 'btui.Layout', form .. ': the root panel')
    local size = root:getContentSize()
    eq(size.width .. 'x' .. size.height, '480x320', form .. ': an unsized root takes the design size')
    local play = root:getChildByName('play')
    eq(tolua.type(play), 'btui.Button', form .. ': the button by name')
    eq(play:getTitleText(), 'Play', form .. ': its title')
    near(play:getPositionX(), 100, form .. ': its position', 0.01)
    local buttonSize = play:getContentSize()
    eq(buttonSize.width .. 'x' .. buttonSize.height, '40x20', form .. ': its image, from the layout\'s folder')
    eq(root:getChildByName('title'):getString(), 'Hello', form .. ': an editor "Label" is a text')
    local stars = root:getChildByName('stars')
    eq(tolua.type(stars), 'btui.Layout', form .. ': the script made the custom widget')
    near(stars:getPositionY(), 12, form .. ': and the standard reader placed it', 0.01)
    eq(root:getChildByName('plain') ~= nil, true, form .. ': a custom class without a properties function')
    eq(root:getChildByName('lost'), nil, form .. ': an unknown class gives no widget')
    eq(reader:getFilePath(), 'ui/', form .. ': the folder of the file read')
end

check(reader:widgetFromJsonFile('ui/menu.json'), 'JSON')
eq(table.concat(heard, ' | '), 'StarMeter btui.Layout {"count":3,"style":"gold","ratio":0.1234567}',
   'the custom properties as JSON text, every digit kept')
heard = {}
check(reader:widgetFromBinaryFile('ui/menu.bjson'), 'binary-JSON')
eq(table.concat(heard, ' | '), 'StarMeter btui.Layout {"count":3,"style":"gold","ratio":0.1234567}',
   'the binary form hands the same text')
eq(made, 2, 'one custom widget per read')

-- ---- what is not a layout ----

eq(reader:widgetFromJsonFile('ui/missing.json'), nil, 'a missing file')
testhost.writeFile('ui/broken.json', '{"version": "1.6.0.0", "widgetTree": {')
eq(reader:widgetFromJsonFile('ui/broken.json'), nil, 'text that is not JSON')
eq(reader:widgetFromBinaryFile('ui/menu.json'), nil, 'JSON text read as binary-JSON')
reader:setFilePath('elsewhere/')
eq(reader:getFilePath(), 'elsewhere/', 'the folder can be set')
