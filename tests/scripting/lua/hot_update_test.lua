-- A hot update of a script bundle driven from a script, then run by it: bt.AssetsManagerEx fetches
-- the version file and the manifest from a loopback server, downloads a script (its digest
-- checked) and a zipped script folder, reports every step to a bt.EventListenerAssetsManagerEx,
-- and the updated scripts are then found through the search paths by require. A second updater
-- on the same storage is up to date. Then the single-package bt.AssetsManager with its script
-- delegate: progress, success and error reach the three handlers of one adapter.

local checks = require('checks')
local eq = checks.eq

local server = testhost.httpServer()
local scratch = testhost.scratchPath()
local storage = scratch .. "storage/"

-- What the server offers: one script, and a zip holding a folder of scripts.
local hotmod = testhost.writeFile("remote/src/hotmod.lua",
    'return {answer = 42, from = "the update", helper = require("lib.zipped")}')
testhost.writeFile("remote/pack.zip", testhost.zip({
    {"lib/zipped.lua", 'return "zipped ok"'},
    {"lib/other.lua", 'return 7'},
}))
server:serveFolder("/pkg/", scratch .. "remote/")
local digest = bt.Manifest:md5OfFile(hotmod)
eq(#digest, 32, "digest of the script")

local function manifest(version, assets)
    return string.format([[{
    "packageUrl": "%s",
    "remoteManifestUrl": "%s",
    "remoteVersionUrl": "%s",
    "version": "%s",
    "assets": {%s},
    "searchPaths": ["src/"]
}]], server:url("/pkg/"), server:url("/project.manifest"), server:url("/version.manifest"), version, assets)
end

local remoteAssets = string.format([[
        "src/hotmod.lua": {"md5": "%s"},
        "pack.zip": {"md5": "zip-1", "compressed": true}
]], digest)
server:route("GET", "/version.manifest", {body = manifest("1.10", "")})
server:route("GET", "/project.manifest", {body = manifest("1.10", remoteAssets)})
local shipped = testhost.writeFile("bundle/project.manifest", manifest("1.9", ""))

local dispatcher = bt.Director:getInstance():getEventDispatcher()

-- An updater with a listener recording the event codes.
local function updater()
    local am = bt.AssetsManagerEx:create(shipped, storage)
    am:retain()
    local seen = {codes = {}, assets = {}}
    local listener = bt.EventListenerAssetsManagerEx:create(am, function(event)
        local code = event:getEventCode()
        seen.codes[#seen.codes + 1] = code
        if code == 6 then seen.assets[#seen.assets + 1] = event:getAssetId() end
        if code == 5 then seen.percent = event:getPercent() end
        if code == 1 or code == 2 or code == 7 or code == 9 or code == 10 then
            seen.failure = string.format("event %d: %s %s", code, event:getAssetId(), event:getMessage())
        end
    end)
    dispatcher:addEventListenerWithFixedPriority(listener, 1)
    return am, seen, listener
end

local has = checks.contains

local am, seen, listener = updater()
eq(am:getState(), 0, "a new updater's state")
am:update()
assert(testhost.waitFor(function() return has(seen.codes, 8) or seen.failure ~= nil end, 60),
    "the update did not end: " .. table.concat(seen.codes, ","))
eq(seen.failure, nil, "failure")
assert(has(seen.codes, 3), "new version found: " .. table.concat(seen.codes, ","))
assert(has(seen.codes, 5), "progress reported")
eq(seen.codes[#seen.codes], 8, "the last event is the finish")
table.sort(seen.assets)
eq(table.concat(seen.assets, ","), "pack.zip,src/hotmod.lua", "assets updated")
eq(am:getState(), 9, "state after the update")
eq(am:getLocalManifest():getVersion(), "1.10", "local manifest after the update")
dispatcher:removeEventListener(listener)
am:release()

-- The client runs what arrived: the script from the storage's "src/", the zipped folder from the
-- storage root.
local module = require("hotmod")
eq(module.answer, 42, "updated script's answer")
eq(module.from, "the update", "updated script's text")
eq(module.helper, "zipped ok", "script from the extracted archive")
eq(require("lib.other"), 7, "second script of the archive")

-- A later updater on the same storage keeps the cached manifest and is up to date.
local again, seenAgain, listenerAgain = updater()
eq(again:getLocalManifest():getVersion(), "1.10", "cached manifest chosen over the shipped one")
again:checkUpdate()
assert(testhost.waitFor(function() return has(seenAgain.codes, 4) or seenAgain.failure ~= nil end, 60),
    "second check: " .. table.concat(seenAgain.codes, ","))
eq(has(seenAgain.codes, 3), false, "no new version the second time")
dispatcher:removeEventListener(listenerAgain)
again:release()

-- The single-package updater with the script delegate.
local packageStorage = scratch .. "package/"
-- The updater writes into its storage folder; making that folder is the game's business.
testhost.writeFile("package/.keep", "")
server:route("GET", "/package-version", {body = "build-7"})
server:serveBytes("/package.zip", testhost.zip({{"pkg/pkgmod.lua", 'return "from the package"'}}))

local pm = bt.AssetsManager:new()
pm:retain()
pm:setPackageUrl(server:url("/package.zip"))
pm:setVersionFileUrl(server:url("/package-version"))
pm:setStoragePath(packageStorage)
pm:deleteVersion()
local calls = {progress = {}, success = 0, errors = {}}
pm:setDelegate(function(percent) calls.progress[#calls.progress + 1] = percent end, 0)
pm:setDelegate(function(...)
    calls.success = calls.success + 1
    calls.successArgs = select("#", ...)
end, 1)
pm:setDelegate(function(code) calls.errors[#calls.errors + 1] = code end, 2)
pm:update()
assert(testhost.waitFor(function() return calls.success > 0 or #calls.errors > 0 end, 60), "no package result")
testhost.sleep(0.05)
eq(#calls.errors, 0, "package errors")
eq(calls.success, 1, "package successes")
eq(calls.successArgs, 0, "success handler arguments")
assert(#calls.progress > 0, "no progress reported")
eq(calls.progress[#calls.progress], 100, "last percent")
eq(pm:getVersion(), "build-7", "version recorded")
eq(require("pkg.pkgmod"), "from the package", "script from the package")

-- The same version again: the error handler gets NoNewVersion (2). A version file that cannot be
-- fetched: NetworkError (1).
pm:update()
assert(testhost.waitFor(function() return #calls.errors > 0 end, 60), "no answer for the same version")
eq(calls.errors[1], 2, "same version")
local closed = testhost.httpServer()
pm:setVersionFileUrl(closed:url("/v"))
closed:stop()
pm:update()
assert(testhost.waitFor(function() return #calls.errors > 1 end, 60), "no answer for a refused version file")
eq(calls.errors[2], 1, "refused version file")
eq(calls.success, 1, "no second success")
pm:release()

local ok, message = pcall(function() pm:setDelegate(function() end) end)
eq(ok, false, "setDelegate with one argument")
assert(message:find("bt.AssetsManager:setDelegate has wrong number of arguments: 1, was expecting 2", 1, true), message)
ok, message = pcall(function() bt.EventListenerAssetsManagerEx:create(am) end)
eq(ok, false, "listener create with one argument")
assert(message:find("create has wrong number of arguments: 1, was expecting 2", 1, true), message)
