-- Native callbacks set up inside a coroutine run once that coroutine is finished and collected,
-- with the arguments they promise; and a callback that runs inside a script call (a page load
-- asked by loadURL, a scene drawn by drawScene) leaves that call's results in place.

local checks = require('checks')
local eq = checks.eq

-- Runs f in a coroutine that is finished and collected before the caller goes on.
local function inCoroutine(f)
    coroutine.wrap(f)()
    collectgarbage()
    collectgarbage()
end


local director = bt.Director:getInstance()
local root = bt.Node:create()
testhost.runScene(root)
testhost.frames(1)

-- ---- a call-function action ----

local target = bt.Node:create()
local heard = {}
local action
inCoroutine(function()
    action = bt.CallFunc:create(function(node, extra) heard[#heard + 1] = {node = node, extra = extra} end, {k = 3})
end)
action:execute(target)
eq(#heard, 1, 'a call-function action made in a coroutine runs')
eq(heard[1].node, target, 'with its target')
eq(heard[1].extra and heard[1].extra.k, 3, 'and its extra table')

-- ---- enumerateChildren, called inside a coroutine ----

local parent = bt.Node:create()
local a, b = bt.Node:create(), bt.Node:create()
a:setName('hit')
b:setName('hit')
parent:addChild(a)
parent:addChild(b)
local walked = {}
local returned
coroutine.wrap(function()
    returned = parent:enumerateChildren('hit', function(child, extra)
        walked[#walked + 1] = {child = child, extra = extra}
    end)
end)()
eq(#walked, 2, 'the handler hears every match')
eq(walked[1].child, a, 'the first child')
eq(walked[2].child, b, 'the second child')
eq(walked[1].extra, nil, 'and nothing else')
eq(returned, parent, 'enumerateChildren answers the node in a coroutine too')

-- ---- captureScreen ----

local captured
inCoroutine(function()
    bt.utils:captureScreen(function(ok, path) captured = {ok = ok, path = path} end, testhost.scratchPath() .. 'co.png')
end)
testhost.frames(2)
eq(captured and captured.ok, true, 'a capture asked in a coroutine answers')
eq(captured.path, testhost.scratchPath() .. 'co.png', 'with its path')

-- ---- addImageAsync ----

local asyncFile = testhost.writePng('co-async.png', 4, 4, 0, 255, 0, 255)
local arrived
inCoroutine(function()
    director:getTextureCache():addImageAsync(asyncFile, function(texture) arrived = texture end)
end)
testhost.waitFor(function() return arrived ~= nil end, 60)
eq(tolua.type(arrived), 'bt.Texture2D', 'an image asked for in a coroutine arrives')

-- ---- the video player's listener ----

local player = btexp.VideoPlayer:create()
root:addChild(player)
local events = {}
inCoroutine(function()
    player:addEventListener(function(sender, event)
        eq(sender, player, 'the listener gets the player')
        events[#events + 1] = event
    end)
end)
player:setURL('https://example.com/intro.mp4')
player:play()
player:stop()
eq(table.concat(events, ' '), '0 2', 'a listener set in a coroutine hears playing and stopped')

-- ---- the web view: should-start from a coroutine; loadURL keeps its result ----

local web = btexp.WebView:create()
root:addChild(web)
local asked = {}
inCoroutine(function()
    web:setOnShouldStartLoading(function(sender, url)
        eq(sender, web, 'the callback gets the web view')
        asked[#asked + 1] = url
        return true
    end)
end)
eq(web:loadURL('https://example.com/a'), web, 'loadURL answers the web view while a handler is set')
eq(web:loadURL('https://example.com/b'), web, 'loadURL answers the web view again')
eq(table.concat(asked, ' '), 'https://example.com/a https://example.com/b', 'the handler heard both pages')
eq(web:canGoBack(), true, 'and let both load')
web:setOnShouldStartLoading(function() return true end)
eq(web:loadURL('https://example.com/c'), web, 'loadURL answers the web view with a handler set outside a coroutine')

-- ---- audio: the finish callback ----

local function u32(n) return string.char(n % 256, math.floor(n / 256) % 256, math.floor(n / 65536) % 256, 0) end
local silence = string.rep('\0\0', 2205)
local effect = testhost.writeFile('audio/co.wav', 'RIFF' .. u32(36 + #silence) .. 'WAVEfmt ' .. u32(16)
    .. '\1\0\1\0' .. u32(44100) .. u32(88200) .. '\2\0\16\0' .. 'data' .. u32(#silence) .. silence)
local finishedId
local playing = btexp.AudioEngine:play2d(effect)
assert(playing >= 0, 'play2d refused the sound')
inCoroutine(function()
    btexp.AudioEngine:setFinishCallback(playing, function(id) finishedId = id end)
end)
testhost.waitFor(function() return finishedId ~= nil end, 60)
eq(finishedId, playing, 'a finish callback set in a coroutine is called')
btexp.AudioEngine:stopAll()

-- ---- a GL node's draw handler inside drawScene ----

local gl = bt.GLNode:create()
root:addChild(gl)
local draws = 0
inCoroutine(function()
    gl:registerScriptDrawHandler(function(transform, flags) draws = draws + 1 end)
end)
eq(director:drawScene(), director, 'drawScene answers the director while a GL node draws')
eq(draws > 0, true, 'the draw handler ran')

testhost.endScenes()
testhost.frames(2)
