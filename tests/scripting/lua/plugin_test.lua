-- The plug-in bindings through the real host: a user plug-in logs in and out over the social SDK
-- stand-in with one-shot result functions, a share plug-in reports to persistent and one-shot
-- functions, info tables and call-by-name arguments reach the native plug-in converted, and the
-- access token never reaches the log.

local checks = require('checks')
local eq, ok, has = checks.eq, checks.ok, checks.has

local manager = plugin.PluginManager:getInstance()
eq(manager:loadPlugin("NoSuchPluginClass"), nil, "an unregistered class is not made")

-- Login and logout.
local user = manager:loadPlugin("UserFacebook")
ok(user ~= nil, "user plug-in loaded")
eq(manager:loadPlugin("UserFacebook"), user, "one plug-in per name")
user:setDebugMode(true)
local results = {}
user:login(function(code, message) results[#results + 1] = {code, message} end)
eq(testhost.socialLogin("ok", "EAAscriptToken77"), true, "a login was open")
eq(#results, 1, "one login result")
eq(results[1][1], 0, "login code")
eq(results[1][2], '{"accessToken":"EAAscriptToken77","permissions":["public_profile"]}', "login message")
eq(user:isLoggedIn(), true, "logged in")
eq(user:getAccessToken(), "EAAscriptToken77", "token")
-- The one-shot function is released after its result: a later login reaches only the new one.
local second = {}
user:login(function(code, message) second[#second + 1] = {code, message} end)
eq(testhost.socialLogin("cancel"), true, "second login open")
eq(#results, 1, "the first function got nothing more")
eq(second[1][1], 1, "cancel code")
eq(second[1][2], '{"error_message":""}', "cancel message")
user:logout()
eq(testhost.socialLogOuts(), 1, "logged out through the SDK")
eq(user:isLoggedIn(), false, "logged out")
local logged = table.concat(testhost.pluginLog(), "\n")
has(logged, "Session opened", "the login is logged")
eq(logged:find("EAAscriptToken77", 1, true), nil, "the token is not in the log")

-- Share with a persistent function, then a one-shot one.
local share = manager:loadPlugin("ScriptTestShare")
ok(share ~= nil, "share plug-in loaded")
local persistent = {}
local function keep(code, message) persistent[#persistent + 1] = {code, message} end
share:setCallback(keep)
eq(share:getCallback(), keep, "getCallback answers the function")
share:share({siteUrl = "http://example.invalid/a", count = 3, flag = true})
eq(#persistent, 1, "persistent function called")
eq(persistent[1][2], '{"arg":{"count":"3.0000000000000000","flag":"true","siteUrl":"http:\\/\\/example.invalid\\/a"}}', "table values as text (numbers as the value type writes them)")
testhost.shareTwice()
eq(#persistent, 2, "a persistent function stays")
local once = {}
share:share({title = "t"}, function(code, message) once[#once + 1] = {code, message} end)
eq(#once, 1, "one-shot function called")
testhost.shareTwice()
eq(#once, 1, "a one-shot function is called once")
eq(#persistent, 2, "the stored callback is the one-shot one now")
eq(share:getCallback(), keep, "getCallback still answers the persistent function")
-- Wrong argument shapes do nothing and raise nothing.
eq(checks.count(share:share("not a table")), 0, "no table, no call")
eq(checks.count(share:getCallback(1, 2)), 0, "wrong count")

-- Calls by name: no argument, one (passed as it is), several (one dictionary Param1..).
eq(share:callIntFuncWithParam("count"), 42, "int result")
eq(share:callFloatFuncWithParam("half", 5), 2.5, "float result")
eq(share:callBoolFuncWithParam("plainNo"), false, "a plain no")
eq(share:callStringFuncWithParam("echo", "x"), '{"arg":"x"}', "one argument")
eq(share:callStringFuncWithParam("echo", 7, 1.5, true, {k = 2}),
   '{"arg":{"Param1":7,"Param2":1.5,"Param3":true,"Param4":{"k":"2.0000000000000000"}}}', "several arguments")
-- An array table has no parameter kind: the arguments after it move up.
eq(share:callStringFuncWithParam("echo", {1, 2}, "y"), '{"arg":"y"}', "array left out")
eq(share:callStringFuncWithParam("missing", "z"), "", "a missing method answers empty")
has(table.concat(testhost.pluginLog(), "\n"), "Can't find function 'missing:' in class 'ScriptTestShare'", "logged")
eq(checks.count(share:callStringFuncWithParam()), 0, "no name, no results")
manager:unloadPlugin("ScriptTestShare")

-- A plug-in unloaded under a script's feet: the script's object is emptied, so a call on it reaches
-- nothing instead of a destroyed plug-in.
local gone = manager:loadPlugin("UserFacebook")
gone:setCallback(function() end)
manager:unloadPlugin("UserFacebook")
ok(not pcall(gone.isLoggedIn, gone), "a generated call on an unloaded plug-in is refused")
eq(checks.count(gone:login()), 0, "login on an unloaded plug-in does nothing")
