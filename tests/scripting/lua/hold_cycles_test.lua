-- Cycles of references a script builds in several steps, each step harmless on its own. A link that
-- would make an object contain itself (a transition below the scene it draws, a clipping node below
-- its stencil, a bone playing its own armature) is refused with a warning and changes nothing. A
-- link that only keeps its object alive (a user object, an action's forced target, a reader's owner)
-- is taken even where it closes a cycle: one warning names both objects, and everything made here
-- is freed once the script breaks the link. A field put on an object's userdata goes when the
-- object dies.

local checks = require('checks')
local eq, has, ok, mark, freed = checks.eq, checks.has, checks.ok, checks.mark, checks.freed

-- The warnings one step writes, as the text of the log it added.
local function warned(step)
    local before = #testhost.log()
    step()
    local added = testhost.log():sub(before + 1)
    local count = select(2, ('\n' .. added):gsub('\nwarning: ', ''))
    return count, added
end

-- A step that is taken with one warning naming the cycle it closes.
local function cycle(what, step)
    local count, added = warned(step)
    eq(count, 1, what .. ': one warning')
    has(added, '; neither is freed until the script breaks the link', what .. ': the cycle is named')
end

-- A step that is refused with one warning.
local function refused(what, step, needle)
    local count, added = warned(step)
    eq(count, 1, what .. ': one warning')
    has(added, needle or 'which cannot contain itself; refused', what .. ': the refusal is named')
end

local director = bt.Director:getInstance()
local first = bt.Scene:create()
testhost.runScene(first)
testhost.frames(1)

-- A transition draws its incoming scene and the scene that ran: neither, nor anything below them,
-- can take it as a child. A node of its incoming scene may keep it as user object.
do
    local scene, inner = bt.Scene:create(), bt.Node:create()
    scene:addChild(inner)
    local fade = bt.TransitionFade:create(0.05, scene)
    mark(fade)
    refused('a transition below its incoming scene', function() scene:addChild(fade) end)
    eq(fade:getParent(), nil, 'not added below its incoming scene')
    refused('below a descendant of its incoming scene', function() inner:addChild(fade) end)
    refused('below the scene it replaces', function() first:addChild(fade) end)
    eq(fade:getParent(), nil, 'nor anywhere its scenes hold')
    cycle('as user object inside its incoming scene', function() inner:setUserObject(fade) end)
    eq(inner:getUserObject(), fade, 'kept as user object')

    -- A node elsewhere may hold it, and the scene change still runs to its end.
    local elsewhere = bt.Node:create()
    elsewhere:addChild(fade)
    eq(fade:getParent(), elsewhere, 'below a node that neither scene holds')
    fade:removeFromParent()
    director:replaceScene(fade)
    testhost.frames(12)
    eq(director:getRunningScene(), scene, 'the transition handed over to its scene')
    first = scene
    inner:setUserObject(nil)
    freed('the transition once its scene lets it go', fade)
end

-- An armature owns its animation, whose user object may be the armature, an ancestor of it, or a
-- node that takes the armature below it later. A bone plays its child armature: not the armature
-- the bone belongs to.
do
    local holder, armature = bt.Node:create(), bts.Armature:create()
    local animation = armature:getAnimation()
    mark(holder, armature, animation)
    holder:addChild(armature)
    cycle('the animation keeping its armature', function() animation:setUserObject(armature) end)
    eq(animation:getUserObject(), armature, 'the armature is the animation\'s user object')
    cycle('keeping an ancestor of its armature', function() animation:setUserObject(holder) end)
    eq(animation:getUserObject(), holder, 'the ancestor is')

    local later, other = bt.Node:create(), bts.Armature:create()
    mark(later, other, other:getAnimation())
    other:getAnimation():setUserObject(later)
    cycle('the node the animation keeps takes the armature', function() later:addChild(other) end)
    eq(other:getParent(), later, 'the armature is added')

    -- Another armature's animation that keeps this armature is taken as its animation (the one it
    -- had goes, and lets go of its user object).
    local third = bts.Armature:create()
    mark(third, third:getAnimation())
    third:getAnimation():setUserObject(armature)
    cycle('an animation keeping the armature it is set on',
          function() armature:setAnimation(third:getAnimation()) end)
    eq(armature:getAnimation(), third:getAnimation(), 'the armature runs it')

    local bone = bts.Bone:create('hand')
    armature:addBone(bone, '')
    refused('a bone playing its own armature', function() bone:setChildArmature(armature) end)
    eq(bone:getChildArmature(), nil, 'no child armature')

    -- The script breaks each link; then everything goes.
    other:getAnimation():setUserObject(nil)
    third:getAnimation():setUserObject(nil)
    freed('armature objects', holder, armature, animation, later, other, third, third:getAnimation())
