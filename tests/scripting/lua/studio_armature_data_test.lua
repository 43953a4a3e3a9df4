-- Armature definitions from scripts: bts.ArmatureDataManager loads an XML armature file, its
-- definitions are found by name, and removing the file leaves what a script retained whole while
-- a definition the script did not keep becomes unusable instead of being read after it is freed.

local checks = require('checks')
local eq, errorOf = checks.eq, checks.errorOf

testhost.writeFile('chars/hero.xml', [[
<skeleton name="hero" version="1.5">
  <armatures>
    <armature name="hero">
      <b name="body"><d name="body.png"/></b>
      <b name="arm" parent="body" z="2"><d name="arm.png"/><d name="sword" isArmature="1"/></b>
    </armature>
  </armatures>
  <animations>
    <animation name="hero">
      <mov name="walk" dr="3"><b name="body"><f x="1" dr="3" evt="step"/></b></mov>
      <mov name="idle" dr="1"><b name="body"><f dr="1"/></b></mov>
    </animation>
  </animations>
  <TextureAtlas><SubTexture name="body" width="40" height="60" pX="10" pY="30"/></TextureAtlas>
</skeleton>
]])

local manager = bts.ArmatureDataManager:getInstance()
eq(tolua.type(manager), 'bts.ArmatureDataManager', 'the process-wide manager')
eq(bts.ArmatureDataManager.addConfigFileRecord, nil, 'file records are the manager\'s own business')
manager:addArmatureFileInfo('chars/hero.xml')
eq(manager:isAutoLoadSpriteFile(), true, 'a one-path load loads the sheets the file lists')

local armature = manager:getArmatureData('hero')
eq(tolua.type(armature), 'bts.ArmatureData', 'the armature by name')
local arm = armature:getBoneData('arm')
eq(tolua.type(arm), 'bts.BoneData', 'a bone by name')
eq(tolua.type(arm:getDisplayData(1)), 'bts.ArmatureDisplayData', 'its second display shows an armature')
eq(arm:getDisplayData(7), nil, 'no display past the end')
local animation = manager:getAnimationData('hero')
eq(animation:getMovementCount(), 2, 'two movements')
local walk = animation:getMovement('walk'):getMovementBoneData('body')
eq(tolua.type(walk:getFrameData(1)), 'bts.FrameData', 'a closing frame follows the last')
eq(tolua.type(manager:getTextureData('body')), 'bts.TextureData', 'the sub-texture')

-- The script keeps the animation, not the armature.
animation:retain()
manager:removeArmatureFileInfo('chars/hero.xml')
testhost.drain()
collectgarbage()
eq(manager:getArmatureData('hero'), nil, 'the file\'s armature is gone from the manager')
eq(animation:getMovementCount(), 2, 'the retained animation is whole')
eq(tolua.type(animation:getMovement('idle')), 'bts.MovementData', 'and its movements with it')
animation:release()
checks.startsWith(errorOf(armature.getBoneData, armature, 'arm'),
   'bts.ArmatureData:getBoneData: the bts.ArmatureData it is called on was already released', 'the freed armature refuses calls')

-- Loaded again after the removal, the file is read again.
manager:addArmatureFileInfo('chars/hero.xml')
eq(tolua.type(manager:getArmatureData('hero')), 'bts.ArmatureData', 'read again')
manager:removeArmatureFileInfo('chars/hero.xml')
