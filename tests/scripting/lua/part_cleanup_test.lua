-- Owners that keep parts outside their children: a toggle's sub-items and a multiplex's layers. The
-- parts' cleanup handlers run while the owner is whole (with the owner's own cleanup), never from
-- the owner's destructor, so a handler may use the owner; and a multiplex switched again from the
-- leaving layer's handlers shows one layer and lets go of each layer once.

local checks = require('checks')
local eq, ok = checks.eq, checks.ok

local stage = bt.Scene:create()
testhost.runScene(stage)
testhost.frames(1)

local function label(text) return bt.MenuItemLabel:create(bt.Label:createWithSystemFont(text, '', 20)) end

-- Each owner with three parts, the first one shown; `use` is what a part's handler does with it.
local owners = {
    toggle = {
        make = function()
            local parts = {label('a'), label('b'), label('c')}
            local toggle = bt.MenuItemToggle:create(parts[1])
            toggle:addSubItem(parts[2]); toggle:addSubItem(parts[3])
            return toggle, parts
        end,
        uses = {
            empty = function(toggle) toggle:setSubItems({}) end,
            add = function(toggle) for i = 1, 8 do toggle:addSubItem(label('extra' .. i)) end end,
            activate = function(toggle) toggle:activate() end,
        },
    },
    multiplex = {
        make = function()
            local parts = {bt.Layer:create(), bt.Layer:create(), bt.Layer:create()}
            return bt.LayerMultiplex:create(parts[1], parts[2], parts[3]), parts
        end,
        uses = {
            add = function(mux) for _ = 1, 8 do mux:addLayer(bt.Layer:create()) end end,
            switch = function(mux) mux:switchTo(2) end,
            release = function(mux) mux:switchToAndReleaseMe(1) end,
        },
    },
}

for kind, owner in pairs(owners) do
    for useName, use in pairs(owner.uses) do
        local what = kind .. ' ' .. useName
        -- Dropped without ever being shown: the parts hear nothing from the dying owner.
        do
            local made, parts = owner.make()
            local heard = {}
            for i, part in ipairs(parts) do
                part:registerScriptHandler(function(event)
                    if event == 'cleanup' then heard[#heard + 1] = i; use(made) end
                end)
            end
            testhost.frames(1) -- the owner goes with the frame's autorelease pool
            eq(#heard, 0, what .. ': no cleanup handler runs from the destructor')
        end
        -- Removed with cleanup from the stage: every part hears its cleanup while the owner is
        -- whole, and the last one (not shown) uses the owner.
        do
            local made, parts = owner.make()
            stage:addChild(made)
            testhost.frames(1)
            local heard = {}
            for i, part in ipairs(parts) do
                part:registerScriptHandler(function(event)
                    if event ~= 'cleanup' or heard[i] then return end
                    heard[i] = true
                    if i == #parts then use(made) end
                end)
            end
            stage:removeChild(made, true)
            for i = 1, 3 do eq(heard[i], true, what .. ': part ' .. i .. ' cleaned up with its owner') end
            testhost.frames(1)
        end
    end
end

-- A part that only its actions kept goes with the owner that was never cleaned up.
do
    local toggle, parts = owners.toggle.make()
    local gone = false
    parts[2]:registerScriptHandler(function(event) if event == 'cleanup' then gone = true end end)
    parts[2]:runAction(bt.RotateBy:create(10, 90))
    local manager = bt.Director:getInstance():getActionManager()
    eq(manager:getNumberOfRunningActionsInTarget(parts[2]), 1, 'the hidden sub-item has its action')
    testhost.frames(1)
    eq(gone, false, 'no cleanup handler ran')
    ok(not pcall(function() return parts[2]:getTag() end), 'the sub-item went with the toggle')
end

-- The shown layer's exit handler switches the multiplex again, in every pairing of the two calls:
-- the handler's switch stands, one layer is shown, and the first layer is let go of at most once.
local outerCalls = {'switchTo', 'switchToAndReleaseMe'}
local innerCalls = {'switchTo', 'switchToAndReleaseMe'}
for _, outer in ipairs(outerCalls) do
    for _, inner in ipairs(innerCalls) do
        local what = outer .. ' re-entered by ' .. inner
        local keeper = bt.Node:create()
        stage:addChild(keeper)
        local a, b, c = bt.Layer:create(), bt.Layer:create(), bt.Layer:create()
        keeper:setUserObject(a)
        local mux = bt.LayerMultiplex:create(a, b, c)
        stage:addChild(mux)
        testhost.frames(1)
        local done = false
        a:registerScriptHandler(function(event)
            if event == 'exit' and not done then done = true; mux[inner](mux, 2) end
        end)
        mux[outer](mux, 1)
        local shown = mux:getChildren()
        eq(#shown, 1, what .. ': one layer shown')
        eq(shown[1], c, what .. ': the handler\'s layer')
        eq(mux:getEnabledLayer(), 2, what .. ': the handler\'s index')
        local released = outer == 'switchToAndReleaseMe' or inner == 'switchToAndReleaseMe'
        eq(#mux:getLayers(), released and 2 or 3, what .. ': the first entry emptied when asked')
        testhost.frames(1)
        eq(a:getReferenceCount(), released and 1 or 2, what .. ': the keeper and the list hold the first layer')
        keeper:setUserObject(nil)
        testhost.frames(1)
        stage:removeChild(mux)
        stage:removeChild(keeper)
        testhost.frames(1)
    end
end

-- The control: the leaving layer's handler does nothing, and the call switches as asked.
do
    local a, b = bt.Layer:create(), bt.Layer:create()
    local mux = bt.LayerMultiplex:create(a, b)
    stage:addChild(mux)
    local exits = 0
    a:registerScriptHandler(function(event) if event == 'exit' then exits = exits + 1 end end)
    mux:switchToAndReleaseMe(1)
    eq(exits, 1, 'the shown layer left')
    eq(mux:getChildren()[1], b, 'the second layer is shown')
    eq(#mux:getLayers(), 1, 'the first entry is empty')
    stage:removeChild(mux)
end

testhost.frames(1)