end

-- A node's user object, made its ancestor afterwards or an ancestor of its future parent; and the
-- links of other nodes: a clipping node's stencil, a grid's target, a menu item's label and a list
-- view's model draw what they hold (refused where they would contain themselves); a progress
-- timer's sprite is only read (kept).
do
    local a, b, p = bt.Node:create(), bt.Node:create(), bt.Node:create()
    mark(a, b, p)
    a:setUserObject(b)
    cycle('a node below its own user object', function() b:addChild(a) end)
    eq(a:getParent(), b, 'added below its user object')
    a:removeFromParent()
    b:addChild(p)
    cycle('below a descendant of its user object', function() p:addChild(a) end)
    eq(a:getParent(), p, 'added below the descendant')
    local left, right = bt.Node:create(), bt.Node:create()
    mark(left, right)
    p:addChild(left)
    p:addChild(right)
    eq(warned(function() left:setUserObject(right) end), 0, 'a sibling as user object closes nothing')
    cycle('both ways', function() right:setUserObject(left) end)
    eq(right:getUserObject(), left, 'each keeps the other')
    refused('an ancestor as a child', function() a:addChild(b) end, 'a node cannot be added below itself')

    local stencil = bt.Node:create()
    local clip = bt.ClippingNode:create(stencil)
    refused('a clipping node below its stencil', function() stencil:addChild(clip) end)
    eq(clip:getParent(), nil, 'not below its stencil')
    local sprite = bt.Sprite:create()
    local timer = bt.ProgressTimer:create(sprite)
    cycle('a progress timer below its sprite', function() sprite:addChild(timer) end)
    eq(timer:getParent(), sprite, 'the timer is drawn over its sprite')
    local target, grid = bt.Node:create(), bt.NodeGrid:create()
    mark(stencil, clip, sprite, timer, target, grid)
    grid:setTarget(target)
    refused('a grid below its target', function() target:addChild(grid) end)
    grid:addChild(target)
    eq(target:getParent(), grid, 'its target as its child')
    local menuHolder, item = bt.Node:create(), bt.MenuItemLabel:create(bt.Node:create())
    menuHolder:addChild(item)
    refused('a menu item\'s label that contains the item', function() item:setLabel(menuHolder) end)
    ok(item:getLabel() ~= menuHolder, 'the label stays')
    local list, widget = btui.ListView:create(), btui.Widget:create()
    widget:addChild(list)
    refused('a list view\'s model that contains the view', function() list:setItemModel(widget) end)
    eq(list:getItemModel(), nil, 'no model')
    mark(menuHolder, item, list, widget)

    a:setUserObject(nil)
    right:setUserObject(nil)
    timer:removeFromParent()
    freed('nodes', a, b, p, left, right, stencil, clip, sprite, timer, target, grid, menuHolder, item, list, widget)
end

-- A builder screen whose root keeps its reader, added to the reader's owner; and the owner keeping
-- its reader. Each is taken with one warning, and goes once the script breaks the link.
do
    -- The smallest builder file: one plain layer (the reader's bit code: 12 is version 5, 2 one
    -- string, 1 no sequences; then autoplay -1, the class, no outlet, no properties, no children).
    testhost.writeFile('hold-screen.btbi', string.char(0x69, 0x62, 0x74, 0x62, 12, 0, 2, 0, 7) .. 'BTLayer' ..
                                           string.char(1, 2, 1, 1, 1, 1, 1, 1))
    local reader, node = bt.BTBProxy:create():createBTBReader(), bt.Node:create()
    mark(reader, node)
    cycle('the reader as its own owner', function() ok(reader:load('hold-screen', reader), 'the file loads') end)
    node:setUserObject(reader)
    cycle('an owner that keeps the reader', function() reader:load('hold-screen', node) end)
    eq(node:getUserObject(), reader, 'the node keeps the reader')
    node:setUserObject(nil)
    freed('reader and node', reader, node)

    local layer = bt.Layer:create()
    local screenReader = bt.BTBProxy:create():createBTBReader()
    local root = screenReader:load('hold-screen', layer)
    root:setUserObject(screenReader)
    mark(layer, screenReader, root)
    cycle('the screen added to its reader\'s owner', function() layer:addChild(root) end)
    eq(root:getParent(), layer, 'the screen is shown')
    eq(root:getUserObject(), screenReader, 'and keeps its reader')
    root:removeFromParent()
    root = nil
    freed('screen, reader and owner once the screen is taken off', layer, screenReader)
