-- Cycles of references a script builds in several steps, each step harmless on its own: a
-- transition added below the scene it holds, an armature's animation given the armature (or an
-- ancestor of it) as user object, a node's user object made its ancestor afterwards. Each closing
-- step is refused with a log line and changes nothing, and everything made here is freed once
-- nothing else holds it: a field put on an object's userdata goes when the object dies.

local checks = require('checks')
local eq, has = checks.eq, checks.has

local function mark(...)
    for _, object in ipairs({...}) do object.alive = true end
end

local function freed(what, ...)
    testhost.drain()
    collectgarbage('collect')
    for i, object in ipairs({...}) do eq(object.alive, nil, what .. ' ' .. i .. ' freed') end
end

local director = bt.Director:getInstance()
local first = bt.Scene:create()
testhost.runScene(first)
testhost.frames(1)

-- A transition holds its incoming scene and the scene that ran: neither, nor anything below them,
-- can take the transition as a child or user object.
do
    local scene, inner = bt.Scene:create(), bt.Node:create()
    scene:addChild(inner)
    local fade = bt.TransitionFade:create(0.05, scene)
    mark(fade)
    scene:addChild(fade)
    eq(fade:getParent(), nil, 'a transition below its incoming scene')
    inner:addChild(fade)
    eq(fade:getParent(), nil, 'below a descendant of its incoming scene')
    first:addChild(fade)
    eq(fade:getParent(), nil, 'below the scene it replaces')
    inner:setUserObject(fade)
    eq(inner:getUserObject(), nil, 'as user object inside its incoming scene')
    has(testhost.log(), 'Node::addChild: the child holds this node', 'the refusal is logged')

    -- A node elsewhere may hold it, and the scene change still runs to its end.
    local elsewhere = bt.Node:create()
    elsewhere:addChild(fade)
    eq(fade:getParent(), elsewhere, 'below a node that neither scene holds')
    fade:removeFromParent()
    director:replaceScene(fade)
    testhost.frames(12)
    eq(director:getRunningScene(), scene, 'the transition handed over to its scene')
    first = scene
    freed('the transition', fade)
end

-- An armature owns its animation: the animation cannot hold the armature, an ancestor of it, or an
-- object that later takes the armature below it.
do
    local holder, armature = bt.Node:create(), bts.Armature:create()
    mark(holder, armature, armature:getAnimation())
    holder:addChild(armature)
    local animation = armature:getAnimation()
    animation:setUserObject(armature)
    eq(animation:getUserObject(), nil, 'the animation holding its armature')
    animation:setUserObject(holder)
    eq(animation:getUserObject(), nil, 'holding an ancestor of its armature')
    has(testhost.log(), 'ArmatureAnimation::setUserObject: the object holds this animation', 'logged')

    local later, other = bt.Node:create(), bts.Armature:create()
    mark(later, other, other:getAnimation())
    other:getAnimation():setUserObject(later)
    eq(other:getAnimation():getUserObject(), later, 'a node that does not hold it yet')
    later:addChild(other)
    eq(other:getParent(), nil, 'which then cannot take the armature below it')
    local wrapper = bt.Node:create()
    wrapper:addChild(other)
    later:addChild(wrapper)
    eq(wrapper:getParent(), nil, 'nor an ancestor of the armature')

    -- Another armature's animation that holds this armature is refused as its animation.
    local third = bts.Armature:create()
    mark(third, third:getAnimation())
    third:getAnimation():setUserObject(armature)
    eq(third:getAnimation():getUserObject(), armature, 'an animation may hold another armature')
    local own = armature:getAnimation()
    armature:setAnimation(third:getAnimation())
    eq(armature:getAnimation(), own, 'but not be set on the armature it holds')

    -- A bone holds its child armature: not the armature the bone belongs to.
    local bone = bts.Bone:create('hand')
    armature:addBone(bone, '')
    bone:setChildArmature(armature)
    eq(bone:getChildArmature(), nil, 'a bone holding its own armature')

    -- Dropping the link allows the other direction.
    other:getAnimation():setUserObject(nil)
    later:addChild(wrapper)
    eq(wrapper:getParent(), later, 'once the user object is dropped')
    freed('armature objects', holder, armature, own, later, other, third, third:getAnimation(), wrapper)
end

