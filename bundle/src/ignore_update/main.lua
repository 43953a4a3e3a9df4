-- The demo game: an "orbit" scene of turning shapes that fades through black to a "grid" scene of tiles that
-- pop and flash when tapped, with a "Shuffle" menu and a round bar seen through a pill-shaped clip.
-- Everything is built through the engine's script bindings.

local director = bt.Director:getInstance()
local view = director:getOpenGLView()
local W, H = 960, 640
view:setDesignResolutionSize(W, H, 2)
director:setDisplayStats(true)

demo = {tilesHit = 0, touchesEnded = 0, score = 0, shuffles = 0, bursts = 0, burstsShowing = 0, backgrounds = 0,
        foregrounds = 0, robotSteps = 0, robotLoops = 0, voiceMessages = 0, voicePlayed = 0}
-- What the player chose on the settings screen; the summary tells them only once they differ from
-- these starting values.
local SOUND_DEFAULT, VOLUME_DEFAULT = true, 80
demo.settings = {sound = SOUND_DEFAULT, volume = VOLUME_DEFAULT}

local function plural(count, one, many) return count == 1 and one or many end

-- What the client prints in its summary and its console's "demo" command.
-- What the platform told the game through the game manager, when it told anything: the last push
-- heard while playing, the device's location and the mute switch.
local function gameManager(method)
    local ok, value = LuaObjcBridge.callStaticMethod('SDKGameManager', method, nil)
    return ok and value or nil
end