end

-- A scroll view adds its children to its inner container even after a script took the container
-- off the view: a node that contains the view is refused there too.
do
    local holder, list = bt.Node:create(), btui.ListView:create()
    mark(holder, list)
    holder:addChild(list)
    list:removeAllProtectedChildren()
    refused('the list view\'s parent below its detached container', function() list:addChild(holder) end)
    eq(holder:getParent(), nil, 'not added')
    list:resume()
    freed('holder and list view', holder, list)
end

-- A page view lists a page only once the page is its child: an ancestor of the view, refused as a
-- child, is not kept in the page list either. A page that keeps the view is added.
do
    local outer, view = btui.Layout:create(), btui.PageView:create()
    mark(outer, view)
    outer:addChild(view)
    local count, added = warned(function() view:addPage(outer) end)
    eq(view:getPageCount(), 0, 'an ancestor of the view is no page')
    eq(count, 2, 'the child refused, then the page')
    has(added, 'warning: PageView: the page cannot be a child of the view', 'the page\'s refusal')
    view:insertPage(outer, 0)
    eq(view:getPageCount(), 0, 'nor inserted')
    local page = btui.Layout:create()
    view:addPage(page)
    eq(view:getPageCount(), 1, 'an ordinary page is added')
    -- A page the script takes off the view is no longer one of its pages: the view's parent may
    -- hang below it.
    page:removeFromParent()
    eq(view:getPageCount(), 0, 'a page taken off the view leaves the pages')
    page:addChild(outer)
    eq(outer:getParent(), page, 'the view\'s parent below the page it let go')
    local keeper = btui.Layout:create()
    keeper:setUserObject(view)
    cycle('a page that keeps the view', function() view:addPage(keeper) end)
    eq(view:getPageCount(), 1, 'is added')
    keeper:setUserObject(nil)
    mark(page, keeper)
    freed('page view, its pages and its parent', outer, view, page, keeper)
end

