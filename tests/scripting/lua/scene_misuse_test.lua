-- Scene graph, actions and the director when a script uses them wrongly: a node made its own
-- ancestor, the director or its view initialised again, handlers that free a node in the middle of
-- its own enter or exit, an action wrapper given itself, a spline moving a target it does not have,
-- the action manager's update called from inside its update, and a frame whose nodes are freed
-- between the visit and the draw. Each is refused or survived, and the engine goes on working.

local checks = require('checks')
local eq, ok, has = checks.eq, checks.ok, checks.has

local scene = bt.Node:create()
testhost.runScene(scene)
testhost.frames(1)
local director = bt.Director:getInstance()
local manager = director:getActionManager()

-- A parent chain stays a tree: a node is not its own parent nor its child's, and a script's
-- setParent cannot name a parent that does not hold the node (that pointer would outlive it).
do
    local a, b, c = bt.Node:create(), bt.Node:create(), bt.Node:create()
    a:setParent(a)
    eq(a:getParent(), nil, 'a node made its own parent')
    b:addChild(c)
    b:setParent(c)
    eq(b:getParent(), nil, 'a node made its child\'s child')
    a:setParent(b)
    eq(a:getParent(), nil, 'a parent that does not hold the node')
    c:setParent(nil)
    eq(c:getParent(), b, 'a held node keeps its parent')
    c:setParent(b)
    eq(c:getParent(), b, 'its own parent said again')
    b:setPosition(5, 0)
    eq(c:convertToWorldSpace({x = 1, y = 2}).x, 6, 'the walk up the chain ends')
    has(testhost.log(), 'Node::setParent: the node is not a child of that parent', 'the refusal is logged')
end

-- The director and its view are made once: init again changes nothing.
do
    local view, dispatcher = director:getOpenGLView(), director:getEventDispatcher()
    local scheduler = director:getScheduler()
    eq(director:init(), false, 'the director initialised again')
    eq(director:getOpenGLView(), view, 'it keeps its view')
    eq(director:getEventDispatcher(), dispatcher, 'its dispatcher')
    eq(director:getScheduler(), scheduler, 'its scheduler')
    eq(director:getActionManager(), manager, 'its action manager')
    eq(view:initWithRect('again', {x = 0, y = 0, width = 32, height = 32}, 1), false, 'its view initialised again')
    eq(view:initWithFullScreen('again'), false, 'or full screen')
    eq(view['end'], nil, 'the view\'s last step is the director\'s, not the script\'s')
    local node = bt.Node:create()
    scene:addChild(node)
    node:runAction(bt.MoveBy:create(1 / 30, {x = 10, y = 0}))
    testhost.frames(3)
    eq(node:getPositionX(), 10, 'the frames still run actions')
    node:removeFromParent()
end

-- An action wrapper never contains itself, directly or through the actions it holds.
do
    local move = bt.MoveBy:create(1, {x = 10, y = 0})
    local ease = bt.EaseSineIn:create(move)
    eq(ease:initWithInnerAction(ease), false, 'an ease around itself')
    local rate = bt.EaseIn:create(bt.MoveBy:create(1, {x = 1, y = 0}), 2)
    eq(bt.EaseRateAction.initWithInnerAction(rate, rate, 3), false, 'an ease with a rate around itself')
    local elastic = bt.EaseElasticIn:create(bt.MoveBy:create(1, {x = 1, y = 0}), 0.3)
    eq(bt.EaseElastic.initWithInnerAction(elastic, elastic, 0.3), false, 'an elastic ease around itself')
    local outer = bt.EaseOut:create(ease, 2)
    eq(ease:initWithInnerAction(outer), false, 'an ease around the ease around it')
    eq(ease:getInnerAction(), move, 'the ease keeps its action')

    local forever = bt.RepeatForever:create(bt.MoveBy:create(1, {x = 1, y = 0}))
    local before = forever:getInnerAction()
    forever:setInnerAction(forever)
    forever:setInnerAction(bt.EaseIn:create(forever, 2))
    eq(forever:getInnerAction(), before, 'a repeat around itself, or around an ease around it')
    local speed = bt.Speed:create(forever, 1)
    local repeated = bt.Repeat:create(bt.DelayTime:create(0.1), 2)
    local chain = bt.Sequence:create(bt.DelayTime:create(0.1), bt.Spawn:create(repeated, bt.DelayTime:create(0.2)))
    local inner = repeated:getInnerAction()
    repeated:setInnerAction(chain)
    eq(repeated:getInnerAction(), inner, 'a repeat around a sequence holding it')
    has(testhost.log(), 'an action cannot run inside itself', 'the refusal is logged')

    -- A wrapper may still take a new action that does not hold it.
    local other = bt.MoveBy:create(1, {x = 0, y = 4})
    speed:setInnerAction(other)
    eq(speed:getInnerAction(), other, 'a speed takes another action')
    ok(ease:reverse(), 'the ease reverses')
    local node = bt.Node:create()
    scene:addChild(node)
    node:runAction(ease)
    node:runAction(chain)
    testhost.frames(3)
    ok(node:getPositionX() > 0, 'the ease moves its node')
    node:removeFromParent()
