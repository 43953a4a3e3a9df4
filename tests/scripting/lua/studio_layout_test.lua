-- Editor layouts from scripts: a project converted by the layout converter program is loaded with
-- bt.StudioLoader, its widgets are found by name, a tap through the GL view reaches the script
-- functions its named callbacks were bound to, and its timeline runs on the root.

local checks = require('checks')
local eq, near, errorOf = checks.eq, checks.near, checks.errorOf

-- The demo's layout helper lives with the bundle's scripts.
local here = debug.getinfo(1, 'S').source:match('^@(.*/)') or './'
package.path = here .. '../../../bundle/src/?.lua;' .. package.path
local layouts = require('framework.layout_callbacks')

-- ---- the generated classes and the hand-written timeline function are there ----

eq(type(bt.StudioLoader), 'table', 'the layout loader class')
eq(type(bts), 'table', 'the editor runtime table')
eq(type(bts.ActionTimeline), 'table', 'the timeline class')
eq(type(bts.ActionTimelineData), 'table', 'the action tag class')
eq(tolua.type(bt.StudioLoader:getInstance()), 'bt.StudioLoader', 'the process-wide loader')
eq(errorOf(bt.StudioLoader.createTimeline, bt.StudioLoader),
   'bt.StudioLoader:createTimeline has wrong number of arguments: 0, was expecting 1\n ', 'createTimeline needs a name')
eq(checks.count(bt.StudioLoader:createTimeline({})), 0, 'a name that is not text returns nothing')
eq(bt.StudioLoader:createTimeline('no-such.txt'), nil, 'an unknown extension gives nil')
eq(bt.StudioLoader:createNode('missing.slb'), nil, 'a missing file gives nil')

-- ---- frame ranges travel as tables ----

local ranges = bts.ActionTimeline:create()
ranges:addAnimationInfo({name = 'walk', startIndex = 3.7})
eq(ranges:IsAnimationInfoExists('walk'), true, 'a range from a table')
local walk = ranges:getAnimationInfo('walk')
eq(walk.name .. ' ' .. walk.startIndex .. ' ' .. walk.endIndex, 'walk 3 0', 'truncated start, absent end')
ranges:addAnimationInfo({name = true, startIndex = 10, endIndex = 20})
local unnamed = ranges:getAnimationInfo('')
eq(unnamed.startIndex .. ' ' .. unnamed.endIndex, '10 20', 'a name that is not text is empty')
ranges:addAnimationInfo({name = 7, startIndex = 1e300, endIndex = 0 / 0})
local numbered = ranges:getAnimationInfo('7')
eq(numbered.startIndex > 0 and numbered.endIndex == 0, true, 'numbers as names; out-of-range indexes are bounded')

-- ---- loading the converted project ----

testhost.writePng('button.png', 16, 16, 30, 120, 160, 255)
testhost.writePng('box.png', 16, 16, 225, 232, 242, 255)
local file = testhost.convertLayout('layouts/buttons.sld', 'buttons.slb')
local root = bt.StudioLoader:createNode(file)
eq(root ~= nil and root:getChildrenCount(), 2, 'the root of the layout and its two children')
local second = bt.StudioLoader:createNode(file, 'not read')
eq(second ~= nil and second:getChildrenCount(), 2, 'the form with a second argument builds it too')
eq(bt.StudioLoader:createNode('layout.json', 'not read'), nil, 'but only binary layout files')
eq(errorOf(bt.StudioLoader.createNode, bt.StudioLoader),
   'bt.StudioLoader:createNode has wrong number of arguments: 0, was expecting 1\n ', 'createNode needs a name')
eq(errorOf(bt.StudioLoader.createNode, bt.StudioLoader, {}),
   "invalid arguments in function 'lua_bolt_studioloader_StudioLoader_createNode'", 'a name that is not text')

local ok = layouts.findByName(root, 'ok')
eq(tolua.type(ok), 'btui.Button', 'a button found by name below the panel')
eq(tolua.type(layouts.findByName(root, 'panel')), 'btui.Layout', 'the panel')
eq(tolua.type(root:getChildByName('panel')), 'btui.Layout', 'a direct child by name')
eq(layouts.findByName(root, 'nobody'), nil, 'no such name')
eq(ok:getCallbackName() .. ':' .. ok:getCallbackType(), 'onOk:Click', 'the widget carries its callback')
local hold = layouts.findByName(root, 'hold')
eq(hold:getCallbackName() .. ':' .. hold:getCallbackType(), 'onHold:Touch', 'and its type')

