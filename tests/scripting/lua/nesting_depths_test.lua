-- Scripts nest protected calls and coroutines as deep as plain Lua lets them (about 196 levels of the
-- interpreter's 200 C levels; a generator per level of a recursive walk, 98): pcall, xpcall,
-- coroutine.resume and coroutine.wrap take one C level each. And what a function called by pcall
-- sees of its caller is what it sees under plain Lua.

local checks = require('checks')
local eq, ok, has = checks.eq, checks.ok, checks.has

-- How many levels the nesting reaches before the C stack is full, and the error that ended it.
local function depth(nest)
    local max = 0
    local function rec(n)
        max = n
        nest(rec, n + 1)
    end
    local _, e = pcall(rec, 1)
    return max, e
end
local function rethrow(done, e)
    if not done then error(e, 0) end
end
local nests = {
    pcall = function(rec, n) rethrow(pcall(rec, n)) end,
    xpcall = function(rec, n) rethrow(xpcall(function() rec(n) end, function(e) return e end)) end,
    ['coroutine.resume'] = function(rec, n) rethrow(coroutine.resume(coroutine.create(rec), n)) end,
    ['coroutine.wrap'] = function(rec, n) coroutine.wrap(rec)(n) end,
}
for name, nest in pairs(nests) do
    local max, e = depth(nest)
    ok(max >= 190, name .. ' nests only ' .. max .. ' deep')
    has(e, 'C stack overflow', name .. ' ends where the C stack is full')
end

-- A recursive generator over a list: each level resumes the one below it from inside its own.
local function walk(node)
    return coroutine.wrap(function()
        if node then
            coroutine.yield(node.v)
            for v in walk(node.next) do coroutine.yield(v) end
        end
    end)
end
local list
for i = 95, 1, -1 do list = {v = i, next = list} end
local count = 0
for v in walk(list) do
    count = count + 1
    eq(v, count, 'the generators yield in order')
end
eq(count, 95, 'generators nested 95 deep')

eq(select(2, pcall(function() return debug.getinfo(2, 'n').name end)), 'pcall', 'the caller of a pcall-ed function')
has(select(2, pcall(function() pcall() end)), "bad argument #1 to 'pcall'", 'an argument error of pcall')
local function raiseAtCallerOfPcall() error('here', 3) end
has(select(2, pcall(raiseAtCallerOfPcall)), 'nesting_depths_test.lua:', 'error level 3 under pcall')
