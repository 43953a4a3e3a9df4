-- The vector-drawing node from scripts: shapes from tables of points with a count, read back from
-- the drawn frame. Points are taken up to the count; a call whose arguments do not convert, or
-- that has another number of them, draws nothing and raises nothing.

local checks = require('checks')
local eq, count = checks.eq, checks.count

-- The game designs for 480x320 points; the design size is put back at the end, whatever happens.
local director = bt.Director:getInstance()
local view = director:getOpenGLView()
local savedDesign = view:getDesignResolutionSize()
local savedPolicy = view:getResolutionPolicy()
view:setDesignResolutionSize(480, 320, 2)
local pixelsPerPoint = view:getScaleX()

local function pixelIs(x, y, r, g, b, what)
    checks.pixelIs(pixelsPerPoint, x, y, r, g, b, what, 3)
end

local red = {r = 1, g = 0, b = 0, a = 1}
local green = {r = 0, g = 1, b = 0, a = 1}
local noColour = {r = 0, g = 0, b = 0, a = -1}

local function run()
    local root = bt.Node:create()
    local node = bt.NVGDrawNode:create()
    root:addChild(node)
    testhost.runScene(root)

    -- A filled triangle without an outline.
    local triangle = {{x = 100, y = 100}, {x = 200, y = 100}, {x = 150, y = 200}}
    eq(count(node:drawSolidPolygon(triangle, 3, red)), 0, 'drawSolidPolygon answers nothing')
    node:setLineColor(noColour)
    testhost.frames(1)
    pixelIs(150, 130, 255, 0, 0, 'inside the triangle')
    pixelIs(110, 180, 0, 0, 0, 'beside it')

    -- None of these replaces the triangle.
    local twoPoints = {{x = 300, y = 100}, {x = 400, y = 100}}
    local refused = {
        {'more points than entries', function() return node:drawPolygon(twoPoints, 3, true, green) end},
        {'an entry that is no point', function() return node:drawSolidPolygon({triangle[1], 'x', triangle[3]}, 3, green) end},
        {'a colour that is no table', function() return node:drawSolidPolygon(triangle, 3, 'green') end},
        {'a closed flag that is no boolean', function() return node:drawPolygon(triangle, 3, 'yes', green) end},
        {'no points', function() return node:drawSolidPolygon(triangle, 0, green) end},
        {'a negative count', function() return node:drawSolidPolygon(triangle, -3, green) end},
        {'a count that is no number', function() return node:drawPoints(triangle, 'three', green) end},
        {'setPoints without a count', function() return node:setPoints(triangle) end},
        {'drawPoints without a colour', function() return node:drawPoints(triangle, 3) end},
        {'a points list that is no table', function() return node:setPoints('points', 2) end},
    }
    for _, case in ipairs(refused) do
        local ok, results = pcall(function() return count(case[2]()) end)
        eq(ok, true, case[1] .. ': raises nothing')
        eq(results, 0, case[1] .. ': answers nothing')
    end
    testhost.frames(1)
    pixelIs(150, 130, 255, 0, 0, 'the triangle after the refused calls')

    -- An outline of the first three of four points, closed: the closing edge is drawn.
    local square = {{x = 250, y = 50}, {x = 350, y = 50}, {x = 350, y = 150}, {x = 250, y = 150}}
    node:setFill(false)
    node:setLineWidth(6)
    eq(count(node:drawPolygon(square, 3, true, green)), 0, 'drawPolygon answers nothing')
    testhost.frames(1)
    pixelIs(150, 130, 0, 0, 0, 'the triangle is replaced')
    pixelIs(300, 50, 0, 255, 0, 'first edge')
    pixelIs(300, 100, 0, 255, 0, 'closing edge')
    pixelIs(250, 100, 0, 0, 0, 'the fourth point is not taken')

    -- setPoints keeps the kind and the colour: the outline moves.
    eq(count(node:setPoints(triangle, 3.9)), 0, 'setPoints answers nothing')
    testhost.frames(1)
    pixelIs(300, 50, 0, 0, 0, 'the old outline is gone')
    pixelIs(150, 100, 0, 255, 0, 'the new outline')

    -- Points are small circles stroked with the line width.
    eq(count(node:drawPoints({{x = 60, y = 260}, {x = 420, y = 260}}, 2, red)), 0, 'drawPoints answers nothing')
    testhost.frames(1)
    pixelIs(60, 260, 255, 0, 0, 'first point')
    pixelIs(420, 260, 255, 0, 0, 'second point')
    pixelIs(150, 100, 0, 0, 0, 'the outline is replaced')
end

local ok, err = pcall(run)
testhost.endScenes()
testhost.frames(1)
view:setDesignResolutionSize(savedDesign.width, savedDesign.height, savedPolicy)
if not ok then error(err, 0) end
