-- What the generator binds of each listed class: every public operation is in the script class
-- (its own or reached through a base) or on the generator's list of operations left out, each with
-- its reason; string views are strings; enumeration arguments are checked against their range.

local checks = require('checks')
local eq, errorOf = checks.eq, checks.errorOf

local registry = debug.getregistry()
local lists = dofile(testhost.boundClassesFile)

-- A function of the class table or of a base's (a class table's metatable is its base's table).
local function reachable(class, name)
    local seen = 0
    while type(class) == 'table' and seen < 64 do
        if type(rawget(class, name)) == 'function' then return true end
        class = getmetatable(class)
        seen = seen + 1
    end
    return false
end

-- ---- every public operation is bound or left out for a reason ----

local checkedClasses, checkedOperations = 0, 0
for key, module in pairs(lists) do
    for scriptType, operations in pairs(module.operations) do
        local class = registry[scriptType]
        -- Modules the host does not open at start-up have no class tables to look in.
        if type(class) == 'table' then
            checkedClasses = checkedClasses + 1
            for _, name in ipairs(operations) do
                checkedOperations = checkedOperations + 1
                local reason = module.leftOut[scriptType .. ':' .. name]
                if not reachable(class, name) and reason == nil then
                    error(string.format('%s:%s (%s) is neither bound nor left out for a reason', scriptType, name, key))
                end
                if reason ~= nil and (reason == '' or reason == 'no reason recorded') then
                    error(string.format('%s:%s is left out without a reason', scriptType, name))
                end
            end
        end
    end
end
eq(checkedClasses > 150, true, 'the bound classes are checked')
eq(checkedOperations > 2000, true, 'their operations are checked')
for op, reason in pairs(lists.core.leftOut) do
    eq(reason:find('string_view', 1, true), nil, op .. ' is left out for a string view')
end

-- ---- string views: the program cache and program states by name ----

local cache = bt.GLProgramCache:getInstance()
local program = cache:getGLProgram('ShaderPositionTextureColor')
eq(tolua.type(program), 'bt.GLProgram', 'a program of the cache by its name')
eq(cache:getGLProgram('no such program'), nil, 'a name the cache does not have')
local state = bt.GLProgramState:getOrCreateWithGLProgramName('ShaderPositionTextureColor')
eq(tolua.type(state), 'bt.GLProgramState', 'a program state by the program name')
eq(state:getGLProgram(), program, 'of that program')
eq(errorOf(cache.getGLProgram, cache, {}), 'bt.GLProgramCache:getGLProgram argument #2: string expected, got table',
   'a key that is not a string')

-- ---- enumeration arguments ----

local label = bt.Label:create()
label:setHorizontalAlignment(2)
eq(label:getHorizontalAlignment(), 2, 'the last alignment')
label:setHorizontalAlignment(0)
eq(label:getHorizontalAlignment(), 0, 'the first alignment')
for _, value in ipairs({3, -1, 1e9, -1e300, 0 / 0}) do
    checks.startsWith(errorOf(label.setHorizontalAlignment, label, value),
       'bt.Label:setHorizontalAlignment argument #2: number from 0 to 2 expected, got number ', 'alignment ' .. tostring(value))
end
eq(label:getHorizontalAlignment(), 0, 'a refused alignment changes nothing')

-- The hand-written label factories check their alignments the same way, before anything is made.
local invalidTTF = "invalid arguments in function 'lua_bolt_Label_createWithTTF'"
eq(errorOf(bt.Label.createWithTTF, bt.Label, 'text', 'font.ttf', 12, nil, 3), invalidTTF,
   'file form: a horizontal alignment past the last')
eq(errorOf(bt.Label.createWithTTF, bt.Label, 'text', 'font.ttf', 12, nil, 0, -1), invalidTTF,
   'file form: a vertical alignment before the first')
eq(errorOf(bt.Label.createWithTTF, bt.Label, {fontFilePath = 'font.ttf', fontSize = 12}, 'text', 7), invalidTTF,
   'configuration form: an alignment past the last')
