-- The "gl" table: every function refuses wrong argument counts and types with its own error text
-- (and makes no GL call then), and the entries that build buffers, convert floats or query
-- uniforms give what GL holds.

local function check(condition, what)
    if not condition then error(what, 2) end
end

local checks = require('checks')
local eq = checks.eq

local function near(actual, expected, what)
    if type(actual) ~= 'number' or math.abs(actual - expected) > 1e-4 then
        error(string.format('%s: expected %s, got %s', what, tostring(expected), tostring(actual)), 2)
    end
end

-- Name, error label and argument letters (u i l f: numbers, b boolean, s string, t table; after
-- '|' optional), in registration order.
local entries = {
    {'getSupportedExtensions', 'glGetSupportedExtensions', ''},
    {'activeTexture', 'glActiveTexture', 'u'},
    {'_attachShader', 'glAttachShader', 'uu'},
    {'_bindAttribLocation', 'glBindAttribLocation', 'uus'},
    {'_bindBuffer', 'glBindBuffer', 'uu'},
    {'_bindFramebuffer', 'glBindFramebuffer', 'uu'},
    {'_bindRenderbuffer', 'glBindRenderbuffer', 'uu'},
    {'_bindTexture', 'glBindTexture', 'uu'},
    {'blendColor', 'glBlendColor', 'ffff'},
    {'blendEquation', 'glBlendEquation', 'u'},
    {'blendEquationSeparate', 'glBlendEquationSeparate', 'uu'},
    {'blendFunc', 'glBlendFunc', 'uu'},
    {'blendFuncSeparate', 'glBlendFuncSeparate', 'uuuu'},
    {'bufferData', 'glBufferData', 'ultu'},
    {'bufferSubData', 'glBufferSubData', 'ullt'},
    {'checkFramebufferStatus', 'glCheckFramebufferStatus', 'u'},
    {'clear', 'glClear', 'u'},
    {'clearColor', 'glClearColor', 'ffff'},
    {'clearDepthf', 'glClearDepthf', 'f'},
    {'clearStencil', 'glClearStencil', 'u'},
    {'colorMask', 'glColorMask', 'iiii'},
    {'_compileShader', 'glCompileShader', 'u'},
    {'compressedTexImage2D', 'glCompressedTexImage2D', 'uiuiiiilt'},
    {'compressedTexSubImage2D', 'glCompressedTexSubImage2D', 'uiiiiiuilt'},
    {'copyTexImage2D', 'glCopyTexImage2D', 'uiuiiiii'},
    {'copyTexSubImage2D', 'glCopyTexSubImage2D', 'uiiiiiii'},
    {'_createProgram', 'glCreateProgram', ''},
    {'_createShader', 'glCreateShader', 'u'},
    {'cullFace', 'glCullFace', 'u'},
    {'_deleteBuffer', 'glDeleteBuffers', 'u'},
    {'_deleteFramebuffer', 'glDeleteFramebuffers', 'u'},
    {'_deleteProgram', 'glDeleteProgram', 'u'},
    {'_deleteRenderbuffer', 'glDeleteRenderbuffers', 'u'},
    {'_deleteShader', 'glDeleteShader', 'u'},
    {'_deleteTexture', 'glDeleteTextures', 'u'},
    {'depthFunc', 'glDepthFunc', 'u'},
    {'depthMask', 'glDepthMask', 'i'},
    {'depthRangef', 'glDepthRangef', 'ff'},
    {'detachShader', 'glDetachShader', 'uu'},
    {'disable', 'glDisable', 'u'},
    {'disableVertexAttribArray', 'glDisableVertexAttribArray', 'u'},
    {'drawArrays', 'glDrawArrays', 'uuu'},
    {'drawElements', 'glDrawElements', 'uiuu|t'},
    {'enable', 'glEnable', 'u'},
    {'enableVertexAttribArray', 'glEnableVertexAttribArray', 'u'},
    {'finish', 'glFinish', ''},
    {'flush', 'glFlush', ''},
    {'framebufferRenderbuffer', 'glFramebufferRenderbuffer', 'uuuu'},
    {'framebufferTexture2D', 'glFramebufferTexture2D', 'uuuui'},
    {'frontFace', 'glFrontFace', 'u'},
    {'_createBuffer', 'glGenBuffers', ''},
    {'_createFramebuffer', 'glGenFramebuffers', 'u'},
    {'_createRenderbuffer', 'glGenRenderbuffers', 'u'},
    {'_createTexture', 'glGenTextures', ''},
    {'generateMipmap', 'glGenerateMipmap', 'u'},
    {'_getActiveAttrib', 'glGetActiveAttrib', 'uu'},
    {'_getActiveUniform', 'glGetActiveUniform', 'uu'},
    {'_getAttachedShaders', 'glGetAttachedShaders', 'u'},
    {'_getAttribLocation', 'glGetAttribLocation', 'us'},
    {'getError', 'glGetError', ''},
    {'_getProgramInfoLog', 'glGetProgramInfoLog', 'u'},
    {'_getProgramParameter', 'glGetProgramiv', 'uu'},
    {'_getShaderInfoLog', 'glGetShaderInfoLog', 'u'},
    {'_getShaderSource', 'glGetShaderSource', 'u'},
    {'_getShaderParameter', 'glGetShaderiv', 'uu'},
    {'getTexParameter', 'glGetTexParameterfv', 'uu'},
    {'_getUniformLocation', 'glGetUniformLocation', 'us'},
    {'_getUniform', 'glGetUniformfv', 'uu'},
    {'hint', 'glHint', 'uu'},
    {'isBuffer', 'glIsBuffer', 'u'},
    {'isEnabled', 'glIsEnabled', 'u'},
    {'isFramebuffer', 'glIsFramebuffer', 'u'},
    {'isProgram', 'glIsProgram', 'u'},
    {'isRenderbuffer', 'glIsRenderbuffer', 'u'},
    {'isShader', 'glIsShader', 'u'},
    {'isTexture', 'glIsTexture', 'u'},
    {'lineWidth', 'glLineWidth', 'f'},
    {'_linkProgram', 'glLinkProgram', 'u'},
    {'pixelStorei', 'glPixelStorei', 'ui'},
    {'polygonOffset', 'glPolygonOffset', 'ff'},
    {'readPixels', 'glReadPixels', 'iiiiuul'},
    {'releaseShaderCompiler', 'glReleaseShaderCompiler', ''},
    {'renderbufferStorage', 'glRenderbufferStorage', 'uuii'},
    {'sampleCoverage', 'glSampleCoverage', 'fi'},
    {'scissor', 'glScissor', 'iiii'},
    {'_shaderSource', 'glShaderSource', 'is'},
    {'stencilFunc', 'glStencilFunc', 'uiu'},
    {'stencilFuncSeparate', 'glStencilFuncSeparate', 'uuiu'},
    {'stencilMask', 'glStencilMask', 'u'},
    {'stencilMaskSeparate', 'glStencilMaskSeparate', 'uu'},
    {'stencilOp', 'glStencilOp', 'uuu'},
    {'stencilOpSeparate', 'glStencilOpSeparate', 'uuuu'},
    {'_texImage2D', 'glTexImage2D', 'uiiiiiuuut'},
    {'texParameterf', 'glTexParameterf', 'uuf'},
    {'texParameteri', 'glTexParameteri', 'uui'},
    {'_texSubImage2D', 'glTexSubImage2D', 'uiiiiiuuu'},
    {'uniform1f', 'glUniform1f', 'if'},
    {'uniform1fv', 'glUniform1fv', 'iiit'},
    {'uniform1i', 'glUniform1i', 'ii'},
    {'uniform1iv', 'glUniform1iv', 'iiit'},
    {'uniform2f', 'glUniform2f', 'iff'},
    {'uniform2fv', 'glUniform2fv', 'iiit'},
    {'uniform2i', 'glUniform2i', 'iii'},
    {'uniform2iv', 'glUniform2iv', 'iiit'},
    {'uniform3f', 'glUniform3f', 'ifff'},
    {'uniform3fv', 'glUniform3fv', 'iiit'},
    {'uniform3i', 'glUniform3i', 'iiii'},
    {'uniform3iv', 'glUniform3iv', 'iiit'},
    {'uniform4f', 'glUniform4f', 'iffff'},
    {'uniform4fv', 'glUniform4fv', 'iiit'},
    {'uniform4i', 'glUniform4i', 'iiiii'},
    {'uniform4iv', 'glUniform4iv', 'iiit'},
    {'uniformMatrix2fv', 'glUniformMatrix2fv', 'iiit'},
    {'uniformMatrix3fv', 'glUniformMatrix3fv', 'iiit'},
    {'uniformMatrix4fv', 'glUniformMatrix4fv', 'ibit'},
    {'_useProgram', 'glUseProgram', 'u'},
    {'_validateProgram', 'glValidateProgram', 'u'},
    {'vertexAttrib1f', 'glVertexAttrib1f', 'uf'},
    {'vertexAttrib1fv', 'glVertexAttrib1fv', 'iit'},
    {'vertexAttrib2f', 'glVertexAttrib2f', 'uff'},
    {'vertexAttrib2fv', 'glVertexAttrib2fv', 'iit'},
    {'vertexAttrib3f', 'glVertexAttrib3f', 'ufff'},
    {'vertexAttrib3fv', 'glVertexAttrib3fv', 'iit'},
    {'vertexAttrib4f', 'glVertexAttrib4f', 'uffff'},
    {'vertexAttrib4fv', 'glVertexAttrib4fv', 'iit'},
    {'vertexAttribPointer', 'glVertexAttribPointer', 'uiubii'},
    {'viewport', 'glViewport', 'iiii'},
    {'glEnableVertexAttribs', 'glEnableVertexAttribs', 'i'},
}

