-- A 3D particle system whose one technique ("streak", four particles) trails ribbons, written into
-- the script's scratch folder: `local ribbonScript = require('ribbon_fixture').write()`. Its
-- material blends additively when `additive` is given.
local fixture = {}

function fixture.write(additive)
    local png = io.open(testhost.writePng('trail.png', 4, 4, 255, 255, 255, 255), 'rb')
    testhost.writeFile('ribbons/textures/trail.png', png:read('*a'))
    png:close()
    testhost.writeFile('ribbons/materials/trail.material', string.format([[
material ScriptTrail
{
    technique
    {
        pass
        {
            %s
            texture_unit
            {
                texture trail.png
            }
        }
    }
}
]], additive and 'scene_blend add' or ''))
    return testhost.writeFile('ribbons/scripts/trail.pu', [[
system trails
{
    technique streak
    {
        visual_particle_quota 4
        material ScriptTrail
        renderer RibbonTrail
        {
            max_elements 6
        }
        emitter Point
        {
            emission_rate 30
            time_to_live 5
            velocity 40
        }
    }
}
]])
end

return fixture
