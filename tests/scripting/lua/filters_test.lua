-- Filters on sprites from a script: one filter drawn live, a chain of filters applied once, and a
-- filter from a description the script writes.

local checks = require('checks')
local eq = checks.eq
local check = checks.ok

local win = bt.Director:getInstance():getWinSize()
local frame = bt.Director:getInstance():getOpenGLView():getFrameSize()
local cx, cy = math.floor(frame.width / 2), math.floor(frame.height / 2)

local function centreIs(r, g, b, what)
    local pr, pg, pb = testhost.pixel(cx, cy)
    checks.near(pr, r, what .. ' (red)', 4)
    checks.near(pg, g, what .. ' (green)', 4)
    checks.near(pb, b, what .. ' (blue)', 4)
end

testhost.writePng('orange.png', 16, 16, 204, 102, 51, 255)

-- ---- one filter, live ----
check(bt.FilteredSpriteWithOne:create('no-such-image.png') == nil, 'a missing image gives nil')
local sprite = bt.FilteredSpriteWithOne:create('orange.png')
check(sprite, 'a filtered sprite')
eq(tolua.type(sprite), 'bt.FilteredSpriteWithOne', 'pushed as its own class')
sprite:setPosition(win.width / 2, win.height / 2)
sprite:setScale(8)
local rgb = bt.RGBFilter:create(0.5, 1, 2)
eq(tolua.type(rgb), 'bt.RGBFilter', 'a filter of its own class')
sprite:setFilter(rgb)
eq(sprite:getFilter(0), rgb, 'the sprite keeps its filter')
check(sprite:getGLProgramState() == rgb:getGLProgramState(), 'and draws with its program state')
testhost.runScene(sprite)
testhost.frames(2)
centreIs(102, 102, 102, 'red halved, blue doubled')

rgb:setParameter(1, 1, 0)
sprite:setFilter(rgb)
testhost.frames(1)
centreIs(204, 102, 0, 'a new parameter shows at once')

sprite:clearFilter()
testhost.frames(1)
centreIs(204, 102, 51, 'cleared: the image as it is')

-- ---- a filter from a description ----
testhost.writeFile('invert.frag', [[
varying vec2 v_texCoord;
uniform float u_amount;
void main()
{
    vec4 colour = texture2D(BT_Texture0, v_texCoord);
    gl_FragColor = vec4(mix(colour.rgb, vec3(1.0) - colour.rgb, u_amount), colour.a);
}
]])
local custom = bt.CustomFilter:create('{"frag": "invert.frag", "shaderName": "scriptInvert", "u_amount": 1}')
check(custom and custom:getGLProgramState(), 'a filter from the description')
sprite:setFilter(custom)
testhost.frames(1)
centreIs(51, 153, 204, 'inverted')
check(bt.CustomFilter:create('{"frag": "../../outside.frag"}'):getGLProgramState() == nil,
      'a shader outside the bundle is refused')
check(bt.CustomFilter:create('not json'):getGLProgramState() == nil, 'so is text that is not JSON')
testhost.endScenes()
testhost.frames(1)

-- ---- a chain, applied once ----
local multi = bt.FilteredSpriteWithMulti:create('orange.png')
check(multi, 'a multi-pass sprite')
multi:setPosition(win.width / 2, win.height / 2)
multi:setScale(8)
-- Its frames drive the passes: a script update handler takes no part.
local updates = 0
multi:scheduleUpdateWithPriorityLua(function() updates = updates + 1 end, 0)
testhost.runScene(multi)
testhost.frames(1)
multi:setFilters({bt.RGBFilter:create(0.5, 1, 1), bt.BrightnessFilter:create(0.2)})
check(multi:getFilter(5) == nil, 'past the list: nil')
testhost.frames(4)
centreIs(153, 153, 102, 'halved, then brightened')
eq(updates, 0, 'the script handler is never called')
multi:clearFilter()
testhost.frames(1)
centreIs(204, 102, 51, 'the source again')
testhost.endScenes()
testhost.frames(1)
