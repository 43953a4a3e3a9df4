-- Handlers that change a child list, or let go of the nodes in it, while the engine walks it: a
-- parent entering its children, removing them all, or adding one. Whatever the handlers do, every
-- child gets each of its events once, none is skipped, and none keeps a parent that no longer lists
-- it (a freed one, once that parent goes).

local checks = require('checks')
local eq = checks.eq

local scene = bt.Scene:create()
testhost.runScene(scene)
testhost.frames(1)

-- Counts of the events each node heard.
local function listen(node, heard, name, onEvent)
    heard[name] = {}
    node:registerScriptHandler(function(event)
        heard[name][event] = (heard[name][event] or 0) + 1
        if onEvent then onEvent(event) end
    end)
end

-- removeAllChildren (ordinary children) and removeAllProtectedChildren (a widget's inner parts):
-- the first child's exit handler takes itself off, takes the last one off, adds a child, or takes
-- the parent, which only the scene held, off the scene. Each child is kept alive by a user object.
for _, kind in ipairs({'children', 'protected'}) do
    local protected = kind == 'protected'
    local changes = {
        itself = function(parent, first) if protected then parent:removeProtectedChild(first) else first:removeFromParent() end end,
        ['the last child'] = function(parent, _, last) if protected then parent:removeProtectedChild(last) else last:removeFromParent() end end,
        ['a new child'] = function(parent, _, _, added)
            if protected then parent:addProtectedChild(added) else parent:addChild(added) end
        end,
        ['the parent'] = function(parent) parent:removeFromParent() end,
    }
    for what, change in pairs(changes) do
        local case = kind .. ', the exit handler takes ' .. what
        local parent = protected and btui.Layout:create() or bt.Node:create()
        scene:addChild(parent)
        local keepers = bt.Node:create()
        scene:addChild(keepers)
        local heard, nodes = {}, {}
        for i, name in ipairs({'first', 'second', 'last', 'added'}) do
            local node = bt.Node:create()
            nodes[i] = node
            local keeper = bt.Node:create()
            keepers:addChild(keeper)
            keeper:setUserObject(node)
            if name ~= 'added' then
                if protected then parent:addProtectedChild(node) else parent:addChild(node) end
            end
        end
        local done = false
        listen(nodes[1], heard, 'first', function(event)
            if event ~= 'exit' or done then return end
            done = true
            change(parent, nodes[1], nodes[3], nodes[4])
        end)
        listen(nodes[2], heard, 'second')
        listen(nodes[3], heard, 'last')
        listen(nodes[4], heard, 'added')
        if protected then parent:removeAllProtectedChildren() else parent:removeAllChildren() end
        eq(protected and #parent:getProtectedChildren() or parent:getChildrenCount(), 0, case .. ': none listed')
        for i, name in ipairs({'first', 'second', 'last'}) do
            eq(heard[name].exit, 1, case .. ': ' .. name .. ' exits once')
            eq(heard[name].cleanup, 1, case .. ': ' .. name .. ' is cleaned up once')
            eq(nodes[i]:getParent(), nil, case .. ': ' .. name .. ' has no parent')
        end
        eq(nodes[4]:getParent(), nil, case .. ': the added child has no parent')
        eq(heard.added.exit, heard.added.enter, case .. ': the added child exits as often as it entered')
        if parent:getParent() then parent:removeFromParent() end
        parent = nil
        testhost.drain()
        collectgarbage('collect')
        testhost.frames(1)
        for i, name in ipairs({'first', 'second', 'last', 'added'}) do
            eq(nodes[i]:getParent(), nil, case .. ': ' .. name .. ' has no parent once the parent is gone')
        end
        keepers:removeFromParent()
        testhost.drain()
    end
end

-- A node entering its children: the first one's enter handler takes itself off; the others are
-- entered all the same.
do
    local group = bt.Node:create()
    local heard, nodes = {}, {}
    for i, name in ipairs({'first', 'second', 'last'}) do
        nodes[i] = bt.Node:create()
        group:addChild(nodes[i])
    end
    listen(nodes[1], heard, 'first', function(event) if event == 'enter' then nodes[1]:removeFromParent() end end)
    listen(nodes[2], heard, 'second')
    listen(nodes[3], heard, 'last')
    scene:addChild(group)
    eq(heard.second.enter, 1, 'the second child is entered')
    eq(nodes[2]:isRunning(), true, 'the second child runs')
    eq(heard.last.enter, 1, 'the last child is entered once')
    group:removeFromParent()
    testhost.drain()
end

-- addChild of a child whose enter (or finished transition) handler lets go of the last hold on it
-- and takes it off: addChild returns without using it again, with the parent cascading its colour.
for _, event in ipairs({'enter', 'enterTransitionFinish'}) do
    local parent = bt.Node:create()
    scene:addChild(parent)
    parent:setCascadeColorEnabled(true)
    local child = bt.Node:create()
    local keeper = bt.Node:create()
    scene:addChild(keeper)
    keeper:setUserObject(child)
    testhost.drain()
    local heard = {}
    listen(child, heard, 'child', function(name)
        if name ~= event then return end
        keeper:setUserObject(nil)
        child:removeFromParent()
    end)
    parent:addChild(child)
    eq(parent:getChildrenCount(), 0, event .. ': the child took itself off')
    eq(heard.child.exit, 1, event .. ': the child exited once')
    child = nil
    testhost.drain()
    collectgarbage('collect')
    parent:removeFromParent()
    keeper:removeFromParent()
    testhost.drain()
end

testhost.frames(1)