-- A multiplex shows one of its layers and cleans up the hidden ones with itself: none may contain it,
-- nor may it go below one of them, where cleaning it up would walk it for ever.
do
    local shown, hidden, inner = bt.Layer:create(), bt.Layer:create(), bt.Layer:create()
    hidden:addChild(inner)
    local mux = bt.LayerMultiplex:create(shown, hidden)
    local holder = bt.Layer:create()
    holder:addChild(mux)
    mark(shown, hidden, inner, mux, holder)
    mux:retain()
    mux:removeFromParent()
    refused('a multiplex below its hidden layer', function() hidden:addChild(mux) end)
    refused('below a child of its hidden layer', function() inner:addChild(mux) end)
    eq(mux:getParent(), nil, 'not added below its own layers')
    holder:addChild(mux)
    mux:release()
    refused('the multiplex as its own layer', function() mux:addLayer(mux) end, 'cannot contain itself; refused')
    refused('an ancestor of the multiplex as its layer', function() mux:addLayer(holder) end)
    eq(#mux:getLayers(), 2, 'no layer added')
    mux:cleanup()
    freed('multiplex and its layers', shown, hidden, inner, mux, holder)
end

-- A targeted action keeps its target, a render component the node it shows: either may hold what
-- holds it, with a warning. A toggle shows its sub-items: none can contain it, however many steps
-- apart the holds were made.
do
    local node, other = bt.Node:create(), bt.Node:create()
    local inner = bt.TargetedAction:create(other, bt.DelayTime:create(1))
    local outer = bt.TargetedAction:create(other, inner)
    mark(node, other, inner, outer)
    node:setUserObject(outer)
    cycle('a targeted action aimed at the node it is the user object of', function() outer:setForcedTarget(node) end)
    eq(outer:getForcedTarget(), node, 'the node is its target')
    cycle('its inner action too', function() inner:setForcedTarget(node) end)
    eq(inner:getForcedTarget(), node, 'the node is the inner action\'s target')
    first:addChild(node)
    node:runAction(outer)
    testhost.frames(2)
    node:stopAllActions()
    node:removeFromParent()
    inner:setForcedTarget(nil)
    eq(inner:getForcedTarget(), nil, 'no target at all is still taken')

    local function newToggle() return bt.MenuItemToggle:create(bt.MenuItemLabel:create(bt.Node:create())) end
    local holder = bt.MenuItemLabel:create(bt.Node:create())
    local toggle = newToggle()
    mark(holder, toggle)
    holder:addChild(toggle)
    refused('an ancestor of the toggle as its sub-item', function() toggle:addSubItem(holder) end)
    eq(#toggle:getSubItems(), 1, 'not a sub-item')
    toggle:setSubItems({holder, bt.MenuItemLabel:create(bt.Node:create())})
    eq(#toggle:getSubItems(), 1, 'only the item that does not contain it is kept')
    -- Toggles that share their items: each check is one walk, not one per path.
    local chain = {newToggle()}
    for i = 2, 40 do
        chain[i] = newToggle()
        chain[i]:addSubItem(chain[i - 1])
        chain[i]:addSubItem(chain[i - 1])
    end
    refused('a toggle that contains it forty levels down', function() chain[1]:addSubItem(chain[40]) end)
    eq(#chain[1]:getSubItems(), 1, 'not a sub-item')
    mark(chain[1], chain[40])

    local owner, parent = bt.Node:create(), bt.Node:create()
    parent:addChild(owner)
    local render = bts.ComRender:create()
    owner:addComponent(render)
    cycle('a render component showing an ancestor of its node', function() render:setNode(parent) end)
    eq(render:getNode(), parent, 'kept')
    local later = bts.ComRender:create()
    later:setName('later')
    later:setNode(parent)
    local count, added = warned(function() eq(owner:addComponent(later), true, 'attached below the node it shows') end)
    eq(count, 2, 'the cycle, then the node it shows refused as a child of its own descendant')
    has(added, 'a node cannot be added below itself', 'the refusal')
    eq(parent:getParent(), nil, 'the node it shows is not made its own descendant')
    local shown = bt.Node:create()
    render:setNode(shown)
    owner:removeComponent(later)
    render:onEnter()
    eq(shown:getParent(), owner, 'the node it shows hangs below its node')
    shown:removeFromParent()
    cycle('the shown node made the parent of its node\'s ancestor', function() shown:addChild(parent) end)
    shown:removeAllChildren()
    mark(owner, parent, render, later, shown)
    node:setUserObject(nil)
    chain = nil
    freed('actions, toggles and render components', node, other, inner, outer, holder, toggle, owner, parent,
          render, later, shown)
end

-- A bone draws its displays (through its display manager and the manager's entries): a display
-- cannot be the bone's armature, an ancestor of it, or a node that later takes it below itself.
do
    local holder, armature, bone = bt.Node:create(), bts.Armature:create(), bts.Bone:create('b')
    mark(holder, armature, bone)
    holder:addChild(armature)
    armature:addBone(bone, '')
    refused('the armature\'s parent as a display', function() bone:addDisplay(holder, 0) end)
    refused('the armature as a display', function() bone:addDisplay(armature, 1) end)
    refused('the bone as its own display', function() bone:addDisplay(bone, 2) end,
            'cannot contain itself; refused')
    eq(bone:getDisplayManager():getDisplayEntry(0), nil, 'the bone\'s ancestors and itself are no displays')
    local shown = bt.Node:create()
    mark(shown)
    bone:addDisplay(shown, 0)
    refused('the armature\'s parent below the bone\'s display, not shown yet',
            function() shown:addChild(holder) end)
    eq(holder:getParent(), nil, 'not added')
    bone:changeDisplayWithIndex(0, true)
    eq(bone:getDisplayRenderNode(), shown, 'an ordinary node is a display')
    freed('armature, bone and displays', holder, armature, bone, shown)
end
