-- The checks the script tests share: `local checks = require('checks')`. Each raises an error that
-- names the caller's line, so a failing check points at the test, not here.
local checks = {}

function checks.eq(actual, expected, what)
    if actual ~= expected then
        error(string.format('%s: expected %q, got %q', what, tostring(expected), tostring(actual)), 2)
    end
end

function checks.ok(condition, what)
    if not condition then error(what, 2) end
end

function checks.near(actual, expected, what, tolerance)
    if type(actual) ~= 'number' or math.abs(actual - expected) > (tolerance or 0.01) then
        error(string.format('%s: expected %s, got %s', what, tostring(expected), tostring(actual)), 2)
    end
end

function checks.has(text, needle, what)
    if not tostring(text):find(needle, 1, true) then
        error(string.format('%s: %q not in %q', what, needle, tostring(text)), 2)
    end
end

function checks.startsWith(text, prefix, what)
    if text:sub(1, #prefix) ~= prefix then
        error(string.format('%s: expected %q at the start of %q', what, prefix, text), 2)
    end
end

-- The error text of a call that must fail, without the position the interpreter puts in front
-- ("file:line: ").
function checks.errorOf(f, ...)
    local ok, err = pcall(f, ...)
    if ok then error('expected an error', 2) end
    return (tostring(err):gsub('^[^:\n]+:%d+: ', '', 1))
end

-- The drawn colour under a point of the design space, each channel within 8 of the expected one.
-- `level` is the error level of the line to name (2 for a direct call, 3 from a helper of the test).
function checks.pixelIs(pixelsPerPoint, x, y, r, g, b, what, level)
    local pr, pg, pb = testhost.pixel(math.floor(x * pixelsPerPoint), math.floor(y * pixelsPerPoint))
    if math.abs(pr - r) > 8 or math.abs(pg - g) > 8 or math.abs(pb - b) > 8 then
        error(string.format('%s: point (%d, %d) expected %d,%d,%d, got %d,%d,%d', what, x, y, r, g, b, pr, pg, pb),
              level or 2)
    end
end

-- Marks objects for freed: a field put on an object's userdata goes when the object dies.
function checks.mark(...)
    for _, object in ipairs({...}) do object.alive = true end
end

-- Drains the frame's pool and collects the script's garbage, then checks that every marked object
-- passed is gone.
function checks.freed(what, ...)
    testhost.drain()
    collectgarbage('collect')
    for i, object in ipairs({...}) do
        if object.alive ~= nil then error(string.format('%s: object %d not freed', what, i), 2) end
    end
end

-- Whether a list (an array table) holds a value.
function checks.contains(list, value)
    for _, v in ipairs(list) do
        if v == value then return true end
    end
    return false
end

-- How many values a call answered (nils included).
function checks.count(...) return select('#', ...) end

return checks
