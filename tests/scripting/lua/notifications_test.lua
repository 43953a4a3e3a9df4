-- A notification posted to scripts reaches the function of the hub's first observer of its name,
-- with the name, and the engine answers what that function returned.

local checks = require('checks')
local eq = checks.eq

local heard = {}
local function listener(tag, result)
    return function(...)
        heard[#heard + 1] = tag .. ":" .. table.concat({...}, ",") .. ":" .. select("#", ...)
        return result
    end
end
local function take()
    local joined = table.concat(heard, "|")
    heard = {}
    return joined
end

-- Nobody observes yet.
eq(testhost.postNotificationToScript("score"), 0, "no observer")
eq(take(), "", "nothing called without an observer")

local first, second, other = bt.Node:create(), bt.Node:create(), bt.Node:create()
first:retain()
second:retain()
other:retain()
testhost.observeNotification(first, "score", listener("first", 7))
testhost.observeNotification(second, "score", listener("second", 9))
testhost.observeNotification(other, "level", listener("other", 3))

-- Only the first observer of the name is called, with the name as its one argument.
eq(testhost.postNotificationToScript("score"), 7, "the first observer's answer")
eq(take(), "first:score:1", "the first observer of the name")
eq(testhost.postNotificationToScript("level"), 3, "another name")
eq(take(), "other:level:1", "the observer of the other name")

-- Names match exactly; the empty name never does.
eq(testhost.postNotificationToScript("Score"), 0, "another case")
eq(testhost.postNotificationToScript(""), 0, "the empty name")
eq(take(), "", "nothing called for names nobody observes")

-- A function that fails answers 0; the engine goes on afterwards.
local failing = bt.Node:create()
failing:retain()
testhost.observeNotification(failing, "broken", function() error("on purpose") end)
eq(testhost.postNotificationToScript("broken"), 0, "a failing observer")
eq(testhost.postNotificationToScript("score"), 7, "after a failure")
eq(take(), "first:score:1", "called again after a failure")

for _, node in ipairs({first, second, other, failing}) do node:release() end
