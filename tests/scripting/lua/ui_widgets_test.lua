-- A widget screen built by a script: layouts with their managers, a list view, a page view, rich
-- text and a nine-slice sprite, driven by fingers through the GL view, with the widgets' script
-- listeners, margins as tables and the focus listener.

local checks = require('checks')
local eq, near = checks.eq, checks.near

local function raises(expected, what, f, ...)
    local ok, message = pcall(f, ...)
    eq(ok, false, what .. ' raises')
    eq(message, expected, what .. ': the error text')
end

-- Handler ids live in this registry table while something holds them.
local function liveHandlers()
    local count = 0
    for _ in pairs(debug.getregistry().toluafix_refid_function_mapping or {}) do count = count + 1 end
    return count
end

-- ---- the module and the hand-written functions ----

eq(type(btui), 'table', 'the widget module is open')
for _, entry in ipairs({
    {'Widget', 'addTouchEventListener'}, {'Widget', 'addClickEventListener'},
    {'PageView', 'addEventListener'}, {'PageView', 'addScrollEventListener'},
    {'ScrollView', 'addEventListener'}, {'ListView', 'addEventListener'},
    {'ListView', 'addScrollViewEventListener'}, {'LayoutParameter', 'setMargin'},
    {'LayoutParameter', 'getMargin'},
}) do
    eq(type(rawget(btui[entry[1]], entry[2])), 'function', entry[1] .. '.' .. entry[2] .. ' is set')
end
for _, name in ipairs({'create', 'registerScriptHandler', 'clone'}) do
    eq(type(rawget(bt.EventListenerFocus, name)), 'function', 'bt.EventListenerFocus.' .. name .. ' is set')
end
-- A list view's own listener is its class's, not the scroll view's.
eq(rawequal(rawget(btui.ListView, 'addEventListener'), rawget(btui.ScrollView, 'addEventListener')), false,
   'the list view has its own addEventListener')

-- ---- the screen ----

local root = btui.Layout:create()
root:setContentSize({width = 480, height = 320})
root:setBackGroundColorType(1)
root:setBackGroundColor({r = 0, g = 0, b = 64})

-- A row of two buttons with margins from tables.
local row = btui.HBox:create({width = 200, height = 60})
row:setPosition({x = 10, y = 250})
root:addChild(row)
local function button(width, height)
    local w = btui.Widget:create()
    w:setContentSize({width = width, height = height})
    w:setTouchEnabled(true)
    return w
end
local first, second = button(40, 30), button(50, 30)
local firstParameter = btui.LinearLayoutParameter:create()
firstParameter:setMargin({left = 5, top = 4})
first:setLayoutParameter(firstParameter)
local secondParameter = btui.LinearLayoutParameter:create()
secondParameter:setMargin({left = 10, top = 0, right = 0, bottom = 0})
second:setLayoutParameter(secondParameter)
row:addChild(first)
row:addChild(second)

-- A relative box with a badge at its top right, 6 points in from both edges.
local box = btui.RelativeBox:create({width = 120, height = 80})
box:setPosition({x = 340, y = 220})
root:addChild(box)
local badge = btui.Widget:create()
badge:setContentSize({width = 20, height = 10})
local badgeParameter = btui.RelativeLayoutParameter:create()
badgeParameter:setAlign(3) -- the parent's top right
badgeParameter:setMargin({top = 6, right = 6})
badge:setLayoutParameter(badgeParameter)
box:addChild(badge)

testhost.runScene(root)
testhost.frames(2)

