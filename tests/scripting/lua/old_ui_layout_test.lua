-- Older UI layout files from scripts: a file of an editor generation before 0.2.5.0, read through
-- bts.GUIReader, gives typed widgets with the old keys applied and images found beside the file.

local checks = require('checks')
local eq = checks.eq

local file = testhost.writeFile('ui/old.json', [[{"version": "0.2.4.9", "widgetTree": {"classname": "Panel",
    "options": {"width": 200, "height": 100, "bgColorOpacity": 300}, "children": [
        {"classname": "TextButton", "options": {"name": "ok", "x": 20, "y": 30, "normal": "btn.png", "text": "OK"}},
        {"classname": "Label", "options": {"name": "title", "text": "Hello", "opacity": 300}},
        {"classname": "Layout", "options": {"name": "lost"}, "children": [{"classname": "Label", "options": {}}]}
    ]}}]])
testhost.writePng('ui/btn.png', 40, 20, 200, 0, 0, 255)

local reader = bts.GUIReader:getInstance()
local root = reader:widgetFromJsonFile(file)
eq(tolua.type(root), 'btui.Layout', 'a panel is a layout')
eq(root:getBackGroundColorOpacity(), 44, 'the background opacity keeps its low 8 bits')
eq(root:getChildrenCount(), 2, 'the entry of a class this generation lacks is left out with its children')

local ok = root:getChildByName('ok')
eq(tolua.type(ok), 'btui.Button', 'a text button is a button')
eq(ok:getTitleText(), 'OK', 'its title')
eq(ok:getPositionX() .. ',' .. ok:getPositionY(), '20,30', 'where the file put it')
local size = ok:getContentSize()
eq(size.width .. 'x' .. size.height, '40x20', 'its image is the file beside the layout')

local title = root:getChildByName('title')
eq(tolua.type(title), 'btui.Text', 'a label is a text')
eq(title:getString(), 'Hello', 'its text')
eq(title:getOpacity(), 44, 'its opacity keeps its low 8 bits')

-- A file without a version is of the same generation; an unknown root class gives nothing.
local plain = testhost.writeFile('ui/plain.json', '{"widgetTree": {"classname": "Label", "options": {"text": "x"}}}')
eq(tolua.type(reader:widgetFromJsonFile(plain)), 'btui.Text', 'no version')
local unknown = testhost.writeFile('ui/unknown.json', '{"widgetTree": {"classname": "Layout"}}')
eq(reader:widgetFromJsonFile(unknown), nil, 'an unknown root class')
