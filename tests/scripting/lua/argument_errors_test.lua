-- What a script's mistake in a call says: an argument of the wrong type is named with what it
-- should be and what it was (a wrong count keeps its own message), an object the frame already
-- released says so for the receiver and for an argument, and mistakes the engine lets pass (nil
-- children and actions, arrays for points and colours, swapped scheduler arguments, unknown
-- handler kinds) each give one warning line naming the call and the place in the script.

local checks = require('checks')
local eq, has, errorOf = checks.eq, checks.has, checks.errorOf

local director = bt.Director:getInstance()
local scene = bt.Scene:create()
scene:retain()
local sprite = bt.Sprite:create()
scene:addChild(sprite)

-- Wrong types, by argument.
for _, case in ipairs({
    {function() sprite:setScale('big') end, 'bt.Node:setScale argument #2: number expected, got string'},
    {function() sprite:setPosition('left', 3) end, 'bt.Node:setPosition argument #2: number expected, got string'},
    {function() scene:addChild(sprite, 'top') end, 'bt.Node:addChild argument #3: number expected, got string'},
    {function() scene:addChild(5) end, 'bt.Node:addChild argument #2: bt.Node expected, got number 5'},
    {function() sprite:setColor(true) end, 'bt.Node:setColor argument #2: colour table {r, g, b} expected, got boolean'},
    {function() bt.DelayTime:create('soon') end, 'bt.DelayTime:create argument #2: number expected, got string'},
    {function() sprite:runAction(scene) end, 'bt.Node:runAction argument #2: bt.Action expected, got bt.Scene'},
    {function() bt.Sprite3D:createAsync('models/gem.c3b', function() end, 0) end,
     'bt.Sprite3D:createAsync argument #3: string (the texture\'s path) expected, got function'},
    {function() bt.Sprite3D:createAsync('models/gem.c3b', 'models/gem.png', 7) end,
     'bt.Sprite3D:createAsync argument #4: function expected, got number 7'},
    {function() bt.Sprite3D:createAsync('models/gem.c3b', 7) end,
     'bt.Sprite3D:createAsync argument #3: function expected, got number 7'},
    -- Wrong counts keep the count error.
    {function() sprite:setScale() end, 'bt.Node:setScale has wrong number of arguments: 0, was expecting 2 \n'},
    {function() bt.Sprite3D:createAsync('models/gem.c3b') end,
     'bt.Sprite3D:createAsync has wrong number of arguments: 1, was expecting 3'},
}) do
    eq(errorOf(case[1]), case[2], case[2])
end

-- Objects the frame released: made, kept by nothing, and used after the pool let go of them.
do
    local card = bt.Sprite:create()
    local move = bt.MoveBy:create(1, {x = 10, y = 0})
    testhost.drain()
    local advice = 'was already released, as nothing kept it: to use an object after the frame that made it, '
        .. 'retain() it or add it to the scene'
    eq(errorOf(card.setPosition, card, 10, 10), 'bt.Node:setPosition: the bt.Sprite it is called on ' .. advice,
       'the receiver')
    eq(errorOf(sprite.runAction, sprite, move), 'bt.Node:runAction argument #2: this bt.MoveBy ' .. advice,
       'an argument')
    local before = scene:getChildrenCount()
    eq(errorOf(scene.addChild, scene, card), 'bt.Node:addChild argument #2: this bt.Sprite ' .. advice,
       'a child, where nil is taken')
    eq(scene:getChildrenCount(), before, 'nothing added')
end

-- Mistakes the engine lets pass: one warning each, once for each place in the script.
do
    local function warnings(pattern)
        local found = 0
        for line in testhost.log():gmatch('[^\n]+') do
            if line:find(pattern) then found = found + 1 end
        end
        return found
    end
    local children = scene:getChildrenCount()
    for _ = 1, 3 do
        scene:addChild(nil)
        sprite:runAction(nil)
    end
    eq(scene:getChildrenCount(), children, 'a nil child is taken and ignored')
    eq(warnings('^warning: .*argument_errors_test%.lua:%d+: bt%.Node:addChild: argument #2 is nil, so the call does nothing$'),
       1, 'addChild(nil)')
    eq(warnings('^warning: .*argument_errors_test%.lua:%d+: bt%.Node:runAction: argument #2 is nil, so the call does nothing$'),
       1, 'runAction(nil)')

    sprite:setPosition({480, 320})
    eq(sprite:getPositionX(), 0, 'an array is no point')
    eq(warnings('bt%.%w+:setPosition: a point needs named fields: {480, 320} has none of x, y and reads as 0, 0; '
                .. 'write {x = 480, y = 320}$'), 1, 'a point as an array')
    local label = bt.Label:create()
    label:setColor({255, 0, 0})
    eq(warnings('bt%.%w+:setColor: a colour needs named fields: {255, 0, 0} has none of r, g, b and reads as '
                .. '0, 0, 0; write {r = 255, g = 0, b = 0}$'), 1, 'a colour as an array')

    local scheduler = director:getScheduler()
    local id = scheduler:scheduleScriptFunc(0.1, function() end, false)
    scheduler:unscheduleScriptEntry(id)
    eq(warnings('bt%.Scheduler:scheduleScriptFunc%(number, function, %.%.%.%): the arguments are the function, the '
                .. 'interval in seconds and whether it starts paused; nothing will be called$'), 1, 'swapped arguments')

    local listener = bt.EventListenerTouchOneByOne:create()
    listener:registerScriptHandler(function() return true end, 4)
    eq(warnings('bt%.EventListenerTouchOneByOne:registerScriptHandler: 4 is no handler kind of this listener %(it '
                .. 'hears 40 to 43: touch began, moved, ended, cancelled%); the function is never called$'), 1,
       'an unknown touch kind')
    listener:registerScriptHandler(function() return true end, 40)
    eq(warnings('no handler kind'), 1, 'a kind the listener has says nothing')
end

-- A function written by hand says so of the object it is called on too.
do
    local gone = bt.Node:create()
    testhost.drain()
    checks.startsWith(errorOf(gone.runAction, gone, bt.DelayTime:create(1)),
                      'lua_bolt_Node_runAction: the bt.Node it is called on was already released', 'a hand-written method')
end
scene:release()