-- The managers placed them where the margins say (a widget's position is its centre).
near(first:getPositionX(), 5 + 20, 'first button x after its left margin')
near(first:getPositionY(), 60 - 4 - 15, 'first button y under its top margin')
near(second:getPositionX(), 5 + 40 + 10 + 25, 'second button after the first and its own margin')
near(badge:getPositionX(), 120 - 6 - 10, 'badge x inside the right margin')
near(badge:getPositionY(), 80 - 6 - 5, 'badge y inside the top margin')

-- ---- margins as tables ----

local parameter = btui.LayoutParameter:create()
parameter:setMargin({left = 5})
local m = parameter:getMargin()
eq(m.left, 5, 'left')
eq(m.top, 0, 'a missing top reads 0')
eq(m.right, 0, 'right')
eq(m.bottom, 0, 'bottom')
-- Values through metamethods; a value that is not a number reads 0.
parameter:setMargin(setmetatable({right = 'wide'}, {__index = function(_, key)
    if key == 'top' then return 7 end
end}))
m = parameter:getMargin()
eq(m.left .. ',' .. m.top .. ',' .. m.right .. ',' .. m.bottom, '0,7,0,0', 'metamethod read, non-number is 0')
eq(pcall(parameter.setMargin, parameter, 5), false, 'a margin that is not a table raises')
m = parameter:getMargin()
eq(m.top, 7, 'and changes nothing')

-- ---- touches: tap, lift outside, a second listener ----

local journal = {}
local function take()
    local joined = table.concat(journal, ' ')
    journal = {}
    return joined
end
local handlersBefore = liveHandlers()
first:addTouchEventListener(function(sender, event)
    journal[#journal + 1] = 'old:' .. event
end)
first:addTouchEventListener(function(sender, event)
    eq(rawequal(sender, first), true, 'the sender is the widget itself')
    journal[#journal + 1] = 'touch:' .. event
end)
first:addClickEventListener(function(sender)
    eq(tolua.type(sender), 'btui.Widget', 'the click sender keeps its script type')
    journal[#journal + 1] = 'click'
end)
eq(liveHandlers(), handlersBefore + 3, 'every listener keeps its handler id while the widget lives')

-- The first button's centre on the screen.
local centre = first:convertToWorldSpace({x = 20, y = 15})
testhost.fingers('began', {1, centre.x, centre.y})
testhost.fingers('ended', {1, centre.x, centre.y})
eq(take(), 'touch:0 touch:2 click', 'a tap: began, ended, click; only the second touch listener')

testhost.fingers('began', {2, centre.x, centre.y})
testhost.fingers('moved', {2, centre.x + 100, centre.y})
testhost.fingers('ended', {2, centre.x + 100, centre.y})
eq(take(), 'touch:0 touch:1 touch:3', 'lifted outside: began, moved, cancelled, no click')

-- A listener given something that is not a function calls nothing and raises nothing.
second:addTouchEventListener(nil)
local secondCentre = second:convertToWorldSpace({x = 25, y = 15})
testhost.fingers('began', {3, secondCentre.x, secondCentre.y})
testhost.fingers('ended', {3, secondCentre.x, secondCentre.y})
eq(take(), '', 'nothing called for a listener without a function')

-- The widget's death releases its handler ids.
first:removeFromParent()
first = nil
testhost.drain()
collectgarbage()
eq(liveHandlers(), handlersBefore, 'the handler ids went with the widget')

-- ---- list view ----

local list = btui.ListView:create()
list:setDirection(1) -- vertical
list:setContentSize({width = 100, height = 120})
list:setPosition({x = 20, y = 20})
list:setBounceEnabled(true)
root:addChild(list)
for i = 1, 10 do
    local item = btui.Widget:create()
    item:setContentSize({width = 100, height = 40})
    item:setTouchEnabled(true)
    item:setTag(100 + i)
    list:pushBackCustomItem(item)
end
testhost.frames(2)
eq(#list:getItems(), 10, 'ten items')
local listEvents = {}
list:addEventListener(function(sender, event)
    eq(rawequal(sender, list), true, 'the list view is the sender')
    listEvents[#listEvents + 1] = event .. '@' .. sender:getCurSelectedIndex()
end)
local scrollEvents = {}
list:addScrollViewEventListener(function(sender, event)
    scrollEvents[event] = (scrollEvents[event] or 0) + 1
end)

-- A tap on the second item from the top.
local itemTwo = list:getItem(1)
eq(list:getIndex(itemTwo), 1, 'the item index')
local at = itemTwo:convertToWorldSpace({x = 50, y = 20})
testhost.fingers('began', {4, at.x, at.y})
testhost.fingers('ended', {4, at.x, at.y})
eq(table.concat(listEvents, ' '), '0@1 1@1', 'item pressed then released, with the selected index')
eq(list:getCurSelectedIndex(), 1, 'the selected index stays')

-- A drag upwards scrolls the list (events 4) and a fling past the end bounces back.
local startY = at.y
testhost.fingers('began', {5, at.x, startY})
for step = 1, 6 do
    testhost.fingers('moved', {5, at.x, startY + step * 30})
    testhost.frames(1)
end
testhost.fingers('ended', {5, at.x, startY + 180})
testhost.frames(180)
eq((scrollEvents[4] or 0) > 0, true, 'scrolling was reported')
near(list:getInnerContainer():getPositionY(), 0, 'after the bounce the last item rests at the bottom', 0.5)
eq((scrollEvents[1] or 0) + (scrollEvents[6] or 0) > 0, true, 'the bottom edge was reached or bounced')

-- ---- scroll view listener (the scroll view's own class) ----

local scroll = btui.ScrollView:create()
scroll:setContentSize({width = 100, height = 100})
scroll:setInnerContainerSize({width = 100, height = 300})
root:addChild(scroll)
local scrolled = {}
scroll:addEventListener(function(sender, event)
    eq(tolua.type(sender), 'btui.ScrollView', 'the sender keeps its script type')
    scrolled[#scrolled + 1] = event
end)
scroll:scrollToBottom(0.5, true)
testhost.frames(60)
eq(#scrolled > 0, true, 'scrolling reports to the scroll listener')
eq(scrolled[1], 4, 'as scrolling (4)')
near(scroll:getInnerContainer():getPositionY(), 0, 'the scroll view arrived at its bottom', 0.5)

-- ---- page view ----

local pages = btui.PageView:create()
pages:setContentSize({width = 100, height = 60})
pages:setPosition({x = 200, y = 20})
root:addChild(pages)
for i = 1, 3 do
    local page = btui.Layout:create()
    page:setContentSize({width = 100, height = 60})
    pages:addPage(page)
end
testhost.frames(1) -- the pages are laid out in a row
local turned, shifts = {}, {}
pages:addEventListener(function(sender, event)
    turned[#turned + 1] = event .. '@' .. sender:getCurPageIndex()
end)
pages:addScrollEventListener(function(offset)
    eq(type(offset), 'number', 'the shift is a number')
    shifts[#shifts + 1] = offset
end)
pages:scrollToPage(1)
testhost.frames(120)
eq(table.concat(turned, ' '), '0@1', 'one page turned, to page 1')
eq(pages:getCurPageIndex(), 1, 'the current page')
local total = 0
for _, shift in ipairs(shifts) do
    eq(shift ~= 0, true, 'only shifts that are not 0 are reported')
    total = total + shift
end
near(total, -100, 'the shifts add up to one page to the left', 0.5)

-- ---- rich text ----

local here = debug.getinfo(1, 'S').source:match('^@(.*/)') or './'
local fontFile = here .. '../../../bundle/fonts/DejaVuSans-Bold.ttf'
local dot = testhost.writePng('dot.png', 16, 16, 255, 255, 0, 255)
local rich = btui.RichText:create()
rich:ignoreContentAdaptWithSize(false)
rich:setContentSize({width = 120, height = 20})
rich:pushBackElement(btui.RichElementText:create(1, {r = 255, g = 255, b = 255}, 255,
                                                 'words that will not fit on one line', fontFile, 14))
rich:pushBackElement(btui.RichElementImage:create(2, {r = 255, g = 255, b = 255}, 255, dot))
rich:setPosition({x = 300, y = 150})
root:addChild(rich)
rich:formatText()
-- Lines go down from the top of the widget: more than one line means more than one row of
-- renderers, and the image is among them.
local rows, kinds = {}, {}
local rowCount = 0
local container = rich:getProtectedChildren()[1]
for _, renderer in ipairs(container:getChildren()) do
    local y = math.floor(renderer:getPositionY() + 0.5)
    if not rows[y] then rowCount = rowCount + 1 end
    rows[y] = true
    kinds[tolua.type(renderer)] = true
end
eq(rowCount >= 2, true, 'mixed text and an image wrap to more than one line')
eq(kinds['bt.Sprite'], true, 'the image is drawn as a sprite')

-- ---- nine-slice sprite ----

local square = testhost.writePng('square.png', 30, 30, 0, 255, 0, 255)
local nine = btui.Scale9Sprite:create(square, {x = 0, y = 0, width = 30, height = 30},
                                      {x = 10, y = 10, width = 10, height = 10})
nine:setAnchorPoint({x = 0, y = 0})
nine:setContentSize({width = 100, height = 60})
nine:setPosition({x = 360, y = 20})
root:addChild(nine)
testhost.frames(1)
local centreSprite = nine:getCenterSprite()
near(centreSprite:getScaleX(), 8, 'the centre stretches by 8 across')
near(centreSprite:getScaleY(), 4, 'and by 4 up')
near(nine:getTopLeftSprite():getScaleX(), 1, 'a corner keeps its size')

-- The drawn frame: green inside the sprite, the root's dark blue beside it.
local view = bt.Director:getInstance():getOpenGLView()
local pixelsPerPoint = view:getScaleX()
local function colour(x, y)
    local r, g, b = testhost.pixel(math.floor(x * pixelsPerPoint), math.floor(y * pixelsPerPoint))
    return r .. ',' .. g .. ',' .. b
end
eq(colour(410, 50), '0,255,0', 'the stretched centre is drawn')
eq(colour(362, 22), '0,255,0', 'a corner is drawn')
eq(colour(470, 50), '0,0,64', 'the background beside the sprite')

-- ---- focus listener ----

local dispatcher = bt.Director:getInstance():getEventDispatcher()
local focusJournal = {}
local focus = bt.EventListenerFocus:create()
eq(tolua.type(focus), 'bt.EventListenerFocus', 'a focus listener')
focus:registerScriptHandler(function(lost, gained)
    focusJournal[#focusJournal + 1] = tostring(lost and lost:getTag()) .. '>' .. tostring(gained and gained:getTag())
end)
-- A second registration releases the first function's id.
local idsBefore = liveHandlers()
focus:registerScriptHandler(function() end)
focus:registerScriptHandler(function(lost, gained)
    focusJournal[#focusJournal + 1] = tostring(lost and lost:getTag()) .. '>' .. tostring(gained and gained:getTag())
end)
eq(liveHandlers(), idsBefore, 'one id per listener')
dispatcher:addEventListenerWithFixedPriority(focus, 1)
second:setTag(2)
badge:setTag(3)
second:setFocusEnabled(true)
badge:setFocusEnabled(true)
second:requestFocus()
eq(table.concat(focusJournal, ' '), 'nil>2', 'from no widget to a widget: nil and the widget')
focusJournal = {}

-- A clone keeps its own copy of the handler; the source can go.
local copy = focus:clone()
eq(tolua.type(copy), 'bt.EventListenerFocus', 'the clone is a focus listener')
dispatcher:addEventListenerWithFixedPriority(copy, 1)
local idsWithSource = liveHandlers()
dispatcher:removeEventListener(focus)
focus = nil
testhost.drain()
collectgarbage()
eq(liveHandlers(), idsWithSource - 1, 'the source listener died with its own id')
badge:requestFocus()
eq(table.concat(focusJournal, ' '), '2>3', 'the clone calls the handler after the source is gone')
focusJournal = {}
-- A clone of a listener without a handler calls nothing.
local plain = bt.EventListenerFocus:create():clone()
dispatcher:addEventListenerWithFixedPriority(plain, 2)
second:requestFocus()
eq(table.concat(focusJournal, ' '), '3>2', 'only the clone with a handler is heard')
dispatcher:removeEventListener(copy)
dispatcher:removeEventListener(plain)

-- ---- check box, when the engine has it ----

if btui.CheckBox and rawget(btui.CheckBox, 'addEventListener') then
    local check = btui.CheckBox:create()
    check:ignoreContentAdaptWithSize(false)
    check:setContentSize({width = 40, height = 40})
    check:setPosition({x = 240, y = 160})
    check:setTouchEnabled(true)
    root:addChild(check)
    testhost.frames(1)
    local toggles = {}
    check:addEventListener(function(sender, event)
        eq(rawequal(sender, check), true, 'the check box is the sender')
        toggles[#toggles + 1] = event
    end)
    for id = 20, 21 do
        testhost.fingers('began', {id, 240, 160})
        testhost.fingers('ended', {id, 240, 160})
    end
    eq(table.concat(toggles, ' '), '0 1', 'selected (0), then unselected (1)')
    raises("'addEventListener' function of CheckBox has wrong number of arguments: 0, was expecting 1\n",
           'CheckBox addEventListener', check.addEventListener, check)
end

-- ---- wrong argument counts ----

local w = btui.Widget:create()
raises("'addTouchEventListener' function of Widget has wrong number of arguments: 2, was expecting 1\n",
       'addTouchEventListener with two functions', w.addTouchEventListener, w, print, print)
raises("'addClickEventListener' function of Widget has wrong number of arguments: 0, was expecting 1\n",
       'addClickEventListener without a function', w.addClickEventListener, w)
raises("'addEventListener' function of ListView has wrong number of arguments: 0, was expecting 1\n",
       'ListView addEventListener', list.addEventListener, list)
raises("'addScrollViewEventListener' function of ListView has wrong number of arguments: 2, was expecting 1\n",
       'ListView addScrollViewEventListener', list.addScrollViewEventListener, list, print, 1)
raises("'addEventListener' function of ScrollView has wrong number of arguments: 0, was expecting 1\n",
       'ScrollView addEventListener', scroll.addEventListener, scroll)
raises("'addEventListener' function of PageView has wrong number of arguments: 0, was expecting 1\n",
       'PageView addEventListener', pages.addEventListener, pages)
raises("'addScrollEventListener' function of PageView has wrong number of arguments: 0, was expecting 1\n",
       'PageView addScrollEventListener', pages.addScrollEventListener, pages)
raises("'setMargin' function of LayoutParameter has wrong number of arguments: 0, was expecting 1\n",
       'setMargin', parameter.setMargin, parameter)
raises("'getMargin' function of LayoutParameter has wrong number of arguments: 1, was expecting 0\n",
       'getMargin', parameter.getMargin, parameter, {})
raises("bt.EventListenerFocus:create has wrong number of arguments: 1, was expecting 0\n",
       'focus create', bt.EventListenerFocus.create, bt.EventListenerFocus, 1)
local listener = bt.EventListenerFocus:create()
raises("bt.EventListenerFocus:registerScriptHandler has wrong number of arguments: 0, was expecting 1\n",
       'focus registerScriptHandler', listener.registerScriptHandler, listener)
raises("bt.EventListenerFocus:clone has wrong number of arguments: 1, was expecting 0\n",
       'focus clone', listener.clone, listener, 1)
