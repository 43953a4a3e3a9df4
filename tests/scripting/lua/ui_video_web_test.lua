-- The video player's event listener and the web view's page-loading callbacks, from a script:
-- the playback events of a player on the stage, the should-start answer of a script function and
-- the exact texts of wrong argument counts.

local checks = require('checks')
local eq = checks.eq

local function raises(expected, what, f, ...)
    local ok, message = pcall(f, ...)
    eq(ok, false, what .. ' raises')
    eq(message, expected, what .. ': the error text')
end

local function liveHandlers()
    local count = 0
    for _ in pairs(debug.getregistry().toluafix_refid_function_mapping or {}) do count = count + 1 end
    return count
end

-- ---- the classes and their hand-written functions ----

eq(type(btexp), 'table', 'the experimental widget table is open')
eq(type(rawget(btexp.VideoPlayer, 'addEventListener')), 'function', 'VideoPlayer.addEventListener is set')
for _, name in ipairs({'setOnShouldStartLoading', 'setOnDidFinishLoading', 'setOnDidFailLoading'}) do
    eq(type(rawget(btexp.WebView, name)), 'function', 'WebView.' .. name .. ' is set')
end

-- ---- the video player ----

local player = btexp.VideoPlayer:create()
player:setContentSize({width = 200, height = 100})
testhost.runScene(player)
testhost.frames(1)

local heard = {}
player:addEventListener(function(sender, event)
    eq(sender, player, 'the listener gets the player')
    heard[#heard + 1] = event
end)
player:play()
eq(#heard, 0, 'play without a file or URL reports nothing')

player:setURL('https://example.com/intro.mp4')
eq(player:getURL(), 'https://example.com/intro.mp4', 'the URL is kept')
player:play()
eq(player:isPlaying(), true, 'playing after play')
player:pause()
player:resume()
player:stop()
eq(table.concat(heard, ' '), '0 1 0 2', 'playing, paused, playing, stopped')
eq(player:isPlaying(), false, 'not playing after stop')

raises('btexp.VideoPlayer:addEventListener has wrong number of arguments: 0, was expecting 1\n ',
       'addEventListener without a function', player.addEventListener, player)
raises('btexp.VideoPlayer:addEventListener has wrong number of arguments: 2, was expecting 1\n ',
       'addEventListener with one argument too many', player.addEventListener, player, print, print)

-- A listener that is no function gets handler id 0: events then call nothing and raise nothing.
player:addEventListener(nil)
player:play()
eq(#heard, 4, 'nothing heard after the listener was replaced by nil')
eq(player:isPlaying(), true, 'the player still plays')
testhost.endScenes()
testhost.frames(2)

-- ---- the web view ----

local web = btexp.WebView:create()
web:setContentSize({width = 200, height = 100})
testhost.runScene(web)
testhost.frames(1)
eq(web:canGoBack(), false, 'nothing to go back to before a load')

local asked = {}
local answer = nil
web:setOnShouldStartLoading(function(sender, url)
    eq(sender, web, 'the callback gets the web view')
    asked[#asked + 1] = url
    return answer
end)

-- nil blocks every page, true lets it load, a number other than 0 too.
web:loadURL('https://example.com/a')
eq(asked[1], 'https://example.com/a', 'should-start hears the URL')
answer = true
web:loadURL('https://example.com/b')
answer = 1
web:loadURL('https://example.com/c')
eq(web:canGoBack(), true, 'two pages loaded: one to go back to')
answer = false
web:goBack()
web:goBack()
answer = true
web:goBack()
eq(table.concat(asked, ' '),
   'https://example.com/a https://example.com/b https://example.com/c https://example.com/b https://example.com/b '
       .. 'https://example.com/b',
   'each navigation asked; the refused ones kept the page')
eq(web:canGoBack(), false, 'back at the first page loaded')

-- A handler that raises blocks the page; the error goes to the script host's message handler.
web:setOnShouldStartLoading(function() error('refused by a broken handler') end)
web:loadURL('https://example.com/d')
eq(web:canGoForward(), true, 'the broken handler kept the page: forward history is still there')

-- Only http, https and files inside the bundle are loaded; other addresses ask nobody.
asked = {}
answer = true
web:setOnShouldStartLoading(function(_, url) asked[#asked + 1] = url return true end)
web:loadURL('javascript:alert(1)')
web:loadURL('file:///etc/passwd')
eq(#asked, 0, 'refused addresses never reach the page')

-- Each setter ties a handler of its own to the web view; the ids go with the web view.
local before = liveHandlers()
web:setOnDidFinishLoading(function() end)
web:setOnDidFailLoading(function() end)
eq(liveHandlers(), before + 2, 'one handler per setter')
for _, name in ipairs({'setOnShouldStartLoading', 'setOnDidFinishLoading', 'setOnDidFailLoading'}) do
    raises('btexp.WebView:' .. name .. ' has wrong number of arguments: 0, was expecting 1\n ',
           name .. ' without a function', web[name], web)
end
testhost.endScenes()
testhost.frames(2)
web = nil
collectgarbage()
testhost.drain()
eq(liveHandlers() < before, true, 'the web view took its handlers with it')