local function platformSummary()
    local parts = {}
    if demo.lastPush then parts[#parts + 1] = 'push: ' .. demo.lastPush end
    local location = gameManager('getCurrentLocation')
    local latitude, longitude = tostring(location or ''):match('^(%S+) (%S+)$')
    if tonumber(latitude) and (tonumber(latitude) ~= 0 or tonumber(longitude) ~= 0) then
        parts[#parts + 1] = 'location ' .. location
    end
    if tonumber(gameManager('getIsMute')) == 1 then parts[#parts + 1] = 'muted' end
    return #parts > 0 and '; ' .. table.concat(parts, '; ') or ''
end

local function settingsSummary()
    local settings = demo.settings
    if settings.sound == SOUND_DEFAULT and settings.volume == VOLUME_DEFAULT then return '' end
    return string.format('; settings: sound %s, volume %d%%', settings.sound and 'on' or 'off', settings.volume)
end

-- The bursts of sparks the hits made, and how many of them are still on screen.
local function burstSummary()
    local text = string.format('%d %s', demo.bursts, plural(demo.bursts, 'burst', 'bursts'))
    if demo.burstsShowing > 0 then text = text .. string.format(' (%d showing)', demo.burstsShowing) end
    return text
end

-- The voice messages recorded and heard to their end, once there are any.
local function voiceSummary()
    if demo.voiceMessages == 0 then return '' end
    return string.format('; voice: %d recorded, %d played', demo.voiceMessages, demo.voicePlayed)
end

function clientSummary()
    return string.format('%d %s hit, %d %s ended, %d %s, %s, score %d', demo.tilesHit,
        plural(demo.tilesHit, 'tile', 'tiles'), demo.touchesEnded, plural(demo.touchesEnded, 'touch', 'touches'),
        demo.shuffles, plural(demo.shuffles, 'shuffle', 'shuffles'), burstSummary(), demo.score) ..
        platformSummary() .. settingsSummary() .. voiceSummary()
end

-- The game follows the device's location, and a push that arrives while it runs is shown in game.
LuaObjcBridge.callStaticMethod('SDKGameManager', 'startLocation', nil)
LuaObjcBridge.callStaticMethod('SDKGameManager', 'setNotificationInGameCallback', {funCallback = function(info)
    demo.lastPush = info and info.notificationStr or ''
    release_print('demo: push heard: ' .. demo.lastPush)
end})

local TITLE_FONT, SCORE_FONT = 'fonts/DejaVuSans-Bold.ttf', 'fonts/score.fnt'
local ORBIT_SECONDS, ROUND_SECONDS = 1.2, 2.0
-- The orbit hands over to the grid through a fade through black this long.
local FADE_SECONDS = 0.3
local BAR_WIDTH, BAR_HEIGHT = 180, 26
local POINTS_PER_TILE = 100
-- The script handler kinds of a one-by-one touch listener.
local EVENT_TOUCH_BEGAN, EVENT_TOUCH_ENDED = 40, 42

local function colour4(r, g, b, a) return {r = r / 255, g = g / 255, b = b / 255, a = (a or 255) / 255} end

-- The scene's background: its tint over the whole design area, every other 32-point cell darker.
local function addBackground(scene, r, g, b)
    scene:addChild(bt.LayerColor:create({r = r, g = g, b = b, a = 255}, W, H), -2)
    local cells = bt.DrawNode:create()
    local shade = colour4(0, 0, 0, 64)
    for y = 0, H / 32 - 1 do
        for x = y % 2, W / 32 - 1, 2 do
            cells:drawSolidRect({x = x * 32, y = y * 32}, {x = x * 32 + 32, y = y * 32 + 32}, shade)
        end
    end
    cells:setName('background')
    scene:addChild(cells, -1)
end

-- The title at the top centre, the score at the bottom right; above everything else.
local function addText(scene)
    local title = bt.Label:createWithTTF('Mirbolt', TITLE_FONT, 40)
    if title then
        title:setTextColor({r = 255, g = 255, b = 255, a = 255})
        title:enableOutline({r = 20, g = 24, b = 60, a = 255}, 3)
        title:setPosition(W / 2, H - 36)
        title:setName('title')
        scene:addChild(title, 10)
    else
        print('demo: the title font ' .. TITLE_FONT .. ' cannot be used')
    end
    local score = bt.Label:createWithBMFont(SCORE_FONT, '0')
    if not score then
        print('demo: the score font ' .. SCORE_FONT .. ' cannot be used')
        return
    end
    score:setAnchorPoint({x = 1, y = 0})
    score:setPosition(W - 20, 14)
    score:setColor({r = 255, g = 220, b = 60})
    score:setName('score')
    scene:addChild(score, 10)
    -- 10 points for every 0.1 s of game time.
    local elapsed = 0
    score:scheduleUpdateWithPriorityLua(function(dt)
        elapsed = elapsed + dt
        while elapsed >= 0.1 do
            elapsed = elapsed - 0.1
            demo.score = demo.score + 10
        end
        score:setString(tostring(demo.score))
    end, 0)
end

local palette = {{231, 76, 60}, {241, 196, 15}, {46, 204, 113}, {52, 152, 219}, {155, 89, 182}, {230, 126, 34}}
local function tileColour(index)
    local c = palette[index % #palette + 1]
    return {r = c[1], g = c[2], b = c[3]}
end

local createGridScene

local function createOrbitScene()
    local scene = bt.Scene:create()
    scene:setName('orbit')
    addBackground(scene, 40, 60, 130)

    local sun = bt.DrawNode:create()
    sun:drawSolidCircle({x = 0, y = 0}, 90, 0, 6, colour4(255, 210, 40))
    sun:setPosition(W / 2, H / 2)
    sun:setName('sun')
    sun:runAction(bt.RepeatForever:create(bt.RotateBy:create(4, 360)))
    scene:addChild(sun, 1)

    -- The planet rides on a turning pivot, and turns the other way itself.
    local pivot = bt.Node:create()
    pivot:setPosition(W / 2, H / 2)
    pivot:runAction(bt.RepeatForever:create(bt.RotateBy:create(3, 360)))
    scene:addChild(pivot, 2)
    local planet = bt.DrawNode:create()
    planet:drawSolidRect({x = -35, y = -35}, {x = 35, y = 35}, colour4(230, 60, 60))
    planet:setPosition(210, 0)
    planet:setName('planet')
    planet:runAction(bt.RepeatForever:create(bt.RotateBy:create(1, -360)))
    pivot:addChild(planet)

    local slider = bt.DrawNode:create()
    slider:drawSolidRect({x = -60, y = -18}, {x = 60, y = 18}, colour4(60, 200, 110))
    slider:setPosition(180, 70)
    slider:setName('slider')
    scene:addChild(slider, 1)
    addText(scene)

    -- The bar slides there and back every 1.2 s of game time; after one such round the grid
    -- takes over.
    local time = 0
    slider:scheduleUpdateWithPriorityLua(function(dt)
        time = time + dt
        slider:setPositionX(180 + 300 * (1 - math.cos(math.pi * time / (ORBIT_SECONDS / 2))))
        if time >= ORBIT_SECONDS and not scene.leaving then
            scene.leaving = true
            local grid = createGridScene()
            local fade = bt.TransitionFade:create(FADE_SECONDS, grid)
            if fade then
                -- Named, so the client's account of the scenes shows the fade between the two.
                fade:setName('fade')
                director:replaceScene(fade)
            else
                director:replaceScene(grid)
            end
        end
    end, 0)
    return scene
end

-- A tapped tile pops and flashes white, then settles back to its size and colour.
local function popAndFlash(tile, colour)
    tile:stopAllActions()
    tile:runAction(bt.Spawn:create(
        bt.Sequence:create(bt.ScaleTo:create(0.1, 1.35), bt.ScaleTo:create(0.2, 1)),
        bt.Sequence:create(bt.TintTo:create(0.1, 255, 255, 255), bt.TintTo:create(0.3, colour.r, colour.g, colour.b))))
end

-- A hit throws a short burst of blue sparks out of the point the finger touched, over the tiles. The
-- sparks live well under a second; once the last has faded the burst takes itself off the scene.
local BURST_SPARKS, BURST_Z = 80, 5
local function burstAt(scene, where)
    local burst = bt.ParticleExplosion:createWithTotalParticles(BURST_SPARKS)
    if not burst then
        print('demo: the burst of sparks cannot be made')
        return
    end
    burst:setLife(0.6)
    burst:setLifeVar(0.2)
    burst:setSpeed(160)
    burst:setSpeedVar(60)
    burst:setStartSize(24)
    burst:setStartSizeVar(8)
    burst:setEndSize(4)
    burst:setEndSizeVar(0)
    burst:setStartColor(colour4(80, 130, 255))
    burst:setStartColorVar(colour4(0, 0, 0, 0))
    burst:setEndColor(colour4(40, 60, 255, 0))
    burst:setEndColorVar(colour4(0, 0, 0, 0))
    burst:setPosition(where.x, where.y)
    burst:setAutoRemoveOnFinish(true)
    burst:setName('burst')
    demo.bursts = demo.bursts + 1
    demo.burstsShowing = demo.burstsShowing + 1
    burst:registerScriptHandler(function(event)
        if event ~= 'exit' then return end
        demo.burstsShowing = demo.burstsShowing - 1
        release_print('demo: burst over')
    end)
    scene:addChild(burst, BURST_Z)
    release_print(string.format('demo: burst at %.0f %.0f', where.x, where.y))
end

-- A menu of one text item at (x, y) over the scene; `onTap` runs for each tap.
local function addTextButton(scene, title, colour, names, x, y, onTap)
    local text = bt.Label:createWithTTF(title, TITLE_FONT, 28)
    if not text then return end
    text:setTextColor(colour)
    local item = bt.MenuItemLabel:create(text)
    item:setName(names.item)
    item:setPosition(x, y)
    item:registerScriptTapHandler(onTap)
    local menu = bt.Menu:create(item)
    menu:setPosition(0, 0)
    menu:setName(names.menu)
    scene:addChild(menu, 10)
end

-- "Shuffle" at the top left: every tile moves to the next colour of the palette.
local function addMenu(scene, tiles)
    addTextButton(scene, 'Shuffle', {r = 90, g = 220, b = 255, a = 255}, {item = 'shuffle', menu = 'menu'}, 110, H - 36,
        function()
            demo.shuffles = demo.shuffles + 1
            for _, tile in ipairs(tiles) do
                tile.colour = tileColour(tile.index + tile.row + demo.shuffles)
                tile.node:stopAllActions()
                tile.node:setScale(1)
                tile.node:setColor(tile.colour)
            end
            release_print('demo: shuffled')
        end)
end

-- "Voice" under "Shuffle": a first tap records a voice message through the microphone, the next one
-- ends it; the message is then decoded, measured and played back. The native class answers 0 for
-- anything that did not work, and calls onPlayVoiceCallback when a message has been heard out.
local VOICE_ID = 'demo-voice'
local function voice(method, args)
    local ok, value = LuaObjcBridge.callStaticMethod('AudioRecordManager', method, args)
    return ok and tonumber(value) or 0
end

function onPlayVoiceCallback()
    demo.voicePlayed = demo.voicePlayed + 1
    release_print('demo: voice message played')
end

local function addVoiceButton(scene)
    -- Relative paths: the files live in the writable folder.
    voice('initAudioManager')
    voice('setRecordConfig', {voicePath = ''})
    local recording = false
    addTextButton(scene, 'Voice', {r = 255, g = 150, b = 200, a = 255}, {item = 'voice', menu = 'voiceMenu'}, 110, H - 90,
        function()
            if not recording then
                recording = voice('startRecord', {playerId = VOICE_ID, voicePath = ''}) == 1
                release_print(recording and 'demo: voice recording' or 'demo: voice recording failed')
                return
            end
            recording = false
            if voice('stopRecord') ~= 1 then
                release_print('demo: voice message not made')
                return
            end
            local message = {voiceFile = VOICE_ID .. '.amr'}
            demo.voiceMessages = demo.voiceMessages + 1
            release_print(string.format('demo: voice message of %d s', voice('getVoiceDuration', message)))
            if voice('playVoice', message) ~= 1 then release_print('demo: voice message cannot play') end
        end)
end

-- At the top right, an orange bar that fills over each round of game time, seen through a
-- pill-shaped window: the square track behind it shows only through the pill.
local function addRoundBar(scene, onRoundEnd)
    local radius = BAR_HEIGHT / 2
    local solid = colour4(255, 255, 255)
    local pill = bt.DrawNode:create()
    pill:drawSolidRect({x = -BAR_WIDTH / 2 + radius, y = -radius}, {x = BAR_WIDTH / 2 - radius, y = radius}, solid)
    pill:drawSolidCircle({x = -BAR_WIDTH / 2 + radius, y = 0}, radius, 0, 24, solid)
    pill:drawSolidCircle({x = BAR_WIDTH / 2 - radius, y = 0}, radius, 0, 24, solid)
    local clip = bt.ClippingNode:create()
    clip:setStencil(pill)
    clip:setAlphaThreshold(1)
    clip:setPosition(840, H - 36)
    clip:setName('roundbar')

    local track = bt.DrawNode:create()
    track:drawSolidRect({x = -BAR_WIDTH / 2 - 10, y = -radius - 7}, {x = BAR_WIDTH / 2 + 10, y = radius + 7},
        colour4(20, 30, 40))
    clip:addChild(track)

    local source = bt.Sprite:create()
    source:setTextureRect({x = 0, y = 0, width = 1, height = 1})
    local bar = bt.ProgressTimer:create(source)
    bar:setType(1) -- a bar, not a radial sweep
    bar:setMidpoint({x = 0, y = 0.5})
    bar:setBarChangeRate({x = 1, y = 0})
    bar:setColor({r = 255, g = 140, b = 0})
    bar:setScaleX(BAR_WIDTH)
    bar:setScaleY(BAR_HEIGHT)
    bar:setPercentage(0)
    bar:setName('progress')
    clip:addChild(bar, 1)
    scene:addChild(clip, 10)

    local time = 0
    bar:scheduleUpdateWithPriorityLua(function(dt)
        time = time + dt
        if time >= ROUND_SECONDS then
            time = time % ROUND_SECONDS
            if onRoundEnd then onRoundEnd() end
        end
        bar:setPercentage(100 * time / ROUND_SECONDS)
    end, 0)
end

-- The settings widgets draw from sprite frames the demo paints itself once, into one small texture:
-- 32-point cells, each frame a few points inside its cell so that stretching never samples a
-- neighbour. The texture comes out of the frame buffer upside down, so the check mark is painted
-- upside down. The painter stays a hidden child of the scene, alive until its drawing has run.
local UI_CELL, UI_INSET = 32, 3
local UI_FRAMES = {box = {0, 0}, check = {1, 0}, track = {2, 0}, fill = {3, 0},
                   ball = {0, 1}, button = {1, 1}, pressed = {2, 1}}
local UI_FRAME_PREFIX = 'demo-ui/'

local function paintWidgetFrames(scene)
    local cache = bt.SpriteFrameCache:getInstance()
    if cache:getSpriteFrameByName(UI_FRAME_PREFIX .. 'box') then return true end
    local atlas = bt.RenderTexture:create(UI_CELL * 4, UI_CELL * 2)
    if not atlas then return false end
    local shapes = bt.DrawNode:create()
    local function cell(column, row, inset, colour)
        local x, y = column * UI_CELL, row * UI_CELL
        shapes:drawSolidRect({x = x + inset, y = y + inset}, {x = x + UI_CELL - inset, y = y + UI_CELL - inset}, colour)
    end
    cell(0, 0, 0, colour4(40, 50, 70))        -- the check box: a dark rim
    cell(0, 0, 5, colour4(225, 232, 242))     -- round a light face
    local green = colour4(40, 170, 90)        -- the check mark, upside down
    shapes:drawSegment({x = UI_CELL + 7, y = 16}, {x = UI_CELL + 13, y = 23}, 3, green)
    shapes:drawSegment({x = UI_CELL + 13, y = 23}, {x = UI_CELL + 25, y = 7}, 3, green)
    cell(2, 0, 0, colour4(20, 30, 40))        -- the track of the slider and the level meter
    cell(3, 0, 0, colour4(255, 140, 0))       -- what fills them
    shapes:drawSolidCircle({x = UI_CELL / 2, y = UI_CELL + UI_CELL / 2}, 12, 0, 24, colour4(240, 240, 245))
    cell(1, 1, 0, colour4(30, 120, 160))      -- a button
    cell(2, 1, 0, colour4(20, 80, 110))       -- and pressed
    atlas:begin()
    shapes:visit()
    atlas['end'](atlas)
    atlas:addChild(shapes)
    atlas:setVisible(false)
    scene:addChild(atlas)

    local texture = atlas:getSprite():getTexture()
    for name, at in pairs(UI_FRAMES) do
        local rect = {x = at[1] * UI_CELL + UI_INSET, y = at[2] * UI_CELL + UI_INSET,
                      width = UI_CELL - 2 * UI_INSET, height = UI_CELL - 2 * UI_INSET}
        cache:addSpriteFrame(bt.SpriteFrame:createWithTexture(texture, rect), UI_FRAME_PREFIX .. name)
    end
    return true
end

local SETTINGS_LAYOUT = 'layouts/settings.slb'

-- "Settings" at the bottom centre, between the statistics and the score, opens a panel over the
-- grid: "Sound" on or off, the "Volume" with its percent, a level meter showing what would play,
-- and "Done" to close it. The panel takes the touches that land on it, so tiles under it stay put.
-- Panel and button come from the layout file (made from layouts/settings.sld); the script finds
-- the widgets by name and wires them.
local function addSettings(scene)
    if not (btui and btui.Layout and bt.StudioLoader and paintWidgetFrames(scene)) then
        print('demo: the settings widgets cannot be used')
        return
    end
    local layouts = require('framework.layout_callbacks')
    local root = bt.StudioLoader:createNode(SETTINGS_LAYOUT)
    local function widget(name) return layouts.findByName(root, name) end
    local panel, open, done = widget('settings'), widget('open-settings'), widget('done')
    local sound, volume, percent, level = widget('sound'), widget('volume'), widget('percent'), widget('level')
    if not (panel and open and done and sound and volume and percent and level) then
        print('demo: the settings layout ' .. SETTINGS_LAYOUT .. ' cannot be used')
        return
    end
    scene:addChild(root, 20)
    release_print('demo: settings panel loaded from ' .. SETTINGS_LAYOUT)
    local settings = demo.settings
    -- The layout's slider is stretched; sliced, its ends keep their shape.
    volume:setScale9Enabled(true)

    local function show()
        percent:setString(settings.volume .. '%')
        level:setPercent(settings.sound and settings.volume or 0)
    end
    sound:setSelected(settings.sound)
    volume:setPercent(settings.volume)
    show()

    -- The layout's own timeline brings the panel in as it opens: its range "intro" moves, grows and
    -- fades the panel to the values the layout gives it. It runs on the layout's root, which holds
    -- the panel, and stays there between openings.
    local function tellIntro(what)
        release_print(string.format('demo: settings intro %s %.0f %.0f, scale %.2f, opacity %d', what,
            panel:getPositionX(), panel:getPositionY(), panel:getScaleX(), panel:getOpacity()))
    end
    local intro = bt.StudioLoader:createTimeline(SETTINGS_LAYOUT)
    if intro then
        root:runAction(intro)
        intro:setLastFrameCallFunc(function() tellIntro('ended at') end)
    end
    local function playIntro()
        if not intro then return end
        intro:play('intro', false)
        tellIntro('from')
    end

    sound:addEventListener(function(_, event)
        settings.sound = event == 0 -- selected
        release_print('demo: sound ' .. (settings.sound and 'on' or 'off'))
        show()
    end)
    volume:addEventListener(function(sender, event)
        if event ~= 0 then return end -- the percent changed
        settings.volume = sender:getPercent()
        show()
    end)
    done:addClickEventListener(function()
        panel:setVisible(false)
        release_print(string.format('demo: settings closed, sound %s, volume %d%%',
            settings.sound and 'on' or 'off', settings.volume))
    end)
    open:addClickEventListener(function()
        if panel:isVisible() then return end
        sound:setSelected(settings.sound)
        volume:setPercent(settings.volume)
        show()
        playIntro()
        panel:setVisible(true)
        release_print('demo: settings opened')
    end)
end

-- "Scores" at the bottom right opens the scores screen over the grid, and closes it again. The
-- screen is a builder file of our own (builder/scores.btbi, written by tools/make-scores-screen.cpp):
-- a panel with its title and two slots. Into the first goes a slider that picks how many scores
-- the list holds, into the second the list itself, a table view whose script handlers answer the
-- rows. The screen is made on opening and taken away on closing, so nothing of it takes a touch
-- while it is closed.
local SCORES_SCREEN = 'builder/scores.btbi'
local SCORE_ROW_HEIGHT, SCORES_LEAST, SCORES_MOST, SCORES_FIRST = 28, 5, 20, 10
-- The script handler types of a table view, and the value-changed event bit of a control.
local TABLE_CELL_SIZE, TABLE_CELL, TABLE_CELL_COUNT = 6, 7, 8
local CONTROL_VALUE_CHANGED = 256

-- A plain rectangle of one colour (a sprite with no texture draws white).
local function solid(width, height, r, g, b)
    local sprite = bt.Sprite:create()
    sprite:setTextureRect({x = 0, y = 0, width = width, height = height})
    sprite:setColor({r = r, g = g, b = b})
    return sprite
end

local function scoresScreen()
    local panel = bt.BTBProxy:create():createBTBReader():load(SCORES_SCREEN)
    local sliderSlot, listSlot = panel and panel:getChildByTag(1), panel and panel:getChildByTag(2)
    if not (sliderSlot and listSlot) then
        print('demo: the scores screen ' .. SCORES_SCREEN .. ' cannot be used')
        return nil
    end
    local rows = demo.scoreRows or SCORES_FIRST
    local size = listSlot:getContentSize()
    local list = bt.TableView:create(size)
    list:setVerticalFillOrder(0) -- the first row at the top
    list:registerScriptHandler(function() return rows end, TABLE_CELL_COUNT)
    list:registerScriptHandler(function() return SCORE_ROW_HEIGHT, size.width end, TABLE_CELL_SIZE)
    list:registerScriptHandler(function(table, index)
        local cell = table:dequeueCell()
        if not cell then
            cell = bt.TableViewCell:create()
            local stripe = solid(size.width, SCORE_ROW_HEIGHT - 4, 44, 70, 130)
            stripe:setAnchorPoint({x = 0, y = 0})
            cell:addChild(stripe)
            local text = bt.Label:createWithBMFont(SCORE_FONT, '')
            if text then
                text:setAnchorPoint({x = 0, y = 0})
                text:setPosition(8, 0)
                text:setScale(0.7)
                text:setTag(1)
                cell:addChild(text)
            end
        end
        local text = cell:getChildByTag(1)
        if text then text:setString(string.format('%2d.  %d', index + 1, 5000 - 230 * index)) end
        return cell
    end, TABLE_CELL)
    listSlot:addChild(list)
    list:reloadData()

    local width = sliderSlot:getContentSize().width
    local slider = bt.ControlSlider:create(solid(width, 10, 20, 30, 40), solid(width, 10, 255, 140, 0),
        solid(22, 22, 240, 240, 245))
    if slider then
        slider:setMinimumValue(SCORES_LEAST)
        slider:setMaximumValue(SCORES_MOST)
        slider:setValue(rows)
        slider:setPosition(width / 2, sliderSlot:getContentSize().height / 2)
        sliderSlot:addChild(slider)
        slider:registerControlEventHandler(function(sender)
            local chosen = math.floor(sender:getValue() + 0.5)
            if chosen == rows then return end
            rows = chosen
            demo.scoreRows = rows
            list:reloadData()
            release_print(string.format('demo: the scores list holds %d rows, %d shown', rows, list:usedCellCount()))
        end, CONTROL_VALUE_CHANGED)
    end
    release_print(string.format('demo: scores screen loaded from %s, %d rows, %d shown', SCORES_SCREEN, rows,
        list:usedCellCount()))
    return panel
end

local function addScores(scene)
    if not (bt.BTBProxy and bt.TableView and bt.ControlSlider) then
        print('demo: the scores screen cannot be used')
        return
    end
    local text = bt.Label:createWithTTF('Scores', TITLE_FONT, 24)
    if not text then return end
    local panel
    local item = bt.MenuItemLabel:create(text)
    item:setName('scores')
    item:setPosition(W - 80, 100)
    item:registerScriptTapHandler(function()
        if panel then
            panel:removeFromParent()
            panel = nil
            release_print('demo: scores closed')
            return
        end
        panel = scoresScreen()
        if not panel then return end
        panel:setPosition((W - 400) / 2, 190)
        scene:addChild(panel, 30)
        release_print('demo: scores opened')
    end)
    local menu = bt.Menu:create(item)
    menu:setPosition(0, 0)
    scene:addChild(menu, 10)
end

-- Below the tiles a robot walks to and fro: a skeletal armature whose bones, parts and movements
-- are in armatures/robot.json, its parts drawn from the sprite sheet armatures/robot.png (painted by
-- tools/make-armature-sheet.cpp). Its steps are the movement's frame events.
local ROBOT_FILE = 'armatures/robot.json'
local ROBOT_LEFT, ROBOT_RIGHT, ROBOT_Y, ROBOT_SCALE, ROBOT_SECONDS = 230, 370, 4, 0.55, 4

local function addRobot(scene)
    if not (bts and bts.Armature and bts.ArmatureDataManager) then
        print('demo: armatures cannot be used')
        return
    end
    bts.ArmatureDataManager:getInstance():addArmatureFileInfo(ROBOT_FILE)
    local robot = bts.Armature:create('robot')
    if not (robot and robot:getBone('body')) then
        print('demo: the robot ' .. ROBOT_FILE .. ' cannot be used')
        return
    end
    robot:setName('robot')
    robot:setScale(ROBOT_SCALE)
    robot:setPosition(ROBOT_LEFT, ROBOT_Y)
    scene:addChild(robot, 5)

    local animation = robot:getAnimation()
    animation:setMovementEventCallFunc(function(_, kind, id)
        if kind == 0 and not demo.robotStarted then -- the movement's start, after its blend-in
            demo.robotStarted = true
            release_print('demo: the robot starts to ' .. id)
        elseif kind == 2 then -- one loop of the movement done
            demo.robotLoops = demo.robotLoops + 1
        end
    end)
    animation:setFrameEventCallFunc(function(bone, name)
        if name ~= 'step' then return end
        demo.robotSteps = demo.robotSteps + 1
        if demo.robotSteps == 1 then release_print('demo: the robot\'s ' .. bone:getName() .. ' takes a step') end
    end)
    animation:play('walk')

    -- To the right, turn, back to the left, turn.
    local function face(scaleX) return bt.CallFunc:create(function() robot:setScaleX(scaleX) end) end
    robot:runAction(bt.RepeatForever:create(bt.Sequence:create(
        bt.MoveTo:create(ROBOT_SECONDS, {x = ROBOT_RIGHT, y = ROBOT_Y}), face(-ROBOT_SCALE),
        bt.MoveTo:create(ROBOT_SECONDS, {x = ROBOT_LEFT, y = ROBOT_Y}), face(ROBOT_SCALE))))
end

-- Right of the settings button, a small skeleton of our own (skeletons/walker.*, drawn by the skeleton node)
-- walks on the spot; every fourth step it waves.
local function addWalker(scene, x, y)
    local walker = sp.SkeletonAnimation:create('skeletons/walker.json', 'skeletons/walker.atlas', 0.6)
    if not walker then return end
    walker:setName('walker')
    walker:setPosition(x, y)
    walker:setMix('walk', 'wave', 0.2)
    walker:setMix('wave', 'walk', 0.2)
    walker:setAnimation(0, 'walk', true)
    demo.walkerSteps = 0
    walker:registerSpineEventHandler(function(event)
        if event.eventData and event.eventData.name == 'step' then
            demo.walkerSteps = demo.walkerSteps + 1
            if demo.walkerSteps % 4 == 0 then walker:setAnimation(1, 'wave', false) end
        end
    end, 3)
    scene:addChild(walker, 5)
end

-- In the bottom-right corner, between the score and the tiles, a gem of our own turns: a 3D model
-- (models/gem.c3b with its texture models/gem.png, both built by tools/make-demo-model) drawn by a
-- perspective camera of its own beside the scene's 2D one. The camera stands where the 2D view's
-- eye would, so the gem's position is in design points like everything else.
local GEM_FILE = 'models/gem.c3b'
local GEM_X, GEM_Y, GEM_SCALE = 915, 80, 20
local GEM_CAMERA_FLAG = 2 -- USER1
local GEM_DEGREES_PER_SECOND = 120

-- Beneath the gem a fountain of our own plays: a 3D particle effect (particles/scripts/fountain.pu
-- with its material and the droplet texture painted by tools/make-demo-particle) throwing droplets
-- up in front of the gem, drawn by the gem's camera.
local FOUNTAIN_FILE = 'particles/scripts/fountain.pu'
local FOUNTAIN_X, FOUNTAIN_Y, FOUNTAIN_Z = GEM_X, GEM_Y - 30, 30

local function addFountain(scene)
    local fountain = bt.PUParticleSystem3D and bt.PUParticleSystem3D:create(FOUNTAIN_FILE)
    if not fountain then
        print('demo: the fountain ' .. FOUNTAIN_FILE .. ' cannot be used')
        return
    end
    fountain:setPosition3D({x = FOUNTAIN_X, y = FOUNTAIN_Y, z = FOUNTAIN_Z})
    fountain:setCameraMask(GEM_CAMERA_FLAG)
    fountain:setName('fountain')
    scene:addChild(fountain, 4)
    fountain:startParticleSystem()
    release_print('demo: the fountain plays')
end

local function addGem(scene)
    local gem = bt.Sprite3D:create(GEM_FILE)
    if not gem then
        print('demo: the gem ' .. GEM_FILE .. ' cannot be used')
        return
    end
    local camera = bt.Camera:createPerspective(60, W / H, 10, 2000)
    camera:setCameraFlag(GEM_CAMERA_FLAG)
    camera:setDepth(1)
    -- A 60-degree view shows the design height at this distance.
    camera:setPosition3D({x = W / 2, y = H / 2, z = H / 2 / math.tan(math.pi / 6)})
    camera:lookAt({x = W / 2, y = H / 2, z = 0}, {x = 0, y = 1, z = 0})
    scene:addChild(camera)

    gem:setScale(GEM_SCALE)
    gem:setPosition3D({x = GEM_X, y = GEM_Y, z = 0})
    gem:setCameraMask(GEM_CAMERA_FLAG)
    gem:setName('gem')
    scene:addChild(gem, 4)
    local angle = 0
    gem:scheduleUpdateWithPriorityLua(function(dt)
        angle = (angle + GEM_DEGREES_PER_SECOND * dt) % 360
        gem:setRotation3D({x = 20, y = angle, z = 0})
    end, 0)
    release_print('demo: the gem turns')
    addFountain(scene)
end

-- When a round ends the bottom row of tiles drops onto a floor just above the robot, bounces, rests
-- a moment and rises back into the grid. The grid scene's physics world moves the tiles, and a
-- contact listener hears each landing and each bounce.
local DROP_FLOOR_Y, DROP_GRAVITY, DROP_REST_SECONDS, DROP_RISE_SECONDS = 66, -980, 1.4, 0.3
local DROP_ROW, DROP_CONTACT_MASK = 2, 1
local DROP_MATERIAL = {density = 1, restitution = 0.7, friction = 0.5}
-- The script handler kinds of a contact listener.
local CONTACT_BEGIN, CONTACT_SEPARATE = 53, 56

local function addDrop(scene, tiles, size)
    local world = scene:getPhysicsWorld()
    if not (world and bt.PhysicsBody and bt.EventListenerPhysicsContact) then
        print('demo: the tiles cannot drop without physics')
        return nil
    end
    world:setGravity({x = 0, y = DROP_GRAVITY})
    local floor = bt.Node:create()
    floor:setName('floor')
    local edge = bt.PhysicsBody:createEdgeSegment({x = 0, y = DROP_FLOOR_Y}, {x = W, y = DROP_FLOOR_Y}, DROP_MATERIAL, 1)
    edge:setContactTestBitmask(DROP_CONTACT_MASK)
    floor:setPhysicsBody(edge)
    scene:addChild(floor)

    demo.landings, demo.bounces = 0, 0
    local listener = bt.EventListenerPhysicsContact:create()
    listener:registerScriptHandler(function()
        demo.landings = demo.landings + 1
        return true
    end, CONTACT_BEGIN)
    listener:registerScriptHandler(function() demo.bounces = demo.bounces + 1 end, CONTACT_SEPARATE)
    director:getEventDispatcher():addEventListenerWithSceneGraphPriority(listener, floor)

    local row = {}
    for _, tile in ipairs(tiles) do
        if tile.row == DROP_ROW then row[#row + 1] = tile end
    end
    local dropping = false
    local function settle()
        -- Back in place, each tile sways again from upright.
        for _, tile in ipairs(row) do
            tile.still = false
            tile.sway = 0
        end
        dropping = false
    end
    local function rise()
        local heights = {}
        for _, tile in ipairs(row) do
            heights[#heights + 1] = string.format('%.0f', tile.node:getPositionY())
            tile.node:setPhysicsBody(nil)
            tile.node:runAction(bt.MoveTo:create(DROP_RISE_SECONDS, tile.home))
        end
        release_print(string.format('demo: the bottom row rests at y %s (%d landings, %d bounces)',
            table.concat(heights, ' '), demo.landings, demo.bounces))
    end
    return function()
        if dropping then return end
        dropping = true
        for _, tile in ipairs(row) do
            -- Physics moves the tile now: it stops swaying and drops upright.
            tile.still = true
            tile.node:stopAllActions()
            tile.node:setScale(1)
            tile.node:setRotation(0)
            tile.node:setColor(tile.colour)
            local body = bt.PhysicsBody:createBox({width = size, height = size}, DROP_MATERIAL)
            body:setRotationEnable(false)
            body:setContactTestBitmask(DROP_CONTACT_MASK)
            tile.node:setPhysicsBody(body)
        end
        release_print('demo: the round ends and the bottom row drops')
        scene:runAction(bt.Sequence:create(bt.DelayTime:create(DROP_REST_SECONDS), bt.CallFunc:create(rise),
            bt.DelayTime:create(DROP_RISE_SECONDS), bt.CallFunc:create(settle)))
    end
end

createGridScene = function()
    -- A scene with a physics world, for the drop at the end of each round; without physics the
    -- grid goes on without it.
    local scene = bt.Scene:createWithPhysics() or bt.Scene:create()
    scene:setName('grid')
    addBackground(scene, 30, 110, 70)
    local dispatcher = director:getEventDispatcher()
    local columns, rows, size, gap = 6, 3, 110, 30
    local left = (W - (columns * size + (columns - 1) * gap)) / 2
    local top = (H + (rows * size + (rows - 1) * gap)) / 2
    local tiles = {}
    for row = 0, rows - 1 do
        for column = 0, columns - 1 do
            local index = row * columns + column
            local entry = {index = index, row = row, colour = tileColour(index + row)}
            local node = bt.LayerColor:create({r = entry.colour.r, g = entry.colour.g, b = entry.colour.b, a = 255},
                size, size)
            node:ignoreAnchorPointForPosition(false)
            node:setAnchorPoint({x = 0.5, y = 0.5})
            entry.home = {x = left + size / 2 + column * (size + gap), y = top - size / 2 - row * (size + gap)}
            node:setPosition(entry.home.x, entry.home.y)
            node:setName('tile' .. index)
            entry.node = node
            tiles[#tiles + 1] = entry
            -- Each tile sways at its own pace.
            local period = 1 + 0.2 * (index % 5)
            entry.sway = 0
            node:scheduleUpdateWithPriorityLua(function(dt)
                if entry.still then return end
                entry.sway = entry.sway + dt
                node:setRotation(6 - 6 * math.cos(2 * math.pi * entry.sway / period))
            end, 0)
            scene:addChild(node)

            -- The tile under the finger takes the touch.
            local listener = bt.EventListenerTouchOneByOne:create()
            listener:setSwallowTouches(true)
            listener:registerScriptHandler(function(touch)
                local p = node:convertToNodeSpace(touch:getLocation())
                if p.x < 0 or p.y < 0 or p.x > size or p.y > size then return false end
                demo.tilesHit = demo.tilesHit + 1
                demo.score = demo.score + POINTS_PER_TILE
                release_print(string.format('demo: tile %d hit', index))
                popAndFlash(node, entry.colour)
                burstAt(scene, touch:getLocation())
                return true
            end, EVENT_TOUCH_BEGAN)
            listener:registerScriptHandler(function() demo.touchesEnded = demo.touchesEnded + 1 end, EVENT_TOUCH_ENDED)
            dispatcher:addEventListenerWithSceneGraphPriority(listener, node)
        end
    end
    addText(scene)
    addMenu(scene, tiles)
    addRoundBar(scene, addDrop(scene, tiles, size))
    addVoiceButton(scene)
    addSettings(scene)
    addScores(scene)
    addRobot(scene)
    addWalker(scene, 640, ROBOT_Y)
    addGem(scene)
    return scene
end

director:runWithScene(createOrbitScene())
release_print('demo: launched')
