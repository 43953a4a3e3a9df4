-- "bt.GLNode" draws through its script draw handler with the "gl" table, and "bt.DrawPrimitives"
-- draws inside it; the frame's pixels show both.

local function check(condition, what)
    if not condition then error(what, 2) end
end

local checks = require('checks')
local eq = checks.eq

local function raises(label, f, ...)
    local ok, message = pcall(f, ...)
    check(not ok, label .. ' raised nothing')
    check(message:find(label, 1, true), 'expected "' .. label .. '", got "' .. tostring(message) .. '"')
end

-- ---- argument errors ----
raises("error in function 'create'.", bt.GLNode.create, bt.GLNode, 1)
local node = bt.GLNode:create()
check(node, 'a GL node')
check(tolua.type(node) == 'bt.GLNode', 'pushed as bt.GLNode')
raises("error in function 'registerScriptDrawHandler'.", node.registerScriptDrawHandler, node, nil)
raises("error in function 'unregisterScriptDrawHandler'.", node.unregisterScriptDrawHandler, node, 1)
raises("invalid 'self' in function 'setShaderProgram'", node.setShaderProgram, nil, nil)
raises("error in function 'btDrawPoly'.", bt.DrawPrimitives.drawPoly, {{0, 0}}, 1)
raises("error in function 'drawCircle'.", bt.DrawPrimitives.drawCircle, {x = 0, y = 0}, 1, 0, 8, false, 1, 1, 1)
raises("error in function 'drawPoints'.", bt.DrawPrimitives.drawPoints, {{x = 0, y = 0}}, 2)
bt.DrawPrimitives.drawPoints({}, 0)

-- ---- a triangle with the gl table ----
local GL_ARRAY_BUFFER, GL_FLOAT, GL_TRIANGLES = 0x8892, 0x1406, 4
local program = gl._createProgram()
local function attach(kind, source)
    local s = gl._createShader(kind)
    gl._shaderSource(s, source)
    gl._compileShader(s)
    gl._attachShader(program, s)
    gl._deleteShader(s)
end
attach(0x8B31, 'attribute vec2 a_position; void main() { gl_Position = vec4(a_position, 0.0, 1.0); }')
attach(0x8B30, 'precision mediump float; uniform vec4 u_color; void main() { gl_FragColor = u_color; }')
gl._bindAttribLocation(program, 0, 'a_position')
gl._linkProgram(program)
eq(gl._getProgramParameter(program, 0x8B82), 1, 'linked')
local colorLocation = gl._getUniformLocation(program, 'u_color')
local buffer = gl._createBuffer()

local calls = {}
local function triangle(r, g, b)
    return function(transform, flags)
        calls[#calls + 1] = {transform = transform, flags = flags, colour = {r, g, b}}
        gl._useProgram(program)
        gl.uniform4f(colorLocation, r, g, b, 1)
        gl._bindBuffer(GL_ARRAY_BUFFER, buffer)
        -- The lower-left half of the viewport.
        gl.bufferData(GL_ARRAY_BUFFER, 6, {-1, -1, 1, -1, -1, 1}, 0x88E4)
        gl.glEnableVertexAttribs(1)
        gl.vertexAttribPointer(0, 2, GL_FLOAT, false, 0, 0)
        gl.drawArrays(GL_TRIANGLES, 0, 3)
        gl._bindBuffer(GL_ARRAY_BUFFER, 0)
    end
end

local view = bt.Director:getInstance():getOpenGLView()
local frame = view:getFrameSize()
local function colourAt(x, y)
    local r, g, b = testhost.pixel(x, y)
    return r, g, b
end
local function isColour(x, y, er, eg, eb, what)
    local r, g, b = colourAt(math.floor(x), math.floor(y))
    if math.abs(r - er) > 40 or math.abs(g - eg) > 40 or math.abs(b - eb) > 40 then
        error(string.format('%s: (%d, %d) is %d,%d,%d', what, x, y, r, g, b), 2)
    end
end

node:setPosition(10, 20)
testhost.runScene(node)

-- The drawing primitives inside a handler: a white rectangle over the top-right quarter. (They
-- come first: the raw GL calls below go round the engine's GL state cache.)
node:registerScriptDrawHandler(function()
    local win = bt.Director:getInstance():getWinSize()
    bt.DrawPrimitives.drawSolidRect({x = win.width / 2, y = win.height / 2}, {x = win.width, y = win.height},
                                    {r = 1, g = 1, b = 1, a = 1})
end)
testhost.frames(1)
isColour(frame.width * 0.85, frame.height * 0.8, 255, 255, 255, 'the white rectangle')
isColour(frame.width * 0.25, frame.height * 0.25, 0, 0, 0, 'outside the rectangle')

node:registerScriptDrawHandler(triangle(1, 0, 0))
node:registerScriptDrawHandler(triangle(0, 1, 0))  -- replaces the first
testhost.frames(2)

check(#calls >= 1, 'the draw handler ran')
for _, call in ipairs(calls) do eq(call.colour[2], 1, 'only the second handler is called') end
local last = calls[#calls]
eq(type(last.flags), 'number', 'flags are a number')
eq(#last.transform, 16, 'sixteen transform elements')
-- Column-major: the translation is at 13 and 14.
eq(last.transform[1], 1, 'transform [1]')
eq(last.transform[13], 10, 'translation x at 13')
eq(last.transform[14], 20, 'translation y at 14')
eq(last.transform[16], 1, 'transform [16]')

isColour(8, 8, 0, 255, 0, 'inside the triangle')
isColour(frame.width * 0.85, frame.height * 0.8, 0, 0, 0, 'outside the triangle')
-- The same pixel through gl.readPixels.
local rgba = gl.readPixels(8, 8, 1, 1, 0x1908, 0x1401, 4)
check(rgba[2] > 200 and rgba[1] < 40, 'readPixels sees the triangle')

-- Unregistered: the command still runs each frame and calls nothing.
node:unregisterScriptDrawHandler()
local before = #calls
testhost.frames(2)
eq(#calls, before, 'no calls after unregistering')
isColour(8, 8, 0, 0, 0, 'the triangle is gone')

testhost.endScenes()
testhost.frames(1)
gl._deleteBuffer(buffer)
gl._deleteProgram(program)
