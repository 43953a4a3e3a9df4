-- Nodes that draw through children they made themselves (a menu item's images or label, the older
-- labels' inner label, an edit box's labels, a text field's cursor): a script that removes those
-- children takes them off the node, and the node goes on working a frame later, when nothing but
-- the node could still hold them, instead of reaching into freed parts.

local checks = require('checks')
local eq = checks.eq
local ok = checks.ok

local stage = bt.Scene:create()
testhost.runScene(stage)
testhost.frames(1)

-- Each case makes its node on the stage, lets a frame pass (the autorelease pool lets go of the
-- parts), has the script remove the parts, lets another frame pass, then uses the node.
local function afterRemoval(what, make, remove, use)
    local node, parts = make()
    stage:addChild(node)
    testhost.frames(1)
    remove(node)
    for _, part in ipairs(parts) do eq(part:getParent(), nil, what .. ': the part is off the node') end
    parts = nil
    collectgarbage()
    testhost.frames(2)
    use(node)
    testhost.frames(1)
    node:removeFromParent()
end

local removals = {
    {'removeAllChildren', function(node) node:removeAllChildren() end},
    {'removeAllChildrenWithCleanup', function(node) node:removeAllChildrenWithCleanup(true) end},
}

for _, removal in ipairs(removals) do
    local how, remove = removal[1], removal[2]

    afterRemoval('sprite menu item, ' .. how, function()
        local normal, selected, disabled = bt.Sprite:create(), bt.Sprite:create(), bt.Sprite:create()
        return bt.MenuItemSprite:create(normal, selected, disabled), {normal, selected, disabled}
    end, remove, function(item)
        item:setEnabled(false)
        item:setEnabled(true)
        item:selected()
        item:unselected()
        ok(item:getNormalImage() ~= nil, 'the sprite item still has its normal image')
        eq(item:getNormalImage():getParent(), nil, 'the image stays off the item')
        -- A new image is shown as before.
        local fresh = bt.Sprite:create()
        item:setNormalImage(fresh)
        eq(fresh:getParent(), item, 'a new normal image is the item\'s child')
    end)

    afterRemoval('font menu item, ' .. how, function()
        local item = bt.MenuItemFont:create('play')
        return item, {item:getLabel()}
    end, remove, function(item)
        local label = item:getLabel()
        ok(label ~= nil, 'the font item still has its label')
        label:getString()
        item:setString('again')
        item:setFontSizeObj(18)
        item:setEnabled(false)
        item:selected()
        item:unselected()
        item:setEnabled(true)
    end)

    afterRemoval('system-font label, ' .. how, function()
        local label = bt.LabelTTF:create('hello', 'Arial', 12)
        return label, {label:getChildren()[1]}
    end, remove, function(label)
        label:setString('again')
        eq(label:getString(), 'again', 'the label still keeps its text')
        label:setFontSize(20)
        label:getContentSize()
        label:enableStroke({r = 1, g = 2, b = 3}, 1)
    end)

    afterRemoval('bitmap-font label, ' .. how, function()
        local label = bt.LabelBMFont:create()
        return label, {label:getChildren()[1]}
    end, remove, function(label)
        label:setString('again')
        eq(label:getString(), 'again', 'the label still keeps its text')
        label:setColor({r = 10, g = 20, b = 30})
        label:getLetter(0)
        label:getContentSize()
    end)

    afterRemoval('edit box, ' .. how, function()
        local box = btui.EditBox:create({width = 80, height = 20}, btui.Scale9Sprite:create())
        box:setText('hello')
        local labels = {}
        for _, child in ipairs(box:getChildren()) do labels[#labels + 1] = child end
        ok(#labels >= 2, 'the edit box shows its text through labels')
        return box, labels
    end, remove, function(box)
        box:setContentSize({width = 90, height = 30})
        box:setText('again')
        eq(box:getText(), 'again', 'the box still keeps its text')
        box:setPlaceHolder('name')
        box:setFontColor({r = 1, g = 2, b = 3, a = 255})
        box:setPlaceholderFontColor({r = 1, g = 2, b = 3, a = 255})
        box:setPosition({x = 5, y = 5})
    end)

    afterRemoval('text field cursor, ' .. how, function()
        local field = btui.TextField:create('type', 'Arial', 20)
        field:setCursorEnabled(true)
        return field, {}
    end, function(field)
        field:attachWithIME()
        eq(field:getChildrenCount(), 1, 'the attached field shows its cursor beside its text')
        remove(field)
    end, function(field)
        field:setString('abc')
        field:attachWithIME()
        eq(field:getString(), 'abc', 'the field still keeps its text')
        field:didNotSelectSelf()
    end)
end

-- A 3D sprite's attach node taken out of the sprite by the script: the sprite answers a new node
-- for the bone, its own child, instead of the one that is gone.
testhost.writePng('arm.png', 4, 4, 200, 120, 60, 255)
for _, how in ipairs({'removeFromParent', 'removeAllChildren'}) do
    afterRemoval('3D sprite attach node, ' .. how, function()
        local arm = bt.Sprite3D:create(testhost.writeModel('arm.c3b'))
        arm:getAttachNode('bone1')
        return arm, {}
    end, function(arm)
        if how == 'removeFromParent' then arm:getAttachNode('bone1'):removeFromParent() else arm:removeAllChildren() end
    end, function(arm)
        local elbow = arm:getAttachNode('bone1')
        ok(elbow ~= nil, 'the sprite still answers the bone')
        eq(elbow:getParent(), arm, 'with a node of its own')
        eq(arm:getAttachNode('bone1'), elbow, 'the same one next time')
        elbow:addChild(bt.Node:create())
    end)
end

-- A 3D particle technique trailing ribbons: its render moves a node of its container to each
-- particle and has the trail follow that node. A node the script takes out is replaced by a new one
-- in the container; the trail follows none that is gone.
local ribbonScript = require('ribbon_fixture').write()
local function ribbonContainer(effect)
    for _, child in ipairs(effect:getChildren()) do
        if tolua.type(child) == 'bt.Node' then return child end
    end
end
for _, how in ipairs({'removeFromParent', 'removeAllChildren'}) do
    afterRemoval('ribbon trail node, ' .. how, function()
        local effect = bt.PUParticleSystem3D:create(ribbonScript)
        effect:startParticleSystem()
        effect:getChildByName('streak'):update(0.2)
        local container = ribbonContainer(effect)
        eq(#container:getChildren(), 4, 'a node for each particle')
        return effect, {}
    end, function(effect)
        local container = ribbonContainer(effect)
        if how == 'removeFromParent' then container:getChildren()[1]:removeFromParent() else container:removeAllChildren() end
    end, function(effect)
        local container = ribbonContainer(effect)
        eq(effect:getChildByName('streak'):getAliveParticleCount(), 4, 'the particles live on')
        eq(#container:getChildren(), 4, 'the container has a node for each of them again')
    end)
end

-- One part taken by removeChild, the rest kept where they were.
do
    local normal, selected = bt.Sprite:create(), bt.Sprite:create()
    local item = bt.MenuItemSprite:create(normal, selected)
    stage:addChild(item)
    testhost.frames(1)
    item:removeChild(normal, true)
    normal = nil
    collectgarbage()
    testhost.frames(2)
    item:selected()
    item:unselected()
    eq(selected:getParent(), item, 'the selected image stays on the item')
    eq(selected:isVisible(), false, 'the unselected item hides its selected image')
    item:removeFromParent()
end

stage:removeAllChildren()
testhost.frames(1)
