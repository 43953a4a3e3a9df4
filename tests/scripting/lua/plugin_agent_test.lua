-- Purchase, ads and social plug-ins and the social-network agent through the real host: one-shot and
-- persistent result functions, info tables reaching the native plug-ins as text, and the agent's
-- graph requests and dialogs over the share plug-in and the social SDK stand-in.

local checks = require('checks')
local eq, ok, has = checks.eq, checks.ok, checks.has

local manager = plugin.PluginManager:getInstance()
local function recorder()
    local calls = {}
    return calls, function(code, message) calls[#calls + 1] = {code, message} end
end

-- Purchases: the handler of a payment hears its result once.
local iap = manager:loadPlugin("ScriptTestIAP")
ok(iap ~= nil, "purchase plug-in loaded")
local paid, onPaid = recorder()
iap:payForProduct({productId = "gems", price = 0.5, gift = false}, onPaid)
eq(testhost.pluginCall(),
   '{"arg":["payForProduct:",{"gift":"false","price":"0.5000000000000000","productId":"gems"}]}',
   "product info as text")
iap:payForProduct({productId = "coins"})
has(table.concat(testhost.pluginLog(), "\n"), "Now is paying", "a second payment waits for none")
eq(testhost.payResult(0, "paid\0hidden"), true, "a purchase plug-in reported")
eq(#paid, 1, "the handler heard the result")
eq(paid[1][1], 0, "pay code")
eq(paid[1][2], "paid", "the message up to its NUL")
testhost.payResult(0, "again")
eq(#paid, 1, "a one-shot handler is released after its result")
iap:payForProduct({}, onPaid)
eq(paid[2][1], 1, "empty info refused at once")
eq(paid[2][2], "Product info error", "refusal message")
eq(checks.count(iap:payForProduct("not a table", onPaid)), 0, "no table, no call")
eq(#paid, 2, "nothing more")

-- Ads: a persistent handler hears every result.
local ads = manager:loadPlugin("ScriptTestAds")
local shown, onShown = recorder()
ads:setCallback(onShown)
ads:showAds({unit = "banner"}, 4)
eq(testhost.pluginCall(), '{"arg":["showAds:position:",{"unit":"banner"},4]}', "ads info and position")
testhost.adsResult(1, "shown")
testhost.adsResult(2, "closed")
eq(#shown, 2, "both results")
eq(shown[2][2], "closed", "second result")
ads:hideAds({unit = "banner"})
eq(testhost.pluginCall(), '{"arg":["hideAds:",{"unit":"banner"}]}', "hide")

-- Social: the score goes as a 64-bit integer.
local social = manager:loadPlugin("ScriptTestSocial")
local scored, onScored = recorder()
social:submitScore("board", 7.9, onScored)
eq(testhost.pluginCall(), '{"arg":["submitScore:withScore:","board",7]}', "score")
testhost.socialResult(0, "submitted")
eq(#scored, 1, "score result")
social:unlockAchievement({id = "a1", points = 5})
eq(testhost.pluginCall(), '{"arg":["unlockAchievement:",{"id":"a1","points":"5.0000000000000000"}]}', "achievement")
eq(checks.count(social:unlockAchievement(7)), 0, "no table, no call")

-- The agent: made for scripts, graph results by request index.
eq(checks.count(plugin.FacebookAgent.getInstance()), 0, "without the class argument nothing is made")
local agent = plugin.FacebookAgent:getInstance()
ok(agent ~= nil, "agent")
eq(plugin.FacebookAgent:getInstance(), agent, "one agent")
local graphs = {}
for i = 1, 3 do
    agent:api("/me", 0, {fields = "id"}, function(code, message) graphs[#graphs + 1] = {i, code, message} end)
end
testhost.graphResult(0, '{"id":"1"}', 1)
eq(#graphs, 1, "one graph result")
eq(graphs[1][1], 2, "index 1 names the second request")
eq(graphs[1][3], '{"id":"1"}', "graph message")

-- Dialogs and app requests through the share plug-in.
local dialogs, onDialog = recorder()
agent:dialog({dialog = "feedDialog", link = "http://example.invalid/"}, onDialog)
eq(testhost.endDialog("post", "f1"), true, "a feed dialog was open")
eq(dialogs[1][1], 0, "posted")
eq(dialogs[1][2], '{"post_id":"f1"}', "post id")
local requests, onRequest = recorder()
agent:appRequest({message = "Join", title = "Invite"}, onRequest)
testhost.endDialog("url", "fbconnect://success?request=r1&to%5B0%5D=a&to%5B1%5D=b")
eq(requests[1][2], '{"request":"r1","to":["a","b"]}', "request and recipients")
local shares, onShare = recorder()
agent:share({text = "only text"}, onShare)
eq(shares[1][1], 1, "nothing to share")
eq(agent:canPresentDialogWithParams({dialog = "shareLink"}), true, "a native dialog")
eq(agent:canPresentDialogWithParams({dialog = "feedDialog"}), false, "the feed dialog is not asked about")
eq(checks.count(agent:canPresentDialogWithParams("x")), 0, "no table, no answer")
-- The share plug-in has no web dialog: logged, and the handler never runs.
local web, onWeb = recorder()
agent:webDialog({dialog = "feed"}, onWeb)
has(table.concat(testhost.pluginLog(), "\n"), "Can't find function 'webDialog:' in class 'ShareFacebook'", "logged")
eq(#web, 0, "no web dialog result")

-- Events and purchases: with two script arguments a number is tried first, then a table.
agent:logEvent("start")
agent:logEvent("level", 3)
agent:logEvent("level", {a = 1})
agent:logEvent("level", 2.5, {})
agent:logPurchase(9.99, nil, {})
agent:logPurchase("1.5", 7, {sku = "gems"})
eq(checks.count(agent:logPurchase(1, "EUR", "no table")), 0, "no table, no purchase")
local function near(json, pattern, what)
    ok(json:find(pattern) ~= nil, what .. ": " .. json)
end
local events = testhost.socialEvents()
near(events, '^{"arg":%[%["start",null,"",null%],%["level",3,"",null%],', "name, then name and value")
has(events, '["level",null,"",{"a":"1.0000000000000000"}]', "name and a table of texts")
has(events, '["level",2.5,"",{}]', "name, value and table")
near(events, '%["purchase",9%.98999', "the amount narrowed to single precision")
has(events, ',"",{}]', "no currency reads as empty text")
has(events, '["purchase",1.5,"7",{"sku":"gems"}]', "a numeric amount text and a numeric currency")

-- Login with permissions: the text goes as it is, split at the commas by the plug-in.
local logins, onLogin = recorder()
agent:login("email, user_friends", onLogin)
local asked = testhost.socialLoginPermissions()
eq(#asked, 2, "two permissions")
eq(asked[2], " user_friends", "no trimming")
eq(testhost.socialLogin("ok", "EAAagentToken1"), true, "a login was open")
eq(logins[1][1], 0, "logged in")
eq(agent:isLoggedIn(), true, "the agent sees the login")
eq(agent:getAccessToken(), "EAAagentToken1", "token for the script")
eq(table.concat(testhost.pluginLog(), "\n"):find("EAAagentToken1", 1, true), nil, "the token is not in the log")
