-- The older containers "BTArray" and "BTString": their functions, their argument errors and the
-- bounds of their index-taking functions.

local checks = require('checks')
local eq, startsWith, errorOf = checks.eq, checks.startsWith, checks.errorOf

local function names(array)
    local out = {}
    for i = 0, array:count() - 1 do out[#out + 1] = array:objectAtIndex(i):getName() end
    return table.concat(out, ',')
end

local function node(name)
    local n = bt.Node:create()
    n:setName(name)
    return n
end

local a, b, c, d = node('a'), node('b'), node('c'), node('d')
local array = BTArray:create()
eq(tolua.type(array), 'BTArray', 'script type of a new array')
eq(array:count(), 0, 'empty')
eq(array:lastObject(), nil, 'last of an empty array')
eq(array:randomObject(), nil, 'random of an empty array')
array:addObject(a)
array:addObject(b)
array:insertObject(c, 1)
eq(names(array), 'a,c,b', 'insert in the middle')
eq(array:indexOfObject(b), 2, 'index of b')
eq(array:indexOfObject(d), 4294967295, 'absent object')
eq(array:containsObject(c), true, 'contains c')
eq(array:lastObject():getName(), 'b', 'last object')
eq(tolua.type(array:objectAtIndex(0)), 'bt.Node', 'elements come under their own type')
array:exchangeObjectAtIndex(0, 2)
eq(names(array), 'b,c,a', 'exchange at indices')
array:exchangeObject(b, a)
eq(names(array), 'a,c,b', 'exchange objects')
array:reverseObjects()
eq(names(array), 'b,c,a', 'reversed')
array:replaceObjectAtIndex(1, d)
eq(names(array), 'b,d,a', 'replaced')
array:fastRemoveObjectAtIndex(0)
eq(names(array), 'a,d', 'fast remove moves the last into the gap')

-- Indices outside the array change nothing and read nil.
for _, call in ipairs({
    function() return array:insertObject(b, 3) end,
    function() return array:removeObjectAtIndex(2) end,
    function() return array:removeObjectAtIndex(-1) end,
    function() return array:fastRemoveObjectAtIndex(7) end,
    function() return array:exchangeObjectAtIndex(0, 99) end,
    function() return array:replaceObjectAtIndex(2, b) end,
    function() return array:replaceObjectAtIndex(4294967295, b) end,
}) do
    call()
    eq(names(array), 'a,d', 'out-of-range index changes nothing')
end
eq(array:objectAtIndex(2), nil, 'index at the count')
eq(array:objectAtIndex(4294967295), nil, 'huge index')
eq(array:objectAtIndex(-1), nil, 'negative index')

-- The copy holds copies of the elements that can be copied (strings), in order.
local texts = BTArray:createWithObject(BTString:create('x'))
texts:addObject(BTString:create('y'))
local copy = BTArray:createWithArray(texts)
eq(copy:count(), 2, 'copy')
eq(tolua.cast(copy:objectAtIndex(1), 'BTString'):getCString(), 'y', 'copied element')
eq(BTArray:createWithArray(nil), nil, 'no array to copy')
-- Equality compares the very objects.
local same = BTArray:createWithObject(a)
same:addObject(d)
eq(array:isEqualToArray(same), true, 'same objects')
same:removeObject(d)
eq(array:isEqualToArray(same), false, 'shorter')
same:addObjectsFromArray(array)
eq(names(same), 'a,a,d', 'objects added from an array')
same:removeObjectsInArray(array)
eq(names(same), 'a', 'objects removed')
same:removeAllObjects()
eq(same:count(), 0, 'all removed')
eq(BTArray:createWithCapacity(20):capacity(), 20, 'capacity')
-- A capacity no array is made with (-1 arrives as 4294967295) is an error, not an allocation.
for _, capacity in ipairs({-1, 4294967295, 1e9}) do
    startsWith(errorOf(BTArray.createWithCapacity, BTArray, capacity),
               "error in function 'createWithCapacity'", 'capacity ' .. capacity)
end
local trimmed = BTArray:createWithCapacity(20)
trimmed:addObject(a)
trimmed:reduceMemoryFootprint()
eq(trimmed:capacity(), 1, 'footprint reduced')

-- removeLastObject releases the object unless asked not to.
local kept = node('kept')
local holder = BTArray:create()
holder:addObject(kept)
local before = kept:getReferenceCount()
holder:removeLastObject()
eq(kept:getReferenceCount(), before - 1, 'released by default')
holder:addObject(kept)
holder:removeLastObject(false)
eq(kept:getReferenceCount(), before, 'kept with false')
kept:release()

-- Argument errors name the function; an array without an object is an invalid self.
local errors = {
    {function() return array:count(1) end, "error in function 'count'."},
    {function() return BTArray:create(1) end, "error in function 'create'."},
    {function() return array:addObject(5) end, "error in function 'addObject'."},
    {function() return array:objectAtIndex('x') end, "error in function 'objectAtIndex'."},
    {function() return array:insertObject(a) end, "error in function 'insertObject'."},
    {function() return array:removeLastObject(1) end, "error in function 'removeLastObject'."},
    {function() return BTArray.createWithArray(BTString, array) end, "error in function 'createWithArray'."},
    {function() return BTArray.count(a) end, "error in function 'count'."},
    {function() return BTArray.count(nil) end, "invalid 'self' in function 'count'"},
    {function() return BTString.getCString(nil) end, "invalid 'self' in function 'getCString'"},
}
for i, case in ipairs(errors) do startsWith(errorOf(case[1]), case[2], 'error case ' .. i) end

-- Strings.
local s = BTString:create('42')
eq(tolua.type(s), 'BTString', 'script type of a new string')
eq(s:intValue(), 42, 'int')
eq(s:uintValue(), 42, 'uint')
eq(s:floatValue(), 42, 'float')
eq(s:doubleValue(), 42, 'double')
eq(s:boolValue(), true, 'bool')
eq(BTString:create('false'):boolValue(), false, 'false text')
eq(s:getCString(), '42', 'text')
eq(s:length(), 2, 'length')
eq(BTString:create('1.5'):floatValue(), 1.5, 'float text')
eq(BTString:create('-3'):intValue(), -3, 'negative')
if not (s:compare('41') > 0 and s:compare('43') < 0 and s:compare('42') == 0) then
    error('compare orders the texts')
end
eq(s:isEqual(BTString:create('42')), true, 'equal strings')
eq(s:isEqual(BTString:create('4')), false, 'different strings')
eq(s:isEqual(a), false, 'a node is not an equal string')
startsWith(errorOf(function() return s:isEqual(5) end), "error in function 'isEqual'.", 'isEqual number')
startsWith(errorOf(function() return s:compare({}) end), "error in function 'compare'.", 'compare table')
eq(BTString:create(nil):getCString(), '', 'nil text is empty')

-- createWithData never reads past the script string.
eq(BTString:createWithData('hello', 3):getCString(), 'hel', 'shorter length')
eq(BTString:createWithData('hello', 1e9):getCString(), 'hello', 'length beyond the string')
eq(BTString:createWithData('hello', -4):getCString(), '', 'negative length')
eq(BTString:createWithData('ab\0cd', 5):getCString(), 'ab', 'text ends at a zero byte')
eq(BTString:createWithData(nil, 4), nil, 'no bytes')

-- Files.
local path = testhost.writeFile('deprecated/text.txt', 'file text')
eq(BTString:createWithContentsOfFile(path):getCString(), 'file text', 'string from a file')
local plist = testhost.writeFile('deprecated/list.plist', [[<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array><string>one</string><integer>2</integer></array></plist>]])
local fromFile = BTArray:createWithContentsOfFile(plist)
eq(fromFile:count(), 2, 'array from a file')
local first = fromFile:objectAtIndex(0)
-- Elements are strings pushed as engine objects; the cast hands them back as strings.
eq(tolua.cast(first, 'BTString'):getCString(), 'one', 'first element')
eq(tolua.cast(fromFile:objectAtIndex(1), 'BTString'):intValue(), 2, 'second element')
