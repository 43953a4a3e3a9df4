-- What a script hands the engine cannot take the process down: indexes and passes are checked,
-- counts are capped, a destroyed singleton's handle dies with it, and reference counting is the
-- script's own (a release its retains do not cover is an error, not a free).

local checks = require('checks')
local eq, startsWith, errorOf = checks.eq, checks.startsWith, checks.errorOf

local here = debug.getinfo(1, 'S').source:match('^@?(.*/)') or './'
local fontFile = here .. '../../../bundle/fonts/DejaVuSans-Bold.ttf'
local red = {r = 1, g = 0, b = 0, a = 1}
local TRIANGLES, LINES = 0, 2

-- ---- draw node: passes and segment counts ----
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

-- Past the cap a curve is drawn with the cap's segments: 65536 line pieces of two vertices.
local before = shapes:getVertexCount(LINES)
shapes:drawCardinalSpline({{x = 0, y = 0}, {x = 10, y = 10}}, 0.5, 1e7, red)
eq(shapes:getVertexCount(LINES) - before, 2 * 65536, 'a spline of 1e7 segments')
before = shapes:getVertexCount(LINES)
shapes:drawQuadBezier({x = 0, y = 0}, {x = 5, y = 5}, {x = 9, y = 0}, 2147483647, red)
eq(shapes:getVertexCount(LINES) - before, 2 * 65536, 'a Bezier of the most segments an int holds')

-- ---- label records ----
local label = bt.Label:createWithTTF('hi', fontFile, 20)
local shown = label:getShownLetterCount()
for _, index in ipairs({-1, 2, 1e9}) do
    eq(label:storeLineBreakRecord(index), false, 'record ' .. index)
    eq(label:getShownLetterCount(), shown, 'nothing stored for index ' .. index)
end

-- ---- GL program uniform arrays ----
local program = bt.GLProgram:createWithByteArrays(
    'attribute vec4 a_position; void main() { gl_Position = a_position; }',
    'uniform ivec2 u_pairs[2]; void main() { gl_FragColor = vec4(float(u_pairs[1].y)); }')
program:use()
local name = program:getProgram()
local location = program:getUniform('u_pairs').location
program:setUniformLocationWith2iv(location, {1, 2, 3, 4}, 65536)
eq(table.concat(gl._getUniform(name, location), ','), '1,2', 'the first pair')
-- Set behind the program's cache: an upload from the program would show.
gl.uniform2i(location, 9, 9)
for _, count in ipairs({65537, 5e8, 4294967295}) do
    eq(program:setUniformLocationWith2iv(location, {1, 2, 3, 4}, count), program, 'count ' .. count)
    eq(table.concat(gl._getUniform(name, location), ','), '9,9', 'nothing past the cap read for count ' .. count)
end

-- ---- destroyed singletons ----
local files = bt.FileUtils:getInstance()
local searchPaths = files:getSearchPaths()
local singletons = {
    {'FileUtils', 'destroyInstance', function(o) return o:isFileExist('nothing.png') end},
    {'UserDefault', 'destroyInstance', function(o) return o:getIntegerForKey('bounds.test') end},
    {'AsyncTaskPool', 'destroyInstance', function(o) return o:stopTasks(0) end},
    {'SimpleAudioEngine', 'end', function(o) return o:getEffectsVolume() end},
    {'AnimationCache', 'destroyInstance', function(o) return o:getAnimation('none') end},
}
for _, case in ipairs(singletons) do
    local class, destroy, use = bt[case[1]], case[2], case[3]
    local old = class:getInstance()
    use(old)
    old.mark = 'set by the script'
    class[destroy](class)
    eq(pcall(use, old), false, case[1] .. ': a call through the destroyed instance fails')
    eq(old.mark, nil, case[1] .. ': fields go with the instance')
    local fresh = class:getInstance()
    eq(rawequal(fresh, old), false, case[1] .. ': a new instance gets a new handle')
    use(fresh)
end
bt.FileUtils:getInstance():setSearchPaths(searchPaths)

-- ---- reference counting ----
local node = bt.Node:create()
local refused = "bt.Ref:release: the scripts hold no reference on this object to give back"
startsWith(errorOf(node.release, node), refused, 'a release without a retain')
startsWith(errorOf(node.autorelease, node), 'bt.Ref:autorelease: the scripts hold no reference',
           'an autorelease without a retain')
eq(node:getReferenceCount(), 1, 'the engine keeps its reference')
node:retain()
node:retain()
node:release()
node:autorelease()
startsWith(errorOf(node.release, node), refused, 'a third release after two retains')

-- The engine's own references are not the script's to give back.
local parent = bt.Node:create()
parent:retain()
local child = bt.Node:create()
parent:addChild(child)
testhost.drain()
eq(child:getReferenceCount(), 1, 'only the parent holds the child')
startsWith(errorOf(child.release, child), refused, 'releasing a child the parent holds')
eq(child:getParent(), parent, 'still a child')
parent:release()
eq(pcall(parent.getTag, parent), false, 'a balanced release frees the object')
eq(pcall(child.getTag, child), false, 'and the child with it')
