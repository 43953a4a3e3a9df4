-- A Lua game builds and runs a scene through the real host: a full-screen colour layer, sprites
-- from PNG files, a sprite batch node, a layer; the drawn frame is read back. Then actions with
-- eases, sequences, call-backs and repeats move the sprites; listeners take touch, keyboard and
-- custom events; a scheduled script function runs and stops.

local checks = require('checks')
local eq, near = checks.eq, checks.near

local function between(actual, low, high, what)
    if type(actual) ~= 'number' or actual < low or actual > high then
        error(string.format('%s: expected %s..%s, got %s', what, low, high, tostring(actual)), 2)
    end
end

-- The game designs for 480x320 points, as a game sets up its view; the host's view is a
-- double-density one, so each point is drawn as 2x2 pixels. The design size is put back at the
-- end, whatever happens, for the scripts that run after this one.
local director = bt.Director:getInstance()
local view = director:getOpenGLView()
local frame = view:getFrameSize()
local savedDesign = view:getDesignResolutionSize()
local savedPolicy = view:getResolutionPolicy()
local SHOW_ALL = 2
view:setDesignResolutionSize(480, 320, SHOW_ALL)
local pixelsPerPoint = frame.width / 480
local function restoreDesign()
    view:setDesignResolutionSize(savedDesign.width, savedDesign.height, savedPolicy)
    pixelsPerPoint = view:getScaleX()
end

-- The drawn colour at a point of the design space, each channel within 8 of the expected one.
local function pixelIs(x, y, r, g, b, what)
    checks.pixelIs(pixelsPerPoint, x, y, r, g, b, what, 3)
end

