-- What the random script test never calls, each with its reason. Keep it short: everything left
-- out here is something a script can still do that the test does not watch.
--
-- `functions`: keys are "script.Type:name" (the class whose table holds the function), "*:name"
-- (any class) or "script.Type:*" (every function of that class).
-- `arguments`: {name pattern, script type}: a call of a function whose name matches, given an
-- object of that type (or a subclass), is not made.
-- `receivers`: {name pattern, script type}: the same for the object the function is called on.
-- `classes`: {name pattern, script type}: the same for a class's own functions (factories) called
-- on the class table of that type or a subclass.

return {
    functions = {
        -- Reference counts are the script's to balance: an unpaired release frees what others
        -- still hold, by design. The driver retains and releases in pairs itself.
        ['*:retain'] = 'the driver pairs retain and release itself',
        ['*:release'] = 'the driver pairs retain and release itself',
        ['*:autorelease'] = 'an unpaired autorelease is an unpaired release',
        -- End the program: the director tears itself down at the next frame (popping the last
        -- scene, or to level 0, ends it too).
        ['bt.Director:end'] = 'ends the program',
        ['bt.Director:popScene'] = 'popping the last scene ends the program',
        ['bt.Director:popToSceneStackLevel'] = 'level 0 ends the program',
        -- Blocks: sleeps the main thread for the seconds given.
        ['bt.Console:wait'] = 'sleeps for the seconds given',

        -- Reach the network at whatever address the text given names (a random string is a host
        -- name to look up): the network tests cover these against loopback servers.
        ['bt.WebSocket:create'] = 'network', ['bt.WebSocket:createByAProtocol'] = 'network',
        ['bt.WebSocket:createByProtocolArray'] = 'network', ['bt.XMLHttpRequest:send'] = 'network',
        ['bt.AssetsManager:checkUpdate'] = 'network', ['bt.AssetsManager:update'] = 'network',
        ['bt.AssetsManagerEx:checkUpdate'] = 'network', ['bt.AssetsManagerEx:update'] = 'network',
        ['bt.AssetsManagerEx:downloadFailedAssets'] = 'network',
    },
    arguments = {
    },
    classes = {
    },
    receivers = {
    },
}
