-- A script that ends the plug-in manager: its handles on the manager and on the plug-ins the
-- manager owned die with them, so a later call reaches nothing; the next getInstance makes a new
-- manager.

local checks = require('checks')
local eq, ok = checks.eq, checks.ok

local manager = plugin.PluginManager:getInstance()
local user = manager:loadPlugin("UserFacebook")
ok(user ~= nil, "a plug-in loaded")

plugin.PluginManager["end"](plugin.PluginManager)
ok(not pcall(manager.loadPlugin, manager, "UserFacebook"), "the old manager's handle is dead")
ok(not pcall(manager.unloadPlugin, manager, "UserFacebook"), "for every call")
ok(not pcall(user.getPluginName, user), "the plug-ins it owned went with it")

local again = plugin.PluginManager:getInstance()
local fresh = again:loadPlugin("UserFacebook")
ok(fresh ~= nil, "a new manager loads plug-ins again")
eq(fresh:getPluginName(), "UserFacebook", "a live plug-in")
again:unloadPlugin("UserFacebook")
