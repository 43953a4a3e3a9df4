-- Bone displays from scripts: display indexes outside a bone's list are logged and ignored, an
-- armature file whose armature shows itself builds once, a skin that a script keeps finds no
-- bone once its bone has gone, a display manager a script makes never outlives its bone, and a
-- node a script gives a bone runs with the armature and goes with its level.

local checks = require('checks')
local eq = checks.eq
local has = checks.has
local ok = checks.ok

local png = testhost.writePng('parts.png', 16, 16, 255, 0, 0, 255)
local frames = bt.SpriteFrameCache:getInstance()
frames:addSpriteFrame(bt.SpriteFrame:create(png, {x = 0, y = 0, width = 16, height = 16}), 'body.png')
frames:addSpriteFrame(bt.SpriteFrame:create(png, {x = 0, y = 0, width = 8, height = 8}), 'arm.png')

testhost.writeFile('chars/guard.xml', [[
<skeleton name="guard" version="1.5">
  <armatures>
    <armature name="guard">
      <b name="body"><d name="body.png"/></b>
      <b name="arm" parent="body"><d name="arm.png"/><d name="guard" isArmature="1"/></b>
    </armature>
  </armatures>
  <animations>
    <animation name="guard">
      <mov name="stand" dr="1"><b name="body"><f dI="0" dr="1"/></b><b name="arm"><f dI="0" dr="1"/></b></mov>
    </animation>
  </animations>
  <TextureAtlas name="guard" width="16" height="16">
    <SubTexture name="arm" x="0" y="0" width="8" height="8">
      <con><con_vt x="0" y="0"/><con_vt x="8" y="0"/><con_vt x="4" y="8"/></con>
    </SubTexture>
  </TextureAtlas>
</skeleton>
]])
local manager = bts.ArmatureDataManager:getInstance()
manager:addArmatureFileInfo('chars/guard.xml')

-- The arm's second display names the guard itself: it is left empty instead of built for ever.
local guard = bts.Armature:create('guard')
eq(tolua.type(guard), 'bts.Armature', 'an armature that shows itself is made')
has(testhost.log(), "armature 'guard' is not shown inside itself", 'and says why its display is empty')
local arm = guard:getBone('arm')
local displays = arm:getDisplayManager()
eq(displays:getCurrentDisplayIndex(), 0, 'the arm shows its sprite')
eq(arm:getDisplayRenderNodeType(), 0, 'a sprite display')

for _, bad in ipairs({2, 99}) do
  eq(pcall(arm.changeDisplayWithIndex, arm, bad, false), true, 'display ' .. bad .. ' raises nothing')
  eq(displays:getCurrentDisplayIndex(), 0, 'and changes nothing')
  eq(pcall(displays.removeDisplay, displays, bad), true, 'nor does removing it')
end
eq(displays:getDisplayEntry(1) ~= nil, true, 'both displays stay')
eq(displays:getDisplayEntry(2), nil, 'and there is no third')
has(testhost.log(), 'warning: DisplayManager: no display 99 to show', 'the bad index is logged')
arm:changeDisplayWithIndex(1, false)
eq(arm:getDisplayRenderNodeType(), 3, 'the empty armature display shows nothing')
arm:changeDisplayWithIndex(0, false)

-- The script keeps the arm's skin; the armature lets the arm go.
local skin = arm:getDisplayRenderNode()
eq(tolua.type(skin), 'bts.Skin', 'the sprite display is a skin')
local detector = arm:getColliderDetector()
eq(tolua.type(detector), 'bts.ColliderDetector', 'with the texture contour as its detector')
skin:retain()
guard:removeBone(arm, true)
arm = nil
testhost.drain()
collectgarbage()
eq(skin:getBone(), nil, 'the kept skin has no bone')
skin:updateTransform()
skin:release()

-- A display manager a script makes for a bone keeps that bone while the script keeps the manager.
local loose = bts.Bone:create('loose')
local kept = bts.DisplayManager:create(loose)
kept:retain()
loose = nil
testhost.drain()
collectgarbage()
eq(kept:getBone():getName(), 'loose', 'the kept manager still has its bone')
kept:addDisplay(bt.Sprite:create(), 0)
kept:changeDisplayWithIndex(0, false)
eq(kept:getCurrentDisplayIndex(), 0, 'and shows a display for it')
kept:release()
manager:removeArmatureFileInfo('chars/guard.xml')

