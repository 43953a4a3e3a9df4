-- Bone displays from scripts: display indexes outside a bone's list are logged and ignored, an
-- armature file whose armature shows itself builds once, a skin that a script keeps finds no
-- bone once its bone has gone, and a display manager a script makes never outlives its bone.

local checks = require('checks')
local eq = checks.eq
local has = checks.has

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
