-- A started quick HTTP request is sent as it was started: a second start and every change of what
-- it sends are refused with a log line, while its one transfer finishes normally.

local checks = require('checks')
local eq, ok, has = checks.eq, checks.ok, checks.has

local server = testhost.httpServer()
server:delayed('/slow', 300, {body = 'slow answer'})
server:echo('/echo')

-- Network:createHTTPRequest has started it already: starting it again is the easy mistake.
local events = {}
local request = bt.Network:createHTTPRequest(function(event)
    if event.name ~= 'progress' then events[#events + 1] = event.name end
end, server:url('/slow'))
request:retain()
eq(request:start(), false, 'a second start is refused')
has(testhost.log(), 'a second start is refused', 'and logged')

-- Every change of the request side while the worker runs is refused, and says which.
testhost.writeFile('quick_http_started.txt', 'a readable script file')
eq(request:addFormFile('part', 'quick_http_started.txt'), false, 'no form file once started')
request:setPOSTData('late body')
request:addPOSTValue('late', 'value')
request:addRequestHeader('X-Late: 1')
request:setRequestUrl(server:url('/echo'))
request:addFormContents('late', 'contents')
request:setCookieString('late=1')
request:setAcceptEncoding(1)
request:setTimeout(1)
local log = testhost.log()
for _, change in ipairs({'addFormFile', 'setPOSTData', 'addPOSTValue', 'addRequestHeader', 'setRequestUrl',
                         'addFormContents', 'setCookieString', 'setAcceptEncoding', 'setTimeout'}) do
    has(log, change .. ' after start is refused', change)
end
eq(request:getRequestUrl(), server:url('/slow'), 'the URL stays')

ok(testhost.waitFor(function() return #events > 0 end, 8), 'the transfer ends')
eq(table.concat(events, ','), 'completed', 'one final event: the first transfer completed')
eq(request:getResponseString(), 'slow answer', 'with its answer')
eq(server:requestCount('/slow'), 1, 'one transfer reached the server')
eq(server:requestCount('/echo'), 0, 'the changed URL was never asked for')

-- A finished request is not started again either.
eq(request:start(), false, 'no second start after the end')
testhost.frames(2)
eq(table.concat(events, ','), 'completed', 'and no second final event')
request:release()
