-- Armature events in scripts: an asynchronous armature load reports its progress to a script
-- function.

local checks = require('checks')
local eq, errorOf = checks.eq, checks.errorOf

local function walkerFile(name)
    return [[
<skeleton name="]] .. name .. [[" version="1.5">
  <armatures>
    <armature name="]] .. name .. [[">
      <b name="body"><d name="body.png"/></b>
      <b name="arm" parent="body" z="1"><d name="arm.png"/></b>
    </armature>
  </armatures>
  <animations>
    <animation name="]] .. name .. [[">
      <mov name="walk" dr="4" to="0" lp="1">
        <b name="body"><f x="0" dr="2" evt="step"/><f x="4" dr="2" evt="land"/></b>
      </mov>
      <mov name="swing" dr="3" to="0" lp="0">
        <b name="arm"><f x="0" dr="1"/><f x="2" dr="2" evt="hit"/></b>
      </mov>
    </animation>
  </animations>
</skeleton>
]]
end

testhost.writeFile('chars/walker.xml', walkerFile('walker'))
testhost.writeFile('chars/later.xml', walkerFile('later'))
testhost.writeFile('chars/sheetless.xml', walkerFile('sheetless'))

local manager = bts.ArmatureDataManager:getInstance()

-- ---- asynchronous loads ----
-- A file loaded before answers at once with the whole share; a new file answers on a later frame,
-- once its data is in the manager. Both forms, the file alone and the file with its own sheet.
manager:addArmatureFileInfo('chars/walker.xml')
local shares = {}
manager:addArmatureFileInfoAsync('chars/walker.xml', function(share) shares[#shares + 1] = share end)
eq(table.concat(shares, ' '), '1', 'a loaded file answers at once')
for _, case in ipairs({{'chars/later.xml'}, {'', '', 'chars/sheetless.xml'}}) do
    local file = case[#case]
    local name = file:match('chars/(%w+)%.xml')
    local heard
    local arguments = {unpack(case)}
    arguments[#arguments + 1] = function(share)
        heard = share
        eq(tolua.type(manager:getArmatureData(name)), 'bts.ArmatureData', name .. ' is there when the share arrives')
    end
    manager:addArmatureFileInfoAsync(unpack(arguments))
    eq(heard, nil, name .. ' answers on a later frame')
    assert(testhost.waitFor(function() return heard ~= nil end, 10), name .. ': the asynchronous load answered')
    eq(heard, 1, name .. ': one file queued, one done')
end
-- Anything but a function loads the file and calls nothing.
manager:addArmatureFileInfoAsync('chars/walker.xml', 'not a function')
eq(errorOf(manager.addArmatureFileInfoAsync, manager, 'a', 'b', print),
   "'addArmatureFileInfoAsync' function of ArmatureDataManager has wrong number of arguments: 3, was expecting 2\n",
   'async load count')
eq(errorOf(manager.addArmatureFileInfoAsync, manager),
   "'addArmatureFileInfoAsync' function of ArmatureDataManager has wrong number of arguments: 0, was expecting 2\n",
   'async load without arguments')

for _, file in ipairs({'walker', 'later', 'sheetless'}) do manager:removeArmatureFileInfo('chars/' .. file .. '.xml') end
