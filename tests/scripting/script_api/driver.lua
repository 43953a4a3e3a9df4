-- The seeded random test of the script API. Run by the Lua test host through a small wrapper that
-- sets SCRIPT_API = {seed = n, calls = n, log = path, coverage = path, dir = this folder}: it
-- makes objects of every bound class it can, then calls random functions of their classes with
-- hostile arguments (nil, NaN, infinities, huge and negative numbers, long strings, tables,
-- objects of other classes, objects the script already removed or released, functions), between
-- frames, touches, removals and calls made from inside the engine's callbacks.
--
-- Every call is written to the log and flushed before it is made, so a process that dies names
-- the call that killed it. Script errors are the expected answer to a bad call: each call runs
-- under pcall and the test goes on. The same seed makes the same calls: the driver has random
-- numbers of its own, walks classes and names in sorted order, and callbacks draw from streams of
-- their own, so that when they run does not move the main sequence.

local config = SCRIPT_API or {}
local seed = config.seed or 1
local callCount = config.calls or 1000
local here = config.dir or './'
local deny = dofile(here .. 'deny.lua')
local writeFixtures = dofile(here .. 'fixtures.lua')

local registry = debug.getregistry()
local unpack = unpack or table.unpack

local newRandom = dofile(here .. '../seeded_random.lua')
local rng = newRandom(seed * 7919 + 17)

-- ---- the log: one line per call, flushed before the call ----

local logFile = assert(io.open(config.log or '/dev/stderr', 'a'))
local step = 0
local function log(text)
    logFile:write('[', seed, ' #', step, '] ', text, '\n')
    logFile:flush()
end

-- ---- describing values for the log ----

local labels = setmetatable({}, {__mode = 'k'}) -- table or function -> its name in the log
local objectNames = setmetatable({}, {__mode = 'k'}) -- userdata -> "o12"

local function describe(value)
    local kind = type(value)
    if kind == 'string' then
        if #value > 48 then return string.format('string(%d bytes)', #value) end
        return string.format('%q', value)
    elseif kind == 'number' then
        if value ~= value then return 'nan' end
        return string.format('%.17g', value)
    elseif kind == 'userdata' then
        local ok, name = pcall(tolua.type, value)
        return (objectNames[value] or 'object') .. '<' .. (ok and tostring(name) or '?') .. '>'
    elseif kind == 'table' or kind == 'function' then
        return labels[value] or kind
    end
    return tostring(value)
end

local function describeList(list, n)
    local parts = {}
    for i = 1, n do parts[i] = describe(list[i]) end
    return table.concat(parts, ', ')
end

-- ---- the bound classes: every script type in the registry, with what its table chain holds ----

