-- Touches reach script nodes as game scripts set them up: the dispatcher assigned to the node class
-- the ordinary way, touch enabled through the node touch functions, fingers through the GL view.
-- Each touchable node hears a touch first while it travels down from the outermost touchable
-- ancestor (capturing, 3), then as its target (targeting, 2).

local checks = require('checks')
local eq = checks.eq

local journal = {}
local answers = {}
local last
local function take()
    local joined = table.concat(journal, ' ')
    journal = {}
    return joined
end

bt.Node.EventDispatcher = function(node, eventNumber, event)
    journal[#journal + 1] = node:getTag() .. ':' .. eventNumber .. ':' .. event.phase .. ':' .. event.name
    last = event
    local answer = answers[node:getTag()]
    if answer == nil then return true end
    return answer
end
eq(rawget(bt.Node, 'EventDispatcher') ~= nil, true, 'the dispatcher is stored in the class table')
eq(rawget(bt.Sprite, 'EventDispatcher'), nil, 'a subclass keeps its own table')
-- Replacing it works as often as a script reloads.
local dispatcher = bt.Node.EventDispatcher
bt.Node.EventDispatcher = nil
bt.Node.EventDispatcher = dispatcher

-- A panel with a button on it; the button is a sprite, so its class inherits the functions.
local panel = bt.Node:create()
panel:setTag(1)
panel:setContentSize({width = 200, height = 150})
local button = bt.Sprite:create()
button:setTag(2)
button:setPosition(50, 40)
button:setContentSize({width = 60, height = 30})
panel:addChild(button)
testhost.runScene(panel)
testhost.frames(1)

eq(button:isTouchEnabled(), false, 'no record yet')
eq(button:getTouchMode(), 1, 'one by one without a record')
panel:setTouchEnabled(true)
button:setTouchEnabled(true)
eq(button:isTouchEnabled(), true, 'enabled')
eq(button:isTouchCaptureEnabled(), true, 'capture defaults on')

-- On the button: the panel captures first, then the button captures and is the target. The
-- button swallows, so the panel is no target.
testhost.fingers('began', {7, 70, 50})
eq(take(), '1:3:capturing:began 2:3:capturing:began 2:2:targeting:began', 'began on the button')
eq(math.abs(last.x - 70) < 0.01 and math.abs(last.y - 50) < 0.01, true, 'the GL point reaches the script')
testhost.fingers('moved', {7, 72, 52})
eq(take(), '1:3:capturing:moved 2:3:capturing:moved 2:2:targeting:moved', 'moved')
testhost.fingers('ended', {7, 72, 52})
eq(take(), '1:3:capturing:ended 2:3:capturing:ended 2:2:targeting:ended', 'ended')

-- Beside the button, the panel alone.
testhost.fingers('began', {8, 150, 120})
testhost.fingers('ended', {8, 150, 120})
eq(take(), '1:3:capturing:began 1:2:targeting:began 1:3:capturing:ended 1:2:targeting:ended', 'on the panel')

-- The panel refusing in its capture phase keeps the touch from the button, and from itself when
-- it is the next candidate.
answers[1] = false
testhost.fingers('began', {9, 70, 50})
testhost.fingers('ended', {9, 70, 50})
eq(take(), '1:3:capturing:began 1:3:capturing:began', 'the panel refuses')
answers[1] = nil

-- Without its record the button hears nothing more.
button:removeTouchEvent()
eq(button:isTouchEnabled(), false, 'record removed')
testhost.fingers('began', {10, 70, 50})
testhost.fingers('ended', {10, 70, 50})
eq(take(), '1:3:capturing:began 1:2:targeting:began 1:3:capturing:ended 1:2:targeting:ended', 'the panel only')
panel:removeTouchEvent()
