-- Script numbers far past an int (and NaN) reaching the engine's whole-number sizes: font sizes,
-- a text field's height and clipping nodes scaled past the screen. None may reach an undefined
-- conversion.

local function eq(actual, expected, what)
    if actual ~= expected then
        error(string.format('%s: expected %s, got %s', what, tostring(expected), tostring(actual)), 2)
    end
end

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
