-- What a script gets for a file it names that is not there: nil from every loader, and one warning
-- (standard error, led by "warning: ") naming the file as the script gave it.

local checks = require('checks')
local eq = checks.eq
local has = checks.has

-- What the call logged, and its answers.
local function logged(f)
    local before = #testhost.log()
    local ok, result = pcall(f)
    return testhost.log():sub(before + 1), ok, result
end

local function count(text, needle)
    local n, from = 0, 1
    while true do
        local at = text:find(needle, from, true)
        if not at then return n end
        n, from = n + 1, at + #needle
    end
end

-- Each loader with a name no search path holds: nil, and exactly one line naming the file.
testhost.writePng('white.png', 16, 16, 255, 255, 255, 255)
testhost.writeFile('white.atlas', 'page 16 16 white.png\nregion 0 0 16 16 0 white\n')
testhost.writeFile('bones.json', '{"bones": [{"name": "root"}]}')
testhost.writeFile('plain.fsh', 'void main() { gl_FragColor = vec4(1.0); }\n')
local files = bt.FileUtils:getInstance()
local cases = {
    {'Label', 'fonts/nope.ttf', function() return bt.Label:createWithTTF('x', 'fonts/nope.ttf', 20) end},
    {'Label', 'fonts/nope2.ttf', function()
        return bt.Label:createWithTTF({fontFilePath = 'fonts/nope2.ttf', fontSize = 20}, 'x') end},
    {'bitmap font', 'fonts/nope.fnt', function() return bt.Label:createWithBMFont('fonts/nope.fnt', 'x') end},
    {'Sprite3D', 'nope.c3b', function() return bt.Sprite3D:create('nope.c3b') end},
    {'TMXMapInfo', 'nope.tmx', function() return bt.TMXTiledMap:create('nope.tmx') end},
    {'ParticleSystem', 'nope.plist', function() return bt.ParticleSystemQuad:create('nope.plist') end},
    {'PUParticleSystem3D', 'nope.pu', function() return bt.PUParticleSystem3D:create('nope.pu') end},
    {'StudioLoader', 'nope.slb', function() return bt.StudioLoader:createNode('nope.slb') end},
    {'StudioLoader', 'ui/nope.json', function() return bt.StudioLoader:createNode('ui/nope.json') end},
    {'Spine', 'nope.atlas', function() return sp.SkeletonAnimation:create('bones.json', 'nope.atlas', 1) end},
    {'Spine', 'nope.json', function() return sp.SkeletonAnimation:create('nope.json', 'white.atlas') end},
    {'BTBReader', 'nope.btbi', function() return bt.BTBProxy:create():createBTBReader():load('nope.btbi') end},
    {'BTBReader', 'screens/nope.btbi', function()
        return bt.BTBProxy:create():createBTBReader():load('screens/nope') end},
    {'TileMapAtlas', 'nope.tga', function() return bt.TileMapAtlas:create('white.png', 'nope.tga', 16, 16) end},
    {'SceneReader', 'scenes/nope.json', function()
        return bts.SceneReader:getInstance():createNodeWithSceneFile('scenes/nope.json') end},
    {'GLProgram', 'shaders/nope.vsh', function()
        return bt.GLProgram:createWithFilenames('shaders/nope.vsh', 'plain.fsh') end},
    {'Image', 'nope.png', function() return bt.Image:new():initWithImageFile('nope.png') or nil end},
    {'FileUtils', 'nope.txt', function()
        local text = files:getStringFromFile('nope.txt')
        return text ~= '' and text or nil end},
    {'FileUtils', 'nope.plist', function() return next(files:getValueMapFromFile('nope.plist')) end},
}
for _, case in ipairs(cases) do
    local loader, name, load = case[1], case[2], case[3]
    local text, ok, result = logged(load)
    local what = loader .. ' ' .. name
    eq(ok, true, what .. ' answers without an error')
    eq(result, nil, what .. ' answers nil')
    has(text, 'warning: ' .. loader .. ': cannot find "' .. name .. '" in any search path\n', what .. ' warning')
    eq(count(text, name), 1, what .. ': the file is named once in ' .. text)
