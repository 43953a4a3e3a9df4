-- The older label classes "bt.LabelTTF" and "bt.LabelBMFont": their functions, the alignment
-- defaults that differ between create and initWithString, and their count errors.

local checks = require('checks')
local eq, errorOf = checks.eq, checks.errorOf

-- create centres, initWithString with the same three arguments leaves the text left-aligned.
local ttf = bt.LabelTTF:create('Hello', 'Arial', 20)
eq(tolua.type(ttf), 'bt.LabelTTF', 'script type')
eq(ttf:getHorizontalAlignment(), 1, 'create centres')
eq(ttf:getVerticalAlignment(), 0, 'create puts the text at the top')
eq(ttf:initWithString('Again', 'Arial', 18), true, 'initWithString')
eq(ttf:getHorizontalAlignment(), 0, 'initWithString aligns left')
eq(ttf:getString(), 'Again', 'text')
eq(ttf:getFontName(), 'Arial', 'font name')
eq(ttf:getFontSize(), 18, 'font size')
ttf:initWithString('Full', 'Arial', 16, {width = 100, height = 40}, 2, 1)
eq(ttf:getDimensions().width, 100, 'dimensions')
eq(ttf:getHorizontalAlignment() * 10 + ttf:getVerticalAlignment(), 21, 'both alignments')

ttf:setString(25)
eq(ttf:getString(), '25', 'a number is set as its text')
ttf:setString({})
eq(ttf:getString(), '25', 'a table sets nothing and raises nothing')
ttf:setFontSize(30)
eq(ttf:getFontSize(), 30, 'font size set')
ttf:setFontName('Helvetica')
eq(ttf:getFontName(), 'Helvetica', 'font name set')
ttf:setDimensions({width = 50, height = 10})
eq(ttf:getDimensions().height, 10, 'dimensions set')
ttf:setHorizontalAlignment(2)
ttf:setVerticalAlignment(2)
eq(ttf:getHorizontalAlignment() + ttf:getVerticalAlignment(), 4, 'alignments set')
ttf:setBlendFunc({src = 1, dst = 0})
eq(ttf:getBlendFunc().src * 10 + ttf:getBlendFunc().dst, 10, 'blend function')
ttf:enableShadow({width = 2, height = -2}, 0.5, 1)
ttf:disableShadow()
ttf:disableShadow(false)
ttf:enableStroke({r = 255, g = 0, b = 0}, 2)
ttf:enableStroke({r = 255, g = 0, b = 0}, 2, false)
ttf:disableStroke()
ttf:setFontFillColor({r = 1, g = 2, b = 3})
ttf:setFlippedX(true)
ttf:setFlippedY(false)
local definition = ttf:getTextDefinition()
eq(type(definition), 'table', 'text definition')
local fromDefinition = bt.LabelTTF:createWithFontDefinition('Def', definition)
eq(fromDefinition:getString(), 'Def', 'label from a definition')
eq(fromDefinition:getFontName(), 'Helvetica', 'the definition carries the font')
eq(fromDefinition:initWithStringAndTextDefinition('Other', definition), true, 'init from a definition')
fromDefinition:setTextDefinition(definition)

local plain = bt.LabelTTF:new()
eq(tolua.type(plain), 'bt.LabelTTF', 'new')
eq(plain:getString(), '', 'a new label holds no text')
eq(tolua.type(bt.LabelTTF:create()), 'bt.LabelTTF', 'create without arguments')

