-- Control event handlers from a script: one handler call per event bit carrying that bit, handlers
-- per bit that replace and drop independently, and a button tapped through the GL view.

local checks = require('checks')
local eq = checks.eq
local check = checks.ok

local TOUCH_DOWN, TOUCH_UP_INSIDE, VALUE_CHANGED = 1, 32, 256

local function journal()
    local heard = {}
    local function handler(sender, event)
        heard[#heard + 1] = tolua.type(sender) .. ':' .. event
    end
    local function take()
        local text = table.concat(heard, ' ')
        heard = {}
        return text
    end
    return handler, take
end

-- ---- one call per bit ----
local control = bt.Control:create()
eq(tolua.type(control), 'bt.Control', 'a control for the script')
local handler, take = journal()
control:registerControlEventHandler(handler, TOUCH_DOWN + VALUE_CHANGED + 1024)
control:sendActionsForControlEvents(TOUCH_DOWN + VALUE_CHANGED)
eq(take(), 'bt.Control:1 bt.Control:256', 'a handler of two bits runs once for each, with that bit')
control:sendActionsForControlEvents(1024)
eq(take(), '', 'bits above the nine events run nothing')

-- ---- handlers per bit ----
local other, takeOther = journal()
control:registerControlEventHandler(other, TOUCH_DOWN)
control:sendActionsForControlEvents(TOUCH_DOWN + VALUE_CHANGED)
eq(takeOther(), 'bt.Control:1', 'the new handler takes the touch-down bit')
eq(take(), 'bt.Control:256', 'the first one keeps the value bit')
control:unregisterControlEventHandler(TOUCH_DOWN + VALUE_CHANGED)
control:sendActionsForControlEvents(TOUCH_DOWN + VALUE_CHANGED)
eq(takeOther(), '', 'unregistering drops the lowest bit of the mask')
eq(take(), 'bt.Control:256', 'and leaves the others')

eq(checks.errorOf(control.registerControlEventHandler, control, handler),
   'bt.Control:registerControlEventHandler function of Control has wrong number of arguments: 1, was expecting 2\n',
   'registering needs a function and a mask')
eq(checks.errorOf(control.unregisterControlEventHandler, control),
   'bt.Control:unregisterControlEventHandler function of Control  has wrong number of arguments: 0, was expecting 1\n',
   'unregistering needs a mask')

-- ---- a button tapped through the view ----
local win = bt.Director:getInstance():getWinSize()
local button = bt.ControlButton:create('Go', 'Helvetica', 24)
check(button, 'a button')
button:setPosition(win.width / 2, win.height / 2)
local pressed, takePressed = journal()
button:registerControlEventHandler(pressed, TOUCH_DOWN + TOUCH_UP_INSIDE)
testhost.runScene(button)
testhost.frames(1)
testhost.fingers('began', {3, win.width / 2, win.height / 2})
eq(button:getState(), 2, 'highlighted while pressed')
testhost.fingers('ended', {3, win.width / 2, win.height / 2})
eq(takePressed(), 'bt.ControlButton:1 bt.ControlButton:32', 'down then up inside, each once')
eq(button:getState(), 1, 'normal again')
testhost.fingers('began', {3, 5, 5})
testhost.fingers('ended', {3, 5, 5})
eq(takePressed(), '', 'a tap beside the button is not its own')
