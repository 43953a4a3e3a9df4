-- Particle presets, property-list systems and the batch node, created and run from a script.

local checks = require('checks')
local eq = checks.eq

local function check(condition, what)
    if not condition then error(what, 2) end
end

local win = bt.Director:getInstance():getWinSize()
local frame = bt.Director:getInstance():getOpenGLView():getFrameSize()

-- ---- presets ----
local fire = bt.ParticleFire:create()
check(fire, 'a fire')
eq(tolua.type(fire), 'bt.ParticleFire', 'pushed as its own class')
eq(fire:getTotalParticles(), 250, 'the default capacity')
eq(fire:isBlendAdditive(), true, 'additive')
eq(fire:getPositionY(), 60, 'fire starts 60 points up')

local snow = bt.ParticleSnow:createWithTotalParticles(40)
eq(snow:getTotalParticles(), 40, 'capacity given')
eq(snow:getEmissionRate(), 10, 'snow falls at 10 particles per second whatever its capacity')
check(bt.ParticleRain:createWithTotalParticles(-1) == nil, 'an impossible capacity gives nil')

-- A sun in the middle of the screen lights it once its particles are out.
local sun = bt.ParticleSun:create()
eq(sun:getPositionX(), win.width / 2, 'centred')
testhost.runScene(sun)
testhost.frames(30)
check(sun:getParticleCount() > 0, 'the sun emits once it runs')
check(sun:isActive(), 'and goes on emitting')
local r, g = testhost.pixel(math.floor(frame.width / 2), math.floor(frame.height / 2))
check(r > 100 and r >= g, string.format('the centre glows (%d, %d)', r, g))
sun:stopSystem()
eq(sun:isActive(), false, 'stopped')
testhost.endScenes()
testhost.frames(1)

-- ---- a system from a property list ----
check(bt.ParticleSystemQuad:create('no-such-effect.plist') == nil, 'a missing list gives nil')
testhost.writePng('spark.png', 4, 4, 255, 255, 255, 255)
local list = [[<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>maxParticles</key><integer>30</integer>
<key>emitterType</key><integer>0</integer>
<key>particleLifespan</key><real>2</real>
<key>duration</key><real>-1</real>
<key>speed</key><real>50</real>
<key>startParticleSize</key><real>8</real>
<key>finishParticleSize</key><real>-1</real>
<key>sourcePositionx</key><real>100</real>
<key>sourcePositiony</key><real>80</real>
<key>textureFileName</key><string>spark.png</string>
</dict></plist>]]
testhost.writeFile('spark.plist', list)
local sparks = bt.ParticleSystemQuad:create('spark.plist')
check(sparks, 'a system from the list')
eq(sparks:getTotalParticles(), 30, 'capacity from the list')
eq(sparks:getPositionX(), 100, 'placed by the list')
eq(sparks:getEmissionRate(), 15, 'capacity over life')
check(sparks:getTexture(), 'textured')
testhost.writeFile('bad.plist', (list:gsub('<key>emitterType</key><integer>0', '<key>emitterType</key><integer>2')))
check(bt.ParticleSystemQuad:create('bad.plist') == nil, 'an unknown emitter type gives nil')

-- ---- the batch node ---- (before any frame ends: the script does not keep the system alive)
check(bt.ParticleBatchNode:createWithTexture(sparks:getTexture()), 'the capacity has a default')
eq(bt.ParticleSystem:create('spark.plist'):getTotalParticles(), 30, 'the base system reads lists too')
eq(bt.ParticleSystem:createWithTotalParticles(12):getTotalParticles(), 12, 'and is sized by scripts')
local batch = bt.ParticleBatchNode:createWithTexture(sparks:getTexture(), 10)
check(batch, 'a batch node')
batch:addChild(sparks, 0)
eq(sparks:getBatchNode(), batch, 'batched')
eq(sparks:getAtlasIndex(), 0, 'the first range of the atlas')
testhost.runScene(batch)
testhost.frames(20)
check(sparks:getParticleCount() > 0, 'a batched system emits')
testhost.endScenes()
testhost.frames(1)

-- After a lost GL context the system makes its buffers again and goes on drawing.
local again = bt.ParticleSystemQuad:create('spark.plist')
again:listenRendererRecreated(nil)
testhost.runScene(again)
testhost.frames(20)
check(again:getParticleCount() > 0, 'runs after its buffers were made again')
testhost.endScenes()
testhost.frames(1)
