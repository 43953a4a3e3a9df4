-- A display node that moves between bones: a hat the game keeps across levels and gives to each
-- level's robot, and one moved from a robot to another within a level. The bone that shows it runs
-- it with its actions, whatever became of the robot that showed it before; a node is in one bone's
-- list at a time, and it hears each of its node events as any node does, its cleanup once, when
-- no bone takes it any more.

local checks = require('checks')
local eq = checks.eq
local ok = checks.ok

local director = bt.Director:getInstance()

-- A robot of one bone, in a scene of its own or in the one given.
local function robot(scene)
  scene = scene or bt.Scene:create()
  local armature = bts.Armature:create()
  local head = bts.Bone:create('head')
  armature:addBone(head, '')
  scene:addChild(armature)
  return scene, head, armature
end

local function give(hat, head)
  head:addDisplay(hat, 0)
  head:changeDisplayWithIndex(0, true)
end

-- A turning hat the game keeps, and what it hears.
local function turningHat()
  local hat = bt.Node:create()
  hat:retain()
  hat:runAction(bt.RepeatForever:create(bt.RotateBy:create(1, 90)))
  local heard = {}
  hat:registerScriptHandler(function(event) heard[#heard + 1] = event end)
  return hat, heard
end

local moved = 'enter enterTransitionFinish exitTransitionStart exit enter enterTransitionFinish'
-- Taken from level 1's robot while the fade leaves level 1: it heard that its exit transition
-- began with level 1, and hears it again as it is taken out, as a child taken from level 1 then
-- would.
local movedInTheFade = 'enter enterTransitionFinish exitTransitionStart exitTransitionStart exit enter '
    .. 'enterTransitionFinish'

-- The hat still turns: running at frames 60 and 70 of the level, turned since frame 10 and between.
local function turnsOn(what, hat, turnedAt10)
  testhost.frames(60 - 20)
  eq(hat:isRunning(), true, what .. ': the hat runs at frame 60')
  local at60 = hat:getRotation()
  ok(at60 > turnedAt10, what .. ': the hat turned since frame 10')
  testhost.frames(10)
  eq(hat:isRunning(), true, what .. ': the hat runs at frame 70')
  ok(hat:getRotation() > at60, what .. ': and goes on turning')
end

-- The game ends the last level: the hat leaves with it and hears its cleanup once.
local function endsWithTheLevel(what, hat, heard, before)
  testhost.endScenes()
  testhost.frames(3)
  eq(table.concat(heard, ' '), before .. ' exitTransitionStart exit cleanup', what .. ': the hat\'s events')
  eq(hat:getNumberOfRunningActions(), 0, what .. ': its action went with its cleanup')
  hat:release()
end

-- Kept across levels: level 2 replaces level 1 through a fade or at once; the game gives level 2's
-- robot the hat before the switch or from level 2's enter handler.
local function fade(level) director:replaceScene(bt.TransitionFade:create(0.5, level)) end
local function plain(level) director:replaceScene(level) end
local switches = {
  {'a fade', false, fade, moved},
  {'a plain switch', false, plain, moved},
  {'a plain switch, given on enter', true, plain, moved},
  {'a fade, given on enter', true, fade, movedInTheFade},
}
for _, switch in ipairs(switches) do
  local what, onEnter, replace, events = switch[1], switch[2], switch[3], switch[4]
  local hat, heard = turningHat()
  local level1, head1 = robot()
  give(hat, head1)
  director:replaceScene(level1)
  testhost.frames(10)
  local turnedAt10 = hat:getRotation()
  testhost.frames(10)
  local level2, head2 = robot()
  if onEnter then
    level2:registerScriptHandler(function(event)
      if event == 'enter' then give(hat, head2) end
    end)
  else
    give(hat, head2)
  end
  replace(level2)
  turnsOn(what, hat, turnedAt10)
  eq(table.concat(heard, ' '), events, what .. ': the hat left level 1\'s robot and runs with level 2\'s')
  endsWithTheLevel(what, hat, heard, events)
end

-- The game keeps the robot too, and puts it in level 2 from level 2's enter handler, after level 1
-- was cleaned up: its bone shows the hat again, which keeps turning.
do
  local what = 'a robot kept across levels'
  local hat, heard = turningHat()
  local level1, head, armature = robot()
  armature:retain()
  give(hat, head)
  director:replaceScene(level1)
  testhost.frames(10)
  local turnedAt10 = hat:getRotation()
  testhost.frames(10)
  local level2 = bt.Scene:create()
  level2:registerScriptHandler(function(event)
    if event == 'enter' then
      armature:removeFromParent()
      level2:addChild(armature)
    end
  end)
  director:replaceScene(level2)
  turnsOn(what, hat, turnedAt10)
  eq(table.concat(heard, ' '), moved, what .. ': the hat left with level 1 and came back with its robot')
  armature:release()
  endsWithTheLevel(what, hat, heard, moved)
end

-- Moved within a level, from robot 1 to robot 2, which then leaves the level (cleaned up): given
-- to robot 2 as it is, or first removed from robot 1.
for _, how in ipairs({'given', 'removed and given'}) do
  local hat, heard = turningHat()
  local level, head1, robot1 = robot()
  local _, head2 = robot(level)
  give(hat, head1)
  director:replaceScene(level)
  testhost.frames(10)
  local turnedAt10 = hat:getRotation()
  testhost.frames(10)
  if how == 'removed and given' then head1:removeDisplay(0) end
  give(hat, head2)
  eq(head1:getDisplayRenderNode(), nil, how .. ': robot 1 no longer shows the hat')
  robot1:removeFromParent()
  turnsOn(how, hat, turnedAt10)
  eq(table.concat(heard, ' '), moved, how .. ': the hat moved to robot 2')
  endsWithTheLevel(how, hat, heard, moved)
end

-- A hat that robot 1's bone really lets go of exits at once and is cleaned up once, at the end of
-- the next step, its action with it; a hat no one keeps is freed then.
for _, kept in ipairs({true, false}) do
  local what = kept and 'a hat the game keeps' or 'a hat no one keeps'
  local hat, heard = turningHat()
  local level, head = robot()
  give(hat, head)
  director:replaceScene(level)
  testhost.frames(10)
  if not kept then hat:release() end
  head:removeDisplay(0)
  eq(table.concat(heard, ' '), 'enter enterTransitionFinish exitTransitionStart exit',
     what .. ': it exits at once')
  testhost.frames(1)
  eq(table.concat(heard, ' '), 'enter enterTransitionFinish exitTransitionStart exit cleanup',
     what .. ': and is cleaned up at the end of the step')
  if kept then
    eq(hat:getNumberOfRunningActions(), 0, what .. ': its action went with its cleanup')
    testhost.endScenes()
    testhost.frames(3)
    eq(#heard, 5, what .. ': it hears nothing when the level goes')
    hat:release()
  else
    testhost.drain()
    eq(pcall(hat.getTag, hat), false, what .. ': it is freed')
  end
end
