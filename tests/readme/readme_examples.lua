-- Runs the script examples of the project's README.md as the client's first script, the way a game's
-- own scripts run: run-readme-examples.cmake copies the bundle and README.md into a scratch bundle,
-- installs this file as its "src/ignore_update/main.lua" and starts the client on it, console on.
--
-- An example is a fenced block whose info string is "lua example NAME"; every other block whose
-- info string starts with "lua" is an error, so no script of the README goes unrun. Each example
-- runs in turn as pasted below the first one's setup (960 x 640 design points, runWithScene): in
-- the frame in which the director was given a fresh scene, before that scene runs. The client
-- draws a few frames, then the example's check below (when it has one; its `before` runs ahead of the example) looks at
-- what the example made, and every line the example promises with a "--> TEXT" comment must have
-- been logged with release_print. An error names the README's line. The run ends with "readme
-- examples: N ran, M failed" and ends the director.

local director = bt.Director:getInstance()
director:getOpenGLView():setDesignResolutionSize(960, 640, 2)
local socket = require('socket.core')

-- Frames drawn after an example before its check looks (1/60 s each on the client's virtual clock).
local DEFAULT_FRAMES = 5
-- Real seconds a check waits at most for something that takes real time (a worker thread, a sound).
local REAL_SECONDS = 20

-- ---- reading the examples ----

local function readText(name)
    local path = bt.FileUtils:getInstance():fullPathForFilename(name)
    local file = path ~= '' and io.open(path, 'rb')
    if not file then error('cannot read ' .. name, 0) end
    local text = file:read('*a')
    file:close()
    return text
end

-- {name, line, code, promised} for each example, in the README's order; `line` is the fence's, and
-- `promised` the texts of its "--> TEXT" comments.
local function readExamples(text)
    local examples, names = {}, {}
    local lineNumber, open = 0, nil
    for line in (text:gsub('\r\n', '\n') .. '\n'):gmatch('([^\n]*)\n') do
        lineNumber = lineNumber + 1
        local fence, info = line:match('^%s*(```+)%s*(.-)%s*$')
        if open then
            if fence and info == '' and #fence >= #open.fence then
                if open.example then examples[#examples + 1] = open.example end
                open = nil
            elseif open.example then
                local example = open.example
                example.lines[#example.lines + 1] = line
                local promise = line:match('%-%->%s*(.-)%s*$')
                if promise then example.promised[#example.promised + 1] = promise end
            end
        elseif fence then
            open = {fence = fence}
            if info:match('^(%S*)'):lower() == 'lua' then
                local name = info:match('^%S+%s+example%s+([%w%-_]+)$')
                if not name then
                    error(string.format('README.md:%d: a Lua block must be marked "lua example NAME", not %q',
                                        lineNumber, info), 0)
                end
                if names[name] then
                    error(string.format('README.md:%d: a second example named %s (the first is at line %d)',
                                        lineNumber, name, names[name]), 0)
                end
                names[name] = lineNumber
                open.example = {name = name, line = lineNumber, lines = {}, promised = {}}
            end
        end
    end
    if open then error('README.md: a fenced block is never closed', 0) end
    for _, example in ipairs(examples) do example.code = table.concat(example.lines, '\n') end
    return examples, names
end

-- ---- what the checks share ----

local function fail(what, ...) error(string.format(what, ...), 0) end

local function need(value, what, ...)
    if not value then fail(what, ...) end
    return value
end

local function wait(frames)
    for _ = 1, frames do coroutine.yield() end
end

-- Draws frames until `test` answers true; fails after REAL_SECONDS of wall time. What it waits for
-- takes real time, so it draws a frame every few milliseconds rather than as fast as it can.
local function waitFor(test, what)
    local deadline = socket.gettime() + REAL_SECONDS
    while not test() do
        if socket.gettime() > deadline then fail('%s: not within %d s', what, REAL_SECONDS) end
        socket.sleep(0.005)
        wait(1)
    end
end

-- The first node below `root` (itself included), depth first, for which `test` answers true.
local function find(root, test)
    if not root then return nil end
    if test(root) then return root end
    for _, child in ipairs(root:getChildren() or {}) do
        local found = find(child, test)
        if found then return found end
    end
    return nil
end

local function findType(root, scriptType)
    return need(find(root, function(node) return tolua.type(node) == scriptType end),
                'no %s in the running scene', scriptType)
end

-- A `platform ...` command through the client's console, as a developer types it; fails unless the
-- console answers "ok".
local console
local function platform(command)
    if not console then
        local port = need(director:getConsole():boundPort(), 'the console is off')
        need(port > 0, 'the console is off')
        console = {socket = socket.tcp(), pending = ''}
        console.socket:settimeout(5)
        need(console.socket:connect('127.0.0.1', port), 'cannot reach the console on port %d', port)
        console.socket:settimeout(0)
    end
    need(console.socket:send('platform ' .. command .. '\n'), 'the console took no command')
    local answer
    waitFor(function()
        local line, problem, partial = console.socket:receive('*l', console.pending)
        if line then
            console.pending = ''
            answer = line:match('^[>%s]*(ok.*)$') or line:match('^[>%s]*(error.*)$')
        else
            need(problem == 'timeout', 'the console went away: %s', tostring(problem))
            console.pending = partial or ''
        end
        return answer ~= nil
    end, 'the console\'s answer to "platform ' .. command .. '"')
    need(answer:sub(1, 2) == 'ok', '"platform %s" answered %s', command, answer)
end

-- A loopback HTTP server on a free port, pumped by the checks' frames: `routes[path](body)` answers
-- a text for a request of that path.
local function httpServer(routes)
    local listener = socket.tcp()
    listener:setoption('reuseaddr', true)
    need(listener:bind('127.0.0.1', 0), 'no loopback port')
    need(listener:listen(8), 'cannot listen')
    listener:settimeout(0)
    local _, port = listener:getsockname()
    local clients = {}
    local server = {url = 'http://127.0.0.1:' .. port}
    function server.pump()
        local client = listener:accept()
        if client then
            client:settimeout(0)
            clients[#clients + 1] = {socket = client, data = ''}
        end
        for i = #clients, 1, -1 do
            local c = clients[i]
            local data, problem, partial = c.socket:receive(8192)
            c.data = c.data .. (data or partial or '')
            local head, body = c.data:match('^(.-\r\n\r\n)(.*)$')
            local length = head and tonumber(head:match('\n[Cc]ontent%-[Ll]ength:%s*(%d+)')) or 0
            if head and #body >= length then
                local path = head:match('^%S+ (%S+)')
                local route = routes[path]
                local status, text = route and 200 or 404, route and route(body:sub(1, length)) or 'no such page'
                c.socket:send(string.format('HTTP/1.1 %d %s\r\nContent-Type: text/plain\r\nContent-Length: %d\r\n' ..
                                            'Connection: close\r\n\r\n%s', status, route and 'OK' or 'Not Found',
                                            #text, text))
                c.socket:close()
                table.remove(clients, i)
            elseif problem == 'closed' then
                c.socket:close()
                table.remove(clients, i)
            end
        end
    end
    function server.close()
        for _, c in ipairs(clients) do c.socket:close() end
        listener:close()
    end
    return server
end

-- ---- files the examples read that the bundle does not have, written into the Documents folder ----

local function writeDocument(name, bytes)
    local path = bt.FileUtils:getInstance():getWritablePath() .. name
    local folder = path:match('^(.*)/[^/]*$')
    if folder then bt.FileUtils:getInstance():createDirectory(folder) end
    local file = need(io.open(path, 'wb'), 'cannot write %s', path)
    file:write(bytes)
    file:close()
end

-- A mono 16-bit WAV of a 660 Hz tone.
local function tone(seconds)
    local rate, frames = 22050, math.floor(seconds * 22050)
    local function u16(n) return string.char(n % 256, math.floor(n / 256) % 256) end
    local function u32(n) return u16(n % 65536) .. u16(math.floor(n / 65536)) end
    local samples = {}
    for i = 0, frames - 1 do samples[#samples + 1] = u16(math.floor(8000 * math.sin(2 * math.pi * 660 * i / rate)) % 65536) end
    local data = table.concat(samples)
    return 'RIFF' .. u32(36 + #data) .. 'WAVEfmt ' .. u32(16) .. u16(1) .. u16(1) .. u32(rate) .. u32(rate * 2) ..
           u16(2) .. u16(16) .. 'data' .. u32(#data) .. data
end

-- A 20 x 10 map of 32-point tiles cut from the gem's 64 x 64 texture (4 tiles, GIDs 1 to 4).
local function levelMap()
    local rows = {}
    for y = 0, 9 do
        local row = {}
        for x = 0, 19 do row[#row + 1] = tostring((x + y) % 4 + 1) end
        rows[#rows + 1] = table.concat(row, ',')
    end
    return [[<?xml version="1.0" encoding="UTF-8"?>
<map version="1.0" orientation="orthogonal" width="20" height="10" tilewidth="32" tileheight="32">
 <tileset firstgid="1" name="gem" tilewidth="32" tileheight="32">
  <image source="tiles.png" width="64" height="64"/>
 </tileset>
 <layer name="ground" width="20" height="10">
  <data encoding="csv">
]] .. table.concat(rows, ',\n') .. [[

  </data>
 </layer>
</map>
]]
end

local function writeFixtures()
    writeDocument('sounds/ding.wav', tone(0.3))
    writeDocument('maps/level.tmx', levelMap())
    writeDocument('maps/tiles.png', readText('models/gem.png'))
end

-- ---- the checks, by example name ----
--
-- Each looks at what its example made, from the running scene (`scene`) after `frames` frames;
-- `wait(n)` draws more. A check that finds nothing to look at fails.
local checks = {}

checks['first-scene'] = {run = function(scene)
    local title = findType(scene, 'bt.Label')
    need(title:getString() == 'Hello', 'the label says %s', title:getString())
    need(title:getNumberOfRunningActions() == 1, 'the title does not turn')
    local before = title:getRotation()
    wait(5)
    need(title:getRotation() ~= before, 'the title stands still at %s degrees', before)
end}

checks['text-and-drawing'] = {run = function(scene)
    local labels = 0
    find(scene, function(node)
        if tolua.type(node) == 'bt.Label' then labels = labels + 1 end
    end)
    need(labels == 2, '%d labels, not 2', labels)
    findType(scene, 'bt.DrawNode')
    local bar = findType(scene, 'bt.ProgressTimer')
    local percent = bar:getPercentage()
    need(percent > 0 and percent < 100, 'the bar is at %s%% after a few frames', percent)
end}

checks['widgets'] = {run = function(scene)
    local rooms = findType(scene, 'btui.ListView')
    need(#rooms:getItems() == 8, 'the list holds %d rooms', #rooms:getItems())
    need(rooms:getItem(0):getString() == 'Room 1', 'the first room is %s', rooms:getItem(0):getString())
end}

checks['layout'] = {frames = 40, run = function(scene)
    local volume = need(find(scene, function(node) return node:getName() == 'volume' end), 'no volume slider')
    need(tolua.type(volume) == 'btui.Slider', 'the volume is a %s', tolua.type(volume))
    need(volume:getPercent() == 25, 'the volume is at %d', volume:getPercent())
    local panel = find(scene, function(node) return node:getName() == 'settings' end)
    need(panel and panel:isVisible() and panel:getOpacity() == 255, 'the panel did not come in')
end}

checks['armature'] = {run = function(scene)
    local robot = findType(scene, 'bts.Armature')
    local animation = robot:getAnimation()
    need(animation:getCurrentMovementID() == 'walk', 'the robot plays "%s"', animation:getCurrentMovementID())
    need(animation:isPlaying(), 'the robot does not play')
    local arm = need(robot:getBone('armL') or robot:getBone('body'), 'the robot has no bones')
    local before = arm:getDisplayRenderNode():getNodeToParentTransform()
    wait(10)
    local after = arm:getDisplayRenderNode():getNodeToParentTransform()
    local moved = false
    for i = 1, 16 do moved = moved or before[i] ~= after[i] end
    need(moved, 'the robot\'s %s stands still', arm:getName())
end}

checks['skeleton'] = {run = function(scene)
    local walker = findType(scene, 'sp.SkeletonAnimation')
    need(walker:getCurrentAnimationName(0) == 'walk', 'the walker plays "%s"', tostring(walker:getCurrentAnimationName(0)))
    waitFor(function() return walker:getCurrentAnimationName(1) == 'wave' end, 'the walker waving on a step')
end}

checks['particles'] = {frames = 20, run = function(scene)
    local fire = findType(scene, 'bt.ParticleFire')
    need(fire:isActive() and fire:getParticleCount() > 0, 'the fire has %d particles', fire:getParticleCount())
    local burst = findType(scene, 'bt.ParticleExplosion')
    need(burst:getParticleCount() > 0 and burst:isAutoRemoveOnFinish(), 'the burst has no sparks')
end}

checks['transition'] = {frames = 45, run = function(scene)
    need(tolua.type(scene) == 'bt.Scene', 'the running scene is a %s', tolua.type(scene))
    local layer = findType(scene, 'bt.LayerColor')
    need(layer:getColor().g == 110, 'the new scene is not the one the example made')
end}

checks['tilemap'] = {run = function(scene)
    local map = findType(scene, 'bt.TMXTiledMap')
    local ground = map:getLayer('ground')
    need(ground:getTileGIDAt({x = 1, y = 0}) == 4, 'the changed cell holds %d', ground:getTileGIDAt({x = 1, y = 0}))
    need(ground:getTileAt({x = 3, y = 2}), 'no sprite for a tile')
    local fast = findType(scene, 'btexp.TMXTiledMap')
    need(fast:getLayer('ground'):getTileGIDAt({x = 2, y = 0}) == 3, 'the GPU-buffer layer reads another map')
end}

checks['filters'] = {run = function(scene)
    need(findType(scene, 'bt.FilteredSpriteWithOne'):getFilter(0), 'the gray gem has no filter')
    local warm = findType(scene, 'bt.FilteredSpriteWithMulti')
    need(warm:getFilter(1) and not warm:getFilter(2), 'the warm gem has not two filters')
    findType(scene, 'bt.NVGDrawNode')
end}

checks['builder'] = {run = function(scene)
    local list = findType(scene, 'bt.TableView')
    local shown = list:usedCellCount()
    need(shown > 0 and shown < 100, '%d cells for 100 rows', shown)
    list:setContentOffset({x = 0, y = 0})
    wait(2)
    need(list:usedCellCount() < 100, 'scrolling made a cell per row')
end}

checks['physics'] = {frames = 60, run = function(scene)
    need(scene:getPhysicsWorld(), 'the running scene has no physics world')
    local ball = need(find(scene, function(node)
        local body = node:getPhysicsBody()
        return body ~= nil and body:isDynamic() and tolua.type(body:getFirstShape()) == 'bt.PhysicsShapeCircle'
    end), 'no ball')
    local y = ball:getPositionY()
    need(y < 400 and y > 100, 'the ball is at y %s', y)
    need(#ball:getPhysicsBody():getJoints() == 1, 'the box does not hang from the ball')
end}

checks['model'] = {run = function(scene)
    local gem = findType(scene, 'bt.Sprite3D')
    need(gem:getMeshCount() > 0, 'the gem has no meshes')
    local before = gem:getRotation3D().y
    wait(5)
    need(gem:getRotation3D().y ~= before, 'the gem does not turn')
end}

checks['model-animation'] = {run = function(scene)
    local arm = findType(scene, 'bt.Sprite3D')
    need(arm:getSkeleton():getBoneCount() == 3, 'the arm has %d bones', arm:getSkeleton():getBoneCount())
    need(arm:getNumberOfRunningActions() == 1, 'the arm does not wave')
    local elbow = findType(scene, 'bt.AttachNode')
    need(tolua.type(elbow:getChildren()[1]) == 'bt.BillBoard', 'no billboard on the elbow')
end}

checks['particle3d'] = {frames = 30, run = function(scene)
    local fountain = findType(scene, 'bt.PUParticleSystem3D')
    local technique = need(fountain:getChildren()[1], 'the fountain has no technique')
    need(technique:getAliveParticleCount() > 0, 'no droplets after half a second')
end}

checks['sound'] = {run = function()
    need(bt.SimpleAudioEngine:getInstance():isBackgroundMusicPlaying(), 'the music does not play')
    bt.SimpleAudioEngine:getInstance():stopBackgroundMusic()
end}

checks['http'] = {run = function()
    local server = httpServer({['/notice'] = function() return 'The tables open at eight.' end})
    local status, text
    fetchNotice(server.url .. '/notice', function(s, t) status, text = s, t end)
    waitFor(function()
        server.pump()
        return status ~= nil
    end, 'the notice')
    server.close()
    need(status == 200 and text == 'The tables open at eight.', 'the notice came as %s %s', tostring(status), tostring(text))
end}

checks['hot-update'] = {run = function()
    -- Version 1.1 on the server adds a script; the game ships 1.0 without it.
    local news = 'return "The tables open at eight."'
    local server
    local function manifest(version, assets)
        return string.format('{"packageUrl": "%s/files/", "remoteManifestUrl": "%s/project.manifest", ' ..
                             '"remoteVersionUrl": "%s/version.manifest", "version": "%s", "assets": {%s}, ' ..
                             '"searchPaths": ["src/"]}', server.url, server.url, server.url, version, assets)
    end
    local assets = '"src/readme_news.lua": {"md5": "' .. bt.Crypto:MD5(news) .. '"}'
    server = httpServer({
        ['/version.manifest'] = function() return manifest('1.1', '') end,
        ['/project.manifest'] = function() return manifest('1.1', assets) end,
        ['/files/src/readme_news.lua'] = function() return news end,
    })
    writeDocument('shipped/project.manifest', manifest('1.0', ''))
    local outcome, message
    updateGame(bt.FileUtils:getInstance():getWritablePath() .. 'shipped/project.manifest',
               function(o, m) outcome, message = o, m end)
    waitFor(function()
        server.pump()
        return outcome ~= nil
    end, 'the update\'s end')
    server.close()
    need(outcome == 'updated', 'the update ended "%s" (%s)', outcome, tostring(message))
    need(require('readme_news') == 'The tables open at eight.', 'the updated script is not found')
end}

checks['location'] = {run = function()
    need(playerLocation() == '0 0', 'a location before the device said any: %s', tostring(playerLocation()))
    platform('location 48.8566 2.3522')
    need(playerLocation() == '48.856600 2.352200', 'the location is %s', tostring(playerLocation()))
end}

checks['voice'] = {run = function()
    onVoiceButton()
    platform('mic tone 1000')
    onVoiceButton()
end}

checks['avatar'] = {run = function() platform('picker pick 400 300') end}

checks['sign-in'] = {run = function() platform('fb ok EXAMPLE-TOKEN') end}

checks['dialog'] = {run = function() platform('alert press 2') end}

checks['quick-http'] = {run = function()
    local server = httpServer({['/score'] = function(body) return 'saved ' .. body end})
    local answer
    postScore(server.url .. '/score', 1250, function(text) answer = text end)
    waitFor(function()
        server.pump()
        return answer ~= nil
    end, 'the server\'s answer')
    server.close()
    need(answer == 'saved points=1250&', 'the server answered %s', answer)
end}

checks['store'] = {
    before = function() platform('store product coins.100 0.99 100 Coins') end,
    run = function()
        platform('store products')
        wait(DEFAULT_FRAMES)
        platform('store buy t-1 00')
    end,
}

checks['plugin'] = {run = function() platform('fb ok PLUGIN-TOKEN') end}

-- ---- running them ----

local examples = {}
local results = {ran = 0, failed = 0}
local logged = {}
local printLine = release_print
release_print = function(text)
    logged[#logged + 1] = tostring(text)
    printLine(text)
end

local function runExample(example)
    -- As a user pastes an example below the first one's runWithScene: the director has just been
    -- given a fresh scene and no frame has made it the running one, so getRunningScene() still
    -- answers the scene going away. The first example starts the director itself.
    if director:getRunningScene() then director:replaceScene(bt.Scene:create()) end
    logged = {}
    local chunk, problem = loadstring(string.rep('\n', example.line) .. example.code, '@README.md')
    if not chunk then error(problem, 0) end
    local check = checks[example.name]
    if check and check.before then check.before() end
    chunk()
    wait(check and check.frames or DEFAULT_FRAMES)
    if check then check.run(director:getRunningScene()) end
    for _, promise in ipairs(example.promised) do
        waitFor(function()
            for _, line in ipairs(logged) do
                if line == promise then return true end
            end
            return false
        end, 'the line "' .. promise .. '"')
    end
end

local function report(example, ok, problem, started)
    results.ran = results.ran + 1
    if ok then
        printLine(string.format('readme example %s (README.md:%d): ok, %.1f s', example.name, example.line,
                                socket.gettime() - started))
    else
        results.failed = results.failed + 1
        printLine(string.format('readme example %s (README.md:%d) failed: %s', example.name, example.line,
                                tostring(problem)))
    end
end

local function finish()
    if console then console.socket:close() end
    printLine(string.format('readme examples: %d ran, %d failed', results.ran, results.failed))
    director['end'](director)
end

local ok, problem = pcall(function()
    local names
    examples, names = readExamples(readText('README.md'))
    if #examples == 0 then fail('README.md has no examples') end
    for name in pairs(checks) do
        if not names[name] then fail('the check "%s" has no example of that name in README.md', name) end
    end
    writeFixtures()
end)
if not ok then
    printLine('readme examples cannot run: ' .. tostring(problem))
    results.failed = 1
    finish()
    return
end

local index, current = 0, nil
local driver
driver = director:getScheduler():scheduleScriptFunc(function()
    if not current then
        index = index + 1
        local example = examples[index]
        if not example then
            director:getScheduler():unscheduleScriptEntry(driver)
            finish()
            return
        end
        printLine(string.format('readme example %s (README.md:%d): running', example.name, example.line))
        current = {example = example, routine = coroutine.create(function() runExample(example) end),
                   started = socket.gettime()}
    end
    local resumed, problem = coroutine.resume(current.routine)
    if not resumed then
        report(current.example, false, problem, current.started)
        current = nil
    elseif coroutine.status(current.routine) == 'dead' then
        report(current.example, true, nil, current.started)
        current = nil
    end
end, 0, false)
