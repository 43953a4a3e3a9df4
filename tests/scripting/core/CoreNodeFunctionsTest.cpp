// The hand-written node, scene and scheduler functions, their registration and their errors.

#include <string>
#include <vector>

#include "bolt/director/Scheduler.h"
#include "bolt/scene/nodes/Node.h"
#include "bolt/scripting/lua-bindings/host/ScriptHandlerMgr.h"
#include "tests/scripting/core/CoreManualTestSupport.h"

namespace bolt {
namespace core_manual_test {
namespace {

using CoreNodeFunctionsTest = CoreManualTest;

// Each pair is looked up with rawget, which bypasses metatables, so a function inherited from a
// base class does not count: bt.Scene must hold createWithPhysics in its own table. Every pair
// adds one type name to the list, which is why the expected text repeats "function" eight times.
TEST_F(CoreNodeFunctionsTest, RegistrationFillsRegisteredClassesAndSkipsMissingOnes) {
    run(R"(
        installed = {}
        for _, pair in ipairs({{bt.Node, 'enumerateChildren'}, {bt.Node, 'setContentSize'},
                               {bt.Scene, 'createWithPhysics'}, {bt.Layer, 'registerScriptTouchHandler'},
                               {bt.Scheduler, 'scheduleScriptFunc'}, {bt.EventListenerMouse, 'clone'},
                               {bt.EventListenerCustom, 'create'}, {bt.EventListenerAcceleration, 'create'}}) do
            installed[#installed + 1] = type(rawget(pair[1], pair[2]))
        end
        installed = table.concat(installed, ',')
    )");
    EXPECT_EQ(text("installed"), "function,function,function,function,function,function,function,function");
    // A null state is accepted and answers 0, the same value as a successful install below. The
    // return value therefore says nothing about what was installed, and the bare state has to be
    // inspected by script.
    EXPECT_EQ(lua_bolt_open_core_manual(nullptr), 0);

    // A state with only the node class: the other classes get nothing and nothing fails.
    lua_State* bare = luaL_newstate();
    // This state is separate from the fixture's L and has none of its classes or helpers. The
    // standard libraries must be opened because the check below calls assert, type and rawget.
    luaL_openlibs(bare);
    tolua_open(bare);
    // The type name is registered before tolua_cclass uses it, the same order as in
    // openCoreClasses.
    tolua_usertype(bare, "bt.Node");
    // The unnamed module is the global table, and "bt" is opened inside it, so the class ends up
    // as bt.Node. Each tolua_beginmodule needs its own tolua_endmodule, innermost first, to leave
    // the stack balanced.
    tolua_module(bare, nullptr, 0);
    tolua_beginmodule(bare, nullptr);
    tolua_module(bare, "bt", 0);
    tolua_beginmodule(bare, "bt");
    tolua_cclass(bare, "Node", "bt.Node", "", nullptr);
    tolua_endmodule(bare);
    tolua_endmodule(bare);
    EXPECT_EQ(lua_bolt_open_core_manual(bare), 0);
    // luaL_dostring answers 0 only when the chunk both compiles and runs, so either failing assert
    // shows up as a nonzero result, with its message on top of the stack. The second assert holds
    // the installer to filling existing tables: it must not create bt.Layer itself.
    EXPECT_EQ(
        luaL_dostring(bare,
                      "assert(type(rawget(bt.Node, 'getPosition')) == 'function'); assert(bt.Layer == nil)"),
        0)
        << lua_tostring(bare, -1);
    // The fixture knows only its own L, so this state is closed here, after the last read of its
    // stack.
    lua_close(bare);
}

// Every text is compared whole, including the spaces and newlines at its end, which differ from
// one function to the next ("1\n", "1 \n", "0\n "). Tidying a message in the bindings breaks its
// case here.
TEST_F(CoreNodeFunctionsTest, WrongCountsAndReceiversRaiseTheExactTexts) {
    // These have to be globals: errorOf compiles each case as a chunk of its own, which could not
    // see locals of this one.
    run(R"(
        n = bt.Node:create()
        layer = bt.Layer:create()
        f = function() end
    )");
    struct Case {
        const char* code;
        const char* message;
    };
    // The reported count leaves out the receiver, so n:registerScriptHandler() reads 0. A single
    // argument of an unusable kind gets the count message too: setRotationQuat(5) reads "1, was
    // expecting 1", and so does setAdditionalTransform with a table of 15 numbers, one short of a
    // 4x4 matrix. The cases written with a dot pass their first argument as the receiver, which is
    // how an object of the wrong class gets there.
    const std::vector<Case> cases = {
        {"n:registerScriptHandler()",
         "bt.Node:registerScriptHandler has wrong number of arguments: 0, was expecting 1\n"},
        {"n:unregisterScriptHandler(f)",
         "bt.Node:unregisterScriptHandler has wrong number of arguments: 1, was expecting 0\n"},
        {"n:scheduleUpdateWithPriorityLua(f)",
         "bt.Node:scheduleUpdateWithPriorityLua has wrong number of arguments: 1, was expecting 2\n"},
        {"n:getPosition(1, 2, 3)",
         "bt.Node:getPosition function in Node has wrong number of arguments: 3, was expecting 0\n"},
        {"n:setContentSize(1, 2, 3)",
         "bt.Node:setContentSize has wrong number of arguments: 3, was expecting 1 \n"},
        {"n:setAnchorPoint()", "bt.Node:setAnchorPoint has wrong number of arguments: 0, was expecting 1 \n"},
        {"n:enumerateChildren('a')",
         "enumerateChildren has wrong number of arguments: 1, was expecting 2 \n"},
        {"n:setAdditionalTransform({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0})",
         "bt.Node:setAdditionalTransform has wrong number of arguments: 1, was expecting 1 \n"},
        {"n:setRotationQuat(5)",
         "bt.Node:setRotationQuat has wrong number of arguments: 1, was expecting 1 \n"},
        {"n:getPhysicsBody(1)",
         "bt.Node:getPhysicsBody has wrong number of arguments: 1, was expecting 0 \n"},
        {"bt.Scene:createWithPhysics(1)",
         "bt.Scene:createWithPhysics has wrong number of arguments: 1, was expecting 0\n "},
        {"scheduler:scheduleScriptFunc(f)",
         "bt.Scheduler:scheduleScriptFunc has wrong number of arguments: 1, was expecting 3\n"},
        {"scheduler:unscheduleScriptEntry()",
         "bt.Scheduler:unscheduleScriptEntry has wrong number of arguments: 0, was expecting 1\n"},
        {"layer:registerScriptTouchHandler()",
         "bt.Layer:registerScriptTouchHandler has wrong number of arguments: 0, was expecting 1\n"},
        {"layer:registerScriptTouchHandler(f, true, 1, true, 5)",
         "bt.Layer:registerScriptTouchHandler has wrong number of arguments: 5, was expecting 1\n"},
        {"layer:isTouchEnabled(1)",
         "bt.Layer:isTouchEnabled has wrong number of arguments: 1, was expecting 0\n"},
        {"bt.EventListenerKeyboard:create(1)",
         "bt.EventListenerKeyboard:create has wrong number of arguments: 1, was expecting 0\n"},
        {"bt.EventListenerTouchAllAtOnce:create(1)",
         "bt.EventListenerTouchAllAtOnce:registerScriptHandler has wrong number of arguments: 1, was "
         "expecting 0\n"},
        {"bt.EventListenerTouchOneByOne:create():clone(1)",
         "bt.EventListenerTouchOneByOne:create has wrong number of arguments: 1, was expecting 0\n"},
        {"bt.EventListenerMouse:create():registerScriptHandler(f)",
         "bt.EventListenerMouse:registerScriptHandler has wrong number of arguments: 1, was expecting 2\n"},
        {"bt.EventListenerCustom:create('a')",
         "bt.EventListenerCustom:create has wrong number of arguments: 1, was expecting 2\n"},
        {"bt.EventListenerAcceleration:create()",
         "bt.EventListenerAcceleration:create has wrong number of arguments: 0, was expecting 1\n"},
        // Receivers that are not objects of the class.
        {"bt.Node.getPosition({})", "invalid arguments in function 'lua_bolt_Node_getPosition'"},
        {"bt.Node.setContentSize(5, 1, 2)", "invalid arguments in function 'lua_bolt_Node_setContentSize'"},
        {"bt.Layer.setTouchEnabled(n, true)",
         "invalid arguments in function 'lua_bolt_Layer_setTouchEnabled'"},
        {"bt.Scene.getPhysicsWorld(n)", "invalid arguments in function 'lua_bolt_Scene_getPhysicsWorld'"},
        {"bt.Scheduler.unscheduleScriptEntry(n, 1)",
         "invalid arguments in function 'lua_bolt_Scheduler_unscheduleScriptEntry'"},
        {"bt.EventListenerKeyboard.clone(bt.EventListenerMouse:create())",
         "invalid arguments in function 'lua_bolt_EventListenerKeyboard_clone'"},
        // setPhysicsBody takes nil or a physics body only.
        {"n:setPhysicsBody({})", "invalid arguments in function 'lua_bolt_Node_setPhysicsBody'"},
        {"n:setPhysicsBody(n)", "invalid arguments in function 'lua_bolt_Node_setPhysicsBody'"},
    };
    // A failed EXPECT_EQ does not end the loop, so one run reports all mismatches, each with the
    // script that caused it.
    for (const Case& c : cases) EXPECT_EQ(errorOf(c.code), c.message) << c.code;
}

// The retain and the release cancel out, so the test relies on drain() to end the last hold on the
// node while the script global still refers to it. The node pointer must not be used after that.
TEST_F(CoreNodeFunctionsTest, MethodsOnADeadObjectRaiseInsteadOfUsingIt) {
    Node* node = Node::create();
    node->retain();
    setGlobal("dead", node, "bt.Node");
    node->release();
    drain();
    // The functions written by hand name themselves by their native names.
    const std::string released =
        " the bt.Node it is called on was already released, as nothing kept it: to use an object after the "
        "frame that made it, retain() it or add it to the scene";
    // Both calls pass arguments that would be valid on a living node, so the error can only come
    // from the check of the receiver.
    EXPECT_EQ(errorOf("dead:setContentSize(1, 2)"), "lua_bolt_Node_setContentSize:" + released);
    EXPECT_EQ(errorOf("dead:registerScriptHandler(function() end)"), "lua_bolt_Node_registerScriptHandler:" + released);
}

TEST_F(CoreNodeFunctionsTest, SizeAndAnchorTakeTwoNumbersOrATable) {
    Node* node = Node::create();
    setGlobal("n", node, "bt.Node");
    // The setter answers its receiver, which lets scripts chain calls.
    run(R"(
        same1 = n:setContentSize(100, 50) == n
    )");
    EXPECT_EQ(node->getContentSize(), Size(100, 50));
    // Both forms set 100 x 50. Without this reset the table form could pass on the size left by
    // the two-number form.
    node->setContentSize(Size(1, 1));
    run("same2 = n:setContentSize({width = 100, height = 50}) == n");
    EXPECT_EQ(node->getContentSize(), Size(100, 50));
    // With an accepted count but values that do not convert, the call raises nothing, leaves the
    // size alone and returns no result. count() would answer 1 for a returned nil, so 0 means
    // nothing was returned at all.
    run("results = count(n:setContentSize('a', 5)); tableResults = count(n:setContentSize('wide'))");
    EXPECT_EQ(node->getContentSize(), Size(100, 50));
    EXPECT_EQ(number("results"), 0);
    EXPECT_EQ(number("tableResults"), 0);

    // 0.25 and 0.75 are exact in binary, so the exact comparison survives the change from Lua's
    // double to float.
    run("same3 = n:setAnchorPoint(0.25, 0.75) == n");
    EXPECT_EQ(node->getAnchorPoint(), Vec2(0.25f, 0.75f));
    run("same4 = n:setAnchorPoint({x = 1, y = 0}) == n; anchorResults = count(n:setAnchorPoint(1, 'b'))");
    EXPECT_EQ(node->getAnchorPoint(), Vec2(1, 0));
    EXPECT_EQ(number("anchorResults"), 0);
    run("allSame = same1 and same2 and same3 and same4");
    lua_getglobal(L, "allSame");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 1);
}

TEST_F(CoreNodeFunctionsTest, GetPositionIgnoresOldOutArguments) {
    Node* node = Node::create();
    node->setPosition(3, 4);
    setGlobal("n", node, "bt.Node");
    // Up to two extra arguments are accepted and ignored: the second call must answer 3 and 4, not
    // the 7 and 8 it was given. Three are refused, as the table of error cases shows.
    run("x1, y1 = n:getPosition(); x2, y2 = n:getPosition(7, 8)");
    EXPECT_EQ(number("x1"), 3);
    EXPECT_EQ(number("y1"), 4);
    EXPECT_EQ(number("x2"), 3);
    EXPECT_EQ(number("y2"), 4);
}

TEST_F(CoreNodeFunctionsTest, EnumerateChildrenCallsUntilTrueAndReleasesTheHandler) {
    Node* root = Node::create();
    // Root gets three direct children named "enemy" and one "tree", in the order enemy, tree,
    // enemy, enemy.
    for (const char* name : {"enemy", "tree", "enemy", "enemy"}) {
        Node* child = Node::create();
        child->setName(name);
        root->addChild(child);
    }
    Node* deep = Node::create();
    deep->setName("enemy");
    // Index 1 is the tree, so the fourth enemy sits below a child that does not match itself. Only
    // a search through all levels finds it.
    root->getChildren()[1]->addChild(deep);
    setGlobal("root", root, "bt.Node");
    // '//enemy' searches all levels and 'enemy' only the direct children. Returning false
    // continues the walk; true ends it, and so does the number 1. An error inside a handler ends
    // the walk as well but does not reach the calling script, which goes on to store afterErrors.
    run(R"(
        seen = 0
        result = root:enumerateChildren('//enemy', function(node)
            seen = seen + 1
            assert(node:getParent() ~= nil)
            return false
        end)
        all = seen
        seen = 0
        root:enumerateChildren('enemy', function(node) seen = seen + 1; return seen == 2 end)
        stopped = seen
        seen = 0
        root:enumerateChildren('enemy', function(node) seen = seen + 1; return 1 end)
        stoppedByNumber = seen
        untouched = root:enumerateChildren('nobody', function() error('not called') end) == root
        -- A handler that fails ends the walk.
        seen = 0
        root:enumerateChildren('enemy', function() seen = seen + 1; error('boom') end)
        afterErrors = seen
    )");
    // All four enemies are visited with '//enemy'. Of the three direct ones, the second call stops
    // at the second, and the last two calls stop at the first.
    EXPECT_EQ(number("all"), 4);
    EXPECT_EQ(number("stopped"), 2);
    EXPECT_EQ(number("stoppedByNumber"), 1);
    EXPECT_EQ(number("afterErrors"), 1);
    // A walk that finds no child still answers the node it was called on.
    lua_getglobal(L, "untouched");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 1);
    // The handler of each call is gone afterwards.
    EXPECT_FALSE(handlerStored(toluafix_last_function_id()));
}

TEST_F(CoreNodeFunctionsTest, AdditionalTransformTakesAffineOrMatrixTables) {
    Node* node = Node::create();
    setGlobal("n", node, "bt.Node");
    // With a = d = 1 and b = c = 0 the table is a pure translation. The node has no position of
    // its own, so tx = 10 and ty = 20 appear unchanged in m[12] and m[13], the translation of a
    // column-major matrix.
    run("same = n:setAdditionalTransform({a = 1, b = 0, c = 0, d = 1, tx = 10, ty = 20}) == n");
    EXPECT_FLOAT_EQ(node->getNodeToParentTransform().m[12], 10);
    EXPECT_FLOAT_EQ(node->getNodeToParentTransform().m[13], 20);
    // Lua counts from 1, so the 13th and 14th numbers, -5 and 7, become m[12] and m[13]. Reading
    // -5 rather than 5 also shows that the new transform replaces the earlier one instead of
    // adding to it.
    run("n:setAdditionalTransform({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -5, 7, 0, 1})");
    EXPECT_FLOAT_EQ(node->getNodeToParentTransform().m[12], -5);
    EXPECT_FLOAT_EQ(node->getNodeToParentTransform().m[13], 7);
    // An affine table with a key missing is not taken for one.
    EXPECT_NE(errorOf("n:setAdditionalTransform({a = 1, b = 0, c = 0, d = 1, tx = 10})"), "<none>");

    // A turn of 90 degrees about z: both z and w are the sine and cosine of 45 degrees, about
    // 0.7071, hence the comparison with a tolerance.
    run("n:setRotationQuat({x = 0, y = 0, z = 0.70710677, w = 0.70710677})");
    EXPECT_NEAR(node->getRotationQuat().z, 0.70710677f, 1e-6);
    EXPECT_NEAR(node->getRotationQuat().w, 0.70710677f, 1e-6);
}

TEST_F(CoreNodeFunctionsTest, NodeEventHandlerIsRegisteredAndUnregistered) {
    Node* node = Node::create();
    setGlobal("n", node, "bt.Node");
    // The events table is global because a later chunk reads it for the journal.
    run("events = {}; n:registerScriptHandler(function(name) events[#events + 1] = name end)");
    int action = kScriptNodeEnter;
    // The event points to data, and data points to action, so all three locals must stay alive
    // until the second send.
    ScriptObjectData data{node, &action};
    ScriptEngineEvent event{kScriptEventNode, &data};
    engine->sendScriptEvent(&event);
    run("n:unregisterScriptHandler()");
    // The same event goes out again after unregistering. A handler still in place would make the
    // journal "enter,enter".
    engine->sendScriptEvent(&event);
    run("journal = table.concat(events, ',')");
    EXPECT_EQ(text("journal"), "enter");
    // 0 stands for no handler, so the manager's record must be gone too, not just the calls.
    EXPECT_EQ(ScriptHandlerMgr::getInstance()->findObjectHandler(
                  node, ScriptHandlerMgr::HandlerType::NodeLifecycle),
              0);
}

TEST_F(CoreNodeFunctionsTest, UpdateAndSchedulerFunctionsRunUntilStopped) {
    // This is the object scripts know as the global "scheduler", so the frames run below drive
    // what the script scheduled.
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    Node* node = Node::create();
    setGlobal("n", node, "bt.Node");
    node->onEnter();  // scheduled targets of a node that is not running stay paused
    run(R"(
        updates, ticks = 0, 0
        n:scheduleUpdateWithPriorityLua(function(dt) updates = updates + 1 end, 0)
        entry = scheduler:scheduleScriptFunc(function(dt) ticks = ticks + 1 end, 0, false)
        badPriority = count(n:scheduleUpdateWithPriorityLua(function() end, 'x'))
    )");
    // The entry id is positive, and it is what unscheduleScriptEntry takes to stop the timer.
    EXPECT_GT(number("entry"), 0);
    // Frames are run by hand, so the counts depend on no clock: three frames give exactly three
    // updates.
    for (int frame = 0; frame < 3; ++frame) scheduler->runFrame(0.1f);
    EXPECT_EQ(number("updates"), 3);
    // A timer starts counting on its first frame.
    const double ticks = number("ticks");
    // Since the first frame may only start the timer, three frames give at least two ticks. The
    // actual number is kept for the comparison after the stop.
    EXPECT_GE(ticks, 2);
    // Each function has its own way to stop: the update through its node, the timer through its
    // id. Both counts must then stay as they were for two more frames.
    run("n:unscheduleUpdate(); scheduler:unscheduleScriptEntry(entry)");
    scheduler->runFrame(0.1f);
    scheduler->runFrame(0.1f);
    EXPECT_EQ(number("updates"), 3);
    EXPECT_EQ(number("ticks"), ticks);
    // Balances the onEnter() called by hand above, as no scene does it for this node.
    node->onExit();
}

TEST_F(CoreNodeFunctionsTest, PhysicsFunctionsWithoutAPhysicsLibrary) {
    Node* node = Node::create();
    Scene* scene = Scene::create();
    setGlobal("n", node, "bt.Node");
    setGlobal("scene", scene, "bt.Scene");
    // Without physics the getters and createWithPhysics answer nil rather than raise, while
    // removing from the world and setting a nil body still answer the node. All results go into
    // one flag, so a failure does not tell which of them was wrong.
    run(R"(
        body = n:getPhysicsBody()
        removed = n:removeFromPhysicsWorld() == n
        cleared = n:setPhysicsBody(nil) == n
        world = scene:getPhysicsWorld()
        physicsScene = bt.Scene:createWithPhysics()
        ok = body == nil and removed and cleared and world == nil and physicsScene == nil
    )");
    lua_getglobal(L, "ok");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 1);
    // The native getter has to agree with the nil the script saw.
    EXPECT_EQ(node->getPhysicsBody(), nullptr);
}

}  // namespace
}  // namespace core_manual_test
}  // namespace bolt