-- Two steps the other way round: a node's user object later made its ancestor, or an ancestor of
-- its future parent; and the strong links of other nodes (a clipping node's stencil, a progress
-- timer's sprite, a grid's target, a menu item's label, a list view's model).
do
    local a, b, p = bt.Node:create(), bt.Node:create(), bt.Node:create()
    mark(a, b, p)
    a:setUserObject(b)
    b:addChild(a)
    eq(a:getParent(), nil, 'a node below its own user object')
    b:addChild(p)
    p:addChild(a)
    eq(a:getParent(), nil, 'below a descendant of its user object')
    local sibling = bt.Node:create()
    p:addChild(sibling)
    sibling:setUserObject(a)
    eq(sibling:getUserObject(), nil, 'a node that a\'s user object holds, holding a')
    local left, right = bt.Node:create(), bt.Node:create()
    mark(sibling, left, right)
    p:addChild(left)
    p:addChild(right)
    left:setUserObject(right)
    eq(left:getUserObject(), right, 'a sibling as user object')
    right:setUserObject(left)
    eq(right:getUserObject(), nil, 'but not both ways')

    local stencil = bt.Node:create()
    local clip = bt.ClippingNode:create(stencil)
    stencil:addChild(clip)
    eq(clip:getParent(), nil, 'a clipping node below its stencil')
    local sprite = bt.Sprite:create()
    local timer = bt.ProgressTimer:create(sprite)
    sprite:addChild(timer)
    eq(timer:getParent(), nil, 'a progress timer below its sprite')
    local target, grid = bt.Node:create(), bt.NodeGrid:create()
    mark(stencil, clip, sprite, timer, target, grid)
    grid:setTarget(target)
    target:addChild(grid)
    eq(grid:getParent(), nil, 'a grid below its target')
    grid:addChild(target)
    eq(target:getParent(), grid, 'its target as its child')
    local menuHolder, item = bt.Node:create(), bt.MenuItemLabel:create(bt.Node:create())
    menuHolder:addChild(item)
    item:setLabel(menuHolder)
    eq(item:getLabel() == menuHolder, false, 'a menu item\'s label that holds the item')
    local list, widget = btui.ListView:create(), btui.Widget:create()
    widget:addChild(list)
    list:setItemModel(widget)
    eq(list:getItemModel(), nil, 'a list view\'s model that holds the view')
    mark(menuHolder, item, list, widget)
    freed('nodes', a, b, p, sibling, left, right, stencil, clip, sprite, timer, target, grid, menuHolder, item, list,
          widget)
end

-- A builder reader holds the owner it reads a file for: the reader itself, or a node the reader
-- is the user object of, is read as no owner.
do
    local reader, node = bt.BTBProxy:create():createBTBReader(), bt.Node:create()
    mark(reader, node)
    reader:load('hold-missing', reader)
    has(testhost.log(), 'BTBReader: the owner holds this reader', 'the reader as its own owner')
    node:setUserObject(reader)
    reader:load('hold-missing', node)
    eq(node:getUserObject(), reader, 'the node keeps the reader')
    freed('reader and node', reader, node)
end

-- A scroll view adds its children to its inner container even after a script took the container
-- off the view: a node that holds the view is refused there too.
do
    local holder, list = bt.Node:create(), btui.ListView:create()
    mark(holder, list)
    holder:addChild(list)
    list:removeAllProtectedChildren()
    list:addChild(holder)
    eq(holder:getParent(), nil, 'the list view\'s parent below its detached container')
    has(testhost.log(), 'the child holds this node', 'the refusal is logged')
    list:resume()
    freed('holder and list view', holder, list)
end

-- A page view lists a page only once the page is its child: an ancestor of the view, refused as a
-- child, is not kept in the page list either.
do
    local outer, view = btui.Layout:create(), btui.PageView:create()
    mark(outer, view)
    outer:addChild(view)
    view:addPage(outer)
    eq(view:getPageCount(), 0, 'an ancestor of the view is no page')
    view:insertPage(outer, 0)
    eq(view:getPageCount(), 0, 'nor inserted')
    has(testhost.log(), 'PageView: the page cannot be a child of the view', 'the refusal is logged')
    local page = btui.Layout:create()
    view:addPage(page)
    eq(view:getPageCount(), 1, 'an ordinary page is added')
    -- A page the script took off the view is still one of its pages: the view's parent cannot
    -- hang below it.
    page:removeFromParent()
    page:addChild(outer)
    eq(outer:getParent(), nil, 'the view\'s parent below a page taken off the view')
    mark(page)
    freed('page view, its page and its parent', outer, view, page)
