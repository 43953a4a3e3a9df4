-- Quick HTTP requests from a script against loopback servers: a redirect followed, POST values and
-- bodies, cookies both ways, binary bodies, a stall that times out, a cancel, verified TLS and
-- file names kept inside the writable folder.

local checks = require('checks')
local eq = checks.eq
local check = checks.ok
local has = checks.has

local server = testhost.httpServer()
server:route('GET', '/final', {status = 200, body = 'arrived', headers = {{'Set-Cookie', 'session=abc; Path=/'}}})
server:route('GET', '/moved', {status = 302, body = '', headers = {{'Location', '/final'}}})
server:route('GET', '/missing', {status = 404, body = 'no such page'})
server:echo('/echo')
server:serveBytes('/blob', 'ab\0cd\0\255')
-- Never released: the client's time-out or cancel is the only way a request of it ends.
server:held('/stall', {body = 'too late'})

-- Requests go once their final event is sent and their worker has ended; the script keeps the
-- ones it reads later and lets them go at the end.
local kept = {}

-- Runs a request to its final event.
-- Answers the events the listener saw; `wait` is the deadline in seconds (60 by default).
local function run(url, method, setup, wait)
    local events = {}
    local request = bt.HTTPRequest:createWithUrl(function(event)
        events[#events + 1] = event
    end, url, method)
    request:retain()
    kept[#kept + 1] = request
    if setup then setup(request) end
    request:start()
    local ended = testhost.waitFor(function()
        local last = events[#events]
        return last ~= nil and last.name ~= 'progress'
    end, wait or 60)
    check(ended, 'no final event for ' .. url)
    return events[#events], request, events
end

-- ---- constants ----
eq(bt.kBTHTTPRequestStateCompleted, 3, 'state constant')
eq(bt.kBTHTTPRequestMethodPOST, 1, 'method constant')
eq(bt.kBTNetworkStatusReachableViaWWAN, 2, 'network status constant')

-- ---- a redirect is followed; the last response counts; cookies come back ----
local final, request = run(server:url('/moved'))
eq(final.name, 'completed', 'the redirected request completes')
eq(final.request, request, 'the event carries the request')
eq(request:getState(), bt.kBTHTTPRequestStateCompleted, 'completed state')
eq(request:getResponseStatusCode(), 200, 'the final status is that of the last response')
eq(request:getResponseString(), 'arrived', 'the last response body')
has(request:getResponseHeadersString(), 'HTTP/1.1 302', 'every header line as received')
has(request:getCookieString(), 'session\tabc', 'the cookie engine kept the cookie')
eq(server:requestCount('/final'), 1, 'the redirect reached the final page')

-- ---- an error status completes ----
final, request = run(server:url('/missing'))
eq(final.name, 'completed', 'a 404 is a completed transfer')
eq(request:getResponseStatusCode(), 404, 'with its status')

-- ---- POST values: key order, escaped, trailing "&"; setPOSTData replaces them ----
server:clearRequests()
final, request = run(server:url('/echo'), bt.kBTHTTPRequestMethodPOST, function(r)
    r:addPOSTValue('b', '2')
    r:addPOSTValue('a', 'x y')
    r:addRequestHeader('X-Test: one')
    r:setCookieString('sent=1')
end)
eq(request:getResponseString(), 'a=x%20y&b=2&', 'the body of the POST values')
local seen = server:requests()[1]
eq(seen.method, 'POST', 'sent as a POST')
eq(seen.headers['x-test'], 'one', 'the added header')
eq(seen.headers['cookie'], 'sent=1', 'the cookie string')
eq(seen.headers['user-agent'], 'libcurl', 'the user agent')

final, request = run(server:url('/echo'), bt.kBTHTTPRequestMethodPOST, function(r)
    r:addPOSTValue('dropped', 'yes')
    r:setPOSTData('raw\0body')
end)
eq(request:getResponseData(), 'raw\0body', 'setPOSTData discards the values and sends every byte')

-- ---- a binary body ----
final, request = run(server:url('/blob'))
eq(request:getResponseString(), 'ab', 'the text stops at the first zero byte')
eq(request:getResponseData(), 'ab\0cd\0\255', 'the data keeps every byte')
eq(request:getResponseDataLength(), 7, 'and its length')

-- ---- the response goes only into the writable folder ----
local writable = bt.FileUtils:getInstance():getWritablePath()
eq(request:saveResponseData('quick_http_blob.bin'), 7, 'a name inside the writable folder')
eq(bt.HelperFunc:getFileData(writable .. 'quick_http_blob.bin'), 'ab\0cd\0\255', 'the file holds every byte')
for _, name in ipairs({'../escaped.bin', '/tmp/quick_http_outside.bin', 'no/such/folder/x.bin'}) do
    eq(request:saveResponseData(name), -1, name .. ' is refused')
end

-- ---- form parts: files only from the script folders ----
testhost.writeFile('quick_http_form.txt', 'form file')
final, request = run(server:url('/echo'), bt.kBTHTTPRequestMethodPOST, function(r)
    check(r:addFormFile('upload', 'quick_http_form.txt', 'text/plain'), 'a script file is a part')
    check(not r:addFormFile('secret', '/etc/passwd'), 'a system file is not')
    r:addFormContents('field', 'value')
end)
local body = server:requests()[#server:requests()].body
has(body, 'name=upload; filename=quick_http_form.txt; type=text/plain\nform file\n', 'the file part was sent')
has(body, 'name=field; filename=; type=\nvalue\n', 'the contents part was sent')
check(not body:find('secret', 1, true), 'nothing of the refused file')

-- ---- a stall fails with code 28 ----
-- Well before the default time-out of 10 s.
final, request = run(server:url('/stall'), nil, function(r) r:setTimeout(1) end, 8)
eq(final.name, 'failed', 'a stalled request fails')
eq(request:getErrorCode(), 28, 'with the time-out code')
check(#request:getErrorMessage() > 0, 'and a message')

-- ---- a cancel while the transfer runs ----
local events = {}
request = bt.HTTPRequest:createWithUrl(function(event) events[#events + 1] = event.name end, server:url('/stall'))
request:start()
-- Cancelled once the transfer is under way: the server has the request and frames have run.
check(testhost.waitFor(function() return server:requestCount('/stall') >= 1 end, 60), 'the request reaches the server')
testhost.frames(2)
request:cancel()
check(testhost.waitFor(function() return events[#events] == 'cancelled' end, 60), 'the cancel is reported')
eq(request:getState(), bt.kBTHTTPRequestStateCancelled, 'cancelled state')
eq(server:requestCount('/stall') >= 1, true, 'the stalled page was asked for')
check(events[1] == 'progress', 'progress events come while the transfer runs')

-- ---- TLS is verified: a trusted server answers, a self-signed one is refused ----
local secure = testhost.httpsServer()
secure:route('GET', '/hello', {body = 'secure hello'})
final, request = run(secure:url('/hello'))
eq(request:getResponseString(), 'secure hello', 'a verified peer answers')
local untrusted = testhost.httpsServer(false)
untrusted:route('GET', '/hello', {body = 'should not be read'})
final, request = run(untrusted:url('/hello'))
eq(final.name, 'failed', 'an unverifiable peer fails the request')
eq(request:getErrorCode(), 60, 'with the peer-certificate code')
eq(request:getResponseDataLength(), 0, 'and nothing read')

-- ---- other schemes are refused ----
final, request = run('file:///etc/passwd')
eq(final.name, 'failed', 'a file URL is no HTTP request')
eq(request:getResponseDataLength(), 0, 'nothing read from the file')

-- ---- Network:createHTTPRequest starts the request ----
local started = {}
request = bt.Network:createHTTPRequest(function(event) started[#started + 1] = event.name end, server:url('/final'))
eq(request:getState(), bt.kBTHTTPRequestStateInProgress, 'already started')
check(testhost.waitFor(function() return started[#started] == 'completed' end, 60), 'and completes')

for _, r in ipairs(kept) do r:release() end