-- Count errors, with the exact texts.
local countErrors = {
    {function() return ttf:setString() end,
     'bt.LabelTTF:setString has wrong number of arguments: 0, was expecting 1 \n'},
    {function() return ttf:getString(1) end,
     'bt.LabelTTF:getString has wrong number of arguments: 1, was expecting 0 \n'},
    {function() return ttf:enableShadow({width = 1, height = 1}) end,
     'bt.LabelTTF:enableShadow has wrong number of arguments: 1, was expecting 3 \n'},
    {function() return ttf:disableStroke(true, true) end,
     'bt.LabelTTF:disableStroke has wrong number of arguments: 2, was expecting 0 \n'},
    {function() return ttf:initWithString('a', 'b') end,
     'bt.LabelTTF:initWithString has wrong number of arguments: 2, was expecting 3 \n'},
    {function() return bt.LabelTTF:create('a') end,
     'bt.LabelTTF:create has wrong number of arguments: 1, was expecting 3'},
    {function() return bt.LabelTTF:create('a', 'Arial', 'big') end,
     'bt.LabelTTF:create has wrong number of arguments: 3, was expecting 3'},
    {function() return bt.LabelTTF:createWithFontDefinition('a') end,
     'bt.LabelTTF:createWithFontDefinition has wrong number of arguments: 1, was expecting 2\n '},
    {function() return bt.LabelTTF:new(1) end,
     'bt.LabelTTF:new has wrong number of arguments: 1, was expecting 0 \n'},
    {function() return bt.LabelBMFont:create('only text') end,
     'bt.LabelBMFont:create has wrong number of arguments: 1, was expecting 2'},
    {function() return bt.LabelBMFont:create('a', 'b', 1, 2, {x = 0, y = 0}, 6) end,
     'bt.LabelBMFont:create has wrong number of arguments: 6, was expecting 2'},
    {function() return bt.LabelBMFont:new():setFntFile() end,
     'bt.LabelBMFont:setFntFile has wrong number of arguments: 0, was expecting 1 \n'},
    {function() return ttf:setBlendFunc(5) end,
     "invalid arguments in function 'lua_bolt_LabelTTF_setBlendFunc'"},
    {function() return bt.LabelBMFont:new():setBlendFunc('x') end,
     "invalid arguments in function 'lua_bolt_LabelBMFont_setBlendFunc'"},
    -- The receiver must be a live label.
    {function() return bt.LabelTTF.getString(bt.Node:create()) end,
     "invalid arguments in function 'lua_bolt_LabelTTF_getString'"},
    {function() return bt.LabelBMFont.getString(nil) end,
     "invalid arguments in function 'lua_bolt_LabelBMFont_getString'"},
}
for i, case in ipairs(countErrors) do eq(errorOf(case[1]), case[2], 'error case ' .. i) end

-- A bitmap font written for the test: one page, the letters A and B.
local png = testhost.writePng('deprecated_font.png', 16, 16, 255, 255, 255, 255)
local fnt = testhost.writeFile('deprecated_font.fnt', table.concat({
    'info face="t" size=8 bold=0 italic=0 charset="" unicode=1 stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing=1,1',
    'common lineHeight=8 base=7 scaleW=16 scaleH=16 pages=1 packed=0',
    'page id=0 file="deprecated_font.png"',
    'chars count=2',
    'char id=65 x=0 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=8 page=0 chnl=15',
    'char id=66 x=8 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=8 page=0 chnl=15',
}, '\n') .. '\n')
assert(png)

local bm = bt.LabelBMFont:create('AB', fnt)
eq(tolua.type(bm), 'bt.LabelBMFont', 'bitmap label')
eq(bm:getString(), 'AB', 'bitmap text')
eq(bm:getFntFile(), fnt, 'font file')
eq(tolua.type(bm:getLetter(0)), 'bt.Sprite', 'a letter is a sprite')
eq(bm:getLetter(99), nil, 'no letter there')
bm:setString('BA')
eq(bm:getString(), 'BA', 'text set')
bm:setOpacityModifyRGB(false)
eq(bm:isOpacityModifyRGB(), false, 'opacity does not modify the colours')
bm:setBlendFunc({src = 1, dst = 771})
eq(bm:getBlendFunc().dst, 771, 'blend function')
bm:setAlignment(1)
bm:setWidth(40)
bm:setLineBreakWithoutSpace(true)
bm:setFntFile(fnt, {x = 0, y = 0})
eq(bm:initWithString('A', fnt, 0, 0, {x = 1, y = 1}), true, 'init with a font')
eq(bt.LabelBMFont:create('A', 'deprecated/missing.fnt'), nil, 'a font that cannot be read gives nil')
eq(bm:initWithString('A', 'deprecated/missing.fnt'), false, 'init with a missing font')
eq(bm:initWithString({}, fnt), nil, 'a failed conversion returns no value')

-- Label objects pushed by other functions come under the label types too.
local parent = bt.Node:create()
parent:addChild(bt.LabelTTF:create('child', 'Arial', 10))
eq(tolua.type(parent:getChildren()[1]), 'bt.LabelTTF', 'children come as labels')
