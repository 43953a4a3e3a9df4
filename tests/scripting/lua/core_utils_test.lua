-- The utility script functions as a game uses them: screen capture into PNG and JPEG files, child
-- search, the global matrix functions, a console command added by a script and typed by a client on
-- 127.0.0.1, file text, user defaults, the application, the GL view's touches and the camera; and
-- the exact count errors.

local checks = require('checks')
local eq, errorOf, count = checks.eq, checks.errorOf, checks.count

local function near(actual, expected, what, tolerance)
    if type(actual) ~= 'number' or math.abs(actual - expected) > (tolerance or 0.001) then
        error(string.format('%s: expected %s, got %s', what, tostring(expected), tostring(actual)), 2)
    end
end

local function readFile(path)
    local file = io.open(path, 'rb')
    if not file then return nil end
    local bytes = file:read('*a')
    file:close()
    return bytes
end

local scratch = testhost.writeFile('marker.txt', 'text'):match('^(.*/)')

-- ---- matrix functions ----

local identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}
local function matrixIs(actual, expected, what)
    eq(type(actual), 'table', what)
    for i = 1, 16 do near(actual[i], expected[i], what .. ' [' .. i .. ']') end
end
matrixIs(mat4_getInversed(identity), identity, 'the inverse of the identity')
-- A translation by (2, 3, 4) and a scale by 2, in storage order (translation in elements 13-15).
local moved = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 3, 4, 1}
local scaled = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}
matrixIs(mat4_multiply(moved, identity), moved, 'a times the identity')
matrixIs(mat4_getInversed(moved), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -2, -3, -4, 1}, 'the inverse translation')
matrixIs(mat4_multiply(moved, scaled), {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 3, 4, 1}, 'translate after scale')

local point = mat4_transformVector(moved, 1, 1, 1, 1, {x = 0, y = 0, z = 0})
near(point.x, 3, 'a point moves')
near(point.z, 5, 'a point moves (z)')
local direction = mat4_transformVector(moved, 1, 1, 1, 0, {x = 0, y = 0, z = 0})
near(direction.x, 1, 'a direction does not')
local v4 = mat4_transformVector(scaled, {x = 1, y = 2, z = 3, w = 1}, {x = 0, y = 0, z = 0, w = 0})
near(v4.y, 4, 'the four-vector form')
near(v4.w, 1, 'keeps w')
eq(count(mat4_transformVector(moved, 1, 1, 1, 1)), 0, 'five arguments fit neither form')
eq(count(mat4_transformVector(moved, 1, 1, 1, 1, 'out')), 0, 'the sixth must be a vector')

local parts = mat4_decompose(moved, {x = 0, y = 0, z = 0}, {x = 0, y = 0, z = 0, w = 1}, {x = 0, y = 0, z = 0})
near(parts.scale.x, 1, 'scale')
near(parts.rotation.w, 1, 'no rotation')
near(parts.translation.y, 3, 'translation')
local onlyRotation = mat4_decompose(moved, nil, {x = 0, y = 0, z = 0, w = 1}, nil)
eq(onlyRotation.scale, nil, 'no scale asked for')
eq(onlyRotation.translation, nil, 'no translation asked for')
near(onlyRotation.rotation.w, 1, 'the rotation asked for')
eq(count(mat4_decompose(moved)), 0, 'missing arguments count as asked for, and do not convert')
eq(count(mat4_decompose(moved, nil, nil, nil)), 0, 'nothing asked for')
eq(count(mat4_decompose({1, 2, 3}, {x = 0, y = 0, z = 0}, nil, nil)), 0, 'not a matrix')

local cross = vec3_cross({x = 1, y = 0, z = 0}, {x = 0, y = 1, z = 0})
eq(cross.x .. ',' .. cross.y .. ',' .. cross.z, '0,0,1', 'x cross y')
eq(vec3_cross({x = 0, y = 1, z = 0}, {x = 1, y = 0, z = 0}, {x = 9, y = 9, z = 9}).z, -1, 'y cross x')
eq(count(vec3_cross({x = 1, y = 0, z = 0})), 0, 'one vector')
eq(count(vec3_cross({x = 1, y = 0, z = 0}, {x = 0, y = 1, z = 0}, 5)), 0, 'a third that is no vector')
eq(count(mat4_getInversed(identity, identity)), 0, 'two matrices to invert')

