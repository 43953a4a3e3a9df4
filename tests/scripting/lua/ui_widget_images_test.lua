-- What the widgets share in their images and fonts, as a script meets it: an image that cannot be
-- loaded leaves the one before, from a file or a sprite frame, and a system font that replaces a
-- font file takes the widget's font size.

local checks = require('checks')
local eq = checks.eq

local here = debug.getinfo(1, 'S').source:sub(2):match('(.*/)') or './'
local fontFile = here .. '../../../bundle/fonts/DejaVuSans-Bold.ttf'

local red = testhost.writePng('widget-red.png', 40, 30, 255, 0, 0, 255)

-- ---- an image that cannot be loaded ----

local box = btui.CheckBox:create()
box:loadTextureBackGround(red, 0)
eq(box:getVirtualRendererSize().width, 40, 'the check box has its background')
box:loadTextureBackGround('no/such/image.png', 0)
eq(box:getVirtualRendererSize().width, 40, 'a missing file leaves the background before')
eq(box:getVirtualRendererSize().height, 30, 'at its height')
box:loadTextureBackGround('no.such.frame', 1)
eq(box:getVirtualRendererSize().width, 40, 'a missing frame leaves it too')

local view = btui.ImageView:create(red)
view:loadTexture('no/such/image.png', 0)
eq(view:getVirtualRendererSize().width, 40, 'the image view keeps its image alike')

-- ---- a system font after a font file ----

local text = btui.Text:create('Fonts', fontFile, 20)
eq(text:getType(), 1, 'a font file')
text:setFontSize(40)
text:setFontName('Some System Font')
eq(text:getType(), 0, 'then a system font')
local label = tolua.cast(text:getVirtualRenderer(), 'bt.Label')
eq(label:getSystemFontName(), 'Some System Font', 'the label has the system font')
eq(label:getSystemFontSize(), 40, 'at the text size, not the size it had before the font file')
