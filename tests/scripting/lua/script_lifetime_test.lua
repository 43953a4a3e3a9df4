-- What scripts see of objects that go, or that they hand the engine wrongly: one action object runs
-- on one node at a time (a second node is refused with an error naming it), an action kept by the
-- script forgets its node once the node is gone, a cleanup handler may take nodes away while their
-- parent is being cleaned up, and nil is refused where the engine would read through it.

local checks = require('checks')
local eq, has = checks.eq, checks.has

local scene = bt.Node:create()
testhost.runScene(scene)
testhost.frames(1)

-- One action on two nodes, directly or inside an ease or a sequence.
do
    local a, b = bt.Node:create(), bt.Node:create()
    scene:addChild(a)
    scene:addChild(b)
    local move = bt.MoveBy:create(1, {x = 10, y = 0})
    move:retain()
    a:runAction(move)
    has(checks.errorOf(b.runAction, b, move), 'the action bt.MoveBy already runs on another node',
        'the same action on a second node')
    has(checks.errorOf(b.runAction, b, bt.EaseIn:create(move, 2)), 'bt.EaseIn holds a bt.MoveBy',
        'an ease around it')
    has(checks.errorOf(b.runAction, b, bt.Sequence:create(bt.DelayTime:create(0.1), move)),
        'bt.Sequence holds a bt.MoveBy', 'a sequence holding it')
    local manager = bt.Director:getInstance():getActionManager()
    has(checks.errorOf(manager.addAction, manager, move, b, false), 'already runs on another node',
        'through the action manager')
    eq(b:getNumberOfRunningActions(), 0, 'nothing runs on the second node')
    testhost.frames(2)
    eq(a:getPositionX() > 0, true, 'the first node keeps moving')
    -- Once the first node let it go, the second may have it.
    a:stopAction(move)
    eq(b:runAction(move), move, 'a stopped action runs on another node')
    b:stopAllActions()
    move:release()
end

-- An action kept by the script after its node went: the target (and a finished action's original
-- target) read nil, and stepping it by hand touches nothing.
do
    local node = bt.Node:create()
    scene:addChild(node)
    local fade, hide = bt.FadeOut:create(1), bt.Hide:create()
    fade:retain()
    hide:retain()
    node:runAction(fade)
    node:runAction(hide)
    testhost.frames(2)
    eq(hide:getOriginalTarget(), node, 'a finished action names its original target')
    node:removeFromParent()
    node = nil
    testhost.drain()
    collectgarbage()
    eq(fade:getTarget(), nil, 'the target of an action whose node is gone')
    eq(fade:getOriginalTarget(), nil, 'its original target')
    eq(hide:getOriginalTarget(), nil, 'the original target of a finished one')
    fade:update(0.5)
    fade:release()
    hide:release()
end

-- A child's cleanup handler empties its parent, or takes the parent away, in the middle of the
-- parent's cleanup.
for _, emptyTheParent in ipairs({true, false}) do
    local holder, parent = bt.Node:create(), bt.Node:create()
    local child, other = bt.Node:create(), bt.Node:create()
    scene:addChild(holder)
    holder:addChild(parent)
    parent:addChild(child)
    parent:addChild(other)
    local fired = false
    child:registerScriptHandler(function(event)
        if event ~= 'cleanup' or fired then return end
        fired = true
        if emptyTheParent then parent:removeAllChildren() else holder:removeAllChildren() end
    end)
    testhost.drain()
    parent:removeFromParent()
    eq(fired, true, 'the handler ran')
    eq(holder:getChildrenCount(), 0, 'the parent left its holder')
    holder:removeFromParent()
    testhost.drain()
end

-- nil where the engine would read through the object is an argument error; where the operation
-- takes null, nil still goes through.
do
    local director = bt.Director:getInstance()
    has(checks.errorOf(director.setEventDispatcher, director, nil), 'argument #2: bt.EventDispatcher expected, got nil',
        'no dispatcher')
    eq(tolua.type(director:getEventDispatcher()), 'bt.EventDispatcher', 'the director keeps its own')
    local widget = btui.Widget:create()
    has(checks.errorOf(widget.handleTouchEnded, widget, nil, nil), 'expected, got nil', 'a touch end without a touch')
    has(checks.errorOf(bts.BaseData:create().copy, bts.BaseData:create(), nil), 'expected, got nil', 'a copy of nothing')
    -- The group and body listeners read both shapes they are asked about.
    local shape = bt.PhysicsShapeBox:create({width = 4, height = 4})
    local grouped = bt.EventListenerPhysicsContactWithGroup:create(1)
    has(checks.errorOf(grouped.hitTest, grouped, nil, shape), 'expected, got nil', 'a hit test of no shape')
    eq(grouped:hitTest(shape, shape), false, 'shapes of another group')
    local node = bt.Node:create()
    node:addChild(nil)
    node:removeChild(nil)
    eq(node:getChildrenCount(), 0, 'nil children are ignored as before')
end

-- An image a render texture makes is the script's, collected like anything else it makes; a GL
-- view of a size no drawable has is refused.
do
    local image = bt.RenderTexture:create(4, 4):newImage()
    eq(tolua.type(image), 'bt.Image', 'an image of the texture')
    eq(image:getWidth(), 4, 'as wide as the texture')
    eq(bt.GLViewImpl:createWithRect('huge', {x = 0, y = 0, width = 4294967296, height = 1}), nil, 'a view too wide')
    eq(bt.GLViewImpl:createWithRect('nan', {x = 0, y = 0, width = 0 / 0, height = 1}), nil, 'a view of no width')
end

testhost.endScenes()