-- ---- the table holds exactly these functions ----
eq(#entries, 128, 'entries listed')
local listed = {}
for _, entry in ipairs(entries) do listed[entry[1]] = true end
local present = 0
for name, value in pairs(gl) do
    check(listed[name], 'gl.' .. name .. ' is not in the list')
    eq(type(value), 'function', 'gl.' .. name)
    present = present + 1
end
eq(present, 128, 'functions in gl')

-- ---- every function with bad arguments: the error names the label and the argument ----
local goodValue = {u = 0, i = 0, l = 0, f = 0, b = true, s = 'x', t = {}}
local badValue = {u = {}, i = {}, l = {}, f = {}, b = 1, s = {}, t = 1}

local function expectArgumentError(entry, args, count, argument)
    local ok, message = pcall(gl[entry[1]], unpack(args, 1, count))
    check(not ok, string.format('gl.%s with %d arguments raised nothing', entry[1], count))
    local expected = "error in function '" .. entry[2] .. "'."
    check(message:find(expected, 1, true),
          string.format('gl.%s: expected "%s", got "%s"', entry[1], expected, message))
    check(message:find('argument #' .. argument .. ' ', 1, true),
          string.format('gl.%s: expected argument #%d in "%s"', entry[1], argument, message))
end

local walked = 0
for _, entry in ipairs(entries) do
    local letters, required = {}, nil
    for letter in entry[3]:gmatch('.') do
        if letter == '|' then
            required = #letters
        else
            letters[#letters + 1] = letter
        end
    end
    required = required or #letters
    local args = {}
    for k, letter in ipairs(letters) do args[k] = goodValue[letter] end

    -- One argument too many.
    args[#letters + 1] = 0
    expectArgumentError(entry, args, #letters + 1, #letters + 1)
    args[#letters + 1] = nil
    -- The last required argument left out.
    if required > 0 then expectArgumentError(entry, args, required - 1, required) end
    -- Each argument of the wrong type in turn.
    for k, letter in ipairs(letters) do
        args[k] = badValue[letter]
        expectArgumentError(entry, args, #letters, k)
        args[k] = goodValue[letter]
    end
    walked = walked + 1
end
eq(walked, 128, 'functions walked')

-- A numeric string passes the number test; nil passes the string and boolean tests.
check(pcall(gl.isEnabled, '3042'), 'a numeric string is a number')
check(pcall(gl._bindAttribLocation, 0, 0, nil), 'nil is a string')
eq(gl._getAttribLocation(0, nil), -1, 'no name, no location')

-- ---- results ----
local GL_BLEND, GL_TEXTURE_2D = 0x0BE2, 0x0DE1
eq(gl.isEnabled(GL_BLEND) == true or gl.isEnabled(GL_BLEND) == false, true, 'isEnabled is a boolean')
gl.enable(GL_BLEND)
eq(gl.isEnabled('3042'), true, 'blending on, asked with a numeric string')
eq(gl.getError(), 0, 'no GL error so far')

local extensions = gl.getSupportedExtensions()
check(#extensions > 0, 'extensions listed')
for _, name in ipairs(extensions) do check(name ~= '', 'no empty extension name') end

local ok, message = pcall(gl._createFramebuffer)
check(not ok and message:find("error in function 'glGenFramebuffers'.", 1, true), 'the starting name is required')
ok, message = pcall(gl._createBuffer, 1)
check(not ok and message:find("error in function 'glGenBuffers'.", 1, true), 'createBuffer takes nothing')
local framebuffer = gl._createFramebuffer(0)
check(framebuffer > 0, 'a framebuffer name')
gl._deleteFramebuffer(framebuffer)

-- readPixels and _texSubImage2D: the buffer covers what GL writes or reads, whatever the length.
eq(#gl.readPixels(0, 0, 4, 4, 0x1908, 0x1401, 0), 0, 'readPixels with length 0')
local few = gl.readPixels(0, 0, 64, 64, 0x1908, 0x1401, 8)
eq(#few, 8, 'readPixels gives the bytes asked for, GL wrote 64 x 64 x 4')
local texture = gl._createTexture()
gl._bindTexture(GL_TEXTURE_2D, texture)
gl._texImage2D(GL_TEXTURE_2D, 0, 0x1908, 32, 32, 0, 0x1908, 0x1401, 4, {255, 255, 255, 255})
local zeros = gl._texSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, 4, 0x1908, 0x1401, 16)
eq(#zeros, 16, '_texSubImage2D table length')
for k = 1, 16 do eq(zeros[k], 0, '_texSubImage2D byte ' .. k) end
gl._texSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 32, 32, 0x1908, 0x1401, 1)
eq(gl.getError(), 0, 'uploads with short counts are no GL error')
gl._bindTexture(GL_TEXTURE_2D, 0)
gl._deleteTexture(texture)

-- Shaders, uniforms and the float conversions.
local GL_VERTEX_SHADER, GL_FRAGMENT_SHADER = 0x8B31, 0x8B30
local function shader(kind, source)
    local s = gl._createShader(kind)
    gl._shaderSource(s, source)
    gl._compileShader(s)
    eq(gl._getShaderParameter(s, 0x8B81), 1, 'compiled: ' .. gl._getShaderInfoLog(s))
    eq(gl._getShaderSource(s), source, 'the source back')
    return s
end
local program = gl._createProgram()
local vs = shader(GL_VERTEX_SHADER, [[
attribute vec2 a_position;
uniform vec2 u_offset;
uniform ivec3 u_counts;
void main() { gl_Position = vec4(a_position + u_offset, float(u_counts.x + u_counts.y + u_counts.z), 1.0); }
]])
local fs = shader(GL_FRAGMENT_SHADER, [[
precision mediump float;
uniform float u_weights[3];
uniform vec3 u_tint;
uniform sampler2D u_texture;
void main() { gl_FragColor = texture2D(u_texture, vec2(0.5)) * vec4(u_tint * u_weights[2], 1.0); }
]])
gl._attachShader(program, vs)
gl._attachShader(program, fs)
gl._bindAttribLocation(program, 0, 'a_position')
gl._linkProgram(program)
eq(gl._getProgramParameter(program, 0x8B82), 1, 'linked: ' .. gl._getProgramInfoLog(program))
eq(#gl._getAttachedShaders(program), 2, 'two shaders attached')
local size, kind, name = gl._getActiveAttrib(program, 0)
eq(size, 1, 'attribute size')
eq(kind, 0x8B50, 'attribute type')
eq(name, 'a_position', 'attribute name')
gl._useProgram(program)

local offset = gl._getUniformLocation(program, 'u_offset')
local counts = gl._getUniformLocation(program, 'u_counts')
local weights = gl._getUniformLocation(program, 'u_weights')
local weight2 = gl._getUniformLocation(program, 'u_weights[2]')
local tint = gl._getUniformLocation(program, 'u_tint')
local sampler = gl._getUniformLocation(program, 'u_texture')
for _, location in ipairs({offset, counts, weights, weight2, tint, sampler}) do check(location >= 0, 'uniform found') end

-- uniform2f keeps the fractions.
gl.uniform2f(offset, 0.5, 1.5)
local values = gl._getUniform(program, offset)
eq(#values, 2, 'vec2 values')
near(values[1], 0.5, 'uniform2f x')
near(values[2], 1.5, 'uniform2f y')
gl.uniform3f(tint, 0.5, 1.5, 2.5)
values = gl._getUniform(program, tint)
near(values[3], 2.5, 'uniform3f z')
gl.uniform3i(counts, 1, -2, 3)
values = gl._getUniform(program, counts)
eq(#values, 3, 'ivec3 values')
eq(values[1], 1, 'ivec3 x')
eq(values[2], -2, 'ivec3 y (signed)')
eq(values[3], 3, 'ivec3 z')
-- An array element is found by its own location.
gl.uniform1fv(weights, 3, 3, {0.25, 0.5, 0.75})
near(gl._getUniform(program, weight2)[1], 0.75, 'u_weights[2]')
-- Fewer values than the count covers: the rest is zero, and nothing is read beyond the buffer.
gl.uniform1fv(weights, 3, 1, {0.125})
near(gl._getUniform(program, weights)[1], 0.125, 'u_weights[0]')
near(gl._getUniform(program, weight2)[1], 0, 'u_weights[2] zero')
gl.uniform4fv(gl._getUniformLocation(program, 'u_tint'), 1000000, 0, {})
ok, message = pcall(gl._getUniform, program, sampler)
check(not ok and message:find("error in function 'glGetUniformfv'.", 1, true), 'a sampler is not read: ' .. tostring(message))
ok = pcall(gl._getUniform, program, 999)
check(not ok, 'no uniform at that location')
local function drainErrors()
    while gl.getError() ~= 0 do end
end
drainErrors()

-- Matrices and attributes read only what they hold.
gl.uniformMatrix2fv(-1, 0, 1, {1})
gl.uniformMatrix4fv(-1, false, 2, {1, 2})
gl.vertexAttrib4fv(1, 1, {1})
gl.vertexAttribPointer(0, 2, 0x1406, false, 0, 8)
eq(gl.getError(), 0, 'no GL error from short tables')

-- drawElements: an unknown index type draws nothing and raises nothing; no element buffer and no
-- indices draws nothing instead of reading address 0. The one attribute stays a constant.
gl._bindBuffer(0x8893, 0)
gl.disableVertexAttribArray(0)
gl.drawElements(4, 6, 0x1402, 0)
gl.drawElements(4, 6, 0x1403, 0)
gl.drawElements(4, 6, 0x1403, 2, {0, 1})
eq(gl.getError(), 0, 'drawElements from script indices')

gl._useProgram(0)
gl._deleteProgram(program)
gl._deleteShader(vs)
gl._deleteShader(fs)
gl.disable(GL_BLEND)
