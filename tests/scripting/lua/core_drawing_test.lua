-- The drawing script functions as a game uses them: draw-node shapes from tables of points, read
-- back from the drawn frame; blend functions from two numbers or one table; GL program uniforms from
-- tables, read back from GL; texture sampling; asynchronous texture loads; the sprites of a batch
-- node; the two forms of the TrueType label constructor; and the exact count errors.

local checks = require('checks')
local eq, near, errorOf, count = checks.eq, checks.near, checks.errorOf, checks.count

local here = debug.getinfo(1, 'S').source:match('^@?(.*/)') or './'
local fontFile = here .. '../../../bundle/fonts/DejaVuSans-Bold.ttf'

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

local function run()
    -- ---- draw node ----
    local root = bt.Node:create()
    local shapes = bt.DrawNode:create()
    shapes:setPosition(100, 100)
    root:addChild(shapes)
    local triangle = {{x = 0, y = 0}, {x = 100, y = 0}, {x = 0, y = 100}}
    eq(count(shapes:drawSolidPoly(triangle, 3, red)), 0, 'drawSolidPoly answers nothing')
    -- Element 4 is not a point: nothing is drawn.
    eq(count(shapes:drawSolidPoly(triangle, 4, green)), 0, 'a count beyond the points')
    eq(count(shapes:drawSolidPoly(triangle, 3, 'green')), 0, 'a colour that is no table')
    local square = {{x = 250, y = 10}, {x = 290, y = 10}, {x = 290, y = 50}, {x = 250, y = 50}}
    shapes:drawPolygon(square, 4, green, 0, green)
    testhost.runScene(root)
    testhost.frames(1)
    pixelIs(110, 110, 255, 0, 0, 'inside the red triangle')
    pixelIs(190, 190, 0, 0, 0, 'beyond its long side')
    pixelIs(370, 130, 0, 255, 0, 'inside the green polygon')

    -- The other shapes draw without complaint and refuse what does not convert.
    eq(count(shapes:drawPoly(triangle, 3, true, red)), 0, 'drawPoly')
    eq(count(shapes:drawPoints(triangle, 3, red)), 0, 'drawPoints')
    eq(count(shapes:drawCardinalSpline(triangle, 0.5, 10, red)), 0, 'drawCardinalSpline')
    eq(count(shapes:drawCatmullRom(triangle, 10, red)), 0, 'drawCatmullRom')
    eq(count(shapes:drawCatmullRom({}, 10, red)), 0, 'an empty point list')
    eq(count(shapes:drawCatmullRom('x', 10, red)), 0, 'no point list')

    -- ---- blend functions ----
    local spriteFile = testhost.writePng('white.png', 8, 8, 255, 255, 255, 255)
    local blendables = {
        DrawNode = bt.DrawNode:create(),
        Sprite = bt.Sprite:create(spriteFile),
        LayerColor = bt.LayerColor:create({r = 1, g = 2, b = 3, a = 255}),
        SpriteBatchNode = bt.SpriteBatchNode:create(spriteFile),
        MotionStreak = bt.MotionStreak:create(1, 1, 4, {r = 255, g = 255, b = 255}, spriteFile),
        AtlasNode = bt.AtlasNode:create(spriteFile, 4, 4, 1),
    }
    for name, object in pairs(blendables) do
        eq(count(object:setBlendFunc(770, 771)), 0, name .. ': two numbers answer nothing')
        local blend = object:getBlendFunc()
        eq(blend.src, 770, name .. ': source factor from two numbers')
        eq(blend.dst, 771, name .. ': destination factor from two numbers')
        object:setBlendFunc({src = 1, dst = 0})
        blend = object:getBlendFunc()
        eq(blend.src * 10 + blend.dst, 10, name .. ': one table through the generated function')
        eq(count(object:setBlendFunc('one', 0)), 0, name .. ': a factor that is no number')
        eq(object:getBlendFunc().src, 1, name .. ': left unchanged')
    end

    -- ---- GL programs ----
    testhost.writeFile('probe.vsh', [[
attribute vec4 a_position;
void main() { gl_Position = BT_MVPMatrix * a_position; }
]])
    testhost.writeFile('probe.fsh', [[
uniform ivec2 u_pairs[2];
uniform ivec3 u_triple;
uniform mat2 u_m2;
uniform vec4 u_v;
void main() {
    gl_FragColor = vec4(float(u_pairs[0].x + u_pairs[1].y + u_triple.z) / 100.0, u_m2[1][0], u_v.y, 1.0);
}
]])
    local program = bt.GLProgram:create('probe.vsh', 'probe.fsh')
    eq(tolua.type(program), 'bt.GLProgram', 'a program from two files')
    local name = program:getProgram()
    eq(type(name), 'number', 'the GL object name')
    eq(name > 0, true, 'a compiled program has a name')
    -- Linking and reading the uniforms stay the script's steps, as with any program.
    eq(program:link(), true, 'the shaders link')
    program:updateUniforms()
    program:use()

    local uniform = program:getUniform('u_pairs')
    eq(type(uniform), 'table', 'an active uniform')
    eq(uniform.name, 'u_pairs', 'its name')
    eq(uniform.size, 2, 'an array of two')
    eq(program:getUniform('u_missing'), nil, 'a uniform the program does not have')
    local attribute = program:getVertexAttrib('a_position')
    eq(attribute.index, 0, 'the position attribute at its fixed place')
    eq(program:getVertexAttrib('a_missing'), nil, 'an attribute the program does not have')

    eq(program:setUniformLocationWith2iv(uniform.location, {1, 2, 3, 4}, 2), program, 'returns the program')
    local first = gl._getUniform(name, gl._getUniformLocation(name, 'u_pairs[0]'))
    local second = gl._getUniform(name, gl._getUniformLocation(name, 'u_pairs[1]'))
    eq(table.concat(first, ',') .. ';' .. table.concat(second, ','), '1,2;3,4', 'two integer pairs')
    local triple = program:getUniform('u_triple')
    program:setUniformLocationWith3iv(triple.location, {7.9, -2.5}, 1)
    eq(table.concat(gl._getUniform(name, triple.location), ','), '7,-2,0', 'truncated, missing values 0')
    local m2 = program:getUniform('u_m2')
    program:setUniformLocationWithMatrix2fv(m2.location, {1, 2, 3, 4}, 1)
    eq(table.concat(gl._getUniform(name, m2.location), ','), '1,2,3,4', 'a 2x2 matrix')
    local v = program:getUniform('u_v')
    program:setUniformLocationF32(v.location, 0.25, 0.5, 0.75, 1)
    local values = gl._getUniform(name, v.location)
    near(values[2], 0.5, 'four floats')
    near(values[4], 1, 'the fourth float')
    eq(errorOf(function() return program:setUniformLocationWith4iv('here', {}, 1) end),
       'Parse params error in the lua_bolt_GLProgram_setUniformLocationWith4iv', 'a location that is no number')
    eq(errorOf(function() return program:setUniformLocationWithMatrix3fv(1, {}, 'n') end),
       'Parse params error in the lua_bolt_GLProgram_setUniformLocationWithMatrix3fv', 'a count that is no number')

    -- ---- program states ----
    local state = bt.GLProgramState:getOrCreateWithGLProgram(program)
    eq(state:setVertexAttribPointer('a_position', 2, 5126, false, 0, {0, 0, 1, 1}, 4), state, 'seven arguments')
    eq(state:setVertexAttribPointer('a_position', 2, 5126, false, 8, 0), state, 'six arguments: an offset')
    eq(count(state:setVertexAttribPointer('a_position', 'two', 5126, false, 8, 0)), 0, 'a size that is no number')
    eq(errorOf(function() return state:setVertexAttribPointer('a_position', 2, 5126, false, 0, {0, 0, 1, 1}, 5) end),
       'table size is  4,but input size is 5 \n', 'a value count that is not the table size')

    -- ---- textures ----
    local texture = director:getTextureCache():addImage(spriteFile)
    texture:setTexParameters(9728, 9728, 33071, 33648)
    gl._bindTexture(3553, texture:getName())
    eq(gl.getTexParameter(3553, 10241), 9728, 'minifying filter')
    eq(gl.getTexParameter(3553, 10240), 9728, 'magnifying filter')
    eq(gl.getTexParameter(3553, 10242), 33071, 'wrap S')
    eq(gl.getTexParameter(3553, 10243), 33648, 'wrap T')
    gl._bindTexture(3553, 0)

    -- An image loaded on the loader thread arrives a few frames later, once.
    local asyncFile = testhost.writePng('async.png', 4, 4, 0, 0, 255, 255)
    local arrived = {}
    director:getTextureCache():addImageAsync(asyncFile, function(loaded) arrived[#arrived + 1] = loaded end)
    testhost.waitFor(function() return #arrived > 0 end, 60)
    testhost.frames(3)
    eq(#arrived, 1, 'the callback runs once')
    eq(tolua.type(arrived[1]), 'bt.Texture2D', 'with the texture')
    eq(arrived[1]:getPixelsWide(), 4, 'of the image')
    -- Already cached: answered during the call.
    local again
    director:getTextureCache():addImageAsync(asyncFile, function(loaded) again = loaded end)
    eq(again, arrived[1], 'a cached image is answered at once')

    -- ---- the sprites of a batch node ----
    local batch = bt.SpriteBatchNode:create(spriteFile)
    local s1, s2 = bt.Sprite:createWithTexture(batch:getTexture()), bt.Sprite:createWithTexture(batch:getTexture())
    batch:addChild(s1)
    batch:addChild(s2)
    local descendants = batch:getDescendants()
    eq(#descendants, 2, 'both sprites')
    eq(descendants[1], s1, 'in order')
    eq(tolua.type(descendants[2]), 'bt.Sprite', 'as sprites')

    -- ---- labels ----
    local label = bt.Label:createWithTTF('Hello', fontFile, 24)
    eq(tolua.type(label), 'bt.Label', 'the file form')
    eq(label:getString(), 'Hello', 'its text')
    label = bt.Label:createWithTTF('Boxed', fontFile, 18, {width = 120, height = 40}, 2, 1)
    eq(label:getDimensions().width, 120, 'dimensions')
    eq(label:getHorizontalAlignment(), 2, 'horizontal alignment')
    eq(label:getVerticalAlignment(), 1, 'vertical alignment')
    label = bt.Label:createWithTTF({fontFilePath = fontFile, fontSize = 30}, 'Configured', 2, 200)
    eq(tolua.type(label), 'bt.Label', 'the configuration form')
    eq(label:getString(), 'Configured', 'its text')
    eq(label:getHorizontalAlignment(), 2, 'its alignment')
    eq(label:getMaxLineWidth(), 200, 'its line width')
    eq(bt.Label:createWithTTF({fontFilePath = fontFile, fontSize = 16}, 'Centred'):getHorizontalAlignment(), 1,
       'centred by default')
    eq(bt.Label:createWithTTF('x', 'no-such-font.ttf', 12), nil, 'a font that does not exist')
    -- A text first is the file form: a size missing or not a number is an error naming it, not the
    -- configuration form's silence.
    eq(errorOf(bt.Label.createWithTTF, bt.Label, 'x', fontFile),
       'bt.Label:createWithTTF(text, fontFile, fontSize): the font size (argument 3) is missing; a number of points '
       .. 'is expected', 'a label without its size')
    eq(errorOf(bt.Label.createWithTTF, bt.Label, 'x', fontFile, 'big'),
       'bt.Label:createWithTTF(text, fontFile, fontSize): the font size (argument 3) is a string, not a number of '
       .. 'points', 'a size that is no number')
    eq(count(bt.Label:createWithTTF(true, 'text')), 0, 'a configuration that does not convert')

    -- ---- count errors ----
    local cases = {
        {function() return shapes:drawPolygon(triangle, 3, red, 1) end,
         'bt.DrawNode:drawPolygon has wrong number of arguments: 4, was expecting 5\n'},
        {function() return shapes:drawPolygon(triangle, 0, red, 1, red) end,
         'bt.DrawNode:drawPolygon has wrong number of arguments: 5, was expecting 5\n'},
        {function() return shapes:drawSolidPoly(triangle, 0, red) end,
         'bt.DrawNode:drawSolidPoly has wrong number of arguments: 3, was expecting 3 \n'},
        {function() return shapes:drawSolidPoly(triangle) end,
         'bt.DrawNode:drawSolidPoly has wrong number of arguments: 1, was expecting 3 \n'},
        {function() return shapes:drawPoly(triangle, 3, red) end,
         'bt.DrawNode:drawPoly has wrong number of arguments: 3, was expecting 4 \n'},
        {function() return shapes:drawCardinalSpline(triangle, 0.5, 10) end,
         'bt.DrawNode:drawCardinalSpline has wrong number of arguments: 3, was expecting 4 \n'},
        {function() return shapes:drawCatmullRom(triangle) end,
         'bt.DrawNode:drawCatmullRom has wrong number of arguments: 1, was expecting 3 \n'},
        {function() return shapes:drawPoints(triangle, 'many', red) end,
         'bt.DrawNode:drawPoints has wrong number of arguments: 3, was expecting 3 \n'},
        {function() return bt.GLProgram:create('a') end,
         'bt.GLProgram:create wrong number of arguments: 1, was expecting 2\n'},
        {function() return program:getProgram(1) end,
         'bt.GLProgram:getProgram has wrong number of arguments: 1, was expecting 0\n'},
        {function() return program:setUniformLocationF32(1) end,
         ' bt.GLProgram:setUniformLocationF32 has wrong number of arguments: 1, was expecting 2\n'},
        {function() return program:setUniformLocationF32(1, 2, 3, 4, 5, 6) end,
         ' bt.GLProgram:setUniformLocationF32 has wrong number of arguments: 6, was expecting 2\n'},
        {function() return program:getUniform() end,
         'bt.GLProgram:getUniform:getUniform has wrong number of arguments: 0, was expecting 1 \n'},
        {function() return program:getVertexAttrib('a', 'b') end,
         'bt.GLProgram:getVertexAttrib has wrong number of arguments: 2, was expecting 1 \n'},
        {function() return program:setUniformLocationWithMatrix4fv(1, {}) end,
         'bt.GLProgram:setUniformLocationWithMatrix4fv has wrong number of arguments: 2, was expecting 3 \n'},
        {function() return program:setUniformLocationWith2iv() end,
         'bt.GLProgram:setUniformLocationWith2iv has wrong number of arguments: 0, was expecting 3 \n'},
        {function() return state:setVertexAttribPointer('a_position') end,
         'bt.GLProgramState:setVertexAttribPointer has wrong number of arguments: 1, was expecting 6 \n'},
        {function() return texture:setTexParameters(1, 2, 3) end,
         "'setTexParameters' function of Texture2D wrong number of arguments: 3, was expecting 4\n"},
        {function() return director:getTextureCache():addImageAsync(asyncFile) end,
         'bt.TextureCache:addImageAsync function of TextureCache has wrong number of arguments: 1, was expecting 2\n'},
        {function() return batch:getDescendants(1) end,
         'bt.SpriteBatchNode:getDescendants has wrong number of arguments: 1, was expecting 0 \n'},
        {function() return bt.Label:createWithTTF({fontFilePath = fontFile}) end,
         'bt.Label:createWithTTF has wrong number of arguments: 1, was expecting 2\n '},
    }
    for i, case in ipairs(cases) do eq(errorOf(case[1]), case[2], 'count error ' .. i) end

    -- Receivers that are not the class's objects are refused, never read as one.
    eq(errorOf(function() return bt.DrawNode.drawSolidPoly(bt.Node:create(), triangle, 3, red) end),
       "invalid arguments in function 'lua_bolt_DrawNode_drawSolidPoly'", 'a node is no draw node')
    eq(errorOf(function() return bt.Sprite.setBlendFunc(bt.Node:create(), 1, 0) end),
       "invalid arguments in function 'lua_bolt_Sprite_setBlendFunc'", 'a node is no sprite')
end

local ok, err = pcall(run)
testhost.endScenes()
testhost.frames(1)
view:setDesignResolutionSize(savedDesign.width, savedDesign.height, savedPolicy)
if not ok then error(err, 0) end
