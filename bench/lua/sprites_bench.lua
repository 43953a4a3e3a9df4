-- The sprite benchmark's scene written as a game script: N blended sprites from the generated
-- 64x64 sheet of 2x2 cells, each moving and rotating every frame, bouncing inside the 960x640
-- screen, and given a colour every frame (red follows x, green y, blue is the sprite's own). The
-- bench program (bench/lua_sprites.cpp) makes the sheet, loads this file through the script host
-- and calls startSpriteBench(config) once; every frame after that is the director's.
--
-- config: count, batch (true: sprites go into sprite batch nodes), perBatch (an atlas's capacity),
-- sheetKey (the sheet's texture-cache key), frames (the sheet's frame count), update ("scheduler",
-- "nodes" or "native") and motions, a flat array of x, y, vx, vy, spin (degrees per second) for
-- each sprite.
--
-- "scheduler": one scheduled script function moves every sprite (one engine-to-script call per
-- frame). "nodes": each sprite has its own update handler (one call per sprite per frame).
-- "native": the script only builds the scene; the bench program moves the sprites.

local STEP = 1 / 60
local WIDTH, HEIGHT = 960, 640
local floor = math.floor

-- Frames moved, counted by the harness to check that the script really ran.
spriteBenchUpdates = 0

-- Past an edge the position is reflected back inside and the velocity turns.
local function move(m)
  local x, y, vx, vy = m.x + m.vx * STEP, m.y + m.vy * STEP, m.vx, m.vy
  if x < 0 then x, vx = -x, -vx elseif x > WIDTH then x, vx = 2 * WIDTH - x, -vx end
  if y < 0 then y, vy = -y, -vy elseif y > HEIGHT then y, vy = 2 * HEIGHT - y, -vy end
  m.x, m.y, m.vx, m.vy = x, y, vx, vy
  local angle = m.angle + m.spin * STEP
  m.angle = angle
  local sprite, color = m.sprite, m.color
  sprite:setPosition(x, y)
  sprite:setRotation(angle)
  color.r, color.g = floor(128 + x * (127 / WIDTH)), floor(128 + y * (127 / HEIGHT))
  sprite:setColor(color)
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
    local name = string.format('bench_%02d.png', (i - 1) % config.frames)
    local sprite = bt.Sprite:createWithSpriteFrameName(name)
    assert(sprite, 'no sprite frame')
    local k = (i - 1) * 5
    local m = {sprite = sprite, x = motions[k + 1], y = motions[k + 2], vx = motions[k + 3],
               vy = motions[k + 4], spin = motions[k + 5], angle = 0,
               color = {r = 255, g = 255, b = 128 + ((i - 1) * 37) % 128}}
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
