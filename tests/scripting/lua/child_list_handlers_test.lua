-- Handlers that change a child list, or let go of the nodes in it, while the engine walks it: a
-- parent entering its children, removing them all, or adding one; a 3D sprite removing its attach
-- nodes. Whatever the handlers do, every
-- child gets each of its events once, none is skipped, and none keeps a parent that no longer lists
-- it (a freed one, once that parent goes).

local checks = require('checks')
local eq = checks.eq
local ok = checks.ok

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

-- Handlers that take a node off the stage while it or its parent enters, or put it back while it
-- exits. Afterwards each node runs exactly when it is under the running scene, and its script has
-- heard enter and exit in turn, starting with an enter, and of an exit transition only in between.
-- An entering parent taken off went on entering its later children, ran without a parent, and
-- heard a second enter when added again; a layout's protected child entered under the layout that
-- had left; a protected child moved away before its turn heard an exit before any enter.
do
    local function onStage(node)
        repeat
            node = node:getParent()
            if node == scene then return true end
        until node == nil
        return false
    end
    local function inStep(case, nodes, heard)
        for name, node in pairs(nodes) do
            eq(node:isRunning(), onStage(node), case .. ': ' .. name .. ' runs when on the stage')
            local entered = false
            local said = table.concat(heard[name], ' ')
            for _, event in ipairs(heard[name]) do
                if event == 'enter' then
                    ok(not entered, case .. ': ' .. name .. ' enters once before it exits (' .. said .. ')')
                    entered = true
                elseif event == 'exit' or event == 'exitTransitionStart' then
                    ok(entered, case .. ': ' .. name .. ' has entered before its ' .. event .. ' (' .. said .. ')')
                    if event == 'exit' then entered = false end
                end
            end
            eq(entered, node:isRunning(), case .. ': ' .. name .. ' last heard ' .. (entered and 'enter' or 'exit'))
        end
    end
    local shapes = {
        {'a child takes its entering parent off', 'first', 'enter', false,
         function(n) n.box:removeFromParent() end},
        {'a child takes its entering grandparent off', 'first', 'enter', false,
         function(n) n.holder:removeFromParent() end},
        {'a child moves its entering parent onto the scene', 'first', 'enter', false,
         function(n) n.box:removeFromParent(); scene:addChild(n.box) end},
        {'a layout takes itself off before its protected child enters', 'box', 'enter', 'button',
         function(n) n.box:removeFromParent() end},
        {'a protected child moves the next one away', 'first', 'enter', 'both',
         function(n) n.box:removeProtectedChild(n.second); n.other:addChild(n.second) end},
        {'a child puts its exiting parent back on the scene', 'first', 'exit', false,
         function(n) n.box:removeFromParent(); scene:addChild(n.box) end},
        {'a protected child puts its exiting layout back on the scene', 'first', 'exit', 'both',
         function(n) n.box:removeFromParent(); scene:addChild(n.box) end},
    }
    for _, shape in ipairs(shapes) do
        local case, who, event, protected, change = shape[1], shape[2], shape[3], shape[4], shape[5]
        local keepers = bt.Node:create()
        scene:addChild(keepers)
        local n = {
            holder = bt.Node:create(), box = protected and btui.Layout:create() or bt.Node:create(),
            first = bt.Node:create(), second = protected == 'button' and btui.Button:create() or bt.Node:create(),
            other = bt.Node:create(),
        }
        local heard = {}
        for name, node in pairs(n) do
            local keeper = bt.Node:create()
            keepers:addChild(keeper)
            keeper:setUserObject(node)
            heard[name] = {}
            local done = false
            node:registerScriptHandler(function(e)
                table.insert(heard[name], e)
                if name == who and e == event and not done then
                    done = true
                    change(n)
                end
            end)
        end
        scene:addChild(n.other)
        n.holder:addChild(n.box)
        if protected == 'both' then n.box:addProtectedChild(n.first) else n.box:addChild(n.first) end
        if protected then n.box:addProtectedChild(n.second) else n.box:addChild(n.second) end
        if event == 'exit' then
            scene:addChild(n.holder)
            n.holder:removeFromParent()
        else
            scene:addChild(n.holder)
        end
        inStep(case, n, heard)
        for _, node in pairs(n) do if onStage(node) then node:removeFromParent() end end
        inStep(case .. ', all taken off', n, heard)
        keepers:removeFromParent()
        testhost.drain()
    end
end

-- A 3D sprite removing its attach nodes (all of them, or the elbow's): the first cleanup handler
-- removes the others, empties the list, or asks for every bone's node. Afterwards the sprite
-- answers each bone with one node of its own, the same each time.
do
    testhost.writePng('arm.png', 4, 4, 200, 120, 60, 255)
    local model = testhost.writeModel('arm.c3b')
    local bones = {'bone0', 'bone1', 'bone2'}
    local changes = {
        {'removes them one by one', function(arm) for _, bone in ipairs(bones) do arm:removeAttachNode(bone) end end},
        {'removes them all', function(arm) arm:removeAllAttachNode() end},
        {'asks for them', function(arm) for _, bone in ipairs(bones) do arm:getAttachNode(bone) end end},
    }
    for _, removal in ipairs({'removeAllAttachNode', 'removeAttachNode'}) do
        for _, entry in ipairs(changes) do
            local case = removal .. ', the cleanup handler ' .. entry[1]
            local arm = bt.Sprite3D:create(model)
            scene:addChild(arm)
            local heard = {}
            local done = false
            for _, bone in ipairs(bones) do
                listen(arm:getAttachNode(bone), heard, bone, function(event)
                    if event ~= 'cleanup' or done then return end
                    done = true
                    entry[2](arm)
                end)
            end
            if removal == 'removeAllAttachNode' then arm:removeAllAttachNode() else arm:removeAttachNode('bone1') end
            ok(done, case .. ': a handler ran')
            for _, bone in ipairs(bones) do
                local node = arm:getAttachNode(bone)
                eq(node:getParent(), arm, case .. ': ' .. bone .. '\'s node is the sprite\'s child')
                eq(arm:getAttachNode(bone), node, case .. ': ' .. bone .. '\'s node is answered again')
            end
            arm:removeFromParent()
            testhost.drain()
        end
    end
end

testhost.frames(1)
