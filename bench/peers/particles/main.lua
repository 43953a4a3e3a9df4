-- The comparison scene of bench/particles_bench.cpp: one emitter at the centre of a 960x640 window
-- with N particles alive (1,000, 10,000 or 50,000: the first argument), blended 8-point quads
-- leaving upward in a 60-degree fan at 220 +- 60 points/s, falling back at 150 points/s^2, living
-- 2 s and fading from orange to transparent red. The texture is a 32x32 white disc whose alpha falls
-- off from the centre. Prints one line of figures after the measured frames, then quits.

local count = tonumber(arg[2] or arg[1]) or 10000
local life = 2.0
local step = 1 / 60
local warmFrames = math.floor(life / step) + 10
local measuredFrames = tonumber(arg[3]) or 300

local system
local frameTimes = {}
local cpuSeconds = 0
local simSeconds = 0
local drawCalls = 0
local alive = 0
local frame = 0
local frameStart, cpuStart

local function discTexture()
    local data = love.image.newImageData(32, 32)
    data:mapPixel(function(x, y)
        local d = math.sqrt((x - 15) ^ 2 + (y - 15) ^ 2)
        local a = math.max(0, 1 - d / 15) * 244 / 255
        return 1, 1, 1, a
    end)
    return love.graphics.newImage(data)
end

function love.load()
    love.graphics.setBackgroundColor(0, 0, 0, 1)
    system = love.graphics.newParticleSystem(discTexture(), count)
    system:setEmissionRate(count / life)
    system:setEmitterLifetime(-1)
    system:setParticleLifetime(life, life)
    system:setDirection(-math.pi / 2) -- upward: y grows downward here
    system:setSpread(math.rad(60))
    system:setSpeed(220 - 60, 220 + 60)
    system:setLinearAcceleration(0, 150, 0, 150)
    system:setColors(1, 0.6, 0.2, 1, 1, 0.1, 0.1, 0)
    system:setSizes(8 / 32)
    system:setPosition(480, 320)
    love.math.setRandomSeed(1)
    for _ = 1, warmFrames do system:update(step) end
end

function love.update(dt)
    frameStart = love.timer.getTime()
    cpuStart = os.clock()
    local simStart = os.clock()
    system:update(step) -- the same fixed step as the engine's run
    if frame > 0 then simSeconds = simSeconds + (os.clock() - simStart) end
end

function love.draw()
    love.graphics.setBlendMode("alpha")
    love.graphics.draw(system)
    local stats = love.graphics.getStats()
    if frame > 0 then
        drawCalls = drawCalls + stats.drawcalls
        alive = alive + system:getCount()
    end
end

-- Runs after love.draw and the buffer swap of each frame (love.run calls present last).
local function endFrame()
    if frame > 0 then
        love.graphics.flushBatch()
        cpuSeconds = cpuSeconds + (os.clock() - cpuStart)
        frameTimes[#frameTimes + 1] = love.timer.getTime() - frameStart
    end
    frame = frame + 1
    if frame > measuredFrames then
        table.sort(frameTimes)
        local n = #frameTimes
        local perParticle = math.max(1, alive / n)
        print(string.format(
            "particles/%d frame_ms=%.3f cpu_ns_per_particle=%.1f sim_ns_per_particle=%.1f draw_calls=%.1f alive=%.0f",
            count, frameTimes[math.floor(n / 2) + 1] * 1e3, cpuSeconds * 1e9 / n / perParticle,
            simSeconds * 1e9 / n / perParticle, drawCalls / n, alive / n))
        love.event.quit()
    end
end

function love.run()
    love.load(love.arg.parseGameArguments(arg), arg)
    love.timer.step()
    return function()
        love.event.pump()
        for name in love.event.poll() do
            if name == "quit" then return 0 end
        end
        love.update(love.timer.step())
        love.graphics.origin()
        love.graphics.clear(love.graphics.getBackgroundColor())
        love.draw()
        love.graphics.present()
        endFrame()
    end
end