-- A node the script gives a bone, with an action that never ends: it runs while the armature's
-- level runs, hears its events with the bone (its handler using the bone and the armature), and
-- goes with the level instead of living on by its action, one node a level.
testhost.writeFile('chars/knight.xml', [[
<skeleton name="knight" version="1.5">
  <armatures>
    <armature name="knight"><b name="body"><d name="body.png"/></b></armature>
  </armatures>
  <animations>
    <animation name="knight">
      <mov name="stand" dr="1"><b name="body"><f dI="0" dr="1"/></b></mov>
    </animation>
  </animations>
</skeleton>
]])
manager:addArmatureFileInfo('chars/knight.xml')
local levels = {}
for level = 1, 3 do
  local knight = bts.Armature:create('knight')
  local body = knight:getBone('body')
  local shown = bt.Node:create()
  shown:runAction(bt.RepeatForever:create(bt.RotateBy:create(1, 90)))
  local heard = {}
  shown:registerScriptHandler(function(event)
    heard[#heard + 1] = event
    eq(knight:getBone('body'), body, 'level ' .. level .. ': the handler finds the bone in its armature')
    body:getDisplayManager():getCurrentDisplayIndex()
  end)
  body:addDisplay(shown, 1)
  body:changeDisplayWithIndex(1, true)
  knight:getAnimation():play('stand')
  testhost.runScene(knight)
  testhost.frames(10)
  eq(shown:isRunning(), true, 'level ' .. level .. ': the node runs with its level')
  ok(shown:getRotation() > 0, 'level ' .. level .. ': its action turns it')
  levels[level] = {shown = shown, heard = heard}
  if level > 1 then
    local last = levels[level - 1]
    eq(table.concat(last.heard, ' '), 'enter enterTransitionFinish exitTransitionStart exit cleanup',
       'level ' .. (level - 1) .. ': the node heard the level come and go')
    eq(pcall(last.shown.getTag, last.shown), false, 'level ' .. (level - 1) .. ': the node went with it')
  end
end
testhost.endScenes()
-- The scene goes at the first frame's switch, and the node's cleanup at the end of the next step.
testhost.frames(2)
eq(pcall(levels[3].shown.getTag, levels[3].shown), false, 'the last level\'s node went with the scene')

-- The node's handlers change the bone or the armature while the bone enters, leaves or is cleaned
-- up: the bone goes on with what is left, and no node outlives the level.
local changes = {
  {'enter', 'the armature taken off the stage', function(knight) knight:removeFromParent() end},
  {'enter', 'the node replaced', function(_, body) body:addDisplay(bt.Node:create(), 1) end},
  {'exit', 'its display removed', function(_, body) body:removeDisplay(1) end},
  {'exit', 'the bone built anew', function(_, body) body:setBoneData(body:getBoneData()) end},
  {'cleanup', 'a node given in its place', function(_, body) body:addDisplay(bt.Node:create(), 1) end},
}
for _, change in ipairs(changes) do
  local when, what, act = change[1], change[2], change[3]
  local knight = bts.Armature:create('knight')
  local body = knight:getBone('body')
  local shown = bt.Node:create()
  shown:runAction(bt.RepeatForever:create(bt.RotateBy:create(1, 90)))
  local done = false
  shown:registerScriptHandler(function(event)
    if event == when and not done then done = true; act(knight, body) end
  end)
  body:addDisplay(shown, 1)
  body:changeDisplayWithIndex(1, true)
  testhost.runScene(knight)
  testhost.frames(2)
  testhost.endScenes()
  testhost.frames(2)
  eq(done, true, what .. ' on ' .. when .. ': the handler ran')
  eq(pcall(shown.getTag, shown), false, what .. ' on ' .. when .. ': the node went')
end
manager:removeArmatureFileInfo('chars/knight.xml')
