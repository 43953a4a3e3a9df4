-- A class's collector and collection event are fields a script can read and call: each frees only
-- an object the interpreter owns, of its own class, once; the handle it freed is emptied, so a
-- later call finds no object and the garbage collector frees nothing again. Objects the
-- engine owns (a request, a node) are not the collector's to free.

local checks = require('checks')
local eq = checks.eq

-- A refused address: the socket reports its error and close at once, and no server is needed.
local function socket() return bt.WebSocket:create("ws://127.0.0.1:9/") end

local cases = {
    -- name, make, and what the handle answers once the collector and collection event were called
    {"XMLHttpRequest", function() return bt.XMLHttpRequest:new() end, function(request)
        -- The engine owns the request: it lives on.
        request:abort()
        return request.readyState
    end, 0},
    {"WebSocket", socket, function(ws)
        -- The script owns the socket: it is gone, and its emptied handle says so.
        ws:close()
        return ws:getReadyState()
    end, -1},
    {"GLNode", function() return bt.GLNode:create() end, function(node) return node:getTag() end, -1},
    {"AABB", function() return bt.AABB:new() end, function(box) return (pcall(box.isEmpty, box)) end, false},
}

for _, case in ipairs(cases) do
    local name, make, probe, expected = case[1], case[2], case[3], case[4]
    for _, field in ipairs({".collector", "__gc"}) do
        local object = make()
        local collector = object[field]
        eq(type(collector), "function", name .. " reaches its " .. field)
        eq(select("#", collector(object)), 0, name .. " " .. field .. " answers nothing")
        eq(probe(object), expected, name .. " after its " .. field .. " was called")
        -- A second call, and the garbage collector's, find nothing more to free.
        collector(object)
        eq(probe(object), expected, name .. " after its " .. field .. " was called twice")
        object = nil
        collectgarbage()
        testhost.frames(1)
    end
end

-- Every class's collector, given what is not an owned object of that class, frees nothing: an
-- engine's node, a socket and a box the script owns (each to the other classes' collectors), and
-- values that are no object at all; the collection event reads nothing of the latter either.
local ws = socket()
local node = bt.GLNode:create()
local box = bt.AABB:new()
local values = {5, "text", {}, newproxy(true), newproxy(false)}
local collected = 0
for name, class in pairs(debug.getregistry()) do
    local collector = type(name) == "string" and type(class) == "table" and rawget(class, ".collector")
    if collector then
        collected = collected + 1
        for _, argument in ipairs({node, box, ws, bt.XMLHttpRequest:new(), unpack(values)}) do
            if getmetatable(argument) ~= class then collector(argument) end
        end
    end
end
checks.ok(collected >= 4, "the classes with a collector are found")
for _, argument in ipairs(values) do bt.Node.__gc(argument) end
eq(node:getTag(), -1, "a node given the collectors lives on")
eq(box:isEmpty(), true, "a box given other classes' collectors lives on")
checks.ok(ws:getReadyState() >= 0, "a socket given other classes' collectors lives on")
ws, node, box = nil, nil, nil
collectgarbage()
testhost.frames(1)