end

-- An absolute name is not searched for: the warning names it alone, and it is all that is said (a
-- texture that is not there is not one that "cannot decode").
local absent = testhost.scratchPath() .. 'absent/'
local textures = bt.Director:getInstance():getTextureCache()
local absoluteCases = {
    {'Sprite3D', absent .. 'nope.c3b', function(name) return bt.Sprite3D:create(name) end},
    {'TextureCache', absent .. 'avatar.png', function(name) return bt.Sprite:create(name) end},
    {'TextureCache', absent .. 't.png', function(name) return textures:addImage(name) end},
    {'Image', absent .. 'i.png', function(name) return bt.Image:new():initWithImageFile(name) or nil end},
}
for _, case in ipairs(absoluteCases) do
    local loader, name, load = case[1], case[2], case[3]
    local text, ok, result = logged(function() return load(name) end)
    eq(ok, true, name .. ' answers without an error')
    eq(result, nil, name .. ' answers nil')
    eq(text, 'warning: ' .. loader .. ': cannot find "' .. name .. '"\n', name .. ' warning')
end

-- A model's texture is looked for beside the model, by full path: the same warning, and the model
-- still loads. A texture that is there and is no image is said not to decode, as a warning.
testhost.writeFile('models/box.obj',
    'mtllib box.mtl\nusemtl skin\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n')
testhost.writeFile('models/box.mtl', 'newmtl skin\nmap_Kd skin.png\n')
local text, _, result = logged(function() return bt.Sprite3D:create('models/box.obj') end)
checks.ok(result ~= nil, 'the model loads without its texture')
eq(text, 'warning: TextureCache: cannot find "' .. testhost.scratchPath() .. 'models/skin.png"\n', 'model texture')
local garbage = testhost.writeFile('garbage.png', 'not an image')
text, _, result = logged(function() return bt.Sprite:create('garbage.png') end)
eq(result, nil, 'an undecodable texture answers nil')
has(text, 'warning: TextureCache: cannot decode "' .. garbage .. '": it is in an unknown image format\n',
    'undecodable texture warning')

-- A map whose tileset file is missing: the map is nil and the warning names the tileset's path.
testhost.writeFile('maps/island.tmx', [[<?xml version="1.0"?>
<map version="1.0" orientation="orthogonal" width="1" height="1" tilewidth="16" tileheight="16">
 <tileset firstgid="1" source="lost.tsx"/>
</map>]])
text, _, result = logged(function() return bt.TMXTiledMap:create('maps/island.tmx') end)
eq(result, nil, 'map with a missing tileset answers nil')
has(text, 'warning: TMXMapInfo: cannot find "', 'tileset warning')
has(text, 'maps/lost.tsx"\n', 'tileset warning names the tileset')

-- A module that is nowhere: the error lists, in Lua's own form, the script folders of the search
-- paths it tried besides the interpreter's paths; a relative search path is a folder of the bundle.
local files = bt.FileUtils:getInstance()
local searchPaths = files:getSearchPaths()
files:addSearchPath('scripts/')
local ok, err = pcall(require, 'nowhere.mod')
eq(ok, false, 'require of a missing module fails')
has(err, "module 'nowhere.mod' not found:", 'require message')
has(err, "\n\tno file '" .. testhost.scratchPath() .. "nowhere/mod.luac'", 'the scratch folder is listed')
checks.ok(err:find("\n\tno file '/[^'\n]*/scripts/nowhere/mod%.lua'"), 'the bundle folder is listed in ' .. err)
for _, folder in ipairs(files:getSearchPaths()) do
    if folder:sub(1, 1) == '/' then
        has(err, "\n\tno file '" .. folder .. "nowhere/mod.luac'", 'search path ' .. folder)
    end
end
files:setSearchPaths(searchPaths)

