-- Armature events in scripts: an animation's movement and frame events reach the script functions
-- set on it, in the order the armature plays them and with the values the script expects; an
-- asynchronous armature load reports its progress to a script function; a bone's ignore flag is
-- read and written; a bad movement index is ignored without a script error.

local checks = require('checks')
local eq, errorOf = checks.eq, checks.errorOf

local function walkerFile(name)
    return [[
<skeleton name="]] .. name .. [[" version="1.5">
  <armatures>
    <armature name="]] .. name .. [[">
      <b name="body"><d name="body.png"/></b>
      <b name="arm" parent="body" z="1"><d name="arm.png"/></b>
    </armature>
  </armatures>
  <animations>
    <animation name="]] .. name .. [[">
      <mov name="walk" dr="4" to="0" lp="1">
        <b name="body"><f x="0" dr="2" evt="step"/><f x="4" dr="2" evt="land"/></b>
      </mov>
      <mov name="swing" dr="3" to="0" lp="0">
        <b name="arm"><f x="0" dr="1"/><f x="2" dr="2" evt="hit"/></b>
      </mov>
    </animation>
  </animations>
</skeleton>
]]
end

testhost.writeFile('chars/walker.xml', walkerFile('walker'))
testhost.writeFile('chars/later.xml', walkerFile('later'))
testhost.writeFile('chars/sheetless.xml', walkerFile('sheetless'))

local manager = bts.ArmatureDataManager:getInstance()
-- ---- events of a playing armature ----
manager:addArmatureFileInfo('chars/walker.xml')
local armature = bts.Armature:create('walker')
eq(tolua.type(armature), 'bts.Armature', 'the armature by its data name')
testhost.runScene(armature)
testhost.frames(1)
local animation = armature:getAnimation()

