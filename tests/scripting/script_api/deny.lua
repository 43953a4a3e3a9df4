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

        -- Known faults that other work is fixing; each goes once its fix is merged.
        -- 62_plugin_manager_ended_by_script: the script's old handle calls into the deleted manager.
        ['plugin.PluginManager:end'] = 'known: 62',
        -- 35_scrollview_nan_size_reaches_scissor: a NaN or infinite scissor box reaches float-to-int.
        ['bt.GLView:setScissorInPoints'] = 'known: 35',
        -- 07_tween_outlives_its_bone: the tween's bone is a plain pointer.
        ['bts.Tween:*'] = 'known: 07',
        -- 08_armature_animation_outlives_armature: the animation's armature is a plain pointer.
        ['bts.ArmatureAnimation:*'] = 'known: 08',
        -- 50_builder_object_arguments_not_type_checked: object arguments read without a type test.
        ['bt.EventListenerAssetsManagerEx:create'] = 'known: 50',

        -- Faults this test found, each with its reproduction in the found list; each goes once
        -- fixed. found/02: the timeline cache dies without emptying the script's handles to it.
        ['bts.ActionTimelineCache:destroyInstance'] = 'found: 02', ['bt.StudioLoader:destroyInstance'] = 'found: 02',
        -- found/05: every custom GUI reader made is leaked.
        ['bts.CustomGUIReader:create'] = 'found: 05',
        -- found/10: the script's size of a text is trusted over the text's own length.
        ['bt.FileUtils:getValueMapFromData'] = 'found: 10',
        -- found/11: the network objects' collector (and __gc) called by the script.
        ['bt.XMLHttpRequest:.collector'] = 'found: 11', ['bt.XMLHttpRequest:__gc'] = 'found: 11',
        ['bt.WebSocket:.collector'] = 'found: 11', ['bt.WebSocket:__gc'] = 'found: 11',
        ['bt.GLNode:.collector'] = 'found: 11', ['bt.GLNode:__gc'] = 'found: 11',
        -- found/13: a viewport box past the int range reaches float-to-int (as 35 does for the scissor).
        ['bt.GLView:setViewPortInPoints'] = 'found: 13',
        -- found/15: a manifest keeps the file utilities a script destroyed (directly, or by the
        -- director's restart, which deletes them).
        ['bt.FileUtils:destroyInstance'] = 'found: 15', ['bt.Director:restart'] = 'found: 15',
        -- found/22: the armature pass reads a pose table an armature without data does not have.
        ['bts.Bone:updatePoses'] = 'found: 22',
    },
    arguments = {
        -- found/04: a transition below its own in-scene enters itself for ever.
        {'^addChild', 'bt.TransitionScene'},
        -- 35_scrollview_nan_size_reaches_scissor: an extension scroll view on the stage under a
        -- NaN or huge transform reaches float-to-int in its clipping.
        {'^addChild', 'bt.ScrollView'},
    },
    classes = {
    },
    receivers = {
    },
}
