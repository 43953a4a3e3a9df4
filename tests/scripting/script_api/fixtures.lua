-- The files the random script test hands to the engine: small images, a sprite sheet, a bitmap
-- font, a particle list, a tile map, layouts, an armature, a skeleton, a 3D model, a 3D effect with
-- its material, a sound and a few broken ones. Each is written here, in the host's scratch folder
-- (a search path), so the driver can name them by their short names.
--
--     local files = dofile(dir .. 'fixtures.lua')()   -- {names = {...}, byKind = {png = {...}, ...}}

local function u16(n) return string.char(n % 256, math.floor(n / 256) % 256) end
local function u32(n) return u16(n % 65536) .. u16(math.floor(n / 65536)) end

-- A mono 16-bit WAV of a short tone (a tenth of a second at 8000 Hz).
local function wav()
    local rate, samples = 8000, {}
    for i = 0, 799 do
        local v = math.floor(8000 * math.sin(2 * math.pi * 440 * i / rate))
        samples[#samples + 1] = u16(v < 0 and v + 65536 or v)
    end
    local data = table.concat(samples)
    return 'RIFF' .. u32(36 + #data) .. 'WAVEfmt ' .. u32(16) .. u16(1) .. u16(1) .. u32(rate) .. u32(rate * 2)
        .. u16(2) .. u16(16) .. 'data' .. u32(#data) .. data
end

local function frameEntry(name, x, y, w, h)
    local rect = string.format('{{%d,%d},{%d,%d}}', x, y, w, h)
    return table.concat({
        '<key>', name, '</key><dict>',
        '<key>frame</key><string>', rect, '</string>',
        '<key>offset</key><string>{0,0}</string><key>rotated</key><false/>',
        '<key>sourceColorRect</key><string>', string.format('{{0,0},{%d,%d}}', w, h), '</string>',
        '<key>sourceSize</key><string>', string.format('{%d,%d}', w, h), '</string></dict>',
    })
end

local texts = {
    ['sa/sheet.plist'] = table.concat({
        '<?xml version="1.0"?><plist version="1.0"><dict><key>frames</key><dict>',
        frameEntry('sa_one.png', 0, 0, 8, 8), frameEntry('sa_two.png', 8, 0, 8, 8),
        frameEntry('sa_far.png', 12, 12, 40, 40),
        '</dict><key>metadata</key><dict><key>format</key><integer>2</integer>',
        '<key>textureFileName</key><string>sa/a.png</string></dict></dict></plist>',
    }),
    ['sa/font.fnt'] = table.concat({
        'info face="t" size=8 bold=0 italic=0 charset="" unicode=1 stretchH=100 smooth=1 aa=1 padding=0,0,0,0 spacing=1,1',
        'common lineHeight=8 base=7 scaleW=16 scaleH=16 pages=1 packed=0',
        'page id=0 file="a.png"',
        'chars count=3',
        'char id=65 x=0 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=8 page=0 chnl=15',
        'char id=66 x=8 y=0 width=8 height=8 xoffset=0 yoffset=0 xadvance=8 page=0 chnl=15',
        'char id=32 x=0 y=8 width=1 height=1 xoffset=0 yoffset=0 xadvance=4 page=0 chnl=15',
    }, '\n') .. '\n',
    ['sa/sparks.plist'] = [[<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>maxParticles</key><integer>20</integer><key>emitterType</key><integer>0</integer>
<key>particleLifespan</key><real>1</real><key>duration</key><real>-1</real>
<key>speed</key><real>40</real><key>startParticleSize</key><real>4</real>
<key>finishParticleSize</key><real>-1</real><key>textureFileName</key><string>a.png</string>
</dict></plist>]],
    ['sa/values.plist'] = [[<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>one</key><integer>1</integer><key>list</key><array><string>x</string>
<real>2.5</real><dict><key>deep</key><true/></dict></array></dict></plist>]],
    ['sa/map.tmx'] = [[<?xml version="1.0" encoding="UTF-8"?>
<map version="1.0" orientation="orthogonal" width="2" height="2" tilewidth="8" tileheight="8">
 <properties><property name="kind" value="fixture"/></properties>
 <tileset firstgid="1" name="sheet" tilewidth="8" tileheight="8"><image source="a.png" width="16" height="16"/>
  <tile id="1"><properties><property name="kind" value="door"/></properties></tile></tileset>
 <layer name="ground" width="2" height="2"><data encoding="csv">1,2,0,3</data></layer>
 <objectgroup name="things"><object name="spawn" x="4" y="4" width="8" height="8"/></objectgroup>
</map>
]],
    ['sa/layout.json'] = [[{"boltVersion": "3.x",
 "nodeTree": {"classname": "Panel", "options": {"classname": "Panel", "name": "menu", "touchAble": true,
   "width": 200, "height": 120},
  "children": [
   {"classname": "Label", "options": {"classname": "Label", "name": "title", "text": "Play", "x": 10, "y": 20}},
   {"classname": "Button", "options": {"classname": "Button", "name": "go", "touchAble": true}},
   {"classname": "ScrollView", "options": {"classname": "ScrollView", "name": "list", "width": 80, "height": 60}},
   {"classname": "Slider", "options": {"classname": "Slider", "name": "level"}},
   {"classname": "TextField", "options": {"classname": "TextField", "name": "entry"}}
  ]},
 "action": {"duration": 24, "speed": 1}}
]],
    ['sa/old_ui.json'] = [[{"version": "0.2.4.9", "widgetTree": {"classname": "Panel",
    "options": {"width": 200, "height": 100}, "children": [
        {"classname": "TextButton", "options": {"name": "ok", "x": 20, "y": 30, "normal": "a.png", "text": "OK"}},
        {"classname": "Label", "options": {"name": "title", "text": "Hello"}}]}}]],
    ['sa/scene.json'] = [[{"classname": "BTNode", "objecttag": 3,
    "gameobjects": [{"classname": "BTNode", "name": "child", "objecttag": 9, "x": 5}],
    "Triggers": [{"id": 1, "conditions": [], "actions": [], "events": [{"id": 4}]}]}]],
    ['sa/runner.xml'] = [[
<skeleton name="runner" version="1.5">
  <armatures><armature name="runner">
      <b name="body"><d name="sa_one.png"/></b>
      <b name="arm" parent="body" z="2"><d name="sa_two.png"/></b>
  </armature></armatures>
  <animations><animation name="runner">
      <mov name="walk" dr="3" lp="1"><b name="body"><f x="1" dr="2" evt="step"/><f x="5" dr="1"/></b>
        <b name="arm"><f x="0" dr="3"/></b></mov>
      <mov name="idle" dr="1"><b name="body"><f x="7" dr="1"/></b></mov>
  </animation></animations>
</skeleton>
]],
    ['sa/walker.atlas'] = 'page 16 16 a.png\nregion 0 0 16 16 0 white\n',
    ['sa/walker.json'] = [[{
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "length": 10}],
  "slots": [{"name": "body", "bone": "root", "attachment": "body"}],
  "skins": {"default": {"body": {"body": {"path": "white", "width": 20, "height": 20}}}},
  "events": {"step": {"int": 7, "float": 1.5, "string": "left"}},
  "animations": {
    "walk": {"bones": {"root": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 10, "y": 0}]}},
             "events": [{"time": 0.5, "name": "step"}]},
    "idle": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 30}]}}}
  }
}]],
    ['sa/fx/materials/spark.material'] = 'material SaSpark\n{\n    technique { pass { scene_blend add } }\n}\n',
    ['sa/fx/scripts/sparks.pu'] = [[
system sparks
{
    technique flare
    {
        visual_particle_quota 20
        material SaSpark
        default_particle_width 4
        default_particle_height 4
        renderer Billboard
        {
        }
        emitter Point
        {
            emission_rate 30
            time_to_live 2
            velocity 20
            direction 0 1 0
        }
        affector Scale
        {
            xyz_scale 2
        }
    }
}
]],
    ['sa/filter.json'] = '{"vert": "", "frag": "", "shaderName": "sa"}',
    ['sa/model.obj'] = 'v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n',
    ['sa/broken.json'] = '{"nodeTree": ',
    ['sa/broken.plist'] = '<plist><dict><key>',
    ['sa/empty.txt'] = '',
    ['sa/lines.txt'] = 'one\ntwo\nthree\n',
}

return function()
    local byKind = {png = {}, text = {}, all = {}}
    -- writeFile makes the folders; writePng does not.
    testhost.writeFile('sa/.folder', '')
    local function add(kind, path)
        byKind[kind] = byKind[kind] or {}
        table.insert(byKind[kind], path)
        table.insert(byKind.all, path)
    end
    testhost.writePng('sa/a.png', 16, 16, 255, 0, 0, 255)
    testhost.writePng('sa/b.png', 8, 4, 0, 255, 0, 128)
    testhost.writePng('a.png', 16, 16, 255, 255, 255, 255)
    add('png', 'sa/a.png')
    add('png', 'sa/b.png')
    add('png', 'a.png')
    add('model', testhost.writeModel('cube.c3t'))
    add('model', testhost.writeModel('arm.c3b'))
    add('sound', testhost.writeFile('sa/tone.wav', wav()))
    -- Sorted, so that the same seed picks the same names.
    local names = {}
    for name in pairs(texts) do names[#names + 1] = name end
    table.sort(names)
    for _, name in ipairs(names) do
        testhost.writeFile(name, texts[name])
        local kind = name:match('%.(%w+)$')
        add(kind, name)
    end
    add('missing', 'sa/no-such-file.png')
    return byKind
end