-- What the functions heard, in order.
local heard = {}
local function movement(arm, kind, id)
    heard[#heard + 1] = string.format('movement %s %s %s %s', tolua.type(arm), type(kind), tostring(kind), id)
    eq(arm, armature, 'the event names the playing armature')
end
local function frame(bone, name, origin, current)
    heard[#heard + 1] = string.format('frame %s %s %s %s %s', tolua.type(bone), bone:getName(), name,
        type(origin) .. ' ' .. tostring(origin), type(current) .. ' ' .. tostring(current))
end

-- Only the function set last hears the events; a replaced function is let go (with the object it
-- was registered under).
local replaced = 0
local letGo = setmetatable({}, {__mode = 'k'})
local first = function() replaced = replaced + 1 end
letGo[first] = true
animation:setMovementEventCallFunc(first)
animation:setFrameEventCallFunc(first)
first = nil
animation:setMovementEventCallFunc(movement)
animation:setFrameEventCallFunc(frame)
testhost.drain()
collectgarbage()
collectgarbage()
eq(next(letGo), nil, 'the replaced function is no longer held')

-- "swing" plays once: its start, its one frame event, its end.
animation:play('swing', 0, 0)
testhost.frames(10)
eq(replaced, 0, 'a replaced function hears nothing')
eq(table.concat(heard, '\n'), table.concat({
    'movement bts.Armature number 0 swing',
    'frame bts.Bone arm hit number 1 number 1',
    'movement bts.Armature number 1 swing',
}, '\n'), 'a clip played once')

-- "walk" loops: each pass ends with a loop event. Within one frame the frame events come first,
-- then the movement events.
heard = {}
animation:play('walk', 0, 1)
testhost.frames(9)
eq(table.concat(heard, '\n'), table.concat({
    'frame bts.Bone body step number 0 number 0',
    'movement bts.Armature number 0 walk',
    'frame bts.Bone body land number 2 number 2',
    'movement bts.Armature number 2 walk',
    'frame bts.Bone body step number 0 number 0',
    'frame bts.Bone body land number 2 number 2',
    'movement bts.Armature number 2 walk',
    'frame bts.Bone body step number 0 number 0',
}, '\n'), 'a looping clip')

-- A function that raises is reported by the host; the armature plays on and the next event
-- arrives.
heard = {}
local raised = 0
animation:setFrameEventCallFunc(function() raised = raised + 1; error('from the handler') end)
testhost.frames(4)
assert(raised >= 1, 'the raising function was called')
assert(#heard >= 1, 'movement events go on after a frame handler raised')
-- Anything but a function sets a callback that calls nothing.
animation:setFrameEventCallFunc(42)
local before = raised
testhost.frames(4)
eq(raised, before, 'a number hears nothing')

eq(errorOf(animation.setMovementEventCallFunc, animation),
   "'setMovementEventCallFunc' function of ArmatureAnimation has wrong number of arguments: 0, was expecting 1\n",
   'movement callback count')
eq(errorOf(animation.setFrameEventCallFunc, animation, frame, frame),
   "'setFrameEventCallFunc' function of ArmatureAnimation has wrong number of arguments: 2, was expecting 1\n",
   'frame callback count')

-- A movement index the data lacks is ignored: no script error, the clip plays on.
animation:play('walk', 0, 1)
assert(pcall(animation.playWithIndex, animation, 7), 'a bad index raises no script error')
assert(pcall(animation.playWithIndexes, animation, {0, 9}), 'nor does one in a list')
eq(animation:getCurrentMovementID(), 'walk', 'the clip before plays on')

-- The bone's ignore flag.
local body = armature:getBone('body')
eq(body:getIgnoreMovementBoneData(), false, 'a new bone follows its movement data')
body:setIgnoreMovementBoneData(true)
eq(body:getIgnoreMovementBoneData(), true, 'set')
body:setIgnoreMovementBoneData(nil)
eq(body:getIgnoreMovementBoneData(), false, 'nil reads false')
eq(errorOf(body.setIgnoreMovementBoneData, body),
   "'setIgnoreMovementBoneData' function of Bone  has wrong number of arguments: 0, was expecting 1\n",
   'setter count')
eq(errorOf(body.getIgnoreMovementBoneData, body, true),
   "'getIgnoreMovementBoneData' function of Bone  has wrong number of arguments: 1, was expecting 0\n",
   'getter count')

-- A listener that gives its armature another animation, or builds the armature again, frees the
-- animation whose events it is hearing: that animation's other events go with it, and the armature
-- plays on with the new one.
for _, how in ipairs({'init', 'setAnimation'}) do
    local other = bts.Armature:create('walker')
    armature:getParent():addChild(other)
    local old = other:getAnimation()
    local events = {}
    -- At the second frame event, which comes in a frame's update (the first comes inside play).
    old:setFrameEventCallFunc(function(_, name)
        events[#events + 1] = name
        if name ~= 'land' then return end
        if how == 'init' then other:init('walker') else other:setAnimation(bts.ArmatureAnimation:create(other)) end
    end)
    old:setMovementEventCallFunc(function() events[#events + 1] = 'movement' end)
    old:play('walk', 0, 1)
    testhost.frames(6)
    eq(table.concat(events, ' '), 'step movement land', how .. ': the freed animation says nothing more')
    local new = other:getAnimation()
    new:setMovementEventCallFunc(function() events[#events + 1] = 'new movement' end)
    if how == 'init' then
        new:play('walk', 0, 1)
        testhost.frames(2)
        eq(events[#events], 'new movement', how .. ': the new animation plays')
    end
    other:removeFromParent()
end

-- ---- asynchronous loads ----
-- A file loaded before answers at once with the whole share; a new file answers on a later frame,
-- once its data is in the manager. Both forms, the file alone and the file with its own sheet.
local shares = {}
manager:addArmatureFileInfoAsync('chars/walker.xml', function(share) shares[#shares + 1] = share end)
eq(table.concat(shares, ' '), '1', 'a loaded file answers at once')
for _, case in ipairs({{'chars/later.xml'}, {'', '', 'chars/sheetless.xml'}}) do
    local file = case[#case]
    local name = file:match('chars/(%w+)%.xml')
    local heard
    local arguments = {unpack(case)}
    arguments[#arguments + 1] = function(share)
        heard = share
        eq(tolua.type(manager:getArmatureData(name)), 'bts.ArmatureData', name .. ' is there when the share arrives')
    end
    manager:addArmatureFileInfoAsync(unpack(arguments))
    eq(heard, nil, name .. ' answers on a later frame')
    assert(testhost.waitFor(function() return heard ~= nil end, 60), name .. ': the asynchronous load answered')
    eq(heard, 1, name .. ': one file queued, one done')
end
-- Anything but a function loads the file and calls nothing.
manager:addArmatureFileInfoAsync('chars/walker.xml', 'not a function')
eq(errorOf(manager.addArmatureFileInfoAsync, manager, 'a', 'b', print),
   "'addArmatureFileInfoAsync' function of ArmatureDataManager has wrong number of arguments: 3, was expecting 2\n",
   'async load count')
eq(errorOf(manager.addArmatureFileInfoAsync, manager),
   "'addArmatureFileInfoAsync' function of ArmatureDataManager has wrong number of arguments: 0, was expecting 2\n",
   'async load without arguments')

testhost.endScenes()
testhost.frames(1)
for _, file in ipairs({'walker', 'later', 'sheetless'}) do manager:removeArmatureFileInfo('chars/' .. file .. '.xml') end
