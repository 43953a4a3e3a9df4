-- The game of the picture memory benchmark (bench/picture_memory.cpp): a coloured scene where a
-- sprite starts every frame, crosses part of the screen for half a second and removes itself, and
-- the large pictures the benchmark measures, made and let go as a game script makes them. The bench
-- program loads this file through the script host, calls startPictureBench(config) once and then
-- makePicture(path) at the start of every picture's first frame; the frames are the director's.
-- Nothing here forces a garbage collection: the objects a picture leaves to the script go when the
-- collector gets to them, as in a game (the bench program collects only where it reads its figures).
--
-- config: width and height (the window), frame (a sprite frame's name), picture (a window-size PNG,
-- for the texture and image paths), capture (the screenshot's file).

local director = bt.Director:getInstance()
local config
local scene -- the game's scene, not a transition between two
local shown -- the texture path's picture on screen
local scenes, passers = 0, 0

-- Pictures made, counted by the bench program to check that the script really made them.
picturesMade = 0

local function gameScene()
  scenes = scenes + 1
  local made = bt.Scene:create()
  made:addChild(bt.LayerColor:create({r = (40 + scenes * 37) % 240, g = 90, b = (160 + scenes * 13) % 240, a = 255}))
  return made
end

local function passerBy()
  passers = passers + 1
  local sprite = bt.Sprite:createWithSpriteFrameName(config.frame)
  sprite:setPosition(passers * 37 % config.width, passers * 23 % config.height)
  sprite:runAction(bt.Sequence:create(bt.MoveBy:create(0.5, {x = 60, y = 40}), bt.RemoveSelf:create()))
  scene:addChild(sprite)
end

local function changeScene(kind)
  scene = gameScene()
  director:replaceScene(bt[kind]:create(0.1, scene))
end

local pictures = {
  -- A window-size render texture drawn into and let go.
  rt = function()
    local target = bt.RenderTexture:create(config.width, config.height)
    target:beginWithClear(1, 0, 0, 1)
    scene:visit()
    target['end'](target)
  end,
  -- Two snapshots of the screen.
  crossfade = function() changeScene('TransitionCrossFade') end,
  -- The grid's copy of the screen.
  grid = function() changeScene('TransitionTurnOffTiles') end,
  -- One snapshot.
  progress = function() changeScene('TransitionProgressRadialCW') end,
  -- Loaded, shown until the next one, and out of the cache at once.
  texture = function()
    local cache = director:getTextureCache()
    local sprite = bt.Sprite:createWithTexture(cache:addImage(config.picture))
    cache:removeTextureForKey(config.picture)
    if shown then shown:removeFromParent() end
    shown = sprite
    sprite:setScale(0.25)
    sprite:setPosition(config.width / 2, config.height / 2)
    scene:addChild(sprite)
  end,
  capture = function() bt.utils:captureScreen(function() end, config.capture) end,
  -- Decoded and dropped.
  image = function() bt.Image:new():initWithImageFile(config.picture) end,
}

function startPictureBench(settings)
  config = settings
  scene = gameScene()
  director:runWithScene(scene)
  director:getScheduler():scheduleScriptFunc(passerBy, 0, false)
end

function makePicture(path)
  pictures[path]()
  picturesMade = picturesMade + 1
end
