-- The director keeps drawing in the GL context its programs, textures and buffers were made in: a
-- view a script makes has a context of its own, and the director refuses it. Had it taken the view,
-- the host's view (the only owner of that context) would have ended it with everything in it.

local checks = require('checks')
local eq = checks.eq

local director = bt.Director:getInstance()
local other = bt.GLViewImpl:create('other')
checks.ok(other, 'a view of its own')
director:setOpenGLView(other)
checks.ok(director:getOpenGLView() ~= other, 'the director keeps its view')

-- Frames end the autorelease pool, which held the host's view the last time.
testhost.frames(1)
local view = director:getOpenGLView()
local savedDesign, savedPolicy = view:getDesignResolutionSize(), view:getResolutionPolicy()
view:setDesignResolutionSize(480, 320, 2)
local pixelsPerPoint = view:getScaleX()

local root = bt.Node:create()
local shapes = bt.DrawNode:create()
shapes:drawSolidRect({x = 40, y = 40}, {x = 80, y = 80}, {r = 1, g = 0, b = 0, a = 1})
shapes:drawDot({x = 200, y = 60}, 20, {r = 0, g = 1, b = 0, a = 1})
root:addChild(shapes)
-- Another view made now does not take the drawing over either, and the default programs are
-- rebuilt in the engine's context.
local third = bt.GLViewImpl:create('third')
checks.ok(third, 'a third view')
bt.GLProgramCache:getInstance():reloadDefaultGLPrograms()
testhost.runScene(root)
testhost.frames(2)
checks.pixelIs(pixelsPerPoint, 60, 60, 255, 0, 0, 'the rectangle drawn in the engine context')
checks.pixelIs(pixelsPerPoint, 200, 60, 0, 255, 0, 'the dot drawn in the engine context')
eq(director:getOpenGLView(), view, 'the same view throughout')
testhost.endScenes()
view:setDesignResolutionSize(savedDesign.width, savedDesign.height, savedPolicy)