end

-- A callback action never keeps itself alive (nor an action that runs it); any other object it
-- keeps may change, and letting the old one go never frees the action under its own setter.
do
    local call = bt.CallFunc:create(function() end)
    call:setTargetCallback(call)
    eq(call:getTargetCallback(), nil, 'a callback action keeping itself')
    local sequence = bt.Sequence:create(bt.DelayTime:create(0.1), call)
    call:setTargetCallback(sequence)
    eq(call:getTargetCallback(), nil, 'keeping the sequence that runs it')
    local kept = bt.Node:create()
    call:setTargetCallback(kept)
    eq(call:getTargetCallback(), kept, 'keeping a node')
    call:setTargetCallback(nil)
    eq(call:getTargetCallback(), nil, 'keeping nothing')
end

-- A spline moves a target only when it has one: not before it runs, nor once its node has gone.
do
    local points = {{x = 0, y = 0}, {x = 10, y = 10}, {x = 20, y = 0}}
    for _, make in ipairs({bt.CatmullRomTo, bt.CatmullRomBy}) do
        local spline = make:create(1, points)
        spline:retain()
        spline:updatePosition({x = 10, y = 20})
        local node = bt.Node:create()
        scene:addChild(node)
        node:runAction(spline)
        testhost.frames(2)
        node:removeFromParent()
        node = nil
        testhost.drain()
        spline:updatePosition({x = 10, y = 20})
        spline:update(0.5)
        spline:release()
    end
end

-- The action manager's update, asked for from an action it is stepping, does nothing: the pass
-- that runs finishes the actions and forgets their nodes alone.
do
    local a, b = bt.Node:create(), bt.Node:create()
    scene:addChild(a)
    scene:addChild(b)
    b:runAction(bt.DelayTime:create(0))
    local calls = 0
    a:runAction(bt.CallFunc:create(function()
        calls = calls + 1
        manager:update(1)
    end))
    testhost.frames(2)
    eq(calls, 1, 'the callback ran once')
    eq(b:getNumberOfRunningActions(), 0, 'the finished action went')
    has(testhost.log(), 'ActionManager::update: called while the manager updates', 'the nested update is logged')
    a:removeFromParent()
    b:removeFromParent()
end