local journal = {}
local bound, missing = layouts.bindCallbacks(root, {
    onOk = function(sender)
        eq(rawequal(sender, ok), true, 'the click handler hears the widget')
        journal[#journal + 1] = 'ok'
    end,
    onHold = function(sender, event) journal[#journal + 1] = 'hold:' .. event end,
    onToggle = function(sender, event) journal[#journal + 1] = sender:getName() .. ':' .. event end,
    onUnused = function() end,
})
eq(bound, 3, 'the three named callbacks with handlers are connected')
eq(table.concat(missing, ','), 'onNobody', 'a name without a handler is reported')

testhost.runScene(root)
testhost.frames(1)

local function tap(widget, id)
    local size = widget:getContentSize()
    local centre = widget:convertToWorldSpace({x = size.width / 2, y = size.height / 2})
    testhost.fingers('began', {id, centre.x, centre.y})
    testhost.fingers('ended', {id, centre.x, centre.y})
end
tap(ok, 1)
eq(table.concat(journal, ' '), 'ok', 'a tap on the button through the GL view calls its script handler')
journal = {}
tap(hold, 2)
eq(table.concat(journal, ' '), 'hold:0 hold:2', 'a touch handler hears began and ended')
journal = {}
local toggle = layouts.findByName(root, 'toggle')
tap(toggle, 3)
tap(toggle, 4)
eq(table.concat(journal, ' '), 'toggle:0 toggle:1', 'an event handler hears the check box selected, then not')

-- ---- the layout's timeline on its root, a copy of the cache's ----

local mover = layouts.findByName(root, 'mover')
-- A timeline drives the nodes whose user object answers its action tag: the layout gave the moving
-- node its tag.
local timeline = bt.StudioLoader:createTimeline(file)
eq(tolua.type(timeline), 'bts.ActionTimeline', 'the timeline of the layout file')
eq(timeline:getDuration(), 10, 'its duration')
root:runAction(timeline)
timeline:gotoFrameAndPause(10)
near(mover:getPositionX(), 400, 'paused on the last frame', 0.5)
eq(timeline:isPlaying(), false, 'and not playing')
timeline:gotoFrameAndPlay(0, false)
eq(timeline:isPlaying(), true, 'playing from the first frame')
near(mover:getPositionX(), 300, 'back on the first frame', 0.5)
testhost.frames(5)
local x = mover:getPositionX()
eq(x > 300 and x < 400, true, 'moving while it plays: ' .. x)

-- ---- the timeline's script callbacks ----

eq(tolua.type(bts.ActionTimelineCache:getInstance()), 'bts.ActionTimelineCache', 'the timeline cache')
eq(errorOf(bts.ActionTimelineCache.getInstance, bts.ActionTimelineCache, 1),
   'bts.ActionTimelineCache:getInstance has wrong number of arguments: 1, was expecting 0\n ', 'no arguments')
local heard = {}
timeline:setFrameEventCallFunc(function(frame)
    heard[#heard + 1] = tolua.type(frame) .. ':' .. frame:getEvent() .. '@' .. frame:getFrameIndex()
end)
timeline:setLastFrameCallFunc(function() heard[#heard + 1] = 'last' end)
eq(errorOf(timeline.setLastFrameCallFunc, timeline),
   'bts.ActionTimeline:setLastFrameCallFunc has wrong number of arguments: 0, was expecting 1\n', 'one function')
eq(errorOf(timeline.setFrameEventCallFunc, timeline, print, print),
   "'setFrameEventCallFunc' function of ActionTimeline has wrong number of arguments: 2, was expecting 1\n",
   'one function')
timeline:gotoFrameAndPlay(0, false)
testhost.frames(12)
eq(table.concat(heard, ' '), 'bts.EventFrame:halfway@5 last', 'the event frame, then the last frame, in order')

testhost.endScenes()
