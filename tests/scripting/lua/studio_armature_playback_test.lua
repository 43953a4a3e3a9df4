-- Armature playback from scripts: a movement index outside the armature's movements is logged
-- and ignored, a jump within a clip of one frame lands on its start, and a live armature keeps
-- playing after its file was removed from the data manager.

local checks = require('checks')
local eq = checks.eq

testhost.writeFile('chars/runner.xml', [[
<skeleton name="runner" version="1.5">
  <armatures>
    <armature name="runner">
      <b name="body"><d name="body.png"/></b>
      <b name="arm" parent="body" z="2"><d name="arm.png"/></b>
    </armature>
  </armatures>
  <animations>
    <animation name="runner">
      <mov name="walk" dr="3" lp="1"><b name="body"><f x="1" dr="2"/><f x="5" dr="1"/></b></mov>
      <mov name="idle" dr="1"><b name="body"><f x="7" dr="1"/></b></mov>
    </animation>
  </animations>
</skeleton>
]])

local manager = bts.ArmatureDataManager:getInstance()
manager:addArmatureFileInfo('chars/runner.xml')

local armature = bts.Armature:create('runner')
eq(tolua.type(armature), 'bts.Armature', 'an armature by name')
local animation = armature:getAnimation()
eq(animation:getMovementCount(), 2, 'two movements')

animation:playWithIndex(0)
eq(animation:getCurrentMovementID(), 'walk', 'the first movement by index')
for _, bad in ipairs({-1, 2, 99}) do
  eq(pcall(animation.playWithIndex, animation, bad), true, 'index ' .. bad .. ' raises nothing')
  eq(pcall(animation.playByIndex, animation, bad), true, 'nor through the older name')
  eq(animation:getCurrentMovementID(), 'walk', 'and plays nothing')
end

animation:play('idle', 0, 0)
animation:gotoAndPlay(0)
eq(animation:getProgress(), 0, 'a clip of one frame jumps to its start')

-- The script keeps the armature; the manager lets go of its definitions.
armature:retain()
manager:removeArmatureFileInfo('chars/runner.xml')
testhost.drain()
collectgarbage()
eq(manager:getArmatureData('runner'), nil, 'the definitions left the manager')
eq(tolua.type(armature:getArmatureData():getBoneData('arm')), 'bts.BoneData', 'the armature still reads its own')
animation:play('walk', 0, 1)
for _ = 1, 10 do armature:update(1 / 60) end
eq(animation:getCurrentMovementID(), 'walk', 'and plays on')
armature:release()
