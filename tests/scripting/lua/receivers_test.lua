-- Every member function of every script class, hand-written or generated, checks its receiver:
-- called on a value that is not a live object of its class (a table, a number, an object of
-- another class) it raises an argument error, or, for the few quiet ones, does nothing and answers
-- nothing. Nothing else is ever read as the class's object (the sanitizers of the test build stop
-- the host at the first such read).

local checks = require('checks')
local eq = checks.eq

-- A member's answer, comparable between calls: an error (its text may name the receiver's type or
-- the next argument tolua++'s tests stopped at), or the results, objects by their type.
local function shape(value)
    if type(value) == 'userdata' then return '<' .. tolua.type(value) .. '>' end
    if type(value) == 'table' then
        local keys = {}
        for k, v in pairs(value) do keys[#keys + 1] = tostring(k) .. '=' .. shape(v) end
        table.sort(keys)
        return '{' .. table.concat(keys, ',') .. '}'
    end
    return type(value) .. ':' .. tostring(value)
end
local function answer(f, ...)
    local results = {pcall(f, ...)}
    if not results[1] then
        return 'an error', false
    end
    local parts = {}
    for i = 2, table.maxn(results) do parts[#parts + 1] = shape(results[i]) end
    return 'answer ' .. table.concat(parts, ' '), true
end

-- The two faults as they were reported: a node is neither a request nor an assets manager.
local function refused(what, f, ...)
    local actual, answered = answer(f, bt.Node:create(), ...)
    if answered then eq(actual, answer(f, nil, ...), what .. ' is refused as no receiver is') end
end
refused('setRequestHeader on a node', bt.XMLHttpRequest.setRequestHeader, 'X-A', 'b')
refused('setDelegate on a node', bt.AssetsManager.setDelegate, function() end, 0)

local registry = debug.getregistry()
local super = registry.tolua_super or {}
local lists = dofile(testhost.boundClassesFile)

-- Functions that take the class table rather than an object: the generated statics (from the
-- generator's lists) and the hand-written constructors and factories.
local statics = {}
for _, module in pairs(lists) do
    for scriptType, names in pairs(module.statics) do
        for _, name in ipairs(names) do statics[scriptType .. ':' .. name] = true end
    end
end
local staticNames = {
    new = true, create = true, getInstance = true, createWithTTF = true, createWithFontDefinition = true,
    createByAProtocol = true, createByProtocolArray = true, isIOS64bit = true, createWithSpriteFrames = true,
    createWithTwoActions = true, createWithArray = true, createWithPhysics = true,
}
local function isStatic(scriptType, name)
    return statics[scriptType .. ':' .. name] or staticNames[name]
end

-- The script classes: tolua++ keeps each class table in the registry under its type name, and
-- the type name under the table.
local classes = {}
for name, class in pairs(registry) do
    if type(name) == 'string' and type(class) == 'table' and registry[class] == name and
        not name:match('^const ') then
        classes[#classes + 1] = name
    end
end
table.sort(classes)
eq(#classes > 200, true, 'the script classes are found')

local function isA(object, scriptType)
    return tolua.type(object) == scriptType or (super[getmetatable(object)] or {})[scriptType] == true
end

-- Objects of classes far apart; for each class, one that is not of it (none for the root class).
local strangers = {bt.Node:create(), bt.XMLHttpRequest:new()}
local function strangerFor(scriptType)
    for _, object in ipairs(strangers) do
        if not isA(object, scriptType) then return object end
    end
end


-- Each member with each wrong receiver, with 0 to 7 arguments of three kinds (whatever count
-- the member expects, its receiver test is reached), raises an error or answers as it does
-- without a receiver.
local argumentKinds = {0, 'x', {}}
local members = 0
for _, scriptType in ipairs(classes) do
    local class = registry[scriptType]
    local receivers = {{}, 7}
    receivers[#receivers + 1] = strangerFor(scriptType)
    for name, f in pairs(class) do
        if type(name) == 'string' and type(f) == 'function' and not name:match('^__') and
            not name:match('^%.') and not isStatic(scriptType, name) then
            members = members + 1
            for _, argument in ipairs(argumentKinds) do
                local args = {}
                for count = 0, 7 do
                    local expected = answer(f, nil, unpack(args, 1, count))
                    for _, receiver in ipairs(receivers) do
                        local actual, answered = answer(f, receiver, unpack(args, 1, count))
                        if answered and actual ~= expected then
                            error(string.format('%s:%s on a %s with %d arguments: %s; without a receiver: %s',
                                                scriptType, name, tolua.type(receiver), count, actual, expected))
                        end
                    end
                    args[count + 1] = argument
                end
            end
        end
    end
end
eq(members > 1000, true, 'the members are found')

-- The collectors of the hand-made classes sit in their class tables too (".collector"): called on
-- an object of another class they leave it alone.
local victim = bt.Node:create()
victim:setTag(41)
for _, scriptType in ipairs({'bt.XMLHttpRequest', 'bt.WebSocket', 'bt.GLNode', 'BTPoint'}) do
    local collector = rawget(registry[scriptType], '.collector')
    eq(type(collector), 'function', scriptType .. ' has a collector')
    local stranger = strangerFor(scriptType) or victim
    for _, receiver in ipairs({{}, 7, victim, stranger}) do
        if not isA(receiver, scriptType) then pcall(collector, receiver) end
    end
end
eq(victim:getTag(), 41, 'the node outlived the collectors of other classes')
collectgarbage()
