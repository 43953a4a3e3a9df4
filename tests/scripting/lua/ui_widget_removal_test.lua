-- Widgets that a script's own listener takes off the screen while a finger is on them: the widget
-- ends what it was doing, the script hears nothing more from it, and nothing it left is touched.

local checks = require('checks')
local eq = checks.eq

-- ---- a list view whose scroll listener drops its rows and itself while a finger drags it ----
do
    local list = btui.ListView:create()
    list:setContentSize({width = 200, height = 200})
    list:setTouchEnabled(true)
    for i = 1, 20 do
        local row = btui.Text:create('item ' .. i, 'Arial', 20)
        row:setTouchEnabled(true)
        list:pushBackCustomItem(row)
    end
    testhost.runScene(list)
    testhost.frames(1)
    local heard = 0
    list:addScrollViewEventListener(function()
        heard = heard + 1
        if heard == 2 then
            list:removeAllItems()
            list:removeFromParent()
            list = nil
            collectgarbage()
        end
        -- A listener that fails after the removal changes nothing.
        error('scroll listener')
    end)
    testhost.fingers('began', {1, 100, 100})
    for y = 100, 180, 10 do
        testhost.fingers('moved', {1, 100, y})
        testhost.frames(1)
    end
    testhost.fingers('ended', {1, 100, 180})
    testhost.frames(30)
    eq(heard, 2, 'scroll events until the list removed itself')
end

-- ---- a list view that removes itself and its rows when a row is pressed ----
do
    local root = bt.Node:create()
    local list = btui.ListView:create()
    list:setContentSize({width = 300, height = 300})
    list:setTouchEnabled(true)
    for _ = 1, 5 do
        local row = btui.Layout:create()
        row:setContentSize({width = 300, height = 50})
        row:setTouchEnabled(true)
        list:pushBackCustomItem(row)
    end
    root:addChild(list)
    testhost.runScene(root)
    testhost.frames(2)
    local events = {}
    list:addEventListener(function(sender, kind)
        events[#events + 1] = kind
        if list then
            list:removeAllItems()
            list:removeFromParent()
            list = nil
            collectgarbage()
        end
    end)
    testhost.fingers('began', {1, 100, 280})
    testhost.fingers('ended', {1, 100, 280})
    testhost.frames(3)
    eq(table.concat(events, ' '), '0', 'the press is the last thing heard of the list')
end

-- ---- a page view that removes itself from its scroll listener during a swipe ----
do
    local root = bt.Node:create()
    local pages = btui.PageView:create()
    pages:setContentSize({width = 300, height = 300})
    pages:setTouchEnabled(true)
    for _ = 1, 4 do
        local page = btui.Layout:create()
        page:setContentSize({width = 300, height = 300})
        pages:addPage(page)
    end
    root:addChild(pages)
    testhost.runScene(root)
    testhost.frames(2)
    local shifts, turns = 0, 0
    pages:addEventListener(function() turns = turns + 1 end)
    pages:addScrollEventListener(function()
        shifts = shifts + 1
        if pages then
            pages:removeFromParent()
            pages = nil
            collectgarbage()
        end
    end)
    testhost.fingers('began', {1, 250, 150})
    for x = 250, 20, -30 do
        testhost.fingers('moved', {1, x, 150})
        testhost.frames(1)
    end
    testhost.fingers('ended', {1, 20, 150})
    testhost.frames(60)
    eq(shifts, 1, 'shifts heard')
    eq(turns, 0, 'page turns heard')
end

-- ---- a check box that removes itself when it is selected, or when it is clicked ----
for _, remover in ipairs({'addEventListener', 'addClickEventListener'}) do
    local png = testhost.writePng('c.png', 40, 40, 200, 200, 200, 255)
    local root = bt.Node:create()
    local box = btui.CheckBox:create(png, png, png, png, png)
    box:setPosition(100, 100)
    box:setTouchEnabled(true)
    root:addChild(box)
    testhost.runScene(root)
    testhost.frames(2)
    local heard = {}
    box:addTouchEventListener(function(sender, kind) heard[#heard + 1] = 'touch' .. kind end)
    if remover == 'addClickEventListener' then
        box:addEventListener(function() heard[#heard + 1] = 'selected' end)
    end
    box[remover](box, function()
        heard[#heard + 1] = remover
        box:removeFromParent()
        box = nil
        collectgarbage()
    end)
    testhost.fingers('began', {1, 100, 100})
    testhost.fingers('ended', {1, 100, 100})
    testhost.frames(3)
    local expected = remover == 'addClickEventListener' and 'touch0 touch2 addClickEventListener'
        or 'touch0 touch2 addEventListener'
    eq(table.concat(heard, ' '), expected, remover .. ': what the tap told')
end
