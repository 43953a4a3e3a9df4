-- A call holds what it touches: converting a table argument runs the table's metamethods, which are
-- script code; one that lets go of the call's receiver or of an object argument read before the
-- table frees nothing the call goes on using, and one that raises ends the call with its own error
-- once nothing native of the call is alive.

local checks = require('checks')
local eq, has, errorOf = checks.eq, checks.has, checks.errorOf

local director = bt.Director:getInstance()

-- A const method whose point argument's metamethod takes its receiver out of its only holder.
for _, method in ipairs({'convertToWorldSpace', 'convertToNodeSpace', 'convertToWorldSpaceAR', 'convertToNodeSpaceAR'}) do
    local parent = bt.Node:create()
    local node = bt.Node:create()
    parent:addChild(node)
    parent:retain()
    testhost.drain()
    checks.mark(node)
    local point = setmetatable({}, {__index = function(_, key)
        if key == 'x' then node:removeFromParent() end
        return 1
    end})
    eq(type(node[method](node, point)), 'table', method .. ' answers a point')
    checks.freed(method .. ': the node goes once the call returned', node)
    parent:release()
end

-- An object argument let go of by a later table argument's metamethod.
do
    local child = bt.Node:create()
    child:retain() -- the script's own hold, the child's only one
    testhost.drain()
    local parallax = bt.ParallaxNode:create()
    local ratio = setmetatable({}, {__index = function(_, key)
        if key == 'x' then child:release() end
        return 1
    end})
    parallax:addChild(child, 1, ratio, {x = 0, y = 0})
    eq(parallax:getChildrenCount(), 1, 'the parallax node took the child')
end

-- A texture taken out of the cache, its only holder, by the rectangle's metamethod.
local file = testhost.writePng('held-texture.png', 8, 8, 255, 0, 0, 255)
for _, make in ipairs({
    {'sprite', function(texture, rect) return bt.Sprite:createWithTexture(texture, rect) end},
    {'sprite frame', function(texture, rect) return bt.SpriteFrame:createWithTexture(texture, rect) end},
}) do
    local cache = director:getTextureCache()
    local texture = cache:addImage(file)
    testhost.drain()
    local rect = setmetatable({}, {__index = function(_, key)
        if key == 'x' then cache:removeTexture(texture) end
        return key == 'width' and 8 or key == 'height' and 8 or 0
    end})
    local made = make[2](texture, rect)
    eq(made:getTexture():getPixelsWide(), 8, make[1] .. ' made with the texture it was given')
end

-- A metamethod that raises: the error is its own, and the call changed nothing. Under the
-- sanitizers a text converted before the table and skipped by the unwinding would leak.
do
    local raising = setmetatable({}, {__index = function() error('no field here') end})
    local node = bt.Node:create()
    node:setPosition(5, 6)
    has(errorOf(node.setPosition, node, raising), 'no field here', 'a generated wrapper')
    eq(node:getPositionX(), 5, 'the position is unchanged')
    has(errorOf(bt.Sprite.create, bt.Sprite, ('a-long-file-name'):rep(8) .. '.png', raising), 'no field here',
        'after a converted text')
    has(errorOf(node.setContentSize, node, raising), 'no field here', 'a hand-written function')
    -- Sixteen elements, the eighth missing: read through the metamethod.
    local matrix = setmetatable({1, 2, 3, 4, 5, 6, 7, nil, 9, 10, 11, 12, 13, 14, 15, 16}, getmetatable(raising))
    has(errorOf(mat4_multiply, matrix, matrix), 'no field here', 'a module function')
    -- The next call starts afresh.
    node:setPosition({x = 7, y = 8})
    eq(node:getPositionY(), 8, 'the next call converts as before')
    eq(errorOf(node.setScale, node, 'big'), 'bt.Node:setScale argument #2: number expected, got string',
       'no error of an earlier call is left over')
end

-- Every generated wrapper does the same: the receiver of a counted class is held by every wrapper
-- that converts arguments, so are the owners of a receiver that is not counted but lives as long as
-- counted objects (the classes the module lists give owners, and their subclasses), and every
-- object argument is held as soon as it is converted. Read from the generated sources beside the
-- class list.
do
    local registry = debug.getregistry()
    local super = registry.tolua_super
    local function derivesFrom(scriptType, base)
        local metatable = registry[scriptType]
        return metatable ~= nil and (scriptType == base or (super[metatable] or {})[base] == true)
    end
    local function counted(scriptType) return derivesFrom(scriptType, 'bt.Ref') end
    local bound = dofile(testhost.boundClassesFile)
    local ownedBases = {}
    for _, module in pairs(bound) do
        for _, scriptType in ipairs(module.owned) do ownedBases[#ownedBases + 1] = scriptType end
    end
    checks.ok(#ownedBases > 0, 'some classes are held through their owners')
    local function owned(scriptType)
        for _, base in ipairs(ownedBases) do
            if derivesFrom(scriptType, base) then return true end
        end
        return false
    end
    local folder = testhost.boundClassesFile:match('^(.*/)') or './'
    local modules = {}
    for key in pairs(bound) do modules[#modules + 1] = key end
    table.sort(modules)
    local faults, wrappers, objectArguments = {}, 0, 0
    for _, key in ipairs(modules) do
        for part = 0, 63 do
            local source = io.open(folder .. 'lua_bolt_' .. key .. '_auto_' .. part .. '.cpp', 'r')
            if not source then break end
            local readsArguments, objectArgument, info = false, nil, nil
            for line in source:lines() do
                if objectArgument then
                    if not (line:find('call.hold(' .. objectArgument .. ');', 1, true)
                            or line:find('call.holdEach(' .. objectArgument .. ');', 1, true)) then
                        faults[#faults + 1] = key .. ': ' .. objectArgument .. ' not held before: ' .. line
                    end
                    objectArgument = nil
                end
                if line:find('_body(lua_State* L', 1, true) then
                    readsArguments = false
                elseif line:find('luaval_to_', 1, true) then
                    readsArguments = true
                    if line:find('luaval_to_object', 1, true) or line:find('luaval_to_required_object', 1, true) then
                        objectArgument = line:match('&(arg%d+)')
                        objectArguments = objectArguments + 1
                    end
                end
                if info then
                    local scriptName, selfType = info[1], info[2]
                    local receiverType = selfType:sub(2, -2)
                    if selfType ~= 'nullptr' and readsArguments and line:find('nullptr};', 1, true)
                            and (counted(receiverType) or owned(receiverType)) then
                        faults[#faults + 1] = scriptName .. ': receiver not held'
                    end
                    wrappers, info = wrappers + 1, nil
                end
                local scriptName, selfType = line:match('WrapperInfo info{"[^"]*", "([^"]+)", ([^,]+),')
                if scriptName then info = {scriptName, selfType} end
            end
            source:close()
        end
    end
    checks.ok(wrappers > 0 and objectArguments > 0, 'the generated wrappers were read')
    eq(table.concat(faults, '\n'), '', 'wrappers that do not hold what they were handed')
end
