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

-- Reading a table argument runs its metamethods, and one of them may collect the very value the
-- method was called on: the method then finds its value gone, as for any emptied value, instead of
-- writing into or reading freed memory.
local function collecting(value)
    -- A point table that collects `value` the first time a coordinate is read from it.
    return setmetatable({}, {__index = function()
        if value then
            local v = value
            value = nil
            v['.collector'](v)
        end
        return 1
    end})
end
for _, case in ipairs({
    {'bt.AABB:set', bt.AABB, function(v, p) return v:set(p, {x = 2, y = 2, z = 2}) end},
    {'bt.AABB:containPoint', bt.AABB, function(v, p) return v:containPoint(p) end},
    {'bt.AABB:updateMinMax', bt.AABB, function(v, p) return v:updateMinMax({p, p}) end},
    {'bt.OBB:set', bt.OBB, function(v, p) return v:set(p, p, p, p, p) end},
    {'bt.OBB:containPoint', bt.OBB, function(v, p) return v:containPoint(p) end},
    {'bt.OBB:getCorners', bt.OBB, function(v, p) return v:getCorners({p}) end},
    {'bt.Ray:set', bt.Ray, function(v, p) return v:set(p, {x = 0, y = 0, z = 1}) end},
}) do
    local name, class, call = case[1], case[2], case[3]
    local value = class:new()
    has(errorOf(call, value, collecting(value)), "invalid 'self' in function '" .. name .. "'", name)
end

-- A field written with such a table changes nothing once its value is gone.
for _, c in ipairs(classes) do
    local value = c.make()
    c.class['.set'][c.field](value, collecting(value))
    eq(value[c.field], nil, c.name .. ': a field write whose table collected the value')
end
collectgarbage('collect')