-- ---- child search ----

local root = bt.Node:create()
local a, b, c = bt.Node:create(), bt.Node:create(), bt.Node:create()
a:setName('enemy')
b:setName('friend')
c:setName('enemy')
root:addChild(a)
root:addChild(b)
b:addChild(c)
local found = bt.utils:findChildren(root, 'enemy')
eq(#found, 1, 'a plain name matches direct children')
eq(found[1], a, 'the child')
found = bt.utils:findChildren(root, '//enemy')
eq(#found, 2, 'a recursive pattern finds both')
eq(#bt.utils:findChildren(root, 'nobody'), 0, 'no match: an empty array')
eq(count(bt.utils:findChildren('root', 'enemy')), 0, 'no node: nothing')

-- ---- screen capture ----

local director = bt.Director:getInstance()
local layer = bt.LayerColor:create({r = 0, g = 0, b = 255, a = 255})
testhost.runScene(layer)
testhost.frames(1)
local captured = {}
bt.utils:captureScreen(function(succeeded, path) captured[#captured + 1] = {ok = succeeded, path = path} end,
                       scratch .. 'shot.png')
bt.utils:captureScreen(function(succeeded, path) captured[#captured + 1] = {ok = succeeded, path = path} end,
                       scratch .. 'shot.jpg')
eq(#captured, 0, 'nothing before the frame is drawn')
testhost.frames(1)
eq(#captured, 2, 'both captures answered after the frame')
eq(captured[1].ok, true, 'the PNG was written')
eq(captured[1].path, scratch .. 'shot.png', 'its path')
eq(readFile(captured[1].path):sub(1, 4), '\137PNG', 'a PNG file')
eq(captured[2].ok, true, 'the JPEG was written')
eq(readFile(captured[2].path):sub(1, 2), '\255\216', 'a JPEG file')
testhost.frames(2)
eq(#captured, 2, 'each handler runs once')
captured = {}
bt.utils:captureScreen(function(succeeded, path) captured[#captured + 1] = {ok = succeeded, path = path} end,
                       scratch .. 'no-such-folder/shot.png')
testhost.frames(1)
eq(captured[1].ok, false, 'a folder that does not exist: the handler hears the failure')

-- ---- files, user defaults, application ----

local files = bt.FileUtils:getInstance()
testhost.writeFile('notes.txt', 'line one\nline two')
eq(files:getStringFromFile('notes.txt'), 'line one\nline two', 'a file through the search paths')
eq(files:getStringFromFile('missing.txt'), '', 'a file that is not there')
eq(tolua.type(bt.UserDefault:getInstance()), 'bt.UserDefault', 'the user defaults')
eq(bt.Application:isIOS64bit(), true, 'the client runs as an iOS application')

-- ---- touches and the camera ----

local view = director:getOpenGLView()
eq(#view:getAllTouches(), 0, 'no finger down')
testhost.fingers('began', {5, 40, 40}, {6, 80, 80})
local touches = view:getAllTouches()
eq(#touches, 2, 'two fingers down')
eq(tolua.type(touches[1]), 'bt.Touch', 'as touches')
testhost.fingers('ended', {5, 40, 40}, {6, 80, 80})
eq(#view:getAllTouches(), 0, 'lifted')

local camera = director:getRunningScene():getDefaultCamera()
local near3 = camera:unproject({x = 100, y = 100, z = 0})
local far3 = camera:unproject({x = 100, y = 100, z = 1})
eq(type(near3.x), 'number', 'one point unprojects')
eq(near3.z > far3.z, true, 'the near plane lies in front of the far plane')
local size = director:getWinSize()
local viaViewport = camera:unproject(size, {x = 100, y = 100, z = 0}, {x = 0, y = 0, z = 0})
near(viaViewport.x, near3.x, 'the viewport form agrees', 0.01)
eq(count(camera:unproject(5, {x = 1, y = 1, z = 0}, {x = 0, y = 0, z = 0})), 0, 'a viewport that is no size')
eq(errorOf(function() return camera:unproject(5) end), "invalid arguments in function 'lua_bolt_Camera_project'",
   'a point that is no table')
testhost.endScenes()
testhost.frames(1)

-- ---- a console command added by a script ----

-- A script starts a console only when the program's settings enable it, and only on the address
-- and with the token those settings name.
eq(bt.Console.setBindAddress, nil, 'scripts cannot choose the address')
eq(bt.Console.setAccessToken, nil, 'nor the token')
eq(bt.Console.listenOnFileDescriptor, nil, 'nor hand over a socket')
local off = bt.Console:new()
eq(off:listenOnTCP(0), false, 'the console is off unless the program enables it')
eq(off:isRunning(), false, 'and nothing listens')
testhost.consoleSettings({enabled = true, bindAddress = '127.0.0.1', token = 'tok'})
local guarded = bt.Console:new()
guarded:retain()
eq(guarded:listenOnTCP(0), true, 'an enabled console listens')
local socket = require('socket')
local function readUntil(client, text)
    local got = ''
    local deadline = socket.gettime() + 10
    while socket.gettime() < deadline and not got:find(text, 1, true) do
        testhost.frames(1)
        socket.sleep(0.01)
        local data, _, partial = client:receive('*a')
        got = got .. (data or partial or '')
    end
    return got
end
local guest = assert(socket.connect('127.0.0.1', guarded:boundPort()))
guest:settimeout(0.05)
guest:send('version\n')
eq(readUntil(guest, 'first\n'):find("auth: send 'auth TOKEN' first", 1, true) ~= nil, true,
   'the settings\' token is asked for')
guest:send('auth tok\n')
eq(readUntil(guest, 'auth: ok'):find('auth: ok', 1, true) ~= nil, true, 'and accepted')
guest:close()
guarded:stop()
guarded:release()
testhost.consoleSettings({enabled = true})

-- Kept by the script for the whole section: a new console is autoreleased like any object.
local console = bt.Console:new()
console:retain()
eq(console:listenOnTCP(0), true, 'the console listens')
local heard = {}
eq(console:addCommand({name = 'greet', help = 'says hello'}, function(fd, args)
    heard[#heard + 1] = args
    console:send(fd, 'hello ' .. args .. '\n')
end), console, 'addCommand returns the console')
eq(console:addCommand('not a table', print), console, 'and does so when nothing is added')
local client = assert(socket.connect('127.0.0.1', console:boundPort()))
client:settimeout(0.05)
client:send('greet big world\n')
-- The console's thread hands the command to the main thread, which runs it between frames.
local reply = ''
local deadline = socket.gettime() + 10
while socket.gettime() < deadline and not reply:find('hello big world\n', 1, true) do
    testhost.frames(1)
    socket.sleep(0.01)
    local data, _, partial = client:receive('*a')
    reply = reply .. (data or partial or '')
end
eq(heard[1], 'big world', 'the handler ran on the main thread with the argument text')
eq(reply:find('hello big world\n', 1, true) ~= nil, true, 'the client got what the handler sent')
client:close()
console:stop()
eq(count(console:wait(0)), 0, 'a wait of no seconds')
console:send(-1, 'nobody')

-- ---- count errors ----

local cases = {
    {function() return console:wait() end, 'bt.Console:wait has wrong number of arguments: 0, was expecting 1'},
    {function() return console:send(1) end, 'bt.Console:send has wrong number of arguments: 1, was expecting 2'},
    {function() return console:addCommand({}) end, 'bt.Console:addCommand has wrong number of arguments: 1, was expecting 2'},
    {function() return files:getStringFromFile() end,
     'bt.FileUtils:getStringFromFile has wrong number of arguments: 0, was expecting 1\n'},
    {function() return files:getStringFromFile({}) end,
     'bt.FileUtils:getStringFromFile has wrong number of arguments: 1, was expecting 1\n'},
    {function() return bt.UserDefault:getInstance(1) end,
     'bt.UserDefault:getInstance has wrong number of arguments: 1, was expecting 0\n'},
    {function() return bt.Application:isIOS64bit(1) end,
     'bt.Application:isIOS64bit has wrong number of arguments: 1, was expecting 0 \n'},
    {function() return view:getAllTouches(1) end, 'bt.GLView:getAllTouches has wrong number of arguments: 1, was expecting 0 \n'},
    {function() return camera:unproject() end, 'bt.Camera:unproject has wrong number of arguments: 0, was expecting 3 \n'},
    {function() return camera:unproject(1, 2) end, 'bt.Camera:unproject has wrong number of arguments: 2, was expecting 3 \n'},
}
for i, case in ipairs(cases) do eq(errorOf(case[1]), case[2], 'count error ' .. i) end
console:release()
