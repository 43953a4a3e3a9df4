-- A listener of bt.AssetsManagerEx outlives its updater: cloning it afterwards gives a listener
-- under the same name, without touching the updater that is gone.

local checks = require('checks')
local eq = checks.eq

local scratch = testhost.scratchPath()
local am = bt.AssetsManagerEx:create(scratch .. "missing/project.manifest", scratch .. "listener-storage/")
local heard = 0
local listener = bt.EventListenerAssetsManagerEx:create(am, function() heard = heard + 1 end)
listener:retain()
am:checkUpdate()  -- no shipped manifest: NoLocalManifest, but only once registered
eq(heard, 0, "events before registration")
am = nil
testhost.drain()  -- the updater's last reference goes

local copy = listener:clone()
assert(copy ~= nil, "clone of a listener whose updater is gone")
eq(copy:checkAvailable(), true, "the clone is usable like its source")
eq(listener:checkAvailable(), true, "the source is unchanged")
listener:release()