-- A listener to the end of the visit frees nodes that were visited before the frame is drawn.
do
    local victims = {}
    for i = 1, 3 do
        local victim = bt.LayerColor:create({r = 255, g = 0, b = 0, a = 255}, 10, 10)
        victim:addChild(bt.DrawNode:create())
        scene:addChild(victim)
        victims[i] = victim
    end
    local dispatcher = director:getEventDispatcher()
    local listener = bt.EventListenerCustom:create('director_after_visit', function()
        local victim = table.remove(victims)
        if victim then victim:removeFromParent() end
    end)
    dispatcher:addEventListenerWithFixedPriority(listener, 1)
    testhost.frames(4)
    dispatcher:removeEventListener(listener)
    eq(#victims, 0, 'every node was taken away after its visit')
end

-- A node whose running action is all that keeps it, with a handler that stops every action during
-- its own enter or exit: the override around the base step goes on (or stops) on a live node.
-- Last: the transitions entered here end by replacing the running scene.
do
    local function transition() return bt.TransitionFade:create(1, bt.Scene:create()) end
    local makers = {
        {'bt.TransitionFade', transition},
        {'bt.TransitionCrossFade', function() return bt.TransitionCrossFade:create(1, bt.Scene:create()) end},
        {'bt.TransitionRotoZoom', function() return bt.TransitionRotoZoom:create(1, bt.Scene:create()) end},
        {'bt.ProtectedNode', function() return bt.ProtectedNode:create() end},
        {'btui.Layout', function() return btui.Layout:create() end},
        {'btui.ScrollView', function() return btui.ScrollView:create() end},
        {'btui.TextField', function() return btui.TextField:create() end},
        {'btui.Scale9Sprite', function() return btui.Scale9Sprite:create() end},
        {'bt.ClippingNode', function() return bt.ClippingNode:create(bt.Sprite:create()) end},
        {'btui.EditBox', function() return btui.EditBox:create({width = 80, height = 20}, btui.Scale9Sprite:create()) end},
    }
    for _, maker in ipairs(makers) do
        for _, step in ipairs({'onEnter', 'onExit'}) do
            local what = maker[1] .. ':' .. step
            local node = maker[2]()
            ok(node, what .. ' made')
            node:runAction(bt.DelayTime:create(10))
            testhost.drain()
            local heard = false
            local event = step == 'onEnter' and 'enter' or 'exit'
            node:registerScriptHandler(function(name)
                if name ~= event then return end
                heard = true
                manager:removeAllActions()
            end)
            node[step](node)
            eq(heard, true, what .. ': the handler ran')
            node = nil
            testhost.drain()
        end
    end
    testhost.frames(1)
end

-- A scroll view asked for the widget after itself, from itself, answers itself instead of asking
-- itself again for ever.
do
    local view = btui.ScrollView:create()
    eq(view:findNextFocusedWidget(0, view), view, 'a scroll view asked about itself')
end

-- Sizes from a script that no whole number holds: a button's margins, a filtered sprite's frame.
do
    local button = bt.ControlButton:create(btui.Scale9Sprite:create())
    button:setMargins(1, 2147483647)
    eq(button:getVerticalMargin(), 2147483647, 'a margin as large as an int')
    testhost.writePng('misuse-orange.png', 16, 16, 204, 102, 51, 255)
    local multi = bt.FilteredSpriteWithMulti:create()
    local frame = bt.SpriteFrame:create('misuse-orange.png', {x = 0, y = 0, width = -math.huge, height = 4})
    ok(frame, 'a frame of no finite width')
    multi:setTSFrame(frame)
    eq(multi:applyFilters(), false, 'no passes for a frame of no finite width')
    local masked = bt.FilteredSpriteWithOne:create('misuse-orange.png')
    masked:setTextureRect({x = 0, y = 0, width = math.huge, height = 4})
    bt.MaskFilter:create('misuse-orange.png'):initSprite(masked)
end

-- A node keeps any user object: itself, a node that keeps it, its parent. Each closes a cycle of
-- references, taken with a warning naming both objects, that lasts until the script breaks a link.
do
    local layer = bt.LayerGradient:create({r = 1, g = 2, b = 3, a = 255}, {r = 4, g = 5, b = 6, a = 255}, {x = 0, y = 1})
    local before = #testhost.log()
    layer:setUserObject(layer)
    eq(layer:getUserObject(), layer, 'a node as its own user object')
    local other = bt.Node:create()
    layer:setUserObject(other)
    eq(layer:getUserObject(), other, 'another object is kept')
    other:setUserObject(layer)
    eq(other:getUserObject(), layer, 'a node whose user object is this one')
    local parent = bt.Node:create()
    parent:addChild(layer)
    layer:setUserObject(parent)
    eq(layer:getUserObject(), parent, 'its parent')
    local added = testhost.log():sub(before + 1)
    eq(select(2, added:gsub('warning: Node::setUserObject: [^\n]*; neither is freed until the script breaks the link', '')), 3,
       'a warning for each cycle')
    layer:setUserObject(nil)
    other:setUserObject(nil)
end

-- A layer's touch steps called by a script need a touch: the controls' own steps read it. No
-- step reads the event, so nil goes there, as it does for a widget's steps.
do
    local gone = bt.Touch:new()
    gone:retain()
    testhost.drain()
    gone:release()
    local button = bt.ControlButton:create(btui.Scale9Sprite:create())
    local touch = bt.Touch:new()
    touch:setTouchInfo(1, 10, 20)
    local layer = bt.Layer:create()
    local heard = {}
    layer:registerScriptTouchHandler(function(phase, x, y)
        heard[#heard + 1] = string.format('%s %.0f %.0f', phase, x, y)
        return true
    end)
    for _, step in ipairs({'handleTouchBegan', 'handleTouchMoved', 'handleTouchEnded', 'handleTouchCancelled'}) do
        eq(pcall(bt.Layer[step], button, nil, nil), false, step .. ' without a touch')
        eq(pcall(bt.Layer[step], button, gone, nil), false, step .. ' with a touch that is gone')
        eq(pcall(bt.Layer[step], button, touch, nil), true, step .. ' of a control without an event')
        eq(pcall(bt.Layer[step], layer, touch, nil), true, step .. ' without an event')
    end
    local at = touch:getLocation()
    local p = string.format('%.0f %.0f', at.x, at.y)
    eq(table.concat(heard, '|'), 'began ' .. p .. '|moved ' .. p .. '|ended ' .. p .. '|cancelled ' .. p,
       'each step reached the handler with the touch')
    eq(layer:handleTouchBegan(touch, nil), true, 'the handler claims the touch')
end

-- A sequence or spawn stepped by a script, whose first action's handler stops it on its node (the
-- only other holder): it stops there instead of going on in freed memory.
do
    local function repeated(first, second) return bt.Repeat:create(bt.Sequence:create(first, second), 3) end
    for _, maker in ipairs({{'bt.Sequence', bt.Sequence}, {'bt.Spawn', bt.Spawn}, {'bt.Repeat', {create = function(_, a, b) return repeated(a, b) end}}}) do
        local node = bt.Node:create()
        local stopped = false
        local group = maker[2]:create(bt.CallFunc:create(function()
            stopped = true
            node:stopAllActions()
        end), bt.DelayTime:create(1))
        node:runAction(group)
        testhost.drain()
        group:update(0.5)
        eq(stopped, true, maker[1] .. ': the handler ran')
    end
end

-- A node that only its actions keep, moved to another action manager: it goes with its actions,
-- and the move stops there.
do
    local node = bt.Node:create()
    node:runAction(bt.DelayTime:create(10))
    testhost.drain()
    node:setActionManager(bt.ActionManager:new())
    testhost.drain()
end

-- A toggle never contains itself, directly or through another toggle (it shows its selected item as a child).
do
    local toggle = bt.MenuItemToggle:create(bt.MenuItemFont:create('go'))
    toggle:addSubItem(toggle)
    local outer = bt.MenuItemToggle:create(toggle)
    toggle:addSubItem(outer)
    eq(#toggle:getSubItems(), 1, 'the toggle holds neither itself nor the toggle that holds it')
    outer:setSelectedIndex(0)
    eq(outer:getSelectedItem(), toggle, 'the outer toggle holds the inner one')
end

-- A render texture whose sprite a script gave another texture still draws into its own.
do
    testhost.writePng('misuse-green.png', 8, 8, 0, 255, 0, 255)
    local target = bt.RenderTexture:create(16, 16)
    target:retain()
    target:getSprite():setTexture(bt.Director:getInstance():getTextureCache():addImage('misuse-green.png'))
    testhost.drain()
    target:begin()
    target:visit()
    target['end'](target)
    testhost.frames(1)
    target:release()
end

-- A builder reader keeps its animation manager: every callback a file names goes through it.
do
    local reader = bt.BTBReader:new()
    eq(pcall(reader.setAnimationManager, reader, nil), false, 'no reader without an animation manager')
    reader:addDocumentCallbackControlEvents(1)
    reader:addDocumentCallbackName('tapped')
end

-- A batch node lists only the sprites of its own tree, each once: a sprite that another parent
-- holds, or one listed already, stays off the list, which would otherwise name it after that
-- parent (or the batch node's one removal) had let it go and freed it.
do
    local image = testhost.writePng('misuse-batch.png', 8, 8, 255, 0, 0, 255)
    local batch = bt.SpriteBatchNode:create(image)
    batch:retain()
    local holder = bt.Node:create()
    local stranger = bt.Sprite:create(image)
    holder:addChild(stranger)
    local own = bt.Sprite:create(image)
    batch:addChild(own)
    local inner = bt.Sprite:create(image)
    own:addChild(inner)
    eq(batch:appendChild(stranger), false, 'a sprite of another tree is refused')
    eq(batch:appendChild(own), false, 'a sprite listed already is refused')
    eq(#batch:getDescendants(), 2, 'the batch node lists its sprite and the one below it, once each')
    eq(stranger:getBatchNode(), nil, 'the refused sprite draws itself')

    holder:removeChild(stranger, true)
    own:removeChild(inner, true)
    batch:removeChild(own, true)
    stranger, own, inner, holder = nil, nil, nil, nil
    testhost.drain()
    eq(#batch:getDescendants(), 0, 'no sprite stays listed once its parents let it go')
    batch:release()
    testhost.drain()
end

-- A script that points a listed sprite elsewhere, or lists one through addSpriteWithoutQuad, leaves
-- the list as the batch node's removals find it: nothing stays listed once the sprites are freed.
do
    local image = testhost.writePng('misuse-batch.png', 8, 8, 255, 0, 0, 255)
    local batch = bt.SpriteBatchNode:create(image)
    batch:retain()
    local other = bt.SpriteBatchNode:create(image)
    other:retain()
    local cases = {
        {'pointed at no batch node', function(sprite) sprite:setBatchNode(nil) end},
        {'pointed at another batch node', function(sprite) sprite:setBatchNode(other) end},
    }
    for _, case in ipairs(cases) do
        local top = bt.Sprite:create(image)
        local below = bt.Sprite:create(image)
        top:addChild(below)
        batch:addChild(top)
        eq(#batch:getDescendants(), 2, case[1] .. ': both sprites listed')
        case[2](top)
        eq(#batch:getDescendants(), 0, case[1] .. ': the sprite and the one below it leave the list')
        eq(below:getBatchNode(), nil, case[1] .. ': the sprite below draws itself')
        batch:removeChild(top, true)
        top, below = nil, nil
        testhost.drain()
        eq(#batch:getDescendants(), 0, case[1] .. ': nothing listed once the sprites are freed')
    end

    local loose = bt.Sprite:create(image)
    batch:addSpriteWithoutQuad(loose, 0, 1)
    eq(loose:getBatchNode(), batch, 'a sprite listed without a quad is batched by the batch node')
    batch:removeChild(loose, true)
    loose = nil
    testhost.drain()
    eq(#batch:getDescendants(), 0, 'the sprite listed without a quad leaves with its removal')
    batch:release()
    other:release()
    testhost.drain()
end

-- A sprite pointed by a script at a batch node that does not hold it: the batch node may go
-- first, and the sprite then draws on its own instead of through the freed batch.
do
    testhost.writePng('misuse-batch.png', 8, 8, 10, 200, 30, 255)
    local batch = bt.SpriteBatchNode:create('misuse-batch.png')
    local sprite = bt.Sprite:create('misuse-batch.png')
    scene:addChild(sprite)
    sprite:setBatchNode(batch)
    eq(sprite:getBatchNode(), batch, 'the script\'s batch node is kept while it lives')
    batch = nil
    testhost.drain()
    eq(sprite:getBatchNode(), nil, 'the freed batch node is forgotten')
    sprite:setPosition(3, 4)
    sprite:setTextureRect({x = 0, y = 0, width = 4, height = 4})
    testhost.frames(2)
    sprite:removeFromParent()
end

-- The test host's CallFunc:execute runs a function that lets go of the action itself.
do
    local action
    action = bt.CallFunc:create(function() action:release() end)
    action:retain()
    testhost.drain()
    action:execute(bt.Node:create())
    action = nil
end

-- A batch node's index rebuild started by a script at the largest index changes nothing.
do
    testhost.writePng('misuse-index.png', 4, 4, 1, 2, 3, 255)
    local batch = bt.SpriteBatchNode:create('misuse-index.png')
    local sprite = bt.Sprite:create('misuse-index.png')
    batch:addChild(sprite)
    eq(batch:rebuildIndexInOrder(batch, 9223372036854775807), 9223372036854775807, 'the index past any atlas is answered back')
    eq(batch:rebuildIndexInOrder(batch, 0), 1, 'from zero the one sprite is counted')
end

-- A frame asked for from inside a frame: a handler of the leaving scene's exit (and of the new
-- scene's enter) draws a scene or runs the main loop. The inner frame would switch the scenes
-- again and free the one the outer frame is still leaving: refused, and the switch completes.
do
    local before = director:getRunningScene()
    if before then before:retain() end
    local leaving = bt.Scene:create()
    local heard = {}
    local function drawsInside(name)
        heard[#heard + 1] = name
        director:drawScene()
        director:mainLoop()
    end
    leaving:registerScriptHandler(drawsInside)
    director:replaceScene(leaving)
    testhost.frames(1)
    eq(director:getRunningScene(), leaving, 'the first scene runs')
    local coming = bt.Scene:create()
    coming:registerScriptHandler(drawsInside)
    director:replaceScene(coming)
    leaving = nil
    testhost.frames(2)
    testhost.drain()
    eq(director:getRunningScene(), coming, 'the second scene runs')
    ok(#heard >= 4, 'the handlers ran')
    has(testhost.log(), 'Director::drawScene: a frame is being drawn', 'the inner frame is refused')
    has(testhost.log(), 'Director::mainLoop: a frame is being drawn', 'the inner loop is refused')
    coming:unregisterScriptHandler()
    if before then
        director:replaceScene(before)
        before:release()
    end
    testhost.frames(1)
end

testhost.endScenes()
testhost.frames(1)
