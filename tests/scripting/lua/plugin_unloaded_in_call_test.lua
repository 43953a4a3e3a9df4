-- A plug-in let go of by script code that runs inside a call on it (its result function, called at
-- once or when the native plug-in reports): the manager forgets it at once, so that loading its
-- name again makes a new plug-in, but the plug-in lives until the call is over; then it is deleted
-- and the script's object with it.

local checks = require('checks')
local eq, ok = checks.eq, checks.ok

local function manager()
    return plugin.PluginManager:getInstance()
end

-- Each runs `heard` as the plug-in's result function from inside a call on the plug-in.
local calls = {
    {'a refused payment', 'ScriptTestIAP', function(p, heard) p:payForProduct({}, heard) end},
    {'a pay result handed in by the script', 'ScriptTestIAP', function(p, heard)
        p:setCallback(heard)
        p:onPayResult(0, 'paid')
    end},
    {'a pay result from the native plug-in', 'ScriptTestIAP', function(p, heard)
        p:payForProduct({productId = 'gems'}, heard)
        ok(testhost.payResult(0, 'paid'), 'the native plug-in reported')
    end},
    {'a share result', 'ScriptTestShare', function(p, heard) p:share({title = 't'}, heard) end},
    {'a call by name', 'ScriptTestShare', function(p, heard)
        p:setCallback(heard)
        p:callFuncWithParam('share', {title = 't'})
    end},
    {'a share through the agent', 'ShareFacebook', function(_, heard)
        plugin.AgentManager:getInstance():init({PluginShare = 'ShareFacebook'})
        plugin.FacebookAgent:getInstance():share({title = 't'}, heard)
    end},
}

local lettingGo = {
    unload = function(class) manager():unloadPlugin(class) end,
    ['end'] = function() plugin.PluginManager['end'](plugin.PluginManager) end,
}

for _, how in ipairs({'unload', 'end'}) do
    for _, call in ipairs(calls) do
        local name, class, run = call[1], call[2], call[3]
        local what = name .. ', ' .. how
        local p = manager():loadPlugin(class)
        ok(p ~= nil, what .. ': loaded')
        local heard, during, again = 0, nil, nil
        run(p, function()
            heard = heard + 1
            lettingGo[how](class)
            during = p:getPluginName()
            again = manager():loadPlugin(class)
        end)
        eq(heard, 1, what .. ': the result function ran')
        eq(during, class, what .. ': the plug-in lives while the call runs')
        ok(again ~= nil and again ~= p, what .. ': the manager forgot it at once')
        ok(not pcall(p.getPluginName, p), what .. ': deleted once the call returned')
        eq(again:getPluginName(), class, what .. ': the new plug-in')
        eq(plugin.ProtocolIAP:isPaying(), false, what .. ': no payment left under way')
        manager():unloadPlugin(class)
    end
end
