-- The older value classes "BTPoint", "BTRect" and "BTSize" and the global matrix-stack functions.

local checks = require('checks')
local eq, startsWith, errorOf = checks.eq, checks.startsWith, checks.errorOf

-- The three constructor names and calling the class give the same plain tables.
for _, make in ipairs({
    function(...) return BTPoint(...) end,
    function(...) return BTPoint:new(...) end,
    function(...) return BTPoint:new_local(...) end,
}) do
    local p = make(1, 2)
    eq(type(p), 'table', 'a point is a plain table')
    eq(p.x, 1, 'x')
    eq(p.y, 2, 'y')
    local zero = make()
    eq(zero.x, 0, 'x without coordinates')
    eq(zero.y, 0, 'y without coordinates')
end
-- The numbers pass through 32-bit floats.
eq(BTPoint(0.1, 0).x, 0.10000000149011612, 'x as a float')

local r = BTRect(1, 2, 3, 4)
eq(r.x + r.y * 10 + r.width * 100 + r.height * 1000, 4321, 'rectangle fields')
eq(BTRect().width, 0, 'empty rectangle')
local s1, s2 = BTSize(5, 6), BTSize(5, 6)
s1.width = 9
eq(s2.width, 5, 'sizes are separate tables')
eq(BTSize().height, 0, 'empty size')

-- Wrong arguments name "new", whichever name was called.
for _, call in ipairs({
    function() return BTPoint(1) end,
    function() return BTPoint:new(1, 2, 3) end,
    function() return BTRect:new(1, 2, 3) end,
    function() return BTSize.new_local(BTPoint, 1, 2) end,
    function() return BTSize(1, 'x') end,
}) do
    startsWith(errorOf(call), "error in function 'new'.", 'constructor error')
end

-- The matrix stack is the director's model-view stack.
local director = bt.Director:getInstance()
local function top() return director:getMatrix(0) end
local identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}
local function sameMatrix(m, expected, what)
    for i = 1, 16 do eq(m[i], expected[i], what .. ' element ' .. i) end
end

kmGLPushMatrix()
kmGLLoadMatrix({})
sameMatrix(top(), identity, 'empty table loads the identity')
kmGLTranslatef(3, 4, 5)
local t = top()
eq(t[13] + t[14] * 10 + t[15] * 100, 543, 'translation in column-major elements 13 to 15')

local numbers = {}
for i = 1, 16 do numbers[i] = i end
kmGLLoadMatrix(numbers)
sameMatrix(top(), numbers, 'sixteen numbers in memory order')
local partial = {2, 0, 0}
kmGLLoadMatrix(partial)
local expected = {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}
sameMatrix(top(), expected, 'missing elements keep the identity')
-- More than sixteen: the first sixteen are loaded, nothing beyond the matrix is written.
local long = {}
for i = 1, 40 do long[i] = i * 2 end
kmGLLoadMatrix(long)
eq(top()[16], 32, 'element 16 of a long table')

-- A string among the elements raises and loads nothing.
kmGLLoadMatrix(numbers)
local bad = {1, 2, 'x', 4}
startsWith(errorOf(kmGLLoadMatrix, bad), "error in function 'kmGLLoadMatrix'.", 'bad element')
sameMatrix(top(), numbers, 'nothing loaded after a bad element')
startsWith(errorOf(kmGLLoadMatrix, 5), "error in function 'kmGLLoadMatrix'.", 'not a table')
startsWith(errorOf(kmGLLoadMatrix, {}, 1), "error in function 'kmGLLoadMatrix'.", 'extra argument')
kmGLPopMatrix()

startsWith(errorOf(kmGLPushMatrix, 1), "error in function 'kmGLPushMatrix'.", 'push with an argument')
startsWith(errorOf(kmGLPopMatrix, 1), "error in function 'kmGLPopMatrix'.", 'pop with an argument')
startsWith(errorOf(kmGLTranslatef, 1, 2), "error in function 'kmGLTranslatef'.", 'translate with two')
startsWith(errorOf(kmGLTranslatef, 1, 2, {}), "error in function 'kmGLTranslatef'.", 'translate with a table')