-- The loaders a game reaches through a cache or an engine name the missing file the same way, and
-- keep their own answers: no sprite, no armature data, no audio id, the simple engine's refused id.
local audio = btexp.AudioEngine
local simple = bt.SimpleAudioEngine:getInstance()
local engineCases = {
    {'TextureCache', 'nope.png', function() return bt.Sprite:create('nope.png') end, nil},
    {'ArmatureDataManager', 'armatures/nope.json', function()
        bts.ArmatureDataManager:getInstance():addArmatureFileInfo('armatures/nope.json')
        return bts.ArmatureDataManager:getInstance():getArmatureDatas()['nope'] end, nil},
    {'AudioEngine', 'sounds/nope.wav', function() return audio:play2d('sounds/nope.wav') end, -1},
    {'SimpleAudioEngine', 'sounds/nope2.wav', function() return simple:playEffect('sounds/nope2.wav') end,
        267312043},
    {'SimpleAudioEngine', 'sounds/nope3.mp3', function() simple:playBackgroundMusic('sounds/nope3.mp3') end, nil},
    {'AnimationCache', 'anims/nope.plist', function()
        bt.AnimationCache:getInstance():addAnimationsWithFile('anims/nope.plist') end, nil},
    {'ActionTimelineCache', 'timelines/nope.json', function()
        return bts.ActionTimelineCache:getInstance():createAction('timelines/nope.json') end, nil},
    {'ActionTimelineCache', 'timelines/nope.slb', function() return bt.StudioLoader:createTimeline('timelines/nope.slb') end,
        nil},
}
for _, case in ipairs(engineCases) do
    local loader, name, load, expected = case[1], case[2], case[3], case[4]
    local text, ok, result = logged(load)
    local what = loader .. ' ' .. name
    eq(ok, true, what .. ' answers without an error')
    eq(result, expected, what .. ' answer')
    has(text, 'warning: ' .. loader .. ': cannot find "' .. name .. '" in any search path\n', what .. ' warning')
    eq(count(text, 'warning: '), 1, what .. ': one warning in ' .. text)
end

-- An armature's sprite sheet that is not there is named, and so is its image when that is missing
-- too; nothing else is said, and nothing is read under an empty name.
testhost.writeFile('armatures/bare.json',
    '{"armature_data":[],"animation_data":[],"texture_data":[],"config_file_path":[]}')
