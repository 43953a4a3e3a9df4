-- A node's own script update handler removes the node ("remove when done") while its parent holds
-- the only reference to it, then goes on (or raises an error): the node lives until the handler has
-- returned, then goes, and its handler is not called again.

local checks = require('checks')
local eq = checks.eq

for _, raises in ipairs({false, true}) do
    local what = raises and 'handler that raises after the removal' or 'handler that returns'
    local parent = bt.Node:create()
    testhost.runScene(parent)
    local child = bt.Sprite:create()
    parent:addChild(child)
    testhost.frames(2)  -- the autorelease pool has let go of the child: its parent holds the only reference
    eq(child:getReferenceCount(), 1, what .. ': only the parent holds the child')
    local calls, nameAfterRemoval = 0, nil
    child:setName('leaving')
    child:scheduleUpdateWithPriorityLua(function()
        calls = calls + 1
        child:removeFromParent()
        nameAfterRemoval = child:getName()  -- still the node: it is held until the handler returns
        if raises then error('update error after the removal') end
    end, 0)
    testhost.frames(3)
    eq(calls, 1, what .. ': handler calls')
    eq(nameAfterRemoval, 'leaving', what .. ': the node during the rest of its handler')
    eq(parent:getChildrenCount(), 0, what .. ': the parent has let go of it')
    eq(pcall(function() return child:getName() end), false, what .. ': the node is gone afterwards')
end
