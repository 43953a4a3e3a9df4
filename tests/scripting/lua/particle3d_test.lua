-- Scripted 3D particle systems from a script: an effect file (as a hot update brings one, with its
-- material folder beside its scripts) is loaded, run by the director and its particles counted.

local checks = require('checks')
local eq, ok = checks.eq, checks.ok

testhost.writeFile('fx/materials/spark.material', [[
material ScriptSpark
{
    technique { pass { scene_blend add } }
}
]])
local effect = testhost.writeFile('fx/scripts/sparks.pu', [[
system sparks
{
    technique flare
    {
        visual_particle_quota 40
        material ScriptSpark
        default_particle_width 4
        default_particle_height 4
        renderer Billboard
        {
        }
        emitter Point
        {
            emission_rate 60
            time_to_live 10
            velocity 20
            direction 0 1 0
        }
    }
}
]])

ok(bt.PUParticleSystem3D:create('fx/scripts/no-such-effect.pu') == nil, 'a missing script gives nil')
testhost.writeFile('fx/scripts/empty.pu', '// nothing here\n')
ok(bt.PUParticleSystem3D:create('fx/scripts/empty.pu') == nil, 'a script without a system gives nil')

local system = bt.PUParticleSystem3D:create(effect)
ok(system, 'a system from the script')
eq(tolua.type(system), 'bt.PUParticleSystem3D', 'pushed as its own class')
eq(system:getName(), 'sparks', 'named by the script')
local technique = system:getChildByName('flare')
ok(technique, 'the technique is a child node')
eq(technique:getParticleQuota(), 40, 'the quota from the script')
eq(technique:getMaterialName(), 'ScriptSpark', 'the material name from the script')
eq(system:getState(), 0, 'created stopped')
eq(system:getAliveParticleCount(), 0, 'nothing alive before it runs')

-- The pool as scripts read it: one entry per live particle, in emission order.
local pool = technique:getParticlePool()
eq(tolua.type(pool), 'bt.ParticlePool', 'the pool')
eq(#pool:getActiveDataList(), 0, 'nothing alive yet')
eq(#pool:getActiveParticleList(), 0, 'under its other name too')
eq(checks.errorOf(pool.getActiveDataList, pool, 1),
   'bt.ParticlePool:getActiveParticleList has wrong number of arguments: 1, was expecting 0 \n', 'count checked')
eq(checks.errorOf(technique.getParticlePool, technique, 1),
   'bt.ParticleSystem3D:getParticlePool has wrong number of arguments: 1, was expecting 0 \n', 'count checked')

testhost.runScene(system)
system:startParticleSystem()
eq(technique:getState(), 1, 'starting the system starts its technique')
testhost.frames(30)
ok(technique:getTimeElapsedSinceStart() > 0.4, 'the technique runs with the director')
-- 60 a second for half a second, less the frame that prepares the pools: about 29.
local alive = technique:getAliveParticleCount()
ok(alive >= 25 and alive <= 31, 'particles alive after half a second: ' .. alive)
eq(system:getAliveParticleCount(), 0, 'the container holds none of its own')
eq(#pool:getActiveDataList(), alive, 'one pool entry per live particle')
eq(tolua.type(pool:getActiveDataList()[1]), 'bt.Particle3D', 'each a particle')
testhost.frames(60)
eq(technique:getAliveParticleCount(), 40, 'emission stops at the quota')
system:pauseParticleSystem()
eq(technique:getState(), 2, 'pausing the system pauses its technique')
system:resumeParticleSystem()
system:stopParticleSystem()
eq(technique:getState(), 0, 'stopped')
testhost.frames(5)
eq(technique:getAliveParticleCount(), 40, 'the particles live out their lives after the stop')

-- A copy has the setup and none of the particles.
local copy = technique:clone()
eq(copy:getParticleQuota(), 40, 'a copy has the quota')
eq(copy:getAliveParticleCount(), 0, 'and no particles')
eq(#copy:getParticlePool():getActiveDataList(), 0, 'an empty pool reads as an empty table')

-- The pool's handle goes with its system.
local orphan = bt.PUParticleSystem3D:create():getParticlePool()
testhost.frames(1)
eq(orphan:getActiveDataList(), nil, 'a pool whose system is gone reads as nothing')

testhost.endScenes()
testhost.frames(1)