local manager = bts.ArmatureDataManager:getInstance()
local sheetCases = {
    {'white.png', 'sheets/nope.plist', {'sheets/nope.plist'}},
    {'sheets/gone.png', 'sheets/gone.plist', {'sheets/gone.plist', 'sheets/gone.png'}},
}
for _, case in ipairs(sheetCases) do
    local text = logged(function() manager:addArmatureFileInfo(case[1], case[2], 'armatures/bare.json') end)
    for _, name in ipairs(case[3]) do
        has(text, 'warning: ArmatureDataManager: cannot find "' .. name .. '" in any search path\n', name)
        eq(count(text, name), 1, name .. ' is named once in ' .. text)
    end
    eq(count(text, 'warning: '), #case[3], case[2] .. ': one warning for each missing file in ' .. text)
    eq(count(text, '\n'), #case[3], case[2] .. ': only the warnings in ' .. text)
end

-- Names a script misspells, and files its layouts name: each mistake is one warning on standard
-- error naming what is missing, also when the script repeats it (as it may every frame), and no
-- line on standard output names it. Each case runs its call twice and lists the warnings expected
-- and the names that only they may mention.
local function lines(text)
    local found = {}
    for line in text:gmatch('[^\n]*\n') do found[#found + 1] = line end
    return found
end

testhost.writeFile('msg/pause.sld', [[<GameFile>
  <PropertyGroup Name="pause" Type="Node" ID="msg-pause" Version="3.10.0.0"/>
  <Content ctype="GameProjectContent">
    <Content>
      <Animation Duration="4" Speed="1.0000">
        <Timeline ActionTag="20" Property="Alpha">
          <IntFrame FrameIndex="0" Value="0"/>
          <IntFrame FrameIndex="4" Value="255"/>
        </Timeline>
      </Animation>
      <AnimationList>
        <AnimationInfo Name="open" StartIndex="0" EndIndex="4"/>
      </AnimationList>
      <ObjectData Name="root" Tag="1" ctype="GameNodeObjectData">
        <Size X="480.0000" Y="320.0000"/>
        <Children>
          <AbstractNodeData Name="go" ActionTag="20" Tag="2" ButtonText="Go" FontSize="14" ctype="ButtonObjectData">
            <Size X="80.0000" Y="40.0000"/>
            <NormalFileData Type="Normal" Path="msg/gone-button.png" Plist=""/>
          </AbstractNodeData>
          <AbstractNodeData Name="heading" ActionTag="21" Tag="3" LabelText="Paused" FontSize="20" ctype="TextObjectData">
            <FontResource Type="Normal" Path="msg/gone-heading.ttf" Plist=""/>
          </AbstractNodeData>
        </Children>
      </ObjectData>
    </Content>
  </Content>
</GameFile>]])
local pauseLayout = testhost.convertLayout('msg/pause.sld', 'msg-pause.slb')

testhost.writeFile('msg/runner.xml', [[
<skeleton name="msg-runner" version="1.5">
  <armatures><armature name="msg-runner"><b name="body"/></armature></armatures>
  <animations>
    <animation name="msg-runner"><mov name="walk" dr="2" lp="1"><b name="body"><f x="1" dr="2"/></b></mov></animation>
  </animations>
</skeleton>
]])
local armatures = bts.ArmatureDataManager:getInstance()
-- The file of the earlier case is missing: while it is, an armature not found by name is put down to it.
armatures:removeArmatureFileInfo('armatures/nope.json')
armatures:addArmatureFileInfo('msg/runner.xml')
local runner = bts.Armature:create('msg-runner')
local skeleton = sp.SkeletonAnimation:create('bones.json', 'white.atlas', 1)
local sprite = bt.Sprite:create('white.png')
testhost.writeFile('msg/sheet.plist', [[<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>frames</key><dict>
    <key>msg-dot.png</key><dict><key>frame</key><string>{{0,0},{4,4}}</string>
      <key>offset</key><string>{0,0}</string><key>rotated</key><false/>
      <key>sourceColorRect</key><string>{{0,0},{4,4}}</string><key>sourceSize</key><string>{4,4}</string></dict>
  </dict>
  <key>metadata</key><dict><key>format</key><integer>2</integer>
    <key>textureFileName</key><string>gone-sheet.png</string></dict>
</dict></plist>]])

local function missingFile(loader, name)
    return 'warning: ' .. loader .. ': cannot find "' .. name .. '" in any search path\n'
end
local mistakes = {
    {'a text font file', function() return btui.Text:create('x', 'fonts/msg-text.ttf', 20) ~= nil end, true,
        {missingFile('Text', 'fonts/msg-text.ttf')}, {'msg-text'}},
    {'a button title font file', function() btui.Button:create():setTitleFontName('fonts/msg-title.ttf') end, nil,
        {missingFile('Button', 'fonts/msg-title.ttf')}, {'msg-title'}},
    {'a sprite frame name', function()
        sprite:setSpriteFrame('msg-frame.png')
        return bt.Sprite:createWithSpriteFrameName('msg-frame.png') end, nil,
        {'warning: Sprite: no sprite frame named "msg-frame.png"\n'}, {'msg-frame'}},
    {'a 3D animation name', function() return bt.Animation3D:create(testhost.writeModel('arm.c3b'), 'msg-wve') end,
        nil, {'warning: Animation3D: no animation named "msg-wve" in "' .. testhost.scratchPath() .. 'arm.c3b"\n'}, {'msg-wve'}},
    {"a layout's image and font files", function() return bt.StudioLoader:createNode(pauseLayout) ~= nil end, true,
        {missingFile('StudioLoader', 'msg/gone-button.png'), missingFile('StudioLoader', 'msg/gone-heading.ttf')},
        {'gone-button', 'gone-heading'}},
    {'a timeline range name', function()
        local timeline = bt.StudioLoader:createTimeline(pauseLayout)
        timeline:play('msg-opne', false)
        return timeline:isPlaying() end, false,
        {'warning: ActionTimeline: no animation named "msg-opne"\n'}, {'msg-opne'}},
    {'an armature name', function() return bts.Armature:create('msg-robt') end, nil,
        {'warning: Armature: no armature data named "msg-robt"\n'}, {'msg-robt'}},
    {'a movement name', function()
        runner:getAnimation():play('msg-wlk')
        return runner:getAnimation():getCurrentMovementID() end, '',
        {'warning: ArmatureAnimation: no movement named "msg-wlk"\n'}, {'msg-wlk'}},
    {'a skeleton animation name', function()
        skeleton:setAnimation(0, 'msg-jump', true)
        skeleton:addAnimation(0, 'msg-jump', true, 0) end, nil,
        {'warning: Spine: Animation not found: msg-jump\n'}, {'msg-jump'}},
    {'a sprite sheet', function() bt.SpriteFrameCache:getInstance():addSpriteFramesWithFile('msg/nope.plist') end,
        nil, {missingFile('SpriteFrameCache', 'msg/nope.plist')}, {'nope.plist'}},
    {"a sprite sheet's image", function()
        bt.SpriteFrameCache:getInstance():addSpriteFramesWithFile('msg/sheet.plist')
        return bt.SpriteFrameCache:getInstance():getSpriteFrameByName('msg-dot.png') end, nil,
        {missingFile('SpriteFrameCache', 'msg/gone-sheet.png')}, {'gone-sheet', 'msg-dot'}},
    {'a nine-slice sprite frame name', function()
        btui.Scale9Sprite:create():initWithSpriteFrameName('msg-nine.png')
        return btui.Scale9Sprite:createWithSpriteFrameName('msg-nine.png') end, nil,
        {'warning: Scale9Sprite: no sprite frame named "msg-nine.png"\n'}, {'msg-nine'}},
    {'a filtered sprite frame name', function()
        bt.FilteredSpriteWithMulti:createWithSpriteFrameName('msg-filtered.png')
        return bt.FilteredSpriteWithOne:createWithSpriteFrameName('msg-filtered.png') end, nil,
        {'warning: FilteredSprite: no sprite frame named "msg-filtered.png"\n'}, {'msg-filtered'}},
    {"an image view's sprite frame name", function() btui.ImageView:create():loadTexture('msg-view.png', 1) end,
        nil, {'warning: Scale9Sprite: no sprite frame named "msg-view.png"\n'}, {'msg-view'}},
    {"a check box's sprite frame name", function()
        btui.CheckBox:create():loadTextureBackGround('msg-check.png', 1) end, nil,
        {'warning: Sprite: no sprite frame named "msg-check.png"\n'}, {'msg-check'}},
    -- The file's warning says it: an armature the file would have defined is not reported again.
    {'an armature file', function()
        armatures:addArmatureFileInfo('msg/robt.xml')
        return bts.Armature:create('msg-robt2') end, nil,
        {missingFile('ArmatureDataManager', 'msg/robt.xml')}, {'robt'}},
}
for _, case in ipairs(mistakes) do
    local what, call, answer, warnings, names = case[1], case[2], case[3], case[4], case[5]
    local text, ok, result = logged(function() call(); return call() end)
    eq(ok, true, what .. ' answers without an error: ' .. tostring(result))
    eq(result, answer, what .. ' answer')
    for _, warning in ipairs(warnings) do
        eq(count(text, warning), 1, what .. ': once, ' .. warning .. ' in ' .. text)
    end
    eq(count(text, 'warning: '), #warnings, what .. ': no other warning in ' .. text)
    for _, line in ipairs(lines(text)) do
        for _, name in ipairs(names) do
            if line:find(name, 1, true) then checks.startsWith(line, 'warning: ', what .. ': nothing on standard output') end
        end
    end
end
armatures:removeArmatureFileInfo('msg/robt.xml')
armatures:removeArmatureFileInfo('msg/runner.xml')
