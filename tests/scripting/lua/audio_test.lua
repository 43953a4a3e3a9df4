-- The audio bindings through the real host: the simple audio engine plays and stops music and an
-- effect, the audio engine plays a sound whose finish callback reaches the script once with the
-- id and the file, and the profile's fields read and write. Sound goes to the host's WAV file.

local checks = require('checks')
local eq = checks.eq

-- A mono 16-bit WAV of a 440 Hz tone.
local function tone(seconds)
    local rate, frames = 44100, math.floor(seconds * 44100)
    local function u32(n) return string.char(n % 256, math.floor(n / 256) % 256, math.floor(n / 65536) % 256, math.floor(n / 16777216) % 256) end
    local function u16(n) return string.char(n % 256, math.floor(n / 256) % 256) end
    local samples = {}
    for i = 0, frames - 1 do
        local v = math.floor(0.5 * 32767 * math.sin(2 * math.pi * 440 * i / rate))
        if v < 0 then v = v + 65536 end
        samples[#samples + 1] = u16(v)
    end
    local data = table.concat(samples)
    return "RIFF" .. u32(36 + #data) .. "WAVEfmt " .. u32(16) .. u16(1) .. u16(1) .. u32(rate) .. u32(rate * 2)
        .. u16(2) .. u16(16) .. "data" .. u32(#data) .. data
end

local music = testhost.writeFile("audio/music.wav", tone(1.0))
local effect = testhost.writeFile("audio/effect.wav", tone(0.2))

-- The simple audio engine.
local simple = bt.SimpleAudioEngine:getInstance()
simple:playBackgroundMusic(music, true)
eq(simple:isBackgroundMusicPlaying(), true, "music playing")
local soundId = simple:playEffect(effect)
assert(soundId ~= 267312043 and soundId ~= 267313068, "the effect was refused: " .. tostring(soundId))
eq(simple:playEffect("audio/missing.wav"), 267312043, "a missing effect")
simple:setBackgroundMusicVolume(1.7)
eq(simple:getBackgroundMusicVolume(), 1, "clamped music volume")
testhost.sleep(0.2)
simple:pauseBackgroundMusic()
eq(simple:isBackgroundMusicPlaying(), false, "paused music")
simple:resumeBackgroundMusic()
eq(simple:isBackgroundMusicPlaying(), true, "resumed music")
simple:stopEffect(soundId)
simple:stopBackgroundMusic()
eq(simple:isBackgroundMusicPlaying(), false, "stopped music")
bt.SimpleAudioEngine["end"](bt.SimpleAudioEngine)

-- The audio engine and its finish callback.
local ok, message = pcall(function() btexp.AudioEngine:setFinishCallback(1, function() end, 3) end)
eq(ok, false, "three arguments")
assert(message:find("btexp.AudioEngine:setFinishCallback has wrong number of arguments: 3, was expecting 2", 1, true), message)

local calls = {}
local id = btexp.AudioEngine:play2d(effect)
assert(id >= 0, "play2d refused the effect")
btexp.AudioEngine:setFinishCallback(id, function(finishedId, path) calls[#calls + 1] = {finishedId, path} end)
testhost.waitFor(function() return #calls > 0 end, 60)
testhost.sleep(0.1)
eq(#calls, 1, "finish callbacks")
eq(calls[1][1], id, "finished id")
eq(calls[1][2], effect, "finished file")

-- A sound stopped by the script: it ends without a finish call, and its state is gone.
local stopped = btexp.AudioEngine:play2d(effect, true)
local stoppedCalls = 0
btexp.AudioEngine:setFinishCallback(stopped, function() stoppedCalls = stoppedCalls + 1 end)
testhost.sleep(0.1)
btexp.AudioEngine:stop(stopped)
testhost.sleep(0.1)
eq(stoppedCalls, 0, "finish calls of a stopped sound")
eq(btexp.AudioEngine:getState(stopped), -1, "state of a stopped sound")

local profile = btexp.AudioEngine:getDefaultProfile()
profile.maxInstances = 3.9
profile.minDelay = 0.25
profile.name = 12
eq(profile.maxInstances, 3, "maxInstances")
eq(profile.minDelay, 0.25, "minDelay")
eq(profile.name, "12", "name")
profile.maxInstances = 0
profile.minDelay = 0
btexp.AudioEngine:stopAll()
