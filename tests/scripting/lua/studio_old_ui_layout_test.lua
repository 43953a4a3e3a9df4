-- Older UI layout files from scripts: a version text of any size gives an integer, the widgets of a
-- layout are placed by the container rules, a script-defined widget's function hears its custom
-- properties once the standard reader has applied the common ones, and the reader's registrations
-- go with it.

local checks = require('checks')
local eq, near = checks.eq, checks.near

local gui = bts.GUIReader:getInstance()
eq(tolua.type(gui), 'bts.GUIReader', 'the process-wide reader')

-- ---- version texts ----

eq(gui:getVersionInteger('2.1.2.13'), 2133, 'four parts')
eq(gui:getVersionInteger('0.2.5'), 0, 'shorter than seven characters')
eq(gui:getVersionInteger('3000000.0.0.0'), 2147483647, 'a sum past the int range is held at its end')
eq(gui:getVersionInteger('99999999999.9.9.9'), 2147483647, 'and so is a part past it')

-- ---- a layout with a script-defined widget ----

local heard = {}
bts.CustomGUIReader:create('ScriptGauge', function() return btui.Layout:create() end,
    function(className, widget, properties)
        heard[#heard + 1] = className .. ' ' .. widget:getName() .. ' ' .. properties
    end)

testhost.writeFile('ui/screen.json', [[{"version":"1.2.0.0","designWidth":480,"designHeight":320,
  "widgetTree":{"classname":"Panel","options":{"name":"root","anchorPointX":0.5,"anchorPointY":0.5,
                                               "width":200,"height":100},
    "children":[{"classname":"TextButton","options":{"name":"ok","x":10,"y":20,"text":"OK"}},
                {"classname":"ScriptGauge","options":{"name":"gauge","customProperty":"{\"max\":9}"}},
                {"classname":"NoSuchWidget","options":{"name":"unknown"}}]}}]])
local root = gui:widgetFromJsonFile('ui/screen.json')
eq(gui:getFilePath(), 'ui/', 'the directory of the file being read')
eq(tolua.type(root), 'btui.Layout', 'the root panel')
eq(root:getName(), 'root', 'named by its reader')
local ok = root:getChildByName('ok')
eq(tolua.type(ok), 'btui.Button', 'the button')
eq(ok:getTitleText(), 'OK', 'with its title')
near(ok:getPositionX(), 110, 'moved by the panel anchor point in points', 0.001)
near(ok:getPositionY(), 70, 'on both axes', 0.001)
eq(root:getChildByName('gauge') ~= nil, true, 'the script-defined widget is in the tree')
eq(table.concat(heard, ';'), 'ScriptGauge gauge {"max":9}', 'its function heard its properties after its name')
eq(root:getChildByName('unknown'), nil, 'a class nobody knows gives no widget')

-- The registrations go with the reader; the next one starts empty.
bts.GUIReader:destroyInstance()
eq(bts.GUIReader:getInstance():getFilePath(), '', 'a fresh reader has no path')