local function run()
    local winSize = director:getWinSize()
    eq(winSize.width, 480, 'design width')
    eq(winSize.height, 320, 'design height')
    eq(frame.width / frame.height, 1.5, 'the frame has the design shape')
    eq(view:getScaleX(), pixelsPerPoint, 'the view scales the design to the frame')

    local redFile = testhost.writePng('red.png', 40, 40, 255, 0, 0, 255)
    local greenFile = testhost.writePng('green.png', 20, 20, 0, 255, 0, 255)
    local whiteFile = testhost.writePng('white.png', 30, 30, 255, 255, 255, 255)

    -- The scene: blue background, a red sprite on a layer, three green sprites of one batch and a
    -- white sprite tinted yellow.
    local scene = bt.Scene:create()
    local background = bt.LayerColor:create({r = 0, g = 0, b = 255, a = 255}, 480, 320)
    scene:addChild(background, -1)
    eq(background:getContentSize().width, 480, 'background covers the view')

    local layer = bt.Layer:create()
    scene:addChild(layer)
    local red = bt.Sprite:create(redFile)
    eq(tolua.type(red), 'bt.Sprite', 'sprite from a PNG')
    eq(red:getContentSize().width, 40, 'sprite takes the image size')
    red:setPosition(80, 240)
    layer:addChild(red)

    local batch = bt.SpriteBatchNode:create(greenFile)
    scene:addChild(batch)
    local texture = batch:getTexture()
    eq(texture:getPixelsWide(), 20, 'batch texture width')
    local greens = {}
    for i = 1, 3 do
        local sprite = bt.Sprite:createWithTexture(texture)
        sprite:setPosition(160 + 40 * i, 160)
        batch:addChild(sprite, i, i)
        greens[i] = sprite
    end
    eq(batch:getChildrenCount(), 3, 'batch children')
    eq(rawequal(greens[2]:getBatchNode(), batch), true, 'children draw through the batch')

    local yellow = bt.Sprite:create(whiteFile)
    yellow:setPosition(400, 80)
    yellow:setColor({r = 255, g = 255, b = 0})
    scene:addChild(yellow)

    if director:getRunningScene() then
        director:replaceScene(scene)
    else
        director:runWithScene(scene)
    end
    testhost.frames(2)
    eq(rawequal(director:getRunningScene(), scene), true, 'the scene runs')
    eq(red:isRunning(), true, 'its sprites run')

    -- Numbers first, then the pixels of the drawn frame.
    local box = red:getBoundingBox()
    near(box.x, 60, 'red box x')
    near(box.y, 220, 'red box y')
    local c = yellow:getColor()
    eq(c.r .. ',' .. c.g .. ',' .. c.b, '255,255,0', 'yellow colour')
    eq(background:getColor().b, 255, 'background colour')
    pixelIs(10, 10, 0, 0, 255, 'background')
    pixelIs(470, 310, 0, 0, 255, 'background, far corner')
    pixelIs(80, 240, 255, 0, 0, 'red sprite centre')
    pixelIs(62, 222, 255, 0, 0, 'red sprite near its corner')
    pixelIs(57, 240, 0, 0, 255, 'left of the red sprite')
    for i = 1, 3 do pixelIs(160 + 40 * i, 160, 0, 255, 0, 'green batch sprite ' .. i) end
    pixelIs(220, 160, 0, 0, 255, 'between two batch sprites')
    pixelIs(400, 80, 255, 255, 0, 'tinted sprite')

    -- Actions. Each sprite gets one; the frames advance 1/60 s each.
    local function whiteSprite(x, y)
        local sprite = bt.Sprite:create(whiteFile)
        sprite:setPosition(x, y)
        layer:addChild(sprite)
        return sprite
    end
    local easedIn = whiteSprite(50, 50)
    easedIn:runAction(bt.EaseIn:create(bt.MoveBy:create(1, {x = 100, y = 0}), 2))
    local easedOut = whiteSprite(50, 120)
    easedOut:runAction(bt.EaseOut:create(bt.RotateBy:create(1, 90), 2))
    local backOut = whiteSprite(300, 20)
    backOut:runAction(bt.EaseBackOut:create(bt.MoveBy:create(1, {x = 0, y = 100})))
    local highest = 0
    backOut:scheduleUpdateWithPriorityLua(function() highest = math.max(highest, backOut:getPositionY()) end, 0)
    local fading = whiteSprite(440, 280)
    fading:runAction(bt.EaseIn:create(bt.FadeTo:create(0.5, 0), 3))
    local tinted = whiteSprite(440, 200)
    tinted:runAction(bt.EaseOut:create(bt.TintTo:create(0.5, 0, 255, 0), 2))

    testhost.frames(30)
    -- Half-way: t^2 of the way for ease-in, t^(1/2) for ease-out (t just under 0.5).
    between(easedIn:getPositionX(), 50 + 20, 50 + 27, 'ease-in move half-way')
    eq(easedIn:getPositionY(), 50, 'ease-in move keeps y')
    between(easedOut:getRotation(), 58, 66, 'ease-out rotation half-way')
    between(fading:getOpacity(), 1, 254, 'fading part-way')
    local tintHalf = tinted:getColor()
    assert(tintHalf.r > 0 and tintHalf.r < 255 and tintHalf.b > 0 and tintHalf.g == 255, 'tint part-way')

    testhost.frames(40)
    near(easedIn:getPositionX(), 150, 'ease-in move ends at its target')
    near(easedOut:getRotation(), 90, 'ease-out rotation ends at its target')
    near(backOut:getPositionY(), 120, 'back-out move ends at its target')
    between(highest, 125, 135, 'back-out overshoots on the way')
    eq(fading:getOpacity(), 0, 'faded out')
    local tintEnd = tinted:getColor()
    eq(tintEnd.r .. ',' .. tintEnd.g .. ',' .. tintEnd.b, '0,255,0', 'tinted green')
    eq(easedIn:getNumberOfRunningActions(), 0, 'finished actions are gone')
    backOut:unscheduleUpdate()
    pixelIs(150, 50, 255, 255, 255, 'moved sprite drawn at its new place')
    pixelIs(50 - 12, 50, 0, 0, 255, 'nothing left at its old place')
    pixelIs(440, 280, 0, 0, 255, 'a faded sprite is not seen')
    pixelIs(440, 200, 0, 255, 0, 'the tint shows')

    -- Sequences: three steps with a call-back in the middle, and a delayed call-back.
    local walker = whiteSprite(100, 300)
    local calledAt
    local calledWith
    local step = bt.CallFunc:create(function(target)
        calledWith = target
        calledAt = {target:getPositionX(), target:getPositionY()}
    end)
    local sequence = bt.Sequence:createWithTwoActions(bt.MoveBy:create(0.25, {x = 20, y = 0}),
        bt.Sequence:createWithTwoActions(step, bt.MoveBy:create(0.25, {x = 0, y = -20})))
    eq(tolua.type(sequence), 'bt.Sequence', 'sequence type')
    walker:runAction(sequence)
    local later = 0
    walker:runAction(bt.Sequence:createWithTwoActions(bt.DelayTime:create(0.2), bt.CallFunc:create(function()
        later = later + 1
    end)))
    testhost.frames(8)
    eq(calledAt, nil, 'call-back not yet reached')
    eq(later, 0, 'delay not over')
    testhost.frames(22)
    eq(rawequal(calledWith, walker), true, 'the call-back gets its target')
    near(calledAt[1], 120, 'call-back after the first move, x')
    near(calledAt[2], 300, 'call-back before the second move, y')
    eq(later, 1, 'delayed call-back ran once')
    testhost.frames(20)
    near(walker:getPositionX(), 120, 'sequence end x')
    near(walker:getPositionY(), 280, 'sequence end y')
    eq(later, 1, 'still once')

    -- A repeat runs until stopped and leaves the sprite where it was.
    local spinner = whiteSprite(200, 280)
    local spin = bt.RepeatForever:create(bt.RotateBy:create(0.5, 180))
    spinner:runAction(spin)
    testhost.frames(75)
    between(spinner:getRotation(), 400, 460, 'still turning after more than one round')
    eq(spin:isDone(), false, 'a repeat is never done')
    spinner:stopAction(spin)
    local stoppedAt = spinner:getRotation()
    testhost.frames(10)
    eq(spinner:getRotation(), stoppedAt, 'stopped')
    eq(spinner:getNumberOfRunningActions(), 0, 'no action left')

    -- Listeners as a game uses them: dragging the red sprite, a key that scores, a custom event that
    -- tells the score. testhost.fingers hands the view GL points as if they were the device's
    -- pixels, so touches are tried with the view's own design size, one pixel per point; the
    -- sprites keep their places in the scene.
    restoreDesign()
    eq(pixelsPerPoint, 1, 'back to one pixel per point')
    local dispatcher = director:getEventDispatcher()
    local function inside(node, point)
        local b = node:getBoundingBox()
        return point.x >= b.x and point.x <= b.x + b.width and point.y >= b.y and point.y <= b.y + b.height
    end
    local drag = bt.EventListenerTouchOneByOne:create()
    drag:setSwallowTouches(true)
    drag:registerScriptHandler(function(touch) return inside(red, touch:getLocation()) end, 40)
    drag:registerScriptHandler(function(touch)
        local delta = touch:getDelta()
        red:setPosition(red:getPositionX() + delta.x, red:getPositionY() + delta.y)
    end, 41)
    local drops = 0
    drag:registerScriptHandler(function() drops = drops + 1 end, 42)
    dispatcher:addEventListenerWithSceneGraphPriority(drag, red)

    testhost.fingers('began', {1, 300, 300})
    testhost.fingers('moved', {1, 310, 290})
    testhost.fingers('ended', {1, 310, 290})
    near(red:getPositionX(), 80, 'a touch beside the sprite does not move it')
    eq(drops, 0, 'an unclaimed touch is not dropped')
    testhost.fingers('began', {2, 85, 245})
    testhost.fingers('moved', {2, 125, 225})
    testhost.fingers('moved', {2, 145, 205})
    testhost.fingers('ended', {2, 145, 205})
    near(red:getPositionX(), 140, 'dragged x', 0.05)
    near(red:getPositionY(), 200, 'dragged y', 0.05)
    eq(drops, 1, 'one drop')
    testhost.frames(1)
    pixelIs(140, 200, 255, 0, 0, 'the sprite is drawn where it was dropped')
    pixelIs(80, 250, 0, 0, 255, 'and no longer where it was')

    local score = 0
    local told = {}
    local keys = bt.EventListenerKeyboard:create()
    keys:registerScriptHandler(function(code)
        if code == 59 then
            score = score + 10
            dispatcher:dispatchCustomEvent('score.changed')
        end
    end, 39)
    dispatcher:addEventListenerWithSceneGraphPriority(keys, layer)
    local teller = bt.EventListenerCustom:create('score.changed', function(event)
        told[#told + 1] = event:getEventName() .. '=' .. score
    end)
    dispatcher:addEventListenerWithFixedPriority(teller, 1)
    testhost.key(59, true)
    eq(score, 0, 'a press does not score')
    testhost.key(59, false)
    testhost.key(60, false)
    testhost.key(59, false)
    eq(score, 20, 'two scoring releases')
    eq(table.concat(told, ' '), 'score.changed=10 score.changed=20', 'custom events told the score')

    -- Listeners tied to a node stop with it: once the layer leaves, its keyboard listener is gone.
    layer:removeFromParent()
    testhost.key(59, false)
    eq(score, 20, 'no score from a removed layer')

    -- A scheduled script function that unschedules itself on its third call.
    local scheduler = director:getScheduler()
    local ticks = 0
    local entry
    entry = scheduler:scheduleScriptFunc(function()
        ticks = ticks + 1
        if ticks == 3 then scheduler:unscheduleScriptEntry(entry) end
    end, 0.05, false)
    testhost.frames(30)
    eq(ticks, 3, 'the entry stopped itself after three calls')

    -- A second scene replaces the first; its nodes leave the stage.
    local nextScene = bt.Scene:create()
    nextScene:addChild(bt.LayerColor:create({r = 255, g = 255, b = 255, a = 255}))
    local left = {}
    yellow:registerScriptHandler(function(event) left[#left + 1] = event end)
    director:replaceScene(nextScene)
    testhost.frames(2)
    eq(rawequal(director:getRunningScene(), nextScene), true, 'replaced')
    eq(table.concat(left, ' '), 'exitTransitionStart exit cleanup', 'the old scene left')
    pixelIs(80, 240, 255, 255, 255, 'the new scene is drawn')
end

local ok, err = pcall(run)
restoreDesign()
if not ok then error(err, 0) end
