-- Builder files from a script: the proxy's reader, file reading, node type names and callbacks of
-- menu items and controls, "load" of a reader with one to three arguments, and callback keyframes
-- that call the call-function a script registered under their key.

local checks = require('checks')
local eq = checks.eq
local check = checks.ok

-- ---- a small writer of builder files ----

local function encoder()
    local e = {bytes = {}, bit = 0}
    local function putBit(one)
        if e.bit == 0 then e.bytes[#e.bytes + 1] = 0 end
        if one then e.bytes[#e.bytes] = e.bytes[#e.bytes] + 2 ^ e.bit end
        e.bit = (e.bit + 1) % 8
    end
    function e.raw(v)
        local n = 0
        while 2 ^ (n + 1) <= v do n = n + 1 end
        for _ = 1, n do putBit(false) end
        putBit(true)
        for i = n - 1, 0, -1 do putBit(math.floor(v / 2 ^ i) % 2 == 1) end
        e.bit = 0
    end
    function e.u(v) e.raw(v + 1) end
    function e.s(v) if v >= 0 then e.raw(2 * v + 1) else e.raw(-2 * v) end end
    function e.byte(v) e.bytes[#e.bytes + 1] = v end
    -- Whole numbers only: type byte 4 and a signed integer (0 and 1 have their own bytes).
    function e.f(v)
        if v == 0 then e.byte(0) elseif v == 1 then e.byte(1) else e.byte(4); e.s(v) end
    end
    function e.str(s)
        e.byte(math.floor(#s / 256)); e.byte(#s % 256)
        for i = 1, #s do e.byte(s:byte(i)) end
    end
    return e
end

-- file = {scriptControlled, sequences = {{duration, name, id, callbacks = {{time, name, type}}}},
--         root = node}; node = {class, outlet = {type, name}, props = {{type, name, items...}}, children}
-- where an item is {'u', v}, {'s', v}, {'f', v}, {'b', v} or {'r', text}.
local function btbi(file)
    local strings, index = {}, {}
    local body = encoder()
    local function ref(text)
        if not index[text] then strings[#strings + 1] = text; index[text] = #strings - 1 end
        body.u(index[text])
    end
    for _, seq in ipairs(file.sequences or {}) do
        body.f(seq.duration); ref(seq.name); body.u(seq.id); body.s(-1)
        body.u(#(seq.callbacks or {}))
        for _, k in ipairs(seq.callbacks or {}) do body.f(k[1]); ref(k[2]); body.u(k[3]) end
        body.u(0)
    end
    body.s(file.autoplay or -1)
    local function node(n)
        ref(n.class)
        if file.scriptControlled then ref('') end
        body.u(n.outlet and n.outlet[1] or 0)
        if n.outlet then ref(n.outlet[2]) end
        body.u(0)
        body.u(#(n.props or {})); body.u(0)
        for _, p in ipairs(n.props or {}) do
            body.u(p[1]); ref(p[2]); body.byte(0)
            for i = 3, #p do
                local kind, v = p[i][1], p[i][2]
                if kind == 'r' then ref(v) else body[kind](v) end
            end
        end
        body.u(#(n.children or {}))
        for _, child in ipairs(n.children or {}) do node(child) end
    end
    node(file.root)
    local head = encoder()
    for _, c in ipairs({0x69, 0x62, 0x74, 0x62}) do head.byte(c) end
    head.u(5); head.byte(file.scriptControlled and 1 or 0)
    head.u(#strings)
    for _, s in ipairs(strings) do head.str(s) end
    head.u(#(file.sequences or {}))
    local chars = {}
    for _, b in ipairs(head.bytes) do chars[#chars + 1] = string.char(b) end
    for _, b in ipairs(body.bytes) do chars[#chars + 1] = string.char(b) end
    return table.concat(chars)
end

local SIZE, MENU_CALLBACK, STRING_TEXT, CONTROL_CALLBACK = 1, 21, 18, 25
local DOCUMENT = 1

testhost.writeFile('screen.btbi', btbi{
    scriptControlled = true,
    sequences = {{duration = 1, name = 'intro', id = 0, callbacks = {{0, 'onStart', DOCUMENT}}}},
    root = {class = 'BTLayer', props = {{SIZE, 'contentSize', {'f', 320}, {'f', 200}, {'u', 0}}}, children = {
        {class = 'BTMenu', children = {
            {class = 'BTMenuItemImage', outlet = {DOCUMENT, 'play'},
             props = {{MENU_CALLBACK, 'block', {'r', 'onPlay'}, {'u', DOCUMENT}}}}}},
        {class = 'BTControlButton', props = {{CONTROL_CALLBACK, 'btControl', {'r', 'onOk'}, {'u', DOCUMENT}, {'u', 33}}}},
        {class = 'BTLabelTTF', props = {{STRING_TEXT, 'string', {'r', 'Score'}}}},
        {class = 'BTNode'},
    }},
})

-- ---- the proxy reads the file ----

local proxy = bt.BTBProxy:create()
eq(tolua.type(proxy), 'bt.BTBProxy', 'the proxy is a script object of its own type')
proxy:retain()  -- it outlives the frames below
local reader = proxy:createBTBReader()
eq(tolua.type(reader), 'bt.BTBReader', 'a reader from the proxy')
local root = proxy:readBTBFromFile('screen', reader)
check(root, 'the file loads')
eq(root:getContentSize().width, 320, 'the root has its content size')
eq(proxy:readBTBFromFile('', reader), nil, 'an empty name reads nothing')

local children = root:getChildren()
eq(#children, 4, 'four children')
eq(proxy:getNodeTypeName(children[1]), 'bt.Menu', 'the menu')
eq(proxy:getNodeTypeName(children[2]), 'bt.ControlButton', 'the button')
eq(proxy:getNodeTypeName(children[3]), 'bt.Label', 'the label')
eq(proxy:getNodeTypeName(children[4]), 'No Support', 'a plain node')
eq(proxy:getNodeTypeName(root), 'bt.Layer', 'the root layer')
eq(proxy:getNodeTypeName(bt.LayerGradient:create()), 'bt.LayerGradient', 'a gradient before a colour layer')

-- ---- script-controlled bindings come as names; the script binds them ----

local manager = reader:getAnimationManager()
eq(tolua.type(manager), 'bt.BTBAnimationManager', 'the reader\'s manager')
local names = manager:getDocumentCallbackNames()
eq(#names, 2, 'two document callbacks')
eq(names[1], 'onPlay', 'the menu item\'s')
eq(names[2], 'onOk', 'the button\'s')
local events = manager:getDocumentCallbackControlEvents()
eq(events[1], 1, 'a menu item\'s mask is 1')
eq(events[2], 33, 'the button\'s mask as written')
eq(manager:getDocumentOutletNames()[1], 'play', 'the outlet name')
local nodes = manager:getDocumentCallbackNodes()

local heard = {}
for i, name in ipairs(names) do
    -- A menu item's handler hears (tag, item); a control's (control, event).
    proxy:setCallback(nodes[i], function(first, second)
        heard[#heard + 1] = name .. ':' .. (type(second) == 'number' and second or tolua.type(second))
    end, events[i])
end
nodes[1]:activate()
eq(table.concat(heard, ' '), 'onPlay:bt.MenuItemImage', 'the menu item calls its script function')
heard = {}
nodes[2]:sendActionsForControlEvents(32)
nodes[2]:sendActionsForControlEvents(1)
nodes[2]:sendActionsForControlEvents(2)
eq(table.concat(heard, ' '), 'onOk:32 onOk:1', 'the button calls it for touch down and touch up inside only')

-- ---- callback keyframes call what the script registered under their key ----

local started = 0
manager:setCallFuncForLuaCallbackNamed(bt.CallFunc:create(function() started = started + 1 end), '1:onStart')
testhost.runScene(root)
manager:runAnimationsForSequenceNamed('intro')
eq(manager:getRunningSequenceName(), 'intro', 'the sequence runs')
testhost.frames(2)
eq(started, 1, 'the keyframe at 0 calls the registered function once')
testhost.frames(70)
eq(manager:getLastCompletedSequenceName(), 'intro', 'the sequence ends')
manager:runAnimationsForSequenceNamed('nothing')
eq(manager:getRunningSequenceName(), nil, 'an unknown name runs nothing')
testhost.endScenes()
testhost.frames(1)

-- ---- load with one to three arguments ----

local one = proxy:createBTBReader()
check(one:load('screen'), 'load with the name')
eq(one:getOwner(), nil, 'no owner')
local two = proxy:createBTBReader()
check(two:load('screen.btbi', proxy), 'load with an owner')
eq(two:getOwner(), proxy, 'the owner')
local three = proxy:createBTBReader()
check(three:load('screen', proxy, {width = 100, height = 50}), 'load with an owner and a parent size')
eq(three:getAnimationManager():getRootContainerSize().width, 100, 'the parent size')
eq(checks.errorOf(three.load, three, 'screen', proxy, {width = 1, height = 1}, 5),
   'bt.BTBReader:load has wrong number of arguments: 4, was expecting 1\n', 'four arguments')
eq(proxy:createBTBReader():load('missing'), nil, 'a missing file loads nothing')
eq(checks.errorOf(manager.setCallFuncForLuaCallbackNamed, manager, 'x'),
   'bt.BTBAnimationManager:setCallFuncForLuaCallbackNamed has wrong number of arguments: 1, was expecting 2\n',
   'one argument')
eq(checks.errorOf(proxy.getNodeTypeName, proxy),
   ' bt.BTBProxy:getNodeTypeName has wrong number of arguments: 0, was expecting 1\n', 'no node')
proxy:release()
