-- Script numbers far past an int (and NaN) reaching the engine's whole-number sizes: font sizes,
-- a text field's height, clipping nodes scaled past the screen, and grid sizes. None may reach an
-- undefined conversion; grids and grid actions of a size no grid can have are refused.

local checks = require('checks')
local eq = checks.eq

-- ---- font sizes ----
local button = btui.Button:create()
button:setTitleFontSize(3e10)
-- The size is kept as an int and answered as a float: the largest int reads back as 2^31.
eq(button:getTitleFontSize(), 2 ^ 31, 'a title font size past an int is the largest int')
button:setTitleFontSize(-3e10)
eq(button:getTitleFontSize(), -2 ^ 31, 'and the smallest below')
button:setTitleFontSize(0 / 0)
eq(button:getTitleFontSize(), 0, 'NaN is 0')
button:setTitleFontSize(24.9)
eq(button:getTitleFontSize(), 24, 'an ordinary size is truncated as before')

-- The text of a texture at a NaN and a huge size: answered, whatever the answer.
bt.Texture2D:new():initWithString('abc', 'Arial', 0 / 0)
bt.Texture2D:new():initWithString('abc', 'Arial', 1e30)

-- A text field as tall as no screen: its font size (two thirds of the height) is clamped.
local field = btui.EditBox:create({width = 200, height = 1e30}, btui.Scale9Sprite:create())
eq(field ~= nil, true, 'the edit box is made')

-- ---- a scissor-clipped layout scaled past the screen, drawn ----
local root = bt.Node:create()
local layout = btui.Layout:create()
layout:setContentSize({width = 100, height = 100})
layout:setClippingEnabled(true)
layout:setClippingType(1)
layout:addChild(btui.Widget:create())
layout:setScale(1e30)
root:addChild(layout)
local rectangle = bt.ClippingRectangleNode:create({x = 0, y = 0, width = 50, height = 50})
rectangle:addChild(bt.Node:create())
rectangle:setScale(1e30)
root:addChild(rectangle)
testhost.runScene(root)
testhost.frames(2)
testhost.endScenes()

-- ---- grid sizes ----
-- Past an int, past what 16-bit indices reach, NaN, and under one cell: no grid, no action.
local refused = {
    {width = 1e30, height = 1}, {width = 1e10, height = 1}, {width = 1, height = -1e30},
    {width = 0 / 0, height = 4}, {width = 3000, height = 3000}, {width = 0.5, height = 4},
}
for i, size in ipairs(refused) do
    local what = string.format('size %d (%s x %s)', i, tostring(size.width), tostring(size.height))
    eq(bt.TiledGrid3D:create(size), nil, 'tiled grid of ' .. what)
    eq(bt.Grid3D:create(size), nil, 'mesh grid of ' .. what)
    eq(bt.WavesTiles3D:create(1, size, 1, 10), nil, 'WavesTiles3D of ' .. what)
    eq(bt.ShuffleTiles:create(1, size, 7), nil, 'ShuffleTiles of ' .. what)
    eq(bt.TurnOffTiles:create(1, size), nil, 'TurnOffTiles of ' .. what)
    eq(bt.FadeOutTRTiles:create(1, size), nil, 'FadeOutTRTiles of ' .. what)
    eq(bt.PageTurn3D:create(1, size), nil, 'PageTurn3D of ' .. what)
    eq(bt.Waves3D:create(1, size, 1, 10), nil, 'Waves3D of ' .. what)
end
eq(bt.SplitRows:create(1, 100000), nil, 'SplitRows of more rows than a tiled grid holds')
-- The largest sizes each kind of grid holds are still made.
eq(bt.TiledGrid3D:create({width = 128, height = 128}) ~= nil, true, 'a 128 x 128 tiled grid')
eq(bt.WavesTiles3D:create(1, {width = 128, height = 128}, 1, 10) ~= nil, true, 'WavesTiles3D 128 x 128')
eq(bt.Grid3D:create({width = 255, height = 255}) ~= nil, true, 'a 255 x 255 mesh grid')
eq(bt.Waves3D:create(1, {width = 255, height = 255}, 1, 10) ~= nil, true, 'Waves3D 255 x 255')
eq(bt.Waves3D:create(1, {width = 256, height = 255}, 1, 10), nil, 'Waves3D 256 x 255')
