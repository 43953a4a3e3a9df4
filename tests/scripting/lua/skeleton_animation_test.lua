-- A skeleton animation node made, played and heard from a script: "sp.SkeletonAnimation" with its
-- four event handlers, its argument-list functions and their errors.

local checks = require('checks')
local eq = checks.eq

local function check(condition, what)
    if not condition then error(what, 2) end
end

-- A white 16 x 16 page; "walk" moves the root 100 to the right in one second and fires "step" half
-- way; "idle" lasts half a second.
testhost.writePng('white.png', 16, 16, 255, 255, 255, 255)
testhost.writeFile('white.atlas', 'page 16 16 white.png\nregion 0 0 16 16 0 white\n')
testhost.writeFile('walker.json', [[{
  "bones": [{"name": "root"}],
  "slots": [{"name": "body", "bone": "root", "attachment": "body"}],
  "skins": {"default": {"body": {"body": {"path": "white", "width": 40, "height": 40}}}},
  "events": {"step": {"int": 7, "float": 1.5, "string": "left"}},
  "animations": {
    "walk": {"bones": {"root": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 100, "y": 0}]}},
             "events": [{"time": 0.5, "name": "step"}]},
    "idle": {"bones": {"root": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 0}]}}}
  }
}]])

-- ---- create ----
local node = sp.SkeletonAnimation:create('walker.json', 'white.atlas')
check(node, 'a node from the files')
eq(tolua.type(node), 'sp.SkeletonAnimation', 'pushed as the script class')
check(sp.SkeletonAnimation:create('walker.json', 'white.atlas', 0.5), 'a node with a scale')
eq(checks.errorOf(sp.SkeletonAnimation.create, sp.SkeletonAnimation, 'walker.json'),
   "'createWithFile' function of SkeletonAnimation has wrong number of arguments: 1, was expecting 2\n",
   'one file name only')

-- ---- handlers ----
local heard = {}
local function listen(event) heard[#heard + 1] = event end
for eventType = 0, 3 do node:registerSpineEventHandler(listen, eventType) end
checks.startsWith(checks.errorOf(node.registerSpineEventHandler, node, 'listen', 0),
   "error in function 'registerSpineEventHandler'.", 'a string in place of the function')
-- A type without a listener registers nothing.
node:registerSpineEventHandler(function() error('type 7 has no events') end, 7)
-- Nor does one no whole number holds, and unregistering one is no error.
local other = sp.SkeletonAnimation:create('walker.json', 'white.atlas')
for _, outside in ipairs({1e300, -1e300, math.huge}) do
    node:registerSpineEventHandler(function() error('no events of this type') end, outside)
end
for _, outside in ipairs({1e300, -1e300, 0 / 0, math.huge}) do other:unregisterSpineEventHandler(outside) end

node:setPosition(480, 320)
testhost.runScene(node)
testhost.frames(1)
eq(node:setAnimation(0, 'walk', false), node, 'setAnimation answers the node')
eq(node:addAnimation(0, 'idle', false), node, 'addAnimation answers the node')
testhost.frames(100)

local kinds = {}
for i, event in ipairs(heard) do kinds[i] = event.type end
eq(table.concat(kinds, ' '), 'start event complete end start complete end', 'the events in order')

eq(heard[1].trackIndex, 0, 'start: the track')
eq(heard[1].animation, 'walk', 'start: the current animation')
eq(heard[1].loopCount, 0, 'start: no loop count')
eq(heard[1].eventData, nil, 'start: no event data')

local step = heard[2]
eq(step.animation, 'walk', 'event: the animation')
eq(step.eventData.name, 'step', 'event: its name')
eq(step.eventData.intValue, 7, 'event: its integer')
checks.near(step.eventData.floatValue, 1.5, 'event: its number')
eq(step.eventData.stringValue, 'left', 'event: its text')
eq(step.loopCount, 0, 'event: no loop count')

eq(heard[3].loopCount, 1, 'complete: the loop count')
eq(heard[4].eventData, nil, 'end: no event data')
eq(heard[5].animation, 'idle', 'the queued animation started')

-- ---- unregistering ----
-- Type 7 removes the start handler; complete goes by its own type.
node:unregisterSpineEventHandler(7)
node:unregisterSpineEventHandler(2)
heard = {}
node:setAnimation(1, 'idle', true)
testhost.frames(40)
for _, event in ipairs(heard) do
    check(event.type ~= 'start' and event.type ~= 'complete', 'no handler left for ' .. event.type)
end

-- ---- argument-list forms ----
eq(checks.errorOf(node.setAnimation, node, 0, 'walk'),
   'setAnimation has wrong number of arguments: 2, was expecting 3 \n', 'setAnimation without loop')
eq(checks.errorOf(node.addAnimation, node, 0),
   'addAnimation has wrong number of arguments: 1, was expecting 3 \n', 'addAnimation with a track only')
eq(node:setAnimation(0, 'nothing', true), node, 'an unknown name still answers the node')
check(testhost.log():find('Spine: Animation not found: nothing', 1, true), 'and is logged')

node:setBlendFunc(770, 1)
local blend = node:getBlendFunc()
eq(blend.src, 770, 'blend source from two numbers')
eq(blend.dst, 1, 'blend destination from two numbers')
node:setBlendFunc({src = 1, dst = 771})
eq(node:getBlendFunc().dst, 771, 'blend function from one table')

testhost.endScenes()
testhost.frames(1)
