-- bt.XMLHttpRequest through the real host against loopback servers: the response types, request
-- headers and bodies reaching the server, answers other than 200 reported as they are, the error
-- path for a refused port and a time-out, abort, HTTPS with a trusted and an untrusted certificate,
-- and the argument errors.

local checks = require('checks')
local eq = checks.eq

local function raises(fn, text, what)
    local ok, message = pcall(fn)
    eq(ok, false, what .. " raises")
    assert(tostring(message):find(text, 1, true), what .. ": " .. tostring(message))
end

local server = testhost.httpServer()
server:route("GET", "/text", {body = "hello", headers = {{"X-Test", "one"}}})
server:route("GET", "/created", {status = 201, body = "made"})
server:route("GET", "/missing", {status = 404, body = "nope"})
server:route("GET", "/data.json", {body = '{"a":1}', contentType = "application/json"})
server:route("GET", "/bytes", {body = "\0\1\255", contentType = "application/octet-stream"})
server:echo("/echo")
-- Never released: only the client's time-out ends a request of it.
server:held("/slow", {body = "late"})

-- Sends one request and waits for its handler; returns what the handler saw (the object is gone
-- once its transfer ends, so everything is read there) and the number of handler calls.
local function request(method, url, options)
    options = options or {}
    local xhr = bt.XMLHttpRequest:new()
    local seen = {calls = 0, newState = xhr.readyState}
    xhr:registerScriptHandler(function(arg)
        seen.calls = seen.calls + 1
        seen.arg = arg
        seen.readyState = xhr.readyState
        seen.status = xhr.status
        seen.statusText = xhr.statusText
        seen.responseText = xhr.responseText
        seen.response = xhr.response
        seen.all = xhr:getAllResponseHeaders()
        seen.header = xhr:getResponseHeader(options.header or "X-Test")
    end)
    if options.responseType then xhr.responseType = options.responseType end
    xhr:open(method, url, true)
    seen.openState = xhr.readyState
    seen.typeAfterOpen = xhr.responseType
    seen.responseBefore = xhr.response
    for _, h in ipairs(options.headers or {}) do xhr:setRequestHeader(h[1], h[2]) end
    if options.body then xhr:send(options.body) else xhr:send() end
    if options.abort then xhr:abort() end
    local finished = testhost.waitFor(function() return seen.calls > 0 end, options.wait or 60)
    if options.abort then eq(finished, false, "aborted request's handler") end
    if not options.abort then assert(finished, method .. " " .. url .. ": no answer") end
    -- A second call would come with the next frames.
    testhost.sleep(0.05)
    return seen
end

-- A plain text answer, with its status line and headers.
local text = request("GET", server:url("/text"))
eq(text.newState, 0, "ready state of a new object")
eq(text.openState, 1, "ready state after open")
eq(text.calls, 1, "handler calls")
eq(text.arg, "", "handler argument")
eq(text.readyState, 4, "ready state when done")
eq(text.status, 200, "status")
eq(text.statusText, "200 OK", "status text")
eq(text.responseText, "hello", "response text")
eq(text.response, "hello", "response of the text type")
eq(text.header, " one", "a response header keeps its leading blank")
assert(text.all:find("X-Test:  one\n", 1, true), "all headers: " .. text.all)

-- Answers other than 200 reach the script as they are.
for _, case in ipairs({{"/created", 201, "made"}, {"/missing", 404, "nope"}}) do
    local seen = request("GET", server:url(case[1]))
    eq(seen.calls, 1, case[1] .. " handler calls")
    eq(seen.status, case[2], case[1] .. " status")
    eq(seen.readyState, 4, case[1] .. " ready state")
    eq(seen.responseText, case[3], case[1] .. " body")
    eq(seen.statusText:sub(1, 4), case[2] .. " ", case[1] .. " status text " .. seen.statusText)
end

-- A URL ending in ".json" makes the type JSON: the body only once done.
local json = request("GET", server:url("/data.json"))
eq(json.typeAfterOpen, 4, "type after opening a .json URL")
eq(json.responseBefore, nil, "JSON response before the answer")
eq(json.response, '{"a":1}', "JSON response")
local plain = bt.XMLHttpRequest:new()
plain:open("GET", ".json")
eq(plain.responseType, 0, "a URL of just .json keeps the type")

