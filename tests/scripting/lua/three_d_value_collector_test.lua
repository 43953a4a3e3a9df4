-- The 3D value classes (bt.AABB, bt.OBB, bt.Ray) belong to the script that made them and are freed
-- by their class's collector, which the interpreter reaches as a field of the class: any script can
-- read it and call it. Such a call frees the value once and empties it; the collection after it
-- frees nothing. The collector and the field accessors test what they are handed.

local checks = require('checks')
local eq, ok, has, errorOf = checks.eq, checks.ok, checks.has, checks.errorOf

local classes = {
    {name = 'bt.AABB', class = bt.AABB, field = '_min', make = function() return bt.AABB:new() end},
    {name = 'bt.OBB', class = bt.OBB, field = '_center', make = function() return bt.OBB:new() end},
    {name = 'bt.Ray', class = bt.Ray, field = '_origin',
     make = function() return bt.Ray:new({x = 0, y = 0, z = 0}, {x = 0, y = 0, z = 1}) end},
}

for _, c in ipairs(classes) do
    local value = c.make()
    local collect = value['.collector']
    eq(type(collect), 'function', c.name .. ': the collector is a field')
    collect(value)
    collect(value)  -- nothing left to free
    eq(value[c.field], nil, c.name .. ': an emptied value has no fields')
    has(errorOf(value.set, value), "invalid 'self'", c.name .. ': nor methods')
    value = nil
    collectgarbage('collect')  -- the collection of the emptied value frees nothing again

    -- Values of other classes, other objects and plain values are no business of this collector,
    -- nor of the field accessors.
    local other = c.name == 'bt.AABB' and bt.OBB:new() or bt.AABB:new()
    local node = bt.Node:create()
    for _, wrong in ipairs({other, node, {}, 7, 'text'}) do
        collect(wrong)
        eq(c.class['.get'][c.field](wrong), nil, c.name .. ': a field read of ' .. tostring(wrong))
        c.class['.set'][c.field](wrong, {x = 1, y = 2, z = 3})
    end
    ok(other:getCorners() ~= nil, c.name .. ': a value of another class is left alone')
    eq(node:getPositionX(), 0, c.name .. ': an object is left alone')

    -- A value made after one was emptied is a value of its own.
    local fresh = c.make()
    ok(fresh[c.field] ~= nil, c.name .. ': a new value')
end
collectgarbage('collect')
