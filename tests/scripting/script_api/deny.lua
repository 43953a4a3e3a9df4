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
        -- 83_value_collector_called_by_script: the 3D value types' collector (and __gc, the same
        -- function) called by the script frees the value the garbage collector frees again.
        ['bt.AABB:.collector'] = 'known: 83', ['bt.OBB:.collector'] = 'known: 83', ['bt.Ray:.collector'] = 'known: 83',
        ['bt.AABB:__gc'] = 'known: 83', ['bt.OBB:__gc'] = 'known: 83', ['bt.Ray:__gc'] = 'known: 83',
        -- 62_plugin_manager_ended_by_script: the script's old handle calls into the deleted manager.
        ['plugin.PluginManager:end'] = 'known: 62',
        -- 70_node_cleanup_frees_itself, 71_cleanup_handler_removes_siblings: cleanup() frees the
        -- node it runs on when its actions held it; a cleanup handler changes the children mid-walk.
        ['bt.Node:cleanup'] = 'known: 70, 71',
        -- 76_button_protected_children_removed (and found/07, the other widgets): removing a
        -- widget's protected children frees the renderers it keeps plain pointers to.
        ['bt.ProtectedNode:removeAllProtectedChildren'] = 'known: 76; found: 07',
        ['bt.ProtectedNode:removeAllProtectedChildrenWithCleanup'] = 'known: 76; found: 07',
        -- 73_action_keeps_gone_target, 74_action_keeps_gone_original_target: an action's target is
        -- a plain pointer; set by the script, it outlives the node (a running CallFunc then hands
        -- the freed node to its function).
        ['bt.Action:setTarget'] = 'known: 73', ['bt.Action:startWithTarget'] = 'known: 73',
        ['bt.Action:setOriginalTarget'] = 'known: 74',
        ['bt.Action:getTarget'] = 'known: 73', ['bt.Action:getOriginalTarget'] = 'known: 74',
        ['bt.Action:update'] = 'known: 73', ['bt.Action:step'] = 'known: 73',
        -- 84_visit_from_script_then_free: a draw command queued by the script outlives its node.
        ['bt.Node:visit'] = 'known: 84', ['bt.Node:draw'] = 'known: 84',
        -- 81_nil_where_an_object_is_needed: nil reaches code that reads through it (its ten sites).
        ['bts.DisplayData:copy'] = 'known: 81', ['bts.MovementData:addMovementBoneData'] = 'known: 81',
        ['bts.BaseData:copy'] = 'known: 81', ['bts.BaseData:subtract'] = 'known: 81',
        ['bts.ArmatureData:addBoneData'] = 'known: 81', ['bts.AnimationData:addMovement'] = 'known: 81',
        ['bt.Control:getTouchLocation'] = 'known: 81', ['bt.Control:isTouchInside'] = 'known: 81',
        ['btui.Widget:handleTouchMoved'] = 'known: 81', ['btui.Widget:handleTouchEnded'] = 'known: 81',
        ['bts.Frame:copyFrameProperties'] = 'known: 81; found: 24 (a site 81 does not list)',
        -- 82_director_accepts_nil_dispatcher: later controls and menus call through the null one.
        ['bt.Director:setEventDispatcher'] = 'known: 82',
        -- 85_glview_created_mid_frame: a GL view made by a script leaves its context current, so
        -- the frame draws into it.
        ['bt.GLViewImpl:create'] = 'known: 85', ['bt.GLViewImpl:createWithRect'] = 'known: 85',
        ['bt.GLViewImpl:createWithFullScreen'] = 'known: 85',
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
        -- found/03: a node made its own parent (or its child's child) hangs every walk up the chain.
        ['bt.Node:setParent'] = 'found: 03',
        -- found/05: every custom GUI reader made is leaked.
        ['bts.CustomGUIReader:create'] = 'found: 05',
        -- found/06: init on the running director replaces (and leaks) everything it owns.
        ['bt.Director:init'] = 'found: 06',
        -- found/08: end() on the director's view frees the view the director draws with.
        ['bt.GLView:end'] = 'found: 08',
        -- found/10: the script's size of a text is trusted over the text's own length.
        ['bt.FileUtils:getValueMapFromData'] = 'found: 10',
        -- found/11: the network objects' collector (and __gc) called by the script.
        ['bt.XMLHttpRequest:.collector'] = 'found: 11', ['bt.XMLHttpRequest:__gc'] = 'found: 11',
        ['bt.WebSocket:.collector'] = 'found: 11', ['bt.WebSocket:__gc'] = 'found: 11',
        ['bt.GLNode:.collector'] = 'found: 11', ['bt.GLNode:__gc'] = 'found: 11',
        -- found/12: an exit handler frees the node its onExit override goes on using (as 70 does
        -- for cleanup).
        ['bt.Node:onExit'] = 'found: 12',
        -- found/13: a viewport box past the int range reaches float-to-int (as 35 does for the scissor).
        ['bt.GLView:setViewPortInPoints'] = 'found: 13',
        -- found/15: a manifest keeps the file utilities a script destroyed (directly, or by the
        -- director's restart, which deletes them).
        ['bt.FileUtils:destroyInstance'] = 'found: 15', ['bt.Director:restart'] = 'found: 15',
        -- found/20: a cell position past the unsigned range reaches float-to-unsigned.
        ['bt.ShuffleTiles:getDelta'] = 'found: 20',
        -- found/21: init again on a program state leaks the program it replaces.
        ['bt.GLProgramState:init'] = 'found: 21',
        -- found/22: the armature pass reads a pose table an armature without data does not have.
        ['bts.Bone:updatePoses'] = 'found: 22',
        -- found/23: a spline action moves its target without asking whether it has one.
        ['bt.CardinalSplineTo:updatePosition'] = 'found: 23',
        -- found/25: the action manager's update called while it updates.
        ['bt.ActionManager:update'] = 'found: 25',
        -- found/27: init again on a motion streak leaks its point arrays.
        ['bt.MotionStreak:initStreak'] = 'found: 27',
        -- found/28: a component's owner set by the script outlives the node.
        ['bt.Component:setOwner'] = 'found: 28',
        -- found/09: init again on a view leaks the native view it replaces.
        ['bt.GLViewImpl:initWithRect'] = 'found: 09', ['bt.GLViewImpl:initWithFullScreen'] = 'found: 09',
    },
    arguments = {
        -- found/04: a transition below its own in-scene enters itself for ever.
        {'^addChild', 'bt.TransitionScene'},
        -- 35_scrollview_nan_size_reaches_scissor: an extension scroll view on the stage under a
        -- NaN or huge transform reaches float-to-int in its clipping.
        {'^addChild', 'bt.ScrollView'},
        -- found/19: a clipping node whose stencil is its ancestor enters itself for ever.
        {'^setStencil', 'bt.Node'},
        -- found/17: an action wrapper given itself (or an action holding it) recurses for ever.
        {'InnerAction$', 'bt.Action'}, {'^initWith.*Action', 'bt.Action'},
    },
    classes = {
        -- 78_objects_from_new_uninitialised, 79_bone_new_uninitialised: a node from new was never
        -- initialised.
        {'^new$', 'bt.Node'},
    },
    receivers = {
        -- 75_label_remove_children_frees_text_sprite, 77_extension_scrollview_container_freed and
        -- found/16 (the sprite menu item): removing all children frees nodes the receiver still uses.
        {'^removeAllChildren', 'bt.Label'}, {'^removeAllChildren', 'bt.ScrollView'},
        -- 78_objects_from_new_uninitialised: a scroll view (or table view) from new has no container.
        {'^addChild$', 'bt.ScrollView'},
        {'^removeAllChildren', 'bt.MenuItemSprite'}, {'^removeAllChildren', 'bt.MenuItemLabel'},
        -- found/18 and found/26: the same in the edit box and the deprecated label.
        {'^removeAllChildren', 'btui.EditBox'}, {'^removeAllChildren', 'bt.LabelTTF'},
    },
}
