-- JSON layouts from scripts: a document the script writes is built with bt.StudioLoader, its widgets
-- carry what the document gave them, its timeline comes from the same file, and a document that
-- places itself as a sub-graph is built once, without the copy of itself.

local checks = require('checks')
local eq = checks.eq

testhost.writeFile('menu.json', [[
{"boltVersion": "3.x",
 "nodeTree": {"classname": "Panel", "options": {"classname": "Panel", "name": "menu", "visible": true},
  "children": [
   {"classname": "Label", "options": {"classname": "Label", "name": "title", "text": "Play", "x": 10, "y": 20}},
   {"classname": "Button", "options": {"classname": "Button", "name": "go"}},
   {"classname": "SubGraph", "options": {"fileName": "menu.json"}}
  ]},
 "action": {"duration": 24, "speed": 2}}
]])

local root = bt.StudioLoader:createNode('menu.json')
eq(tolua.type(root), 'btui.Layout', 'a panel is built as a layout')
eq(root:getName(), 'menu', 'the panel keeps its name')
eq(root:getChildrenCount(), 2, 'the two widgets; the sub-graph placing its own file is left out')
local title = root:getChildByName('title')
eq(tolua.type(title), 'btui.Text', 'a label is built as a text')
eq(title:getString(), 'Play', 'with its text')
eq(title:getPositionX() .. ',' .. title:getPositionY(), '10,20', 'and its position')
eq(tolua.type(root:getChildByName('go')), 'btui.Button', 'a button')

local timeline = bt.StudioLoader:createTimeline('menu.json')
eq(timeline ~= nil and timeline:getDuration(), 24, 'the timeline of the document')

testhost.writeFile('broken.json', '{"nodeTree": ')
eq(bt.StudioLoader:createNode('broken.json'), nil, 'a text that is not JSON gives nil')
