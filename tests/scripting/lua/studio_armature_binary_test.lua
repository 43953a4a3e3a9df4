-- Armature data in the binary-JSON form from scripts: bts.ArmatureDataManager loads a ".slb" file
-- into the same definitions as the other forms, and a damaged file adds nothing.

local checks = require('checks')
local eq = checks.eq

testhost.writeFile('chars/knight.json', [[
{"armature_data": [{"strVersion": "1.2", "version": 1.2, "name": "knight", "bone_data": [
   {"name": "body", "display_data": [{"name": "body.png", "displayType": 0, "skin_data": [{"x": 2}]}]},
   {"name": "arm", "parent": "body", "display_data": [
     {"name": "arm.png", "displayType": 0, "skin_data": [{}]},
     {"name": "lance", "displayType": 1, "skin_data": [{}]}]}]}],
 "animation_data": [{"name": "knight", "mov_data": [
   {"name": "ride", "dr": 4, "lp": true, "mov_bone_data": [
     {"name": "body", "frame_data": [{"x": 1, "fi": 0}, {"x": 2, "fi": 4, "evt": "gallop"}]}]},
   {"name": "halt", "lp": false}]}],
 "texture_data": [{"name": "body", "width": 40, "height": 60}]}
]])
local binaryPath = testhost.writeBinaryJson('chars/knight.json', 'chars/knight.slb')

local manager = bts.ArmatureDataManager:getInstance()
manager:addArmatureFileInfo('chars/knight.slb')
local armature = manager:getArmatureData('knight')
eq(tolua.type(armature), 'bts.ArmatureData', 'the armature by name')
local arm = armature:getBoneData('arm')
eq(tolua.type(arm), 'bts.BoneData', 'a bone by name')
eq(tolua.type(arm:getDisplayData(1)), 'bts.ArmatureDisplayData', 'its second display shows an armature')
local animation = manager:getAnimationData('knight')
eq(animation:getMovementCount(), 2, 'two movements')
local ride = animation:getMovement('ride'):getMovementBoneData('body')
eq(tolua.type(ride:getFrameData(1)), 'bts.FrameData', 'both frames')
eq(ride:getFrameData(2), nil, 'no closing frame in a file of this version')
eq(tolua.type(manager:getTextureData('body')), 'bts.TextureData', 'the sub-texture')
manager:removeArmatureFileInfo('chars/knight.slb')
eq(manager:getArmatureData('knight'), nil, 'removed with its file')

-- The same file cut short is not a file: nothing of it is read.
local file = io.open(binaryPath, 'rb')
local image = file:read('*a')
file:close()
testhost.writeFile('chars/cut.slb', image:sub(1, #image - 7))
manager:addArmatureFileInfo('chars/cut.slb')
eq(manager:getArmatureData('knight'), nil, 'nothing of a cut file')
manager:removeArmatureFileInfo('chars/cut.slb')
