-- Attribute arrays a script sets on a program state: an offset is read from the array buffer bound
-- when the state is applied, and only within it; values handed over are kept by the state; a format
-- GL refuses sets nothing; and the renderer's own batches draw with their own arrays whatever a
-- sprite's state holds.

local checks = require('checks')
local eq, ok = checks.eq, checks.ok

local GL_ARRAY_BUFFER, GL_FLOAT, GL_TRIANGLES, GL_STATIC_DRAW = 0x8892, 0x1406, 4, 0x88E4

local view = bt.Director:getInstance():getOpenGLView()
local frame = view:getFrameSize()
local function isColour(x, y, er, eg, eb, what)
    local r, g, b = testhost.pixel(math.floor(x), math.floor(y))
    if math.abs(r - er) > 40 or math.abs(g - eg) > 40 or math.abs(b - eb) > 40 then
        error(string.format('%s: (%d, %d) is %d,%d,%d', what, x, y, r, g, b), 2)
    end
end

local program = bt.GLProgram:createWithByteArrays(
    'attribute vec4 a_position; void main() { gl_Position = a_position; }',
    'uniform vec4 u_color; void main() { gl_FragColor = u_color; }')
ok(program, 'a program')
-- The states are the script's across frames: the autorelease pool lets go of them otherwise.
local held = {}
local function stateOfColour(r, g, b)
    local state = bt.GLProgramState:create(program)
    state:retain()
    held[#held + 1] = state
    state:setUniformVec4('u_color', {x = r, y = g, z = b, w = 1})
    return state
end

-- ---- formats GL refuses ----
local refused = stateOfColour(1, 1, 1)
for _, format in ipairs({{16, GL_FLOAT, 0}, {0, GL_FLOAT, 0}, {2, 0x1234, 0}, {2, GL_FLOAT, -4}}) do
    refused:setVertexAttribPointer('a_position', format[1], format[2], false, format[3], 12)
    refused:setVertexAttribPointer('a_position', format[1], format[2], false, format[3], {0, 0, 0, 0}, 4)
end
refused:setVertexAttribPointer('a_position', 2, GL_FLOAT, false, 0, -8)
eq(refused:getVertexAttribsFlags(), 0, 'no array set')

-- ---- a game's own buffer, drawn in a GL node ----
local buffer = gl._createBuffer()
local lowerLeft = stateOfColour(1, 0, 0)
local upperRight = stateOfColour(0, 1, 0)
-- Values the state keeps: no buffer of the script's is bound when it draws.
upperRight:setVertexAttribPointer('a_position', 2, GL_FLOAT, false, 0, {1, 1, -1, 1, 1, -1}, 6)
local offset = 0
local node = bt.GLNode:create()
node:registerScriptDrawHandler(function(transform)
    gl._bindBuffer(GL_ARRAY_BUFFER, buffer)
    -- Two floats of padding, then the lower-left half of the viewport.
    gl.bufferData(GL_ARRAY_BUFFER, 8, {0, 0, -1, -1, 1, -1, -1, 1}, GL_STATIC_DRAW)
    lowerLeft:setVertexAttribPointer('a_position', 2, GL_FLOAT, false, 0, offset)
    lowerLeft:apply(transform)
    gl.drawArrays(GL_TRIANGLES, 0, 3)
    gl._bindBuffer(GL_ARRAY_BUFFER, 0)
    upperRight:apply(transform)
    gl.drawArrays(GL_TRIANGLES, 0, 3)
end)
testhost.runScene(node)
offset = 8
testhost.frames(1)
isColour(frame.width * 0.1, frame.height * 0.1, 255, 0, 0, 'the triangle from the bound buffer')
isColour(frame.width * 0.9, frame.height * 0.9, 0, 255, 0, 'the triangle from the kept values')
-- Past the end of the bound buffer: that array is left off, and its triangle reads nothing.
offset = 28
testhost.frames(1)
isColour(frame.width * 0.1, frame.height * 0.1, 0, 0, 0, 'no triangle from past the buffer')
isColour(frame.width * 0.9, frame.height * 0.9, 0, 255, 0, 'the kept values still')
testhost.endScenes()

-- ---- a sprite's state in the renderer's batch ----
local file = testhost.writePng('white.png', 8, 8, 255, 255, 255, 255)
local root = bt.Node:create()
local sprite = bt.Sprite:create(file)
sprite:setScale(8)
sprite:setPosition(frame.width / 2, frame.height / 2)
root:addChild(sprite)
local spriteState = bt.GLProgramState:create(sprite:getGLProgram())
-- An offset into no buffer at all, and values of a single vertex for a whole batch.
spriteState:setVertexAttribPointer('a_position', 2, GL_FLOAT, false, 0, 12)
spriteState:setVertexAttribPointer('a_color', 4, GL_FLOAT, false, 0, {1, 0, 0, 1}, 4)
sprite:setGLProgramState(spriteState)
testhost.runScene(root)
testhost.frames(2)
isColour(frame.width / 2, frame.height / 2, 255, 255, 255, 'the sprite drawn from the batch')
testhost.endScenes()
testhost.frames(1)
gl._deleteBuffer(buffer)
for _, state in ipairs(held) do state:release() end
