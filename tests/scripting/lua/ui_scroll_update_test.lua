-- The scrolling widgets have a per-frame update of their own; a script's update handler on one of
-- them still runs every frame, as on any node, whether it was set before or after the widget
-- entered the stage, and a handler that removes its widget is not called again.

local checks = require('checks')
local eq = checks.eq

local stage = bt.Scene:create()
testhost.runScene(stage)
testhost.frames(1)

for _, class in ipairs({'ListView', 'ScrollView', 'PageView'}) do
    local early = btui[class]:create()
    local earlyCalls, lastDelta = 0, nil
    early:scheduleUpdateWithPriorityLua(function(delta)
        earlyCalls = earlyCalls + 1
        lastDelta = delta
    end, 0)
    stage:addChild(early)

    local late = btui[class]:create()
    stage:addChild(late)
    testhost.frames(1)
    local lateCalls = 0
    late:scheduleUpdateWithPriorityLua(function() lateCalls = lateCalls + 1 end, 0)

    testhost.frames(3)
    eq(earlyCalls, 4, class .. ': a handler set before entering runs each frame')
    eq(type(lastDelta), 'number', class .. ': the handler gets the frame time')
    eq(lateCalls, 3, class .. ': a handler set on the running widget runs each frame')

    early:unscheduleUpdate()
    local children = stage:getChildrenCount()
    local removals = 0
    late:scheduleUpdateWithPriorityLua(function()
        removals = removals + 1
        late:removeFromParent()
    end, 0)
    testhost.frames(3)
    eq(earlyCalls, 4, class .. ': unscheduleUpdate stops the handler')
    eq(removals, 1, class .. ': a handler that removes its widget runs once')
    eq(stage:getChildrenCount(), children - 1, class .. ': the widget is gone from the stage')
    early:removeFromParent()
end

testhost.frames(1)
