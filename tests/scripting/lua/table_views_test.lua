-- Scroll and table views from a script: a table answered by script handlers (sizes, cells, count)
-- that creates a screen of cells and reuses them while it scrolls, the delegate's cell events, the
-- scroll view's handlers, what a script answers that the table cannot take, and the adapters
-- surviving a replaced user object.

local checks = require('checks')
local eq = checks.eq
local check = checks.ok

local SCROLLED, ZOOMED, TOUCHED, HIGHLIGHTED, UNHIGHLIGHTED, RECYCLED, CELL_SIZE, CELL, COUNT =
    0, 1, 2, 3, 4, 5, 6, 7, 8
local TOP_DOWN, HORIZONTAL = 0, 0

local function journal()
    local heard = {}
    local function note(text) heard[#heard + 1] = text end
    local function take()
        local text = table.concat(heard, ' ')
        heard = {}
        return text
    end
    return note, take
end

-- A table of `rows` cells answered by script handlers; `size` is what the size handler returns.
local function scriptTable(rows, size, viewSize)
    local t = bt.TableView:create(viewSize or {width = 100, height = 120})
    local made = {created = 0, reused = 0}
    t:registerScriptHandler(function() return rows end, COUNT)
    t:registerScriptHandler(function() return size() end, CELL_SIZE)
    t:registerScriptHandler(function(tableView, idx)
        local cell = tableView:dequeueCell()
        if cell then
            made.reused = made.reused + 1
        else
            cell = bt.TableViewCell:create()
            made.created = made.created + 1
        end
        return cell
    end, CELL)
    return t, made
end

local function containerSize(t)
    local s = t:getContainer():getContentSize()
    return s.width .. 'x' .. s.height
end

-- ---- a table fed by the script, scrolled ----
local rows, made = scriptTable(50, function() return 40, 100 end)
eq(tolua.type(rows), 'bt.TableView', 'create answers a table view')
eq(rows:usedCellCount(), 0, 'no cells before the script has answered anything')
rows:setVerticalFillOrder(TOP_DOWN)
rows:reloadData()
eq(containerSize(rows), '100x2000', 'fifty cells of the height the handler returned first')
local shown = rows:usedCellCount()
check(shown >= 3 and shown <= 4, 'a window of 120 points shows three cells of 40, got ' .. shown)
eq(rows:cellAtIndex(0):getIdx(), 0, 'the first cell is placed at index 0')
eq(rows:cellAtIndex(1):getPositionY() - rows:cellAtIndex(2):getPositionY(), 40, 'cells 40 apart, top down')

local recycledNote, takeRecycled = journal()
rows:setDelegate()
rows:registerScriptHandler(function(t, cell)
    recycledNote(tolua.type(t) .. ':' .. tolua.type(cell))
end, RECYCLED)
local top = rows:minContainerOffset().y
for step = 0, 60 do rows:setContentOffset({x = 0, y = top + step * 13}) end
check(rows:cellAtIndex(20) ~= nil, 'scrolled 780 points down, cell 20 is shown')
eq(rows:cellAtIndex(0), nil, 'and cell 0 is gone')
check(made.created <= 5, 'a scroll makes no more cells than a window holds, made ' .. made.created)
check(made.reused > 10, 'cells come back from the pool, reused ' .. made.reused)
local recycled = takeRecycled()
checks.has(recycled, 'bt.TableView:bt.TableViewCell', 'the recycling handler gets the table and the cell')

-- ---- the delegate's cell events through touches ----
local tapped = bt.TableView:create({width = 100, height = 120})
tapped:registerScriptHandler(function() return 10 end, COUNT)
tapped:registerScriptHandler(function() return 40, 100 end, CELL_SIZE)
tapped:registerScriptHandler(function(t) return t:dequeueCell() or bt.TableViewCell:create() end, CELL)
tapped:setVerticalFillOrder(TOP_DOWN)
tapped:setDelegate()
local cellNote, takeCells = journal()
for _, kind in ipairs({TOUCHED, HIGHLIGHTED, UNHIGHLIGHTED}) do
    tapped:registerScriptHandler(function(t, cell)
        cellNote(kind .. ':' .. tolua.type(t) .. ':' .. cell:getIdx())
    end, kind)
end
local scrolls = 0
tapped:registerScriptHandler(function(t)
    eq(tolua.type(t), 'bt.TableView', 'a table scroll handler gets the table')
    scrolls = scrolls + 1
end, SCROLLED)
tapped:reloadData()
check(scrolls > 0, 'reloading reports a scroll to the script')
testhost.runScene(tapped)
testhost.frames(1)
testhost.fingers('began', {1, 50, 110})
testhost.fingers('ended', {1, 50, 110})
eq(takeCells(), '3:bt.TableView:0 4:bt.TableView:0 2:bt.TableView:0',
   'a tap on the top cell: highlighted, unhighlighted, touched')
tapped:unregisterScriptHandler(TOUCHED)
testhost.fingers('began', {1, 50, 70})
testhost.fingers('ended', {1, 50, 70})
eq(takeCells(), '3:bt.TableView:1 4:bt.TableView:1', 'an unregistered kind is no longer called, the others are')
testhost.endScenes()

-- ---- sizes and counts the table reads from the script ----
local sideways = scriptTable(50, function() return 40, 100 end)
sideways:setDirection(HORIZONTAL)
sideways:reloadData()
eq(containerSize(sideways), '5000x120', 'across, cells are as wide as the second value returned')

local cases = {
    -- what the handlers answer, the container the table gets, what the log must say, the most
    -- cells shown (a window's worth unless said otherwise)
    {'one number is the height', 50, function() return 30 end, '100x1500'},
    {'no numbers give cells of no height, all in the window', 50, function() return 'wide', {} end, '100x0',
     nil, 50},
    {'a huge count is clamped', 1e12, function() return 40, 100 end, '100x4000000',
     '1e+12 cells; 100000 are shown'},
    {'an infinite count is clamped', math.huge, function() return 40, 100 end, '100x4000000', 'inf cells'},
    {'a negative count is no cell', -5, function() return 40, 100 end, '0x0', '-5 cells; 0 are shown'},
    {'a count that is no number is no cell', 0 / 0, function() return 40, 100 end, '0x0'},
}
for _, case in ipairs(cases) do
    local what, count, size, expected, logged, most = case[1], case[2], case[3], case[4], case[5], case[6]
    local t = scriptTable(count, size)
    t:reloadData()
    eq(containerSize(t), expected, what)
    check(t:usedCellCount() <= (most or 5), what .. ': no more cells than the window shows')
    if logged then checks.has(testhost.log(), logged, what .. ': logged') end
end

-- ---- cells the table cannot take ----
local holder = bt.Node:create()
local elsewhere = bt.TableViewCell:create()
holder:addChild(elsewhere)
local badCells = {
    {'a cell shown elsewhere', function() return elsewhere end},
    {'a node that is no cell', function() return bt.Node:create() end},
    {'a number', function() return 7 end},
    {'nothing', function() end},
    {'an error', function() error('no cell today') end},
}
for _, case in ipairs(badCells) do
    local t = bt.TableView:create({width = 100, height = 120})
    t:registerScriptHandler(function() return 5 end, COUNT)
    t:registerScriptHandler(function() return 40, 100 end, CELL_SIZE)
    t:registerScriptHandler(case[2], CELL)
    t:reloadData()
    eq(t:usedCellCount(), 0, case[1] .. ' leaves the index empty')
end
eq(elsewhere:getParent(), holder, 'the refused cell stays where it was')

-- ---- handler types outside the views' own ----
local entered = false
local guarded = bt.TableView:create({width = 100, height = 120})
guarded:registerScriptHandler(function() entered = true end, -21)
guarded:registerScriptHandler(function() entered = true end, 9)
testhost.runScene(guarded)
testhost.frames(1)
testhost.endScenes()
eq(entered, false, 'a type below 0 or above 8 ties the function to no kind of the table')

-- ---- a replaced user object ----
-- The table owns its adapters (extension_adapters_test.lua covers every way of replacing the user
-- object). Frames pass before the table is used again, so that what the old user object held is gone.
local replaced = scriptTable(10, function() return 40, 100 end)
replaced:retain()
replaced:setDelegate()
replaced:reloadData()
replaced:setUserObject(bt.Node:create())
testhost.frames(1)
replaced:reloadData()
check(replaced:usedCellCount() > 0, 'the table keeps its source of cells')
for step = 0, 5 do replaced:setContentOffset({x = 0, y = step * 10}) end
replaced:release()
local scrolledOver = scriptTable(10, function() return 40, 100 end)
scrolledOver:retain()
scrolledOver:setDelegate()
bt.ScrollView.setDelegate(scrolledOver)
testhost.frames(1)
scrolledOver:reloadData()
check(scrolledOver:usedCellCount() > 0, "a scroll view's delegate over the table's leaves its data source")
scrolledOver:release()

-- ---- the scroll view ----
local view = bt.ScrollView:create({width = 100, height = 100})
view:getContainer():setContentSize({width = 400, height = 400})
view:setDelegate()
local scrolledWith
view:registerScriptHandler(function(...) scrolledWith = {n = select('#', ...), ...} end, SCROLLED)
view:setContentOffset({x = -10, y = -20})
eq(scrolledWith and scrolledWith.n, 1, 'a scrolled handler gets one argument')
eq(scrolledWith[1], '', 'the empty string')
local zooms = 0
view:registerScriptHandler(function() zooms = zooms + 1 end, ZOOMED)
view:setMinScale(0.5)
view:setMaxScale(2)
view:setZoomScale(1.5)
check(zooms > 0, 'zooming calls the zoomed handler')
view:unregisterScriptHandler(SCROLLED)
scrolledWith = nil
view:setContentOffset({x = -30, y = -40})
eq(scrolledWith, nil, 'an unregistered scrolled handler is not called')
view:setDelegate()
zooms = 0
view:setZoomScale(1)
check(zooms > 0, 'a new delegate keeps the handlers, which belong to the view')

-- ---- wrong argument counts ----
local errorCases = {
    {view.setDelegate, {view, 1}, "'setDelegate' function of ScrollView wrong number of arguments: 1, was expecting 0\n"},
    {view.registerScriptHandler, {view, print},
     'bt.ScrollView:registerScriptHandler function of ScrollView has wrong number of arguments: 1, was expecting 2\n'},
    {view.unregisterScriptHandler, {view},
     'bt.ScrollView:unregisterScriptHandler function of ScrollView  has wrong number of arguments: 0, was expecting 1\n'},
    {rows.setDataSource, {rows, 1}, "'setDataSource' function of TableView wrong number of arguments: 1, was expecting 0\n"},
    {rows.registerScriptHandler, {rows},
     'bt.TableView:registerScriptHandler has wrong number of arguments: 0, was expecting 2\n'},
    {bt.TableView.create, {bt.TableView}, "'create' function of TableView wrong number of arguments: 0, was expecting 1\n"},
}
for _, case in ipairs(errorCases) do
    eq(checks.errorOf(case[1], unpack(case[2])), case[3], 'count error')
end

-- ---- a table in a container of the script's ----
local own = bt.Layer:create()
local contained = bt.TableView:create({width = 50, height = 50}, own)
eq(contained:getContainer(), own, 'the table scrolls the container it was given')