-- Array buffer: one integer per body byte.
local bytes = request("GET", server:url("/bytes"), {responseType = 1})
eq(type(bytes.response), "table", "array response")
eq(#bytes.response, 3, "array length")
eq(bytes.response[1] .. "," .. bytes.response[2] .. "," .. bytes.response[3], "0,1,255", "array bytes")
eq(#bytes.responseText, 3, "response text keeps NUL bytes")

-- Request headers (a repeated one joined with ","), a POST body with a NUL byte echoed back.
server:clearRequests()
local body = "a=1&b=\0x"
local posted = request("POST", server:url("/echo"), {
    body = body,
    header = "X-Method",
    headers = {{"X-Dup", "a"}, {"X-Dup", "b"}, {"X-Custom", "yes"}, {"Content-Type", "text/plain"},
        {"X-Split", "v\r\nX-Injected: 1"}}
})
eq(posted.status, 200, "echo status")
eq(posted.responseText, body, "echoed body")
eq(posted.header, " POST", "method seen by the server")
local got = server:requests()[1]
eq(got.method, "POST", "method received")
eq(got.body, body, "body received")
eq(got.headers["x-dup"], "a,b", "repeated header received once, joined")
eq(got.headers["x-custom"], "yes", "custom header received")
eq(got.headers["x-injected"], nil, "a header value with a line break is left out (by the HTTP client)")
eq(got.headers["x-split"], nil, "the header with the line break")

-- A body given to GET is not sent; a lower-case "post" sends it.
server:clearRequests()
request("GET", server:url("/echo"), {body = "dropped"})
eq(server:requests()[1].body, "", "GET sends no body")
server:clearRequests()
local lower = request("post", server:url("/echo"), {body = "kept"})
eq(lower.responseText, "kept", "post in lower case sends the body")
eq(server:requests()[1].method, "POST", "lower-case post is a POST")

-- A refused port: the error path, once, with status 0 and no typed response.
local closed = testhost.httpServer()
local refusedUrl = closed:url("/x")
closed:stop()
local refused = request("GET", refusedUrl, {responseType = 1})
eq(refused.calls, 1, "refused handler calls")
eq(refused.status, 0, "refused status")
eq(refused.statusText, "", "refused status text")
eq(refused.readyState, 1, "refused ready state")
eq(refused.response, nil, "refused array response")

-- A server slower than the client's time-out: the error path.
testhost.setHttpTimeout(1)
-- Well before the client's usual time-out of 30 s.
local slow = request("GET", server:url("/slow"), {wait = 15})
eq(slow.calls, 1, "timed-out handler calls")
eq(slow.status, 0, "timed-out status")
eq(slow.readyState, 1, "timed-out ready state")
testhost.setHttpTimeout(30)

-- Abort after send: no handler, the state abort set. The object can then be opened and sent again,
-- and only the new transfer's answer reaches it.
local aborted = request("GET", server:url("/text"), {abort = true, wait = 0.5})
eq(aborted.calls, 0, "aborted handler calls")
local retry = {calls = 0}
local again = bt.XMLHttpRequest:new()
again:registerScriptHandler(function()
    retry.calls = retry.calls + 1
    retry.status, retry.text = again.status, again.responseText
end)
again:open("GET", server:url("/text"))
again:send()
again:abort()
eq(again.readyState, 0, "ready state after abort")
again:open("GET", server:url("/created"))
again:send()
assert(testhost.waitFor(function() return retry.calls > 0 end, 60), "the retried request never answered")
eq(retry.status, 201, "the retried request's answer")
eq(retry.text, "made", "the retried request's body")

-- A request the script no longer holds stays alive until its answer: its handler still runs once.
local dropped = {calls = 0}
local function sendAndForget()
    local forgotten = bt.XMLHttpRequest:new()
    forgotten:registerScriptHandler(function() dropped.calls = dropped.calls + 1 end)
    forgotten:open("GET", server:url("/text"))
    forgotten:send()
end
sendAndForget()
collectgarbage("collect")
testhost.drain()
assert(testhost.waitFor(function() return dropped.calls > 0 end, 60), "a dropped request's handler never ran")
testhost.sleep(0.05)
eq(dropped.calls, 1, "a dropped request's handler calls")

-- HTTPS: a trusted certificate works, another one is refused.
local secure = testhost.httpsServer()
secure:route("GET", "/s", {body = "secret"})
local ok = request("GET", secure:url("/s"))
eq(ok.status, 200, "trusted HTTPS status")
eq(ok.responseText, "secret", "trusted HTTPS body")
local untrusted = testhost.httpsServer(false)
untrusted:route("GET", "/s", {body = "secret"})
local bad = request("GET", untrusted:url("/s"))
eq(bad.calls, 1, "untrusted HTTPS handler calls")
eq(bad.status, 0, "untrusted HTTPS status")
eq(bad.responseText, "", "untrusted HTTPS body")
eq(untrusted:requestCount("/s"), 0, "untrusted server saw no request")

-- Properties and argument errors.
local xhr = bt.XMLHttpRequest:new()
eq(xhr.withCredentials, true, "withCredentials default")
xhr.withCredentials = false
eq(xhr.withCredentials, false, "withCredentials set")
eq(xhr.timeout, 0, "timeout default")
xhr.timeout = 5.9
eq(xhr.timeout, 5, "timeout truncated")
xhr.responseType = 2.7
eq(xhr.responseType, 2, "response type truncated")
eq(xhr:getAllResponseHeaders(), "", "no headers before an answer")
eq(xhr:getResponseHeader("X-None"), nil, "a header the answer did not have")
xhr:abort(1)
raises(function() bt.XMLHttpRequest:new(1) end,
    "XMLHttpRequest has wrong number of arguments: 1, was expecting 0", "new with an argument")
raises(function() xhr:open("GET") end,
    "'open' function of XMLHttpRequest wrong number of arguments: 1, was expecting 2", "open with one argument")
raises(function() xhr:setRequestHeader("a") end,
    "'setRequestHeader' function of XMLHttpRequest wrong number of arguments: 1, was expecting 2",
    "setRequestHeader with one argument")
raises(function() xhr:getResponseHeader() end,
    "'getResponseHeader' function of XMLHttpRequest wrong number of arguments: 0, was expecting 1",
    "getResponseHeader without a name")
raises(function() xhr:registerScriptHandler() end,
    "'registerScriptHandler' function of XMLHttpRequest wrong number of arguments: 0, was expecting 1",
    "registerScriptHandler without a function")
