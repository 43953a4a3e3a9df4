-- What a script hands the engine cannot take the process down: the indexes and passes it gives
-- are checked.

local function eq(actual, expected, what)
    if actual ~= expected then
        error(string.format('%s: expected %q, got %q', what, tostring(expected), tostring(actual)), 2)
    end
end

local function errorOf(f, ...)
    local ok, err = pcall(f, ...)
    if ok then error('expected an error', 2) end
    return (tostring(err):gsub('^[^:\n]+:%d+: ', '', 1))
end

local function startsWith(text, prefix, what)
    if text:sub(1, #prefix) ~= prefix then
        error(string.format('%s: expected %q at the start of %q', what, prefix, text), 2)
    end
end

local here = debug.getinfo(1, 'S').source:match('^@?(.*/)') or './'
local fontFile = here .. '../../../bundle/fonts/DejaVuSans-Bold.ttf'
local red = {r = 1, g = 0, b = 0, a = 1}
local TRIANGLES, LINES = 0, 2

-- ---- draw node passes ----
local shapes = bt.DrawNode:create()
shapes:drawDot({x = 1, y = 1}, 2, red)
eq(shapes:getVertexCount(TRIANGLES), 6, 'a dot')
-- A pass that names no buffer reads as an empty one (or is refused as an argument).
for _, pass in ipairs({3, -1, 1e9}) do
    for _, query in ipairs({'getVertexCount', 'getVertexCapacity'}) do
        local ok, value = pcall(shapes[query], shapes, pass)
        if ok then eq(value, 0, query .. ' of pass ' .. pass) end
    end
    local ok, dirty = pcall(shapes.isDirty, shapes, pass)
    if ok then eq(dirty, false, 'isDirty of pass ' .. pass) end
end

-- ---- label records ----
local label = bt.Label:createWithTTF('hi', fontFile, 20)
local shown = label:getShownLetterCount()
for _, index in ipairs({-1, 2, 1e9}) do
    eq(label:storeLineBreakRecord(index), false, 'record ' .. index)
    eq(label:getShownLetterCount(), shown, 'nothing stored for index ' .. index)
end

