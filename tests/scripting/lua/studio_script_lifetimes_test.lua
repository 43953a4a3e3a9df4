-- Editor runtime objects a script can end or misuse: a handle to the timeline cache dies with the
-- cache, custom widget readers live as long as their registrations (and no longer), a frame copies
-- nothing from nil, and the armature's own per-frame bookkeeping is not offered to scripts.

local checks = require('checks')
local eq, check = checks.eq, checks.ok

-- ---- the timeline cache, ended by either owner ----

local destroyers = {
    {'the cache itself', function() bts.ActionTimelineCache:destroyInstance() end},
    {'the layout loader', function() bt.StudioLoader:destroyInstance() end},
}
for _, case in ipairs(destroyers) do
    local what, destroy = case[1], case[2]
    local cache = bts.ActionTimelineCache:getInstance()
    eq(cache:createAction('none.slb'), nil, what .. ': a missing file builds nothing')
    cache.mark = 'set by the script'
    destroy()
    eq(pcall(cache.createActionWithFlatBuffersFile, cache, 'none.slb'), false,
       what .. ': a call through the old handle fails')
    eq(cache.mark, nil, what .. ': fields go with the cache')
    local fresh = bts.ActionTimelineCache:getInstance()
    check(not rawequal(fresh, cache), what .. ': a new cache gets a new handle')
    eq(fresh:createAction('none.slb'), nil, what .. ': the new cache works')
end

-- ---- custom widget readers and their registrations ----

local made, heard = {}, {}
local function reader(tag)
    return bts.CustomGUIReader:create('LifetimeGauge',
        function()
            made[#made + 1] = tag
            return btui.Layout:create()
        end,
        function(className, widget, properties) heard[#heard + 1] = tag .. ' ' .. properties end)
end
local first, second, third = reader('first'), reader('second'), reader('third')
testhost.drain()
eq(pcall(second.getReferenceCount, second), false, 'a reader replaced for its class name is gone')
eq(first:getReferenceCount(), 1, 'the first reader lives on in the object factory')
eq(third:getReferenceCount(), 1, 'the latest reader lives on in the GUI reader')

testhost.writeFile('ui/gauge.json', [[{"version":"1.2.0.0","designWidth":480,"designHeight":320,
  "widgetTree":{"classname":"Panel","options":{"name":"root","width":200,"height":100},
    "children":[{"classname":"LifetimeGauge","options":{"name":"gauge","customProperty":"{\"max\":9}"}}]}}]])
local function load()
    made, heard = {}, {}
    local root = bts.GUIReader:getInstance():widgetFromJsonFile('ui/gauge.json')
    check(root and root:getChildByName('gauge'), 'the gauge is read')
end
load()
eq(table.concat(made, ','), 'first', 'widgets come from the first reader')
eq(table.concat(heard, ','), 'third {"max":9}', 'properties go to the latest reader')

-- A properties function that replaces its own reader while it runs.
reader('fourth')
third = bts.CustomGUIReader:create('LifetimeGauge', function() end, function()
    heard[#heard + 1] = 'replacing'
    reader('fifth')
end)
load()
eq(table.concat(heard, ','), 'replacing', 'the replaced reader finished its call')
testhost.drain()
eq(pcall(third.getReferenceCount, third), false, 'and went after it')

bts.GUIReader:destroyInstance()
testhost.drain()
load()
eq(table.concat(made, ','), 'first', 'the object factory still makes the widgets')
eq(#heard, 0, 'no properties without a registration')
eq(first:getReferenceCount(), 1, 'the first reader stays')

-- ---- a frame copying from nil or from a frame the script let go ----

local gone = bts.AlphaFrame:create()
gone:retain()
testhost.drain()
gone:release()
local colour = bts.ColorFrame:create()
colour:setFrameIndex(12)
colour:setTween(false)
for _, source in ipairs({{'nil', nil}, {'a released frame', gone}}) do
    pcall(colour.copyFrameProperties, colour, source[2])
    eq(colour:getFrameIndex(), 12, source[1] .. ': the index stays')
    eq(colour:isTween(), false, source[1] .. ': the tween flag stays')
end

-- ---- the armature's own bookkeeping ----

-- The per-frame pose pass needs the armature's pose table, and the display cache takes only what
-- the bone's display manager shows: neither is the script's to call.
eq(bts.Bone.updatePoses, nil, 'the pose pass is not bound')
eq(bts.Bone.cacheDisplayRenderNode, nil, 'the display cache is not bound')
check(bts.Bone.getDisplayRenderNode, 'what the bone shows is still readable')

-- ---- a display taken from the node that held it ----

-- A particle system given to a bone as a display leaves its parent first: the parent may have been
-- all that held it.
do
    local holder = bt.Node:create()
    holder:retain()
    holder:addChild(bt.ParticleSystemQuad:createWithTotalParticles(4))
    testhost.drain()
    local particles = holder:getChildren()[1]
    local bone = bts.Bone:create('display-bone')
    bone:getDisplayManager():addDisplay(particles, 0)
    eq(particles:getParent(), nil, 'the particle system left its parent')
    eq(holder:getChildrenCount(), 0, 'the parent has no child left')
    bone:getDisplayManager():changeDisplayWithIndex(0, true)
    eq(bone:getDisplayManager():getDisplayRenderNode(), particles, 'the bone shows the display')
    holder:release()
end