local types, typeInfo, typeOfTable = {}, {}, {}
for key, value in pairs(registry) do
    -- The host's own test types (its loopback servers) are not part of the script API.
    if type(key) == 'string' and type(value) == 'table' and key:match('^%a+%.[%w_]+$')
        and not key:match('^testhost%.') then
        types[#types + 1] = key
        typeOfTable[value] = key
    end
end
table.sort(types)

local boundLists = dofile(testhost.boundClassesFile)
local knownStatics = {}
do
    local modules = {}
    for key in pairs(boundLists) do modules[#modules + 1] = key end
    table.sort(modules)
    for _, key in ipairs(modules) do
        for scriptType, names in pairs(boundLists[key].statics or {}) do
            knownStatics[scriptType] = knownStatics[scriptType] or {}
            for _, name in ipairs(names) do knownStatics[scriptType][name] = true end
        end
    end
end

-- What the generated wrappers convert, per script function ("bt.MoveBy:create"): one signature per
-- overload, each a list of argument readers ({reader = "Vec2"}, {reader = "object", type =
-- "bt.Node"}, {reader = "enum", low = 0, high = 2}). Read from the generated sources beside the
-- class list, so that most calls pass the right kinds and reach the engine, with hostile values
-- among them. Functions written by hand have none and get arguments of random kinds.
local function readSignatures()
    local folder = testhost.boundClassesFile:match('^(.*/)') or './'
    local found, modules = {}, {}
    for key in pairs(boundLists) do modules[#modules + 1] = key end
    table.sort(modules)
    for _, key in ipairs(modules) do
        for part = 0, 63 do
            local file = io.open(folder .. 'lua_bolt_' .. key .. '_auto_' .. part .. '.cpp', 'r')
            if not file then break end
            local pending, current = {}, nil
            for line in file:lines() do
                local count = line:match('if %(argc == (%d+)%) {')
                if count then
                    current = {n = tonumber(count)}
                elseif current and line:find('luaval_to_', 1, true) then
                    local reader, index = line:match('luaval_to_([%w_]+)[^(]*%(L, (%d+),')
                    if reader then
                        local argument = {reader = reader}
                        if reader == 'enum' then
                            local low, high = line:match('(%-?%d+)LL, (%-?%d+)LL')
                            argument.low, argument.high = tonumber(low), tonumber(high)
                        elseif reader:match('^object') or reader == 'ccvector' then
                            argument.type = line:match('%(L, %d+, "([^"]+)"')
                        end
                        current[tonumber(index) - 1] = argument
                    end
                elseif current and line:find('} while (false);', 1, true) then
                    pending[#pending + 1] = current
                    current = nil
                else
                    local scriptName = line:match('WrapperInfo info{"[^"]*", "([^"]+)"')
                    if scriptName then
                        if #pending > 0 then found[scriptName] = pending end
                        pending, current = {}, nil
                    end
                end
            end
            file:close()
        end
    end
    return found
end
local signatures = readSignatures()

local function denied(owner, name)
    local functions = deny.functions
    return functions['*:' .. name] or functions[owner .. ':' .. name] or functions[owner .. ':*']
end

local nodeTable, refTable = registry['bt.Node'], registry['bt.Ref']
for _, name in ipairs(types) do
    local info = {name = name, class = registry[name], functions = {}, owners = {}, statics = {}, creators = {},
                  ancestors = {}}
    local seen, chain = {}, registry[name]
    for _ = 1, 64 do
        if type(chain) ~= 'table' then break end
        if typeOfTable[chain] then info.ancestors[typeOfTable[chain]] = true end
        if chain == nodeTable then info.isNode = true end
        if chain == refTable then info.isRef = true end
        local owner = typeOfTable[chain] or name
        for key, value in pairs(chain) do
            if type(key) == 'string' and type(value) == 'function' and not seen[key] then
                seen[key] = true
                if not denied(owner, key) then
                    info.functions[#info.functions + 1] = key
                    info.owners[key] = {owner = owner, fn = value}
                end
            end
        end
        chain = getmetatable(chain)
    end
    table.sort(info.functions)
    -- The handlers tolua++ keeps in every class table ("__index", ".collector", ...) are called
    -- now and then, not as often as the class's own functions.
    info.plain, info.meta = {}, {}
    for _, key in ipairs(info.functions) do
        local list = key:match('^[_.]') and info.meta or info.plain
        list[#list + 1] = key
    end
    for _, key in ipairs(info.functions) do
        local own = rawget(registry[name], key) ~= nil
        local creator = key:match('^create') or key == 'getInstance' or key == 'construct'
        if own and (creator or key == 'new' or (knownStatics[name] or {})[key]) then
            info.statics[#info.statics + 1] = key
        end
        if own and creator then info.creators[#info.creators + 1] = key end
    end
    typeInfo[name] = info
    labels[registry[name]] = name
end

-- ---- the pool of objects the script holds ----

local pool, poolByType, seenObjects = {}, {}, setmetatable({}, {__mode = 'k'})
local graveyard = {} -- objects that died, kept to be passed again
local objectCounter = 0
local POOL_LIMIT, PER_TYPE = 500, 6

local retain, release = rawget(refTable, 'retain'), rawget(refTable, 'release')
-- Objects the driver holds as a script holds what it keeps: most new objects are retained (else
-- the autorelease pool takes them at the end of the frame) and all are released at the end.
local kept, KEEP_LIMIT = {}, 400

local function addObject(value, r)
    if type(value) ~= 'userdata' or seenObjects[value] then return end
    local ok, name = pcall(tolua.type, value)
    if not ok or not typeInfo[name] then return end
    seenObjects[value] = true
    objectCounter = objectCounter + 1
    objectNames[value] = 'o' .. objectCounter
    if typeInfo[name].isRef and #kept < KEEP_LIMIT and (r or rng).chance(0.75) then
        log('keep o' .. objectCounter .. ' (retain)')
        if pcall(retain, value) then kept[#kept + 1] = value end
    end
    local entry = {value = value, type = name}
    -- A few of each class, so that a factory called often does not fill the pool.
    local same = {}
    for i, held in ipairs(pool) do
        if held.type == name then same[#same + 1] = i end
    end
    if #same >= PER_TYPE then
        pool[same[(r or rng).int(#same)]] = entry
    elseif #pool >= POOL_LIMIT then
        pool[(r or rng).int(#pool)] = entry
    else
        pool[#pool + 1] = entry
    end
    local sameType = poolByType[name] or {}
    poolByType[name] = sameType
    if #sameType >= 32 then sameType[(r or rng).int(#sameType)] = value else sameType[#sameType + 1] = value end
end

local function collect(results, from, to, r)
    for i = from, to do
        local value = results[i]
        if type(value) == 'userdata' then
            addObject(value, r)
        elseif type(value) == 'table' then
            for j = 1, 8 do
                if type(rawget(value, j)) == 'userdata' then addObject(rawget(value, j), r) end
            end
        end
    end
end

local getReferenceCount = refTable and rawget(refTable, 'getReferenceCount')
local function alive(entry)
    if not typeInfo[entry.type].isRef then return true end
    return (pcall(getReferenceCount, entry.value))
end

-- ---- hostile arguments ----

local fixtures -- written once the host is ready
local hostileNumbers = {0 / 0, 1 / 0, -1 / 0, 1e300, -1e300, 2 ^ 31, -2 ^ 31 - 1, 2 ^ 32, 2 ^ 53, -2 ^ 53,
                        2 ^ 63, -1, -100000, 1e-310, -0.0, 4294967295, 65536}
local plainNumbers = {0, 1, 2, 3, 0.5, 10, 100, -1, 255, 16, 0.1, 1000, 7, 60, 0.25}
local strings = {'', 'a', 'name', 'sa_one.png', 'walk', 'idle', 'runner', 'ground', 'step', 'body', '%s%n%d',
                 '\255\254\0x', '../../../etc/passwd', '/', 'http://127.0.0.1:9/x', 'title', 'go'}
local longStrings = {string.rep('x', 4096), string.rep('W', 65536), string.rep('\n', 2000),
                     string.rep('ab ', 20000)}

local callbackCount = 0
local makeCallback -- below: functions that call back into the API

local function label(value, text)
    labels[value] = text
    return value
end

local function number(r, hostile)
    if hostile or r.chance(0.3) then return r.pick(hostileNumbers) end
    if r.chance(0.3) then return r.int(21) - 1 end
    return r.pick(plainNumbers)
end

local function anyObject(r)
    if #pool == 0 then return nil end
    return r.pick(pool).value
end

local function objectOfType(r, name)
    local list = poolByType[name]
    if not list or #list == 0 then return anyObject(r) end
    return r.pick(list)
end

local function deepTable(depth)
    local t = {}
    local at = t
    for _ = 1, depth do
        at[1] = {x = 1}
        at = at[1]
    end
    return label(t, 'nested(' .. depth .. ')')
end

local function numbersLabel(t, n, name)
    return label(t, name .. '(' .. describeList(t, n) .. ')')
end

local function objectOfKind(r, name)
    local matching = {}
    for _, entry in ipairs(pool) do
        if typeInfo[entry.type].ancestors[name] then matching[#matching + 1] = entry.value end
    end
    if #matching == 0 then return anyObject(r) end
    return r.pick(matching)
end

-- Tables of the shapes the engine reads (points, sizes, colours, ...), with hostile numbers among
-- their fields, and tables of no shape at all.
local tableMakers = {
    vec2 = function(r) local t = {x = number(r), y = number(r)}; return label(t, 'vec2(' .. describe(t.x) .. ',' .. describe(t.y) .. ')') end,
    size = function(r) local t = {width = number(r), height = number(r)}; return label(t, 'size(' .. describe(t.width) .. ',' .. describe(t.height) .. ')') end,
    rect = function(r)
        local v = {number(r), number(r), number(r), number(r)}
        return label({x = v[1], y = v[2], width = v[3], height = v[4]}, 'rect(' .. describeList(v, 4) .. ')')
    end,
    colour = function(r)
        local c = {r.int(256) - 1, r.int(256) - 1, r.chance(0.7) and r.int(256) - 1 or number(r), r.int(256) - 1}
        return label({r = c[1], g = c[2], b = c[3], a = c[4]}, 'colour(' .. describeList(c, 4) .. ')')
    end,
    vec3 = function(r)
        local v = {number(r), number(r), number(r)}
        return label({x = v[1], y = v[2], z = v[3]}, 'vec3(' .. describeList(v, 3) .. ')')
    end,
    vec4 = function(r)
        local v = {number(r), number(r), number(r), number(r)}
        return label({x = v[1], y = v[2], z = v[3], w = v[4]}, 'vec4(' .. describeList(v, 4) .. ')')
    end,
    blend = function(r) return label({src = r.pick({0, 1, 770, 771, 9999, -1}), dst = r.pick({0, 1, 771, 1e9})}, 'blend') end,
    empty = function() return label({}, '{}') end,
    numbers = function(r)
        local n = r.pick({1, 2, 3, 4, 6, 16})
        local t = {}
        for i = 1, n do t[i] = number(r) end
        return numbersLabel(t, n, 'numbers')
    end,
    objects = function(r, typeName)
        local n = r.int(4)
        local t, names = {}, {}
        for i = 1, n do
            t[i] = typeName and r.chance(0.8) and objectOfKind(r, typeName) or anyObject(r)
            names[i] = describe(t[i])
        end
        return label(t, 'objects(' .. table.concat(names, ', ') .. ')')
    end,
    strings = function(r)
        local t = {r.pick(strings), r.pick(fixtures.all), r.pick(strings)}
        return label(t, 'strings(' .. describeList(t, 3) .. ')')
    end,
    map = function(r)
        local key, value = r.pick(strings), r.pick({1, 'x', true, 0 / 0})
        local t = {one = 1, [key] = value, list = {1, 'two', {three = 3}}, [5] = 'five'}
        return label(t, 'map(' .. describe(key) .. '=' .. describe(value) .. ')')
    end,
    long = function()
        local t = {}
        for i = 1, 1000 do t[i] = i end
        return label(t, 'numbers(1..1000)')
    end,
    deep = function(r)
        local levels = r.pick({8, 200})
        local t = {}
        local at = t
        for _ = 1, levels do
            at[1] = {x = 1}
            at = at[1]
        end
        return label(t, 'nested(' .. levels .. ')')
    end,
    cyclic = function() local t = {x = 1}; t.self = t; t[1] = t; return label(t, 'cyclic') end,
    mixed = function(r)
        local o = anyObject(r)
        return label({1, 'a', {}, o, x = o, name = 'n', [true] = 1}, 'mixed(' .. describe(o) .. ')')
    end,
    files = function(r)
        local f = r.pick(fixtures.all)
        return label({f, f, fileName = f, plist = f, texture = f, fontFilePath = f, fontName = f, fontSize = number(r),
                      name = 'walk', startIndex = number(r), endIndex = number(r)}, 'files(' .. f .. ')')
    end,
    material = function(r)
        local v = {number(r), number(r), number(r)}
        return label({density = v[1], restitution = v[2], friction = v[3]}, 'material(' .. describeList(v, 3) .. ')')
    end,
    affine = function(r)
        local v = {number(r), number(r), number(r), number(r), number(r), number(r)}
        return label({a = v[1], b = v[2], c = v[3], d = v[4], tx = v[5], ty = v[6]}, 'affine(' .. describeList(v, 6) .. ')')
    end,
}
local tableNames = {}
for name in pairs(tableMakers) do tableNames[#tableNames + 1] = name end
table.sort(tableNames)

local function anyTable(r) return tableMakers[r.pick(tableNames)](r) end

-- Argument kinds, with their weights; a kind is also what a call that went through is remembered by.
local kinds = {{6, 'nil'}, {4, 'boolean'}, {14, 'number'}, {7, 'hostile'}, {5, 'string'}, {9, 'file'},
               {1, 'long'}, {14, 'table'}, {17, 'object'}, {4, 'same'}, {3, 'dead'}, {5, 'function'},
               {1, 'class'}}

local function makeArgument(r, kind, receiverType)
    if kind == 'nil' then return nil end
    if kind == 'boolean' then return r.chance(0.5) end
    if kind == 'number' then return number(r) end
    if kind == 'hostile' then return number(r, true) end
    if kind == 'string' then return r.pick(strings) end
    if kind == 'file' then return r.pick(fixtures.all) end
    if kind == 'long' then return r.pick(longStrings) end
    if kind == 'table' then return anyTable(r) end
    if kind == 'object' then return anyObject(r) end
    if kind == 'same' then return objectOfType(r, receiverType) end
    if kind == 'dead' then
        if #graveyard == 0 then return anyObject(r) end
        return r.pick(graveyard)
    end
    if kind == 'function' then return makeCallback(r) end
    if kind == 'class' then return registry[r.pick(types)] end
    return nil
end

-- The kind to remember for a value that went through (objects by their type).
local function kindOf(value, chosen)
    if type(value) == 'userdata' then
        local ok, name = pcall(tolua.type, value)
        return 'object:' .. (ok and tostring(name) or '?')
    end
    return chosen
end

-- ---- what the driver learns as it goes: argument counts and shapes that went through ----

local arity, shapes = {}, {}
local stats = {calls = 0, passed = 0, failed = 0, called = {}, passedOps = {}, classes = {}, created = {}}

local function recordCount(key, message)
    if type(message) ~= 'string' then return end
    local expected = tonumber(message:match('was expecting (%d+)'))
    if expected and expected <= 12 then
        arity[key] = arity[key] or {}
        arity[key][expected] = true
    end
end

local function argumentCount(r, key)
    local known = arity[key]
    if known and r.chance(0.85) then
        local counts = {}
        for n in pairs(known) do counts[#counts + 1] = n end
        table.sort(counts)
        return r.pick(counts)
    end
    return r.int(5) - 1
end

-- A value of what a wrapper reads, or now and then of something else.
local readerTables = {Vec2 = 'vec2', Size = 'size', Rect = 'rect', Color3B = 'colour', Color4B = 'colour',
                      Color4F = 'colour', Vec3 = 'vec3', Vec4 = 'vec4', Quaternion = 'vec4', Mat4 = 'numbers',
                      BlendFunc = 'blend', ValueMap = 'map', ValueMapIntKey = 'map', ValueVector = 'mixed',
                      StringVector = 'strings', IntVector = 'numbers', PhysicsMaterial = 'material',
                      TTFConfig = 'files', FontDefinition = 'files', AffineTransform = 'affine',
                      AnimationInfo = 'files'}

-- Which files a function probably reads, from words in its script name: most factories that read
-- a file then get one they can read, and the rest of the time something else. The first match wins.
local fileHints = {
    {'tmx', {'sa/map.tmx'}}, {'tiledmap', {'sa/map.tmx'}}, {'bmfont', {'sa/font.fnt'}}, {'fnt', {'sa/font.fnt'}},
    {'puparticle', {'sa/fx/scripts/sparks.pu', 'sa/fx/materials/spark.material'}},
    {'particle', {'sa/sparks.plist', 'sa/a.png'}}, {'skeleton', {'sa/walker.json', 'sa/walker.atlas', 'walk'}},
    {'sp%.', {'sa/walker.json', 'sa/walker.atlas', 'walk'}}, {'armature', {'sa/runner.xml', 'runner', 'walk'}},
    {'bone', {'body', 'arm', 'runner'}}, {'sprite3d', {'cube.c3t', 'arm.c3b', 'sa/model.obj'}},
    {'mesh', {'cube.c3t', 'arm.c3b'}}, {'animation3d', {'arm.c3b', 'cube.c3t'}}, {'animate3d', {'arm.c3b'}},
    {'studioloader', {'sa/layout.json'}}, {'timeline', {'sa/layout.json'}}, {'guireader', {'sa/old_ui.json'}},
    {'scenereader', {'sa/scene.json'}}, {'audio', {'sa/tone.wav'}}, {'music', {'sa/tone.wav'}},
    {'effect', {'sa/tone.wav'}}, {'spriteframe', {'sa_one.png', 'sa_two.png', 'sa/sheet.plist'}},
    {'framename', {'sa_one.png', 'sa_far.png'}}, {'filter', {'sa/filter.json', 'sa/a.png'}},
    {'plist', {'sa/sheet.plist', 'sa/values.plist', 'sa/sparks.plist'}}, {'font', {'sa/font.fnt'}},
    {'image', {'sa/a.png', 'sa/b.png'}}, {'texture', {'sa/a.png', 'sa/b.png'}}, {'sprite', {'sa/a.png', 'sa_one.png'}},
    {'button', {'sa/a.png'}}, {'slider', {'sa/a.png'}}, {'checkbox', {'sa/a.png'}}, {'loadingbar', {'sa/a.png'}},
    {'scale9', {'sa/a.png'}}, {'menuitem', {'sa/a.png', 'sa/font.fnt'}}, {'label', {'sa/font.fnt', 'AB', 'A'}},
}
local hintsByKey = {}
local function hintedFiles(key)
    local found = hintsByKey[key]
    if found == nil then
        found = false
        local lower = key:lower()
        for _, hint in ipairs(fileHints) do
            if lower:find(hint[1]) then
                found = hint[2]
                break
            end
        end
        hintsByKey[key] = found
    end
    return found or nil
end

local function readerValue(r, argument, receiverType, key)
    if r.chance(0.12) then
        local kind = r.weighted(kinds)[2]
        return makeArgument(r, kind, receiverType), kind
    end
    local reader = argument.reader
    if reader == 'number' then return number(r), 'number' end
    if reader == 'Bool' then return r.chance(0.5), 'boolean' end
    if reader == 'String' then
        local hinted = hintedFiles(key)
        if hinted and r.chance(0.6) then return r.pick(hinted), 'file' end
        local pick = r.int(20)
        if pick <= 11 then return r.pick(fixtures.all), 'file' end
        if pick <= 19 then return r.pick(strings), 'string' end
        return r.pick(longStrings), 'long'
    end
    if reader == 'enum' then
        if r.chance(0.1) then return number(r, true), 'hostile' end
        return argument.low + r.int(argument.high - argument.low + 1) - 1, 'number'
    end
    if reader == 'object' or reader == 'object_ref' then
        if r.chance(0.05) and #graveyard > 0 then return r.pick(graveyard), 'dead' end
        return objectOfKind(r, argument.type or 'bt.Ref'), 'object'
    end
    if reader == 'object_vector' or reader == 'ccvector' then return tableMakers.objects(r, argument.type), 'table' end
    return tableMakers[readerTables[reader] or 'mixed'](r), 'table'
end

local function makeArguments(r, key, receiverType)
    local list, chosenKinds = {}, {}
    local known = signatures[key]
    if known and r.chance(0.85) then
        local signature = r.pick(known)
        for i = 1, signature.n do
            list[i], chosenKinds[i] = readerValue(r, signature[i] or {reader = 'mixed'}, receiverType, key)
        end
        -- Now and then one argument too many or too few.
        local n = signature.n
        if r.chance(0.03) then n = math.max(0, n + r.pick({-1, 1})) end
        if n > signature.n then
            chosenKinds[n] = r.weighted(kinds)[2]
            list[n] = makeArgument(r, chosenKinds[n], receiverType)
        end
        return list, n, nil
    end
    local shape = shapes[key]
    if shape and #shape > 0 and r.chance(0.6) then
        local kindsOfShape = r.pick(shape)
        for i, kind in ipairs(kindsOfShape) do
            if kind:sub(1, 7) == 'object:' then
                list[i] = r.chance(0.8) and objectOfType(r, kind:sub(8)) or makeArgument(r, r.weighted(kinds)[2], receiverType)
            elseif kind == 'number' and r.chance(0.2) then
                list[i] = number(r, true)
            else
                list[i] = makeArgument(r, kind, receiverType)
            end
            chosenKinds[i] = kind
        end
        return list, #kindsOfShape, chosenKinds
    end
    local n = argumentCount(r, key)
    for i = 1, n do
        chosenKinds[i] = r.weighted(kinds)[2]
        list[i] = makeArgument(r, chosenKinds[i], receiverType)
    end
    return list, n, chosenKinds
end

local function rememberShape(key, list, n, chosenKinds)
    local shape = {}
    for i = 1, n do shape[i] = kindOf(list[i], chosenKinds[i]) end
    shapes[key] = shapes[key] or {}
    if #shapes[key] < 4 then table.insert(shapes[key], shape) end
end

-- ---- calls ----

local depth, running = 0, true
-- Callbacks that make calls of their own, per step of the main sequence. An engine loop may call
-- one callback many thousands of times in one step (a repeat of a CallFunc); past the budget a
-- callback only returns, so that a step costs what the engine does, not thousands of random calls.
local callbackBudget = 200
local function refillCallbackBudget() callbackBudget = 200 end

local function isKindOf(value, typeName)
    if type(value) ~= 'userdata' then return false end
    local ok, name = pcall(tolua.type, value)
    return ok and typeInfo[name] ~= nil and typeInfo[name].ancestors[typeName] == true
end

-- Whether the deny list refuses this call for what it is given.
local function refused(key, receiver, list, n)
    local name = key:match(':(.*)$') or key
    if type(receiver) == 'table' and typeOfTable[receiver] then
        local info = typeInfo[typeOfTable[receiver]]
        for _, rule in ipairs(deny.classes) do
            if name:match(rule[1]) and info.ancestors[rule[2]] then return true end
        end
    end
    for _, rule in ipairs(deny.receivers) do
        if name:match(rule[1]) and isKindOf(receiver, rule[2]) then return true end
    end
    for _, rule in ipairs(deny.arguments) do
        if name:match(rule[1]) then
            for i = 1, n do
                if isKindOf(list[i], rule[2]) then return true end
            end
        end
    end
    return false
end

-- Functions that change files get no path outside the host's scratch folder and the run's own
-- folder: paths that climb ("..") or start at the root are the hostile input of the readers, but
-- in a writer's hands they are the script's own order, carried out as given (a script can do as
-- much with the io library). The runner also gives the host a file system it cannot harm.
local changesFiles = {'write', 'save', 'remove', 'rename', 'delete', 'unlink', 'createdirectory', 'writablepath',
                      'storagepath', 'upload', 'uncompress', 'unzip', 'decompress', 'move', 'copy', 'xmlfile'}
local scratch = testhost.scratchPath()
local function keepPathsHome(key, list, n)
    local lower = key:lower()
    local writes = false
    for _, word in ipairs(changesFiles) do
        if lower:find(word, 1, true) then
            writes = true
            break
        end
    end
    if not writes then return end
    for i = 1, n do
        local value = list[i]
        if type(value) == 'string' and (value:find('..', 1, true) or
            (value:sub(1, 1) == '/' and value:sub(1, #scratch) ~= scratch)) then
            list[i] = 'sa/written/' .. #value
        end
    end
end

-- Calls fn(receiver, args...) under pcall, after logging it; returns ok and the results.
local function invoke(r, key, fn, receiver, list, n, chosenKinds, text)
    if refused(key, receiver, list, n) then return false, {} end
    keepPathsHome(key, list, n)
    stats.calls = stats.calls + 1
    stats.called[key] = true
    log(text or (key .. '(' .. describe(receiver) .. (n > 0 and ', ' or '') .. describeList(list, n) .. ')'))
    local results = {pcall(fn, receiver, unpack(list, 1, n))}
    local ok = results[1]
    if ok then
        stats.passed = stats.passed + 1
        stats.passedOps[key] = true
        if chosenKinds then rememberShape(key, list, n, chosenKinds) end
        -- What callbacks are given stays theirs: the engine may call them at times that depend on
        -- other threads, and the main sequence must not depend on that.
        if depth == 0 then collect(results, 2, table.maxn(results), r) end
    else
        stats.failed = stats.failed + 1
        recordCount(key, results[2])
    end
    return ok, results
end

local function memberCall(r, entry, name)
    local info = typeInfo[entry.type]
    if #info.functions == 0 then return end
    if not name then
        local list = (#info.plain == 0 or (#info.meta > 0 and r.chance(0.03))) and info.meta or info.plain
        name = r.pick(list)
    end
    local found = info.owners[name]
    if not found then return end
    local key = found.owner .. ':' .. name
    stats.classes[entry.type] = true
    local list, n, chosenKinds = makeArguments(r, key, entry.type)
    return invoke(r, key, found.fn, entry.value, list, n, chosenKinds)
end

local function staticCall(r, info, name)
    local found = info.owners[name]
    if not found then return end
    local key = found.owner .. ':' .. name
    local list, n, chosenKinds = makeArguments(r, key, info.name)
    local before = objectCounter
    local ok, results = invoke(r, key, found.fn, info.class, list, n, chosenKinds)
    if objectCounter > before then stats.created[info.name] = true end
    return ok, results
end

-- Callbacks that the engine calls: each logs its call, keeps what it was given and makes a few
-- calls of its own, from a random stream of its own.
makeCallback = function(r)
    callbackCount = callbackCount + 1
    local id = callbackCount
    local own = newRandom(r.next())
    local fn = function(...)
        if not running or depth >= 2 or callbackBudget <= 0 then return end
        callbackBudget = callbackBudget - 1
        local given = {...}
        local n = select('#', ...)
        log(string.format('callback%d called with (%s)', id, describeList(given, n)))
        for i = 1, n do
            if type(given[i]) == 'userdata' and #graveyard < 64 then table.insert(graveyard, given[i]) end
        end
        depth = depth + 1
        for _ = 1, own.int(3) do
            if #pool > 0 then
                local entry = own.pick(pool)
                if own.chance(0.3) and #given > 0 and type(given[1]) == 'userdata' then
                    local ok, name = pcall(tolua.type, given[1])
                    if ok and typeInfo[name] then entry = {value = given[1], type = name} end
                end
                memberCall(own, entry)
            end
        end
        depth = depth - 1
        log(string.format('callback%d returns', id))
        return own.pick({true, false, nil, 0, 1, 'x'})
    end
    return label(fn, 'callback' .. id)
end

-- ---- steps of the main sequence ----

local root
local fingerDown = false

local function pickLive(r, wantNode)
    for _ = 1, 8 do
        if #pool == 0 then return nil end
        local entry = r.pick(pool)
        if (not wantNode or typeInfo[entry.type].isNode) and alive(entry) then return entry end
    end
    return nil
end

local function callNamed(r, entry, names)
    local info = typeInfo[entry.type]
    local present = {}
    for _, name in ipairs(names) do
        if info.owners[name] then present[#present + 1] = name end
    end
    if #present == 0 then return end
    return memberCall(r, entry, r.pick(present))
end

local function attachStep(r)
    local child = pickLive(r, true)
    if not child then return end
    local parent = (r.chance(0.5) or not pickLive(r, true)) and {value = root, type = tolua.type(root)} or pickLive(r, true)
    if not parent then return end
    local fn = typeInfo[parent.type].owners.addChild
    if not fn then return end
    local key = fn.owner .. ':addChild'
    local list = {child.value, r.int(5) - 2, r.int(100)}
    local n = r.int(3)
    invoke(r, key, fn.fn, parent.value, list, n, nil)
end

local removals = {'removeFromParent', 'removeFromParentAndCleanup', 'removeAllChildren',
                  'removeAllChildrenWithCleanup', 'cleanup', 'removeAllProtectedChildren', 'removeSelf',
                  'stopAllActions', 'onExit'}

local function removeStep(r)
    local entry = pickLive(r, true)
    if entry then callNamed(r, entry, removals) end
end

local function isWiring(name)
    if name:match('^remove') or name:match('^unregister') or name:match('^get') or name:match('^is')
        or name:match('^has') then
        return false
    end
    return name:match('[Ll]istener') or name:match('[Hh]andler') or name:match('[Cc]allback')
end

-- A callback given to a function that takes one, with small numbers after it (event kinds).
local function wireStep(r)
    local entry = pickLive(r)
    if not entry then return end
    local info = typeInfo[entry.type]
    local wiring = {}
    for _, name in ipairs(info.functions) do
        if isWiring(name) then wiring[#wiring + 1] = name end
    end
    if #wiring == 0 then return end
    local name = r.pick(wiring)
    local found = info.owners[name]
    local key = found.owner .. ':' .. name
    local list = {makeCallback(r), r.int(7) - 1, r.int(7) - 1}
    local n = r.int(3)
    if arity[key] and r.chance(0.7) then
        local counts = {}
        for c in pairs(arity[key]) do counts[#counts + 1] = c end
        table.sort(counts)
        n = r.pick(counts)
    end
    invoke(r, key, found.fn, entry.value, list, n, nil)
    if r.chance(0.7) then callNamed(r, entry, {'setTouchEnabled'}) end
end

local function callFuncStep(r)
    local entry = pickLive(r, true)
    if not entry then return end
    local callback = makeCallback(r)
    if r.chance(0.4) then
        log('testhost.scheduleUpdate(' .. describe(entry.value) .. ', ' .. describe(callback) .. ')')
        pcall(testhost.scheduleUpdate, entry.value, callback)
        return
    end
    log('bt.CallFunc:create(' .. describe(callback) .. ') run by ' .. describe(entry.value))
    local ok, action = pcall(bt.CallFunc.create, bt.CallFunc, callback)
    if not ok or not action then return end
    if r.chance(0.5) then
        local delay = r.pick({0, 1 / 60, 0.05})
        ok, action = pcall(bt.Sequence.create, bt.Sequence, {bt.DelayTime:create(delay), action})
        if not ok or not action then return end
    end
    addObject(action, r)
    local fn = typeInfo[entry.type].owners.runAction
    if fn then invoke(r, fn.owner .. ':runAction', fn.fn, entry.value, {action}, 1, nil) end
end

local function touchStep(r)
    local x, y = r.int(480) - 1, r.int(320) - 1
    local entry = pickLive(r, true)
    if entry and r.chance(0.7) then
        log('where is ' .. describe(entry.value))
        local ok, point = pcall(entry.value.convertToWorldSpaceAR, entry.value, {x = 0, y = 0})
        if ok and type(point) == 'table' and point.x == point.x and point.y == point.y
            and math.abs(point.x) < 1e6 and math.abs(point.y) < 1e6 then
            x, y = point.x, point.y
        end
    end
    local phase
    if not fingerDown then
        phase = 'began'
    else
        phase = r.weighted({{5, 'moved'}, {4, 'ended'}, {1, 'cancelled'}})[2]
    end
    fingerDown = phase == 'began' or phase == 'moved'
    log(string.format('testhost.fingers(%q, {0, %s, %s})', phase, describe(x), describe(y)))
    pcall(testhost.fingers, phase, {0, x, y})
end

local retained = {}

local function retainStep(r)
    if #retained > 0 and r.chance(0.5) then
        local value = table.remove(retained, r.int(#retained))
        log('release(' .. describe(value) .. ')')
        pcall(release, value)
        if #graveyard < 64 then table.insert(graveyard, value) end
        return
    end
    local entry = pickLive(r)
    if entry and typeInfo[entry.type].isRef and #retained < 100 then
        log('retain(' .. describe(entry.value) .. ')')
        if pcall(retain, entry.value) then table.insert(retained, entry.value) end
    end
end

local function sweep()
    log('sweep')
    local kept = {}
    for _, entry in ipairs(pool) do
        if alive(entry) then
            kept[#kept + 1] = entry
        elseif #graveyard < 64 then
            table.insert(graveyard, entry.value)
        end
    end
    pool = kept
end

local function newScene(r)
    if root then pcall(release, root) end
    root = bt.Layer:create()
    retain(root)
    objectNames[root] = 'root'
    addObject(root, r)
    log('testhost.runScene(root)')
    pcall(testhost.runScene, root)
end

local function frames(r)
    local n = r.int(2)
    log('testhost.frames(' .. n .. ')')
    pcall(testhost.frames, n)
end

-- ---- the run ----

local function seedObjects(r)
    -- Twice: a class whose factory takes objects of a class later in the order gets them the
    -- second time.
    for pass = 1, 2 do
        for _, name in ipairs(types) do
            local info = typeInfo[name]
            local makers = info.creators
            if #makers == 0 and info.owners.new then makers = {'new'} end
            for _, maker in ipairs(makers) do
                for _ = 1, pass do
                    if poolByType[name] then break end
                    staticCall(r, info, maker)
                end
            end
        end
    end
end

-- What the main sequence does, with weights: mostly a function of a live object; now and then one
-- of any object the script holds (dead ones included) or a factory; and the engine's own turns.
local steps = {
    {62, function(r) local entry = pickLive(r) or (#pool > 0 and r.pick(pool)); if entry then memberCall(r, entry) end end},
    {3, function(r) if #pool > 0 then memberCall(r, r.pick(pool)) end end},
    {9, function(r)
        local info = typeInfo[r.pick(types)]
        if #info.statics > 0 then staticCall(r, info, r.pick(info.statics)) end
    end},
    {3, frames},
    {5, attachStep},
    {3, removeStep},
    {4, wireStep},
    {3, callFuncStep},
    {4, touchStep},
    {2, retainStep},
    {1, function(r)
        if r.chance(0.5) then
            log('collectgarbage')
            collectgarbage('collect')
        else
            log('testhost.drain()')
            pcall(testhost.drain)
        end
    end},
    {0.3, newScene},
}

fixtures = writeFixtures()
-- The file finder is one for the whole process: what a seed does to its search paths (a thousand
-- of them make every later lookup a thousand times slower) is undone at its end, so that each seed
-- starts where the first did.
local searchPaths = bt.FileUtils:getInstance():getSearchPaths()
local resolutionOrder = bt.FileUtils:getInstance():getSearchResolutionsOrder()
local signatureCount = 0
for _ in pairs(signatures) do signatureCount = signatureCount + 1 end
log(string.format('seed %d: %d calls over %d script types, %d functions with known arguments', seed, callCount,
                  #types, signatureCount))
newScene(rng)
-- What games do first: sprite frames and armature definitions from files, so that factories that
-- take their names find them.
for _, call in ipairs({{'bt.SpriteFrameCache', 'addSpriteFrames', 'sa/sheet.plist'},
                       {'bts.ArmatureDataManager', 'addArmatureFileInfo', 'sa/runner.xml'}}) do
    local class = registry[call[1]]
    log(call[1] .. ':getInstance():' .. call[2] .. '(' .. describe(call[3]) .. ')')
    if class and class.getInstance then
        local ok, instance = pcall(class.getInstance, class)
        if ok and instance then pcall(instance[call[2]], instance, call[3]) end
    end
end
seedObjects(rng)
while stats.calls < callCount do
    step = step + 1
    refillCallbackBudget()
    if step % 64 == 0 then sweep() end
    rng.weighted(steps)[2](rng)
end

-- Leave nothing behind: what the driver retained is released, fingers lifted, scenes ended.
running = false
log('end of run')
if fingerDown then pcall(testhost.fingers, 'cancelled', {0, 0, 0}) end
for _, value in ipairs(retained) do pcall(release, value) end
for _, value in ipairs(kept) do pcall(release, value) end
pcall(release, root)
pcall(testhost.endScenes)
pcall(testhost.frames, 2)
-- The seed may have ended the finder and made another: the one there now is set back.
local files = bt.FileUtils:getInstance()
pcall(files.setSearchPaths, files, searchPaths)
pcall(files.setSearchResolutionsOrder, files, resolutionOrder)

local function size(set)
    local n = 0
    for _ in pairs(set) do n = n + 1 end
    return n
end
local made = {}
for name in pairs(poolByType) do made[name] = true end
log(string.format('stats seed=%d calls=%d passed=%d failed=%d operations=%d operations_passed=%d '
                      .. 'classes_called=%d classes_made=%d types=%d',
                  seed, stats.calls, stats.passed, stats.failed, size(stats.called), size(stats.passedOps),
                  size(stats.classes), size(made), #types))
-- What this seed reached, one name a line, for the runner's count over all seeds of a run.
if config.coverage then
    local lines = {}
    local function add(prefix, set)
        local names = {}
        for name in pairs(set) do names[#names + 1] = name end
        table.sort(names)
        for _, name in ipairs(names) do lines[#lines + 1] = prefix .. ' ' .. name end
    end
    add('called', stats.called)
    add('passed', stats.passedOps)
    add('receiver', stats.classes)
    add('made', made)
    local file = io.open(config.coverage, 'a')
    if file then
        file:write(table.concat(lines, '\n'), '\n')
        file:close()
    end
end
logFile:close()
