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

-- How many values a call answered (nils included).
function checks.count(...) return select('#', ...) end

return checks
