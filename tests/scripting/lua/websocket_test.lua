-- bt.WebSocket through the real host against a loopback web-socket server: open, text and binary
-- echo (a string holding a NUL byte goes out binary), messages longer than one 2048-byte frame in
-- both directions, a server split message arriving whole, the close paths (script, server,
-- collection), a refused connection reported as error then close, handler replacement and
-- removal, the offered sub-protocols and the argument errors.

local checks = require('checks')
local eq = checks.eq

-- Seconds a wait for the socket's thread may take: a wait ends as soon as its condition holds, and
-- a TLS handshake of a sanitizer build on a busy machine can take several seconds.
local PATIENCE = 60

local server = testhost.wsServer()

-- A socket whose handlers record every call in order.
local function open(url, make)
    local ws = make and make(url) or bt.WebSocket:create(url)
    local log = {events = {}, messages = {}}
    ws:registerScriptHandler(function(arg)
        log.events[#log.events + 1] = "open"
        log.openArg = arg
    end, 0)
    ws:registerScriptHandler(function(message) log.messages[#log.messages + 1] = message end, 1)
    ws:registerScriptHandler(function(arg)
        log.events[#log.events + 1] = "close"
        log.closeArg = arg
    end, 2)
    ws:registerScriptHandler(function() log.events[#log.events + 1] = "error" end, 3)
    return ws, log
end

local function waitMessages(log, count)
    assert(testhost.waitFor(function() return #log.messages >= count end, PATIENCE),
        string.format("expected %d messages, got %d", count, #log.messages))
end

local ws, log = open(server:url())
eq(ws:getReadyState(), 0, "ready state while connecting")
assert(testhost.waitFor(function() return #log.events > 0 end, PATIENCE), "never opened")
eq(log.events[1], "open", "first event")
eq(log.openArg, "", "open handler argument")
eq(ws:getReadyState(), 1, "ready state when open")
eq(server:offeredProtocols()[1], "default-protocol", "protocol offered without one given")

-- Text out and back as a string of its exact length.
ws:sendString("hello")
waitMessages(log, 1)
eq(log.messages[1], "hello", "text echo")
eq(server:frames()[1].opcode, 1, "text sent as a text frame")

-- A NUL byte makes the string binary; it comes back as a table of byte values.
ws:sendString("a\0b\255")
waitMessages(log, 2)
eq(type(log.messages[2]), "table", "binary echo type")
eq(table.concat(log.messages[2], ","), "97,0,98,255", "binary echo bytes")
local received = server:messages()
eq(received[2].binary, true, "server got a binary message")
eq(received[2].data, "a\0b\255", "server got every byte")

-- 5000 bytes: three frames out (2048, 2048, 904), one whole message back.
local long = string.rep("0123456789", 500)
ws:sendString(long)
waitMessages(log, 3)
eq(#log.messages[3], 5000, "long echo length")
eq(log.messages[3], long, "long echo text")
local frames = server:frames()
local sizes = {}
for i = #frames - 2, #frames do sizes[#sizes + 1] = frames[i].size .. (frames[i].fin and "F" or "") end
eq(table.concat(sizes, ","), "2048,2048,904F", "long message frames")

-- A message the server splits into frames arrives whole, once.
server:send(string.rep("x", 3000), false, 1000)
waitMessages(log, 4)
eq(log.messages[4], string.rep("x", 3000), "split message arrives whole")
testhost.sleep(0.1)
eq(#log.messages, 4, "split message arrives once")

-- Registering again for the same event replaces the first function; unregistering removes it.
local replaced = {}
ws:registerScriptHandler(function(message) replaced[#replaced + 1] = message end, 1)
ws:sendString("second")
assert(testhost.waitFor(function() return #replaced == 1 end, PATIENCE), "replacement handler not called")
eq(#log.messages, 4, "replaced handler no longer called")
ws:unregisterScriptHandler(1)
ws:sendString("unheard")
assert(testhost.waitFor(function() return #server:messages() >= 5 end, PATIENCE), "server did not get the message")
testhost.sleep(0.1)
eq(#replaced, 1, "no handler after unregistering")

-- close from the script: the close handler runs before close returns; a second close does nothing.
ws:close()
eq(log.events[#log.events], "close", "close handler ran at once")
eq(log.closeArg, "", "close handler argument")
eq(ws:getReadyState(), 3, "ready state after close")
ws:close()
testhost.sleep(0.05)
eq(table.concat(log.events, ","), "open,close", "events of the first socket")

-- The server closes: one close handler call.
local ws2, log2 = open(server:url())
assert(testhost.waitFor(function() return log2.events[1] == "open" end, PATIENCE), "second socket never opened")
server:closeAll()
assert(testhost.waitFor(function() return #log2.events >= 2 end, PATIENCE), "server close not reported")
testhost.sleep(0.1)
eq(table.concat(log2.events, ","), "open,close", "server close events")
eq(ws2:getReadyState(), 3, "ready state after the server closed")

-- A refused port, a refused handshake and a URL that is no web-socket URL: error, then close,
-- each once, and the socket reads as closed.
local gone = testhost.wsServer()
local goneUrl = gone:url()
gone:stop()
for _, url in ipairs({goneUrl, server:url() .. "refuse", "http://127.0.0.1:1/"}) do
    local failedSocket, failed = open(url)
    assert(testhost.waitFor(function() return #failed.events >= 2 end, PATIENCE), url .. ": failure not reported")
    testhost.sleep(0.1)
    eq(table.concat(failed.events, ","), "error,close", url .. " events")
    eq(failedSocket:getReadyState(), 3, url .. " ready state")
end

-- wss: a server with a trusted certificate connects and echoes; one with another certificate is
-- refused (error, then close).
local secure = testhost.wssServer()
local wss, wssLog = open(secure:url())
assert(testhost.waitFor(function() return #wssLog.events > 0 end, PATIENCE), "wss never opened")
eq(wssLog.events[1], "open", "wss first event")
wss:sendString("over tls")
waitMessages(wssLog, 1)
eq(wssLog.messages[1], "over tls", "wss echo")
wss:close()
local untrusted = testhost.wssServer(false)
local _, untrustedLog = open(untrusted:url())
assert(testhost.waitFor(function() return #untrustedLog.events >= 2 end, PATIENCE), "untrusted wss not refused")
eq(table.concat(untrustedLog.events, ","), "error,close", "untrusted wss events")

-- Sub-protocols: one by name, several from an array of engine strings.
local ws3, log3 = open(server:url(), function(url) return bt.WebSocket:createByAProtocol(url, "chat") end)
assert(testhost.waitFor(function() return log3.events[1] == "open" end, PATIENCE), "protocol socket never opened")
local protocols = BTArray:create()
protocols:addObject(BTString:create("one"))
protocols:addObject(BTString:create("two"))
local ws4, log4 = open(server:url(), function(url) return bt.WebSocket:createByProtocolArray(url, protocols) end)
assert(testhost.waitFor(function() return log4.events[1] == "open" end, PATIENCE), "array socket never opened")
local offered = server:offeredProtocols()
eq(offered[#offered - 1], "chat", "one protocol offered")
eq(offered[#offered], "one, two", "protocols from the array offered")
local openBeforeClose = server:openConnections()
ws3:close()
ws4:close()
-- The server sees the two ends a moment later; the count below starts from there.
assert(testhost.waitFor(function() return server:openConnections() == openBeforeClose - 2 end, PATIENCE),
       "closed sockets still open")

-- Collecting an open socket closes the connection without calling its close handler.
-- (Made in a function of its own, so that no register of this chunk still holds it.)
local before = server:openConnections()
local function openAndDrop()
    local _, droppedLog = open(server:url())
    assert(testhost.waitFor(function() return droppedLog.events[1] == "open" end, PATIENCE), "socket never opened")
    assert(testhost.waitFor(function() return server:openConnections() == before + 1 end, PATIENCE), "not connected")
    return droppedLog
end
local droppedLog = openAndDrop()
collectgarbage("collect")
collectgarbage("collect")
assert(testhost.waitFor(function() return server:openConnections() == before end, PATIENCE), "collected socket still open")
eq(table.concat(droppedLog.events, ","), "open", "no close handler for a collected socket")

-- A socket collected from inside one of its own handlers (the collector runs during the report)
-- goes once that report is over.
local inside = {opened = 0, closed = 0}
local function openUnheld()
    local socket = bt.WebSocket:create(server:url())
    socket:registerScriptHandler(function()
        inside.opened = inside.opened + 1
        collectgarbage("collect")
        collectgarbage("collect")
    end, 0)
    socket:registerScriptHandler(function() inside.closed = inside.closed + 1 end, 2)
end
local baseline = server:openConnections()
openUnheld()
assert(testhost.waitFor(function() return inside.opened > 0 end, PATIENCE), "unheld socket never opened")
assert(testhost.waitFor(function() return server:openConnections() == baseline end, PATIENCE),
    "socket collected in its handler still connected")
testhost.sleep(0.05)
eq(inside.opened, 1, "open handler calls of the collected socket")
eq(inside.closed, 0, "close handler calls of the collected socket")

-- A close handler that lets go of its socket and collects it there and then, inside the script's
-- own close: close returns as usual, the handler ran once, and the socket goes after the report.
local dropped = {closed = 0}
local dropping = bt.WebSocket:create(server:url())
dropping:registerScriptHandler(function() dropped.opened = true end, 0)
dropping:registerScriptHandler(function()
    dropped.closed = dropped.closed + 1
    local socket = dropping
    dropping = nil
    socket['.collector'](socket)
    collectgarbage('collect')
end, 2)
assert(testhost.waitFor(function() return dropped.opened end, PATIENCE), "dropping socket never opened")
local connectedBeforeClose = server:openConnections()
dropping:close()
eq(dropping, nil, "the close handler let go of the socket")
eq(dropped.closed, 1, "close handler calls of the socket collected in it")
assert(testhost.waitFor(function() return server:openConnections() == connectedBeforeClose - 1 end, PATIENCE),
    "socket collected in its close handler still connected")
testhost.sleep(0.05)
eq(dropped.closed, 1, "no close handler call after the collection")

-- Argument errors go through the binding runtime's error function.
for _, case in ipairs({
    {function() bt.WebSocket:create() end, "create"},
    {function() bt.WebSocket:create(server:url(), 1) end, "create"},
    {function() bt.WebSocket:createByAProtocol(server:url()) end, "createByAProtocol"},
    {function() bt.WebSocket:createByProtocolArray(server:url(), {}) end, "createByProtocolArray"},
    {function() ws:sendString() end, "sendString"},
    {function() ws:registerScriptHandler(1, 1) end, "registerScriptHandler"},
    {function() ws:unregisterScriptHandler() end, "unregisterScriptHandler"},
    {function() ws:getReadyState(1) end, "getReadyState"},
}) do
    local ok, message = pcall(case[1])
    eq(ok, false, case[2] .. " with bad arguments")
    assert(tostring(message):find("error in function '" .. case[2] .. "'", 1, true), tostring(message))
end