end

-- A targeted action holds its target and its inner action, a toggle its sub-items, a render
-- component the node it shows: none of them takes an object that holds it, however many steps
-- apart the holds were made.
do
    local node, other = bt.Node:create(), bt.Node:create()
    local inner = bt.TargetedAction:create(other, bt.DelayTime:create(1))
    local outer = bt.TargetedAction:create(other, inner)
    mark(node, other, inner, outer)
    node:setUserObject(outer)
    outer:setForcedTarget(node)
    eq(outer:getForcedTarget(), other, 'a targeted action aimed at the node it is the user object of')
    inner:setForcedTarget(node)
    eq(inner:getForcedTarget(), other, 'nor its inner action')
    has(testhost.log(), 'TargetedAction::setForcedTarget: the target holds this node', 'the refusal is logged')
    inner:setForcedTarget(nil)
    eq(inner:getForcedTarget(), nil, 'no target at all is still taken')

    local function newToggle() return bt.MenuItemToggle:create(bt.MenuItemLabel:create(bt.Node:create())) end
    local holder = bt.MenuItemLabel:create(bt.Node:create())
    local toggle = newToggle()
    mark(holder, toggle)
    holder:addChild(toggle)
    toggle:addSubItem(holder)
    eq(#toggle:getSubItems(), 1, 'an ancestor of the toggle as its sub-item')
    toggle:setSubItems({holder, bt.MenuItemLabel:create(bt.Node:create())})
    eq(#toggle:getSubItems(), 1, 'only the item that does not hold it is kept')
    -- Toggles that share their items: each check is one walk, not one per path.
    local chain = {newToggle()}
    for i = 2, 40 do
        chain[i] = newToggle()
        chain[i]:addSubItem(chain[i - 1])
        chain[i]:addSubItem(chain[i - 1])
    end
    chain[1]:addSubItem(chain[40])
    eq(#chain[1]:getSubItems(), 1, 'a toggle that holds it forty levels down')
    mark(chain[1], chain[40])

    local owner, parent = bt.Node:create(), bt.Node:create()
    parent:addChild(owner)
    local render = bts.ComRender:create()
    owner:addComponent(render)
    render:setNode(parent)
    eq(render:getNode(), nil, 'a render component showing an ancestor of its node')
    local later = bts.ComRender:create()
    later:setName('later')
    later:setNode(parent)
    eq(owner:addComponent(later), false, 'nor attached below the node it shows')
    local shown = bt.Node:create()
    render:setNode(shown)
    render:onEnter()
    eq(shown:getParent(), owner, 'the node it shows hangs below its node')
    shown:removeFromParent()
    shown:addChild(parent)
    eq(parent:getParent(), nil, 'nor made the parent of its node\'s ancestor afterwards')
    has(testhost.log(), 'the child holds this node', 'the refusal is logged')
    mark(owner, parent, render, later, shown)
    chain = nil
    freed('actions, toggles and render components', node, other, inner, outer, holder, toggle, owner, parent,
          render, later, shown)
end

-- A bone holds its displays (through its display manager and the manager's entries): a display
-- cannot be the bone's armature, an ancestor of it, or a node that later takes it below itself.
do
    local holder, armature, bone = bt.Node:create(), bts.Armature:create(), bts.Bone:create('b')
    mark(holder, armature, bone)
    holder:addChild(armature)
    armature:addBone(bone, '')
    bone:addDisplay(holder, 0)
    bone:addDisplay(armature, 1)
    bone:addDisplay(bone, 2)
    eq(bone:getDisplayManager():getDisplayEntry(0), nil, 'the bone\'s ancestors and itself are no displays')
    has(testhost.log(), 'DisplayManager: the display holds this bone', 'the refusal is logged')
    local shown = bt.Node:create()
    mark(shown)
    bone:addDisplay(shown, 0)
    shown:addChild(holder)
    eq(holder:getParent(), nil, 'the armature\'s parent below the bone\'s display, not shown yet')
    bone:changeDisplayWithIndex(0, true)
    eq(bone:getDisplayRenderNode(), shown, 'an ordinary node is a display')
    freed('armature, bone and displays', holder, armature, bone, shown)
end
