-- The sprite benchmark's scene written as a game script: N sprites from the generated sheet, each
-- moving and rotating every frame, bouncing off the 960x640 edges. The bench program
-- (bench/lua_sprites.cpp) makes the sheet, loads this file through the script host and calls
-- startSpriteBench(config) once; every frame after that is the director's.
--
-- config: count, batch (true: sprites go into sprite batch nodes), perBatch (an atlas's capacity),
-- sheetKey (the sheet's texture-cache key), update ("scheduler", "nodes" or "native") and
-- motions, a flat array of x, y, vx, vy, spin for each sprite.
--
-- "scheduler": one scheduled script function moves every sprite (one engine-to-script call per
-- frame). "nodes": each sprite has its own update handler (one call per sprite per frame).
-- "native": the script only builds the scene; the bench program moves the sprites.

local STEP = 1 / 60
local WIDTH, HEIGHT = 960, 640

-- Frames moved, counted by the harness to check that the script really ran.
spriteBenchUpdates = 0

local function move(m)
  local x, y = m.x + m.vx * STEP, m.y + m.vy * STEP
  m.x, m.y = x, y
  if x < 0 or x > WIDTH then m.vx = -m.vx end
  if y < 0 or y > HEIGHT then m.vy = -m.vy end
  local sprite = m.sprite
  sprite:setPosition(x, y)
  sprite:setRotation(sprite:getRotation() + m.spin * STEP)
end

function startSpriteBench(config)
  local director = bt.Director:getInstance()
  local scene = bt.Scene:create()
  local count, perBatch = config.count, config.perBatch

  local batches = {}
  if config.batch then
    local texture = director:getTextureCache():getTextureForKey(config.sheetKey)
    assert(texture, 'no sprite sheet in the texture cache')
    for made = 0, count - 1, perBatch do
      local batch = bt.SpriteBatchNode:createWithTexture(texture, math.min(perBatch, count - made))
      scene:addChild(batch)
      batches[#batches + 1] = batch
    end
  end

  local motions = config.motions
  local movers = {}
  for i = 1, count do
    local sprite = bt.Sprite:createWithSpriteFrameName(string.format('bench_%02d.png', (i - 1) % 16))
    assert(sprite, 'no sprite frame')
    local k = (i - 1) * 5
    local m = {sprite = sprite, x = motions[k + 1], y = motions[k + 2], vx = motions[k + 3],
               vy = motions[k + 4], spin = motions[k + 5]}
    sprite:setPosition(m.x, m.y)
    if config.batch then
      batches[math.floor((i - 1) / perBatch) + 1]:addChild(sprite)
    else
      scene:addChild(sprite)
    end
    movers[i] = m
  end

  if config.update == 'nodes' then
    for i = 1, count do
      local m = movers[i]
      m.sprite:scheduleUpdateWithPriorityLua(function(dt)
        move(m)
        if i == 1 then spriteBenchUpdates = spriteBenchUpdates + 1 end
      end, 0)
    end
  elseif config.update == 'scheduler' then
    director:getScheduler():scheduleScriptFunc(function(dt)
      for i = 1, count do
        move(movers[i])
      end
      spriteBenchUpdates = spriteBenchUpdates + 1
    end, 0, false)
  end

  director:runWithScene(scene)
  return #movers
end
